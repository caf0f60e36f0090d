#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context that draws the scene as grey
// boxes, the widgets and the immediate-mode GUI, plays the audio sources, and feeds keyboard,
// mouse and touches into the input service. The engine and the game never see SDL or OpenGL.
#include <filesystem>
#include <memory>
#include <string>

namespace engine {
class Engine;
}

namespace app {

struct DisplayOptions {
    int width = 1280;        // window (or offscreen surface) width, pixels
    int height = 720;        // window (or offscreen surface) height, pixels
    bool offscreen = false;  // SDL's "offscreen" video driver (EGL, no X server): screenshots only
    bool touch = false;      // show the on-screen controls and map the mouse or touches to them
};

class Display {
public:
    // SDL2 window with an OpenGL 3.3 core context; offscreen uses SDL's "offscreen" video driver
    // (no X server) for screenshots in --headless runs. Audio through SDL (the dummy driver when
    // there is no sound device). nullptr and a clear error when no display can be opened.
    static std::unique_ptr<Display> Open(const DisplayOptions& options, std::string& error);
    virtual ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Feeds keyboard, mouse, touches and the screen size into the input service; false when the
    // user closed the window.
    bool PumpEvents(engine::Engine& engine);
    // The frame: cameras, renderers, particles, lines, widgets, immediate-mode GUI; then audio.
    void Draw(engine::Engine& engine);
    // Writes the last drawn frame as a PNG (parent folders are created).
    bool Screenshot(const std::filesystem::path& png, std::string& error);

    struct Impl;

protected:
    Display();

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace app
