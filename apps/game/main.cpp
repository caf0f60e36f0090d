// The game executable: a window by default, or --headless for runs checked from outside. The
// run itself lives in the runner library (apps/game/runner).
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "apps/game/runner/Runner.h"

#if GAME_HAS_DISPLAY
#include "apps/game/Display.h"

namespace {
// Lets the runner drive a Display through its own interface, so the runner library needs no
// knowledge of that class. It owns the display, and the window closes with it.
class DisplayFrontend final : public runner::Frontend {
public:
    explicit DisplayFrontend(std::unique_ptr<app::Display> d) : display_(std::move(d)) {}
    bool PumpEvents(engine::Engine& e) override { return display_->PumpEvents(e); }
    void Draw(engine::Engine& e) override { display_->Draw(e); }
    bool Screenshot(const std::filesystem::path& png, std::string& error) override {
        return display_->Screenshot(png, error);
    }

private:
    std::unique_ptr<app::Display> display_;
};
}  // namespace
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Stays empty in a build without a display, and RunGame receives it that way.
    runner::FrontendFactory openDisplay;
#if GAME_HAS_DISPLAY
    // Called by the runner when it wants a window or an offscreen surface. On failure it returns
    // null, with the reason already put in error by Display::Open.
    openDisplay = [](const runner::FrontendRequest& r,
                     std::string& error) -> std::unique_ptr<runner::Frontend> {
        app::DisplayOptions options;
        options.width = r.width;
        options.height = r.height;
        options.offscreen = r.offscreen;
        options.touch = r.touch;
        auto display = app::Display::Open(options, error);
        if (!display) return nullptr;
        return std::make_unique<DisplayFrontend>(std::move(display));
    };
#endif
    return runner::RunGame(args, std::cout, std::cerr, openDisplay);
}
