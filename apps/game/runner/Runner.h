#pragma once
// The game behind the `game` executable: sets the engine and its services up from the flags,
// loads the scene, plays the script frame by frame, and prints the one-line JSON summary. Tests
// drive it through RunGame exactly as the executable does.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace runner {

// What the runner needs from a window: the app's display, or a stand-in in tests.
class Frontend {
public:
    virtual ~Frontend() = default;
    // Feeds devices into the input service; false once the user closed the window.
    virtual bool PumpEvents(engine::Engine& engine) = 0;
    virtual void Draw(engine::Engine& engine) = 0;
    // Writes the last drawn frame as a PNG.
    virtual bool Screenshot(const std::filesystem::path& png, std::string& error) = 0;
};

struct FrontendRequest {
    bool offscreen = false;  // drawing for screenshots only (--headless)
    bool touch = false;      // on-screen controls
    int width = 1280;        // pixels
    int height = 720;        // pixels
};

// Opens a window or an offscreen surface; nullptr and a message when none can be opened.
using FrontendFactory =
    std::function<std::unique_ptr<Frontend>(const FrontendRequest& request, std::string& error)>;

// Runs `game ARGS...`: the summary (or the help) goes to `out`, messages to `err`. An empty
// `openDisplay` means a build without the window. Returns the exit code (RunnerOptions.h).
int RunGame(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const FrontendFactory& openDisplay = {});

}  // namespace runner
