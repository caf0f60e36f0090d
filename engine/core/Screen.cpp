/*
 * Keeps the screen's size, density and sleep setting in the current engine's ScreenSystem and
 * passes resolution requests from the game to the platform. SetResolution changes the visible size
 * and records a request; the platform collects it with TakeResolutionRequest and reports real
 * sizes through SetPlatformSize.
 */
#include "engine/core/Screen.h"

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"

namespace engine {

namespace {
constexpr int kMaxSide = 16384;  // pixels

bool ValidSize(int w, int h) {
    return w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide;
}
}  // namespace

// Without an engine, calls share one static state, so values set then persist but do not carry
// over into an engine created later.
ScreenState& Screen::State() {
    if (Engine* e = Engine::CurrentOrNull()) return e->GetSubsystem<ScreenSystem>().state;
    static ScreenState fallback;
    return fallback;
}

int Screen::width() {
    return State().width;
}
int Screen::height() {
    return State().height;
}
float Screen::dpi() {
    return State().dpi;
}
bool Screen::fullScreen() {
    return State().fullScreen;
}
int Screen::sleepTimeout() {
    return State().sleepTimeout;
}
void Screen::SetSleepTimeout(int seconds) {
    // Anything below -2 becomes -2, so -5 is stored as the system setting.
    State().sleepTimeout = seconds < -2 ? -2 : seconds;
}

void Screen::SetResolution(int width, int height, bool fullScreen) {
    if (!ValidSize(width, height)) {
        Log::Warning("Screen.SetResolution: " + std::to_string(width) + "x" +
                     std::to_string(height) + " is not a usable size; ignored");
        return;
    }
    ScreenState& s = State();
    s.width = width;
    s.height = height;
    s.fullScreen = fullScreen;
    s.resolutionRequested = true;
    // Kept apart from width and height, so a platform report arriving before the request is taken
    // cannot alter what was asked for. A second request simply replaces the first.
    s.requestedWidth = width;
    s.requestedHeight = height;
    s.requestedFullScreen = fullScreen;
}

void Screen::SetFullScreen(bool fullScreen) {
    ScreenState& s = State();
    SetResolution(s.width, s.height, fullScreen);
}

void Screen::SetPlatformSize(int width, int height, float dpi) {
    if (!ValidSize(width, height)) return;
    ScreenState& s = State();
    s.width = width;
    s.height = height;
    if (Mathf::IsFinite(dpi) && dpi > 0) s.dpi = dpi;
}

bool Screen::TakeResolutionRequest(int& width, int& height, bool& fullScreen) {
    ScreenState& s = State();
    // With nothing pending, the output arguments are left untouched.
    if (!s.resolutionRequested) return false;
    s.resolutionRequested = false;
    width = s.requestedWidth;
    height = s.requestedHeight;
    fullScreen = s.requestedFullScreen;
    return true;
}

void Screen::Dump(StateWriter& out) {
    const ScreenState& s = State();
    out.Number("width", s.width);
    out.Number("height", s.height);
    out.Number("dpi", s.dpi);
    out.Bool("fullScreen", s.fullScreen);
    out.Number("sleepTimeout", s.sleepTimeout);
}

}  // namespace engine
