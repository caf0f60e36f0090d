#pragma once
// The screen (the window on the desktop): its size in pixels and density. The game asks for a
// resolution; the platform (the app, the headless runner) reports the real size.
#include "engine/core/Engine.h"

namespace engine {

class StateWriter;

struct ScreenState {
    int width = 1280;         // pixels
    int height = 720;         // pixels
    float dpi = 96;           // dots per inch
    bool fullScreen = false;  // the window covers the display
    int sleepTimeout = -2;    // seconds of idle before a phone dims; -1 never, -2 system setting
    // A resolution the game asked for that the platform has not applied yet.
    bool resolutionRequested = false;
    int requestedWidth = 0, requestedHeight = 0;
    bool requestedFullScreen = false;
};

// Holds the current engine's screen: the one place its size lives (layout, touches, cameras and
// the app all read it here).
class ScreenSystem : public Subsystem {
public:
    explicit ScreenSystem(Engine&) {}
    ScreenState state;
};

// Statics over the current engine's screen (a default screen when there is no engine).
class Screen {
public:
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSetting = -2;

    static int width();
    static int height();
    static float dpi();
    static bool fullScreen();
    static int sleepTimeout();
    static void SetSleepTimeout(int seconds);

    // Asks for a new size: width and height change at once (so layout follows in this frame) and
    // the app resizes its window. Sizes outside 1..16384 are ignored with a log line.
    static void SetResolution(int width, int height, bool fullScreen);
    static void SetFullScreen(bool fullScreen);

    // Platform side: the real size of the window, pixels (dpi 0 keeps the current one).
    static void SetPlatformSize(int width, int height, float dpi = 0);
    // Platform side: takes a pending request (true once per request).
    static bool TakeResolutionRequest(int& width, int& height, bool& fullScreen);

    // Width, height, dpi, full screen, for the runner's dumps.
    static void Dump(StateWriter& out);

    static ScreenState& State();
};

}  // namespace engine
