// The real content through the headless runner, the way `game --headless --script` plays it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "apps/game/runner/Runner.h"

namespace {

namespace fs = std::filesystem;

// code stays at -1 until RunGame returns, so a run that never finished cannot pass for exit code
// 0.
struct PlayResult {
    int code = -1;
    std::string err;
    nlohmann::json summary;
};

// The script file goes beside dataDir, not inside it, so the game does not find it among its own
// data. The parent of dataDir must already exist, because ofstream creates no directories.
PlayResult Play(const std::string& script, const fs::path& dataDir,
                std::vector<std::string> extra = {}) {
    const fs::path file = dataDir.parent_path() / (dataDir.filename().string() + ".script");
    std::ofstream(file) << script;
    std::vector<std::string> args = {"--headless", "--data-dir", dataDir.string(), "--script",
                                     file.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream out, err;
    PlayResult r;
    r.code = runner::RunGame(args, out, err, {});
    r.err = err.str();
    std::string text = out.str();
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    // The summary is the last line of the output: "log\n{...}\n" loses its final newline above,
    // then everything up to the one after "log".
    if (auto nl = text.rfind('\n'); nl != std::string::npos) text = text.substr(nl + 1);
    // With exceptions off, bad JSON gives a discarded value, so the test can still report the exit
    // code and err.
    r.summary = nlohmann::json::parse(text, nullptr, false);
    return r;
}

TEST(RunnerFlow, FromTheSplashThroughMenuAndLoadingToTheWorldTheSameEachTime) {
    const fs::path dir = fs::temp_directory_path() / "runner_flow";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string script =
        "0 wait scene MainMenu 5\n"
        "+0.5 click Canvas/Continue\n"
        "+0 wait scene World 10\n"
        "+1 click Canvas/PauseButton\n"
        "+0.5 wait active Canvas/PausePanel 1\n";
    // Each run gets its own data directory, so nothing the first one saves can change the second.
    PlayResult a = Play(script, dir / "a", {"--dump", "@time"});
    PlayResult b = Play(script, dir / "b", {"--dump", "@time"});
    ASSERT_EQ(a.code, 0) << a.err;
    ASSERT_EQ(b.code, 0) << b.err;
    EXPECT_EQ(a.summary["scene"], "World");
    EXPECT_EQ(a.summary["dumps"]["@time"]["timeScale"], 0.0);  // paused
    EXPECT_EQ(a.summary, b.summary);
    fs::remove_all(dir);
}

}  // namespace
