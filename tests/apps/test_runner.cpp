// The headless runner driven exactly as `game` is: flags, the script commands (each through the
// tiny Arena fixture), waits and their timeouts, the summary, dumps and the exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "apps/game/runner/Runner.h"
#include "apps/game/runner/RunnerOptions.h"
#include "apps/game/runner/Script.h"

namespace runner {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const std::string kContent = std::string(GAME_SOURCE_DIR) + "/tests/fixtures/runner/content";

struct Result {
    int code = -1;
    std::string out, err;
    Json summary;  // the last line of out, parsed (null when there is none)

    const Json& Dump(const std::string& path) const { return summary["dumps"][path]; }
    // The Player's RunnerProbe: its serialised fields and its DumpState.
    const Json& Probe(const std::string& path = "Player") const {
        for (const Json& c : Dump(path)["components"])
            if (c["type"] == "RunnerProbe") return c;
        static const Json none;
        return none;
    }
};

// Records what it was asked to draw and write.
class FakeFrontend final : public Frontend {
public:
    explicit FakeFrontend(std::vector<std::string>& shots) : shots_(shots) {}
    bool PumpEvents(engine::Engine&) override { return true; }
    void Draw(engine::Engine&) override { ++draws_; }
    bool Screenshot(const fs::path& png, std::string&) override {
        shots_.push_back(png.filename().string() + (draws_ > 0 ? "" : " (undrawn)"));
        return true;
    }

private:
    std::vector<std::string>& shots_;
    int draws_ = 0;
};

class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("runner_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // `game --headless --content <fixtures> --data-dir <fresh> ARGS [--script <file>]`.
    Result Game(std::vector<std::string> args, const std::string& script = "",
                const FrontendFactory& display = {}) {
        const int n = ++runs;
        std::vector<std::string> all = {"--headless", "--content", kContent, "--data-dir",
                                        (dir / ("data" + std::to_string(n))).string()};
        if (!script.empty()) {
            const fs::path file = dir / ("script" + std::to_string(n) + ".txt");
            std::ofstream(file) << script;
            all.push_back("--script");
            all.push_back(file.string());
        }
        all.insert(all.end(), args.begin(), args.end());
        return Raw(all, display);
    }
    static Result Raw(const std::vector<std::string>& args, const FrontendFactory& display = {}) {
        std::ostringstream out, err;
        Result r;
        r.code = RunGame(args, out, err, display);
        r.out = out.str();
        r.err = err.str();
        std::string last = r.out;
        while (!last.empty() && last.back() == '\n')
            last.pop_back();
        if (auto nl = last.rfind('\n'); nl != std::string::npos) last = last.substr(nl + 1);
        if (!last.empty() && last.front() == '{') r.summary = Json::parse(last, nullptr, false);
        return r;
    }

    fs::path dir;
    int runs = 0;
};

TEST_F(RunnerTest, TheSummaryIsOneJsonLineWithSceneFramesSecondsPrefsAndHash) {
    Result r = Game({"--seconds", "1", "--pref", "Gold=int:5", "--pref", "Volume=float:0.5",
                     "--pref", "Name=string:Raj=1:2"});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    ASSERT_TRUE(r.summary.is_object()) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
    EXPECT_EQ(r.summary["scene"], "Arena");  // the first of the list
    EXPECT_EQ(r.summary["frames"], 60);
    EXPECT_EQ(r.summary["seconds"], 1.0);
    EXPECT_EQ(r.summary["prefs"]["Gold"], (Json{{"type", "int"}, {"value", 5}}));
    EXPECT_EQ(r.summary["prefs"]["Volume"], (Json{{"type", "float"}, {"value", 0.5}}));
    EXPECT_EQ(r.summary["prefs"]["Name"]["value"], "Raj=1:2");
    EXPECT_EQ(r.summary["hash"].get<std::string>().size(), 16u);
    // Seeded entries were saved as an earlier run would have left them.
    EXPECT_TRUE(fs::exists(dir / "data1" / "prefs.json"));

    // --seconds rounds up to whole frames; no script and no --seconds runs 5 s.
    EXPECT_EQ(Game({"--seconds", "0.51"}).summary["frames"], 31);
    EXPECT_EQ(Game({}).summary["frames"], 300);
    EXPECT_EQ(Game({"--scene", "Next", "--seconds", "0"}).summary["scene"], "Next");
    // A scene file that the list does not name yet still opens by name.
    EXPECT_EQ(Game({"--scene", "Lab", "--seconds", "0"}).summary["scene"], "Lab");
}

TEST_F(RunnerTest, TheSameScriptAndSeedGiveTheSameSummary) {
    const std::string script =
        "0 hold Horizontal 1\n"
        "+0.5 release Horizontal\n"
        "0.7 call Player RunnerProbe.Damage 30\n"
        "1 clock +2h\n"
        "+0.1 call Player RunnerProbe.ReportClock\n";
    const std::vector<std::string> args = {"--seed", "7",      "--seconds", "2",
                                           "--dump", "Player", "--dump",    "Drifter"};
    Result a = Game(args, script);
    Result b = Game(args, script);
    ASSERT_EQ(a.code, kExitOk) << a.err;
    EXPECT_EQ(a.out, b.out);
    // The seed reaches the simulation: the drifter wanders elsewhere with another one.
    std::vector<std::string> other = args;
    other[1] = "8";
    Result c = Game(other, script);
    EXPECT_NE(c.summary["hash"], a.summary["hash"]);
    EXPECT_NE(c.Dump("Drifter")["position"], a.Dump("Drifter")["position"]);
}

TEST_F(RunnerTest, BadFlagsSayWhatIsWrongAndExitWith2) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* expect;
    };
    const Case cases[] = {
        {"unknown flag", {"--speed", "3"}, "unknown flag \"--speed\""},
        {"missing value", {"--seconds"}, "--seconds needs a value"},
        {"not a number", {"--seconds", "soon"}, "\"soon\" is not a number"},
        {"negative seconds", {"--seconds=-1"}, "--seconds"},
        {"bad seed", {"--seed", "x"}, "--seed"},
        {"pref without type", {"--pref", "Gold=5"}, "has no type"},
        {"pref bad int", {"--pref", "Gold=int:5.5"}, "not a 32-bit whole number"},
        {"pref bad type", {"--pref", "Gold=double:5"}, "unknown entry type \"double\""},
        {"pref nan", {"--pref", "Speed=float:nan"}, "not a finite number"},
        {"bad clock", {"--clock", "tomorrow"}, "not a time"},
        {"bad culture", {"--culture", "xx-XX"}, "unknown culture \"xx-XX\""},
        {"switch with value", {"--headless=yes"}, "takes no value"},
        {"bad screenshot interval", {"--screenshot-every", "0"}, "> 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = Raw(c.args);
        EXPECT_EQ(r.code, kExitBadInput);
        EXPECT_NE(r.err.find(c.expect), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST_F(RunnerTest, BadScenesPathsAndScriptsExitWith2NamingTheLine) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* script;
        std::vector<const char*> expect;
    };
    const Case cases[] = {
        {"unknown scene", {"--scene", "Nowhere"}, "", {"no scene \"Nowhere\"", "Arena, Next"}},
        {"missing scene file", {"--scene", "/nonexistent/x.json"}, "", {"x.json", "cannot open"}},
        {"spawn path", {"--spawn", "Nowhere"}, "", {"--spawn", "\"Nowhere\""}},
        {"missing script", {"--script", "/nonexistent/script.txt"}, "", {"cannot open"}},
        {"unknown command",
         {},
         "0 hold Horizontal 1\n\n# note\n1 jump\n",
         {"line 4", "unknown command \"jump\""}},
        {"no time", {}, "hold Horizontal 1\n", {"line 1", "expected a time"}},
        {"bad number", {}, "0 hold Horizontal lots\n", {"line 1", "\"lots\" is not a number"}},
        {"open quote", {}, "0 type Canvas/Name \"Raj\n", {"line 1", "quote"}},
        {"bad touch", {}, "0 touch 0 press 1 2\n", {"line 1", "\"press\""}},
        {"bad clock", {}, "0 clock +4y\n", {"line 1", "+4y"}},
        {"bad reachability", {}, "0 reachability wifi\n", {"line 1", "\"wifi\""}},
        {"unsafe screenshot", {}, "0 screenshot ../../etc/x\n", {"line 1", "screenshot name"}},
        {"bad wait", {}, "0 wait forever\n", {"line 1", "wait log, wait active or wait scene"}},
        {"bad call", {}, "0 call Player Damage 5\n", {"line 1", "Component.Operation"}},
        // Names and paths are checked when the line runs.
        {"unknown object", {}, "0.5 place Nobody 1 2 3\n", {"line 1", "no object at \"Nobody\""}},
        {"unknown target", {}, "0.5 place Player at Nowhere\n", {"line 1", "\"Nowhere\""}},
        {"unknown type",
         {},
         "0 call Player Health.Damage 5\n",
         {"line 1", "unknown component type \"Health\""}},
        {"missing component",
         {},
         "0 call SpawnPoint RunnerProbe.Damage 5\n",
         {"line 1", "has no RunnerProbe"}},
        {"unknown operation",
         {},
         "0 call Player RunnerProbe.Heal 5\n",
         {"line 1", "no operation \"Heal\"", "Damage"}},
        {"missing argument",
         {},
         "0 call Player RunnerProbe.Damage\n",
         {"line 1", "needs an argument"}},
        {"extra argument",
         {},
         "0 call Player RunnerProbe.ReportNet 1\n",
         {"line 1", "takes no argument"}},
        {"unknown scene wait", {}, "0 wait scene Moon\n", {"line 1", "no scene \"Moon\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = Game(c.args, c.script);
        EXPECT_EQ(r.code, kExitBadInput) << r.err;
        for (const char* part : c.expect)
            EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
    }
    {
        Result r = Game({}, "0 hold NoSuchAxis 1\n");
        EXPECT_EQ(r.code, kExitBadInput);
        EXPECT_NE(r.err.find("line 1"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("\"NoSuchAxis\""), std::string::npos) << r.err;
        r = Game({}, "0 click Canvas/Missing\n");
        EXPECT_EQ(r.code, kExitBadInput);
        EXPECT_NE(r.err.find("line 1"), std::string::npos) << r.err;
    }
    // An unknown dump path still prints the summary, marks it and fails the run.
    Result r = Game({"--seconds", "0", "--dump", "Nobody", "--dump", "@nothing"});
    EXPECT_EQ(r.code, kExitBadInput);
    EXPECT_EQ(r.Dump("Nobody")["error"], "no object at this path");
    EXPECT_TRUE(r.Dump("@nothing")["error"].get<std::string>().find("@time") != std::string::npos);
}

TEST_F(RunnerTest, WaitsThatRunOutExitWith3NamingTheLine) {
    struct Case {
        const char* name;
        const char* script;
        std::vector<std::string> args;
        const char* line;
    };
    const Case cases[] = {
        {"log",
         "0 call Player RunnerProbe.Damage 1\n+0.2 wait log \"never said\" 0.5\n",
         {},
         "line 2"},
        {"active", "# first\n0 wait active GameOver 0.25\n", {}, "line 2"},
        {"scene", "0 wait scene Next 0.3\n", {}, "line 1"},
        {"run ends first", "0 wait active GameOver 30\n", {"--seconds", "1"}, "line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = Game(c.args, c.script);
        EXPECT_EQ(r.code, kExitTimeout) << r.err;
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
        EXPECT_TRUE(r.summary.contains("error")) << r.out;
    }
    // The timeout counts from when the wait began.
    Result r = Game({}, "0 wait active GameOver 0.5\n");
    EXPECT_EQ(r.code, kExitTimeout);
    EXPECT_NEAR(r.summary["seconds"].get<double>(), 0.5, 0.05);
}

TEST_F(RunnerTest, WaitsHoldTheTimelineUntilTheyEnd) {
    // The damage is logged in the frame after the call; the wait sees it, then "+0.5" counts from
    // the wait's end.
    Result r = Game({"--dump", "@time"},
                    "0.5 call Player RunnerProbe.Damage 60\n"
                    "+0 wait log \"Damage 60\" 1\n"
                    "+0.5 call Player RunnerProbe.Damage 40\n"
                    "+0 wait active GameOver 1\n"
                    "+0 call Player RunnerProbe.Go Next\n"
                    "+0 wait scene Next 2\n");
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.summary["scene"], "Next");
    EXPECT_EQ(r.summary["prefs"]["Hits"]["value"], 100);
    const double seconds = r.summary["seconds"];
    EXPECT_GT(seconds, 1.0);
    EXPECT_LT(seconds, 1.2);
    EXPECT_EQ(r.Dump("@time")["timeScale"], 1);
}

TEST_F(RunnerTest, WorldCommandsPlaceObjectsAndCallOperations) {
    Result r = Game({"--dump", "Player", "--dump", "Drifter", "--dump", "GameOver"},
                    "0.5 place Player at SpawnPoint 0 1 0\n"
                    "1 place Drifter 3 0 4 180\n"
                    "1.5 call Player RunnerProbe.Damage 25\n"
                    "+0 call Player RunnerProbe.SetName \"Raj Kumar\"\n"
                    "+0 call Player RunnerProbe.Damage 75\n");
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.Dump("Player")["position"], Json::array({10, 1, 5}));
    EXPECT_NEAR(r.Dump("Player")["rotation"][1].get<double>(), 90, 1e-3);
    // The drifter wanders at most 0.1 m a frame in x and z after being placed, never in y.
    const Json& drifter = r.Dump("Drifter")["position"];
    const double wandered = 0.1 * (r.summary["frames"].get<double>() - 60);
    EXPECT_NEAR(drifter[0].get<double>(), 3, wandered);
    EXPECT_EQ(drifter[1], 0);
    EXPECT_NEAR(drifter[2].get<double>(), 4, wandered);
    EXPECT_NEAR(r.Dump("Drifter")["rotation"][1].get<double>(), 180, 1e-3);
    EXPECT_EQ(r.Probe()["fields"]["hits"], 100);
    EXPECT_EQ(r.Probe()["fields"]["name"], "Raj Kumar");
    EXPECT_EQ(r.Dump("GameOver")["active"], true);  // the operation's own effect
    EXPECT_EQ(r.Probe()["fields"]["reveal"], "GameOver");

    // --spawn puts the player at an object's pose before the first frame.
    r = Game({"--spawn", "SpawnPoint", "--seconds", "0", "--dump", "Player"});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.Dump("Player")["position"], Json::array({10, 0, 5}));
}

TEST_F(RunnerTest, ServiceCommandsMoveTheClockAndTheNetwork) {
    Result r = Game(
        {"--clock", "2026-03-01 09:00:00", "--culture", "de-DE", "--offline", "--dump", "Player"},
        "2 call Player RunnerProbe.ReportClock\n"
        "+0 call Player RunnerProbe.ReportNet\n");
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.Probe()["fields"]["lastClock"], "01.03.2026 09:00:02");  // advanced with time
    EXPECT_EQ(r.Probe()["fields"]["lastNet"], "down");

    r = Game({"--clock", "2026-03-01 09:00:00", "--offline", "--dump", "Player"},
             "1 clock +4h\n"
             "+0 clock +30m\n"
             "+0 call Player RunnerProbe.ReportClock\n"
             "2 reachability carrier\n"
             "+0 call Player RunnerProbe.ReportNet\n");
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.Probe()["fields"]["lastClock"], "3/1/2026 1:30:01 PM");
    EXPECT_EQ(r.Probe()["fields"]["lastNet"], "up");

    r = Game({"--dump", "Player"},
             "1 clock \"2030-12-31 23:59:59\"\n"
             "+2 call Player RunnerProbe.ReportClock\n");
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.Probe()["fields"]["lastClock"], "1/1/2031 12:00:01 AM");
}

TEST_F(RunnerTest, ScreenshotsGoToTheDisplayOrFailClearly) {
    std::vector<std::string> shots;
    FrontendFactory display = [&](const FrontendRequest& req,
                                  std::string&) -> std::unique_ptr<Frontend> {
        EXPECT_TRUE(req.offscreen);
        return std::make_unique<FakeFrontend>(shots);
    };
    Result r =
        Game({"--screenshot-every", "0.5", "--seconds", "1.1", "--out", (dir / "shots").string()},
             "0.2 screenshot menu\n", display);
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(shots, (std::vector<std::string>{"menu.png", "shot_0000.png", "shot_0001.png"}));

    // Without a window in the build: the run goes on, says so, and fails at the end.
    r = Game({"--seconds", "0.5"}, "0 screenshot menu\n");
    EXPECT_EQ(r.code, kExitFailure);
    EXPECT_NE(r.err.find("screenshots are unavailable"), std::string::npos) << r.err;
    EXPECT_TRUE(r.summary.is_object());

    // Without --headless a window is needed; without one the message points at --headless.
    r = Raw({"--content", kContent, "--data-dir", (dir / "w").string(), "--seconds", "1"});
    EXPECT_EQ(r.code, kExitFailure);
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
    FrontendFactory none = [](const FrontendRequest&,
                              std::string& error) -> std::unique_ptr<Frontend> {
        error = "no video device";
        return nullptr;
    };
    r = Raw({"--content", kContent, "--data-dir", (dir / "w").string()}, none);
    EXPECT_EQ(r.code, kExitFailure);
    EXPECT_NE(r.err.find("no video device"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
}

TEST_F(RunnerTest, InputCommandsReachTheInputService) {
    Result r = Game({"--dump", "Player"},
                    "0 hold Horizontal 1\n"
                    "+1 release Horizontal\n"
                    "1.5 press Jump\n"
                    "1.6 hold F5 1\n"
                    "+0.1 release F5\n"
                    "2 touch 0 down 100 200\n"
                    "+0.2 touch 0 move 150 250\n"
                    "+0.2 touch 0 up 150 250\n");
    ASSERT_EQ(r.code, kExitOk) << r.err;
    const Json& p = r.Dump("Player");
    EXPECT_NEAR(p["position"][0].get<double>(), 2.0, 0.1);  // 1 s at 2 m/s
    const Json& state = r.Probe()["state"];
    EXPECT_EQ(state["horizontal"], 0);
    EXPECT_EQ(state["jumps"], 1);  // down for exactly one frame
    EXPECT_NEAR(state["keyFrames"].get<double>(), 6, 1);
    EXPECT_EQ(state["touches"], 1);
    EXPECT_EQ(state["lastTouch"], Json::array({150, 250, 0}));
}

TEST_F(RunnerTest, WidgetCommandsOperateWidgetsByPath) {
    Result r = Game({"--dump", "Player", "--dump", "Canvas/Volume"},
                    "0.2 click Canvas/Hit\n"
                    "+0.1 click Canvas/Hit 0.1 0.9\n"
                    "0.5 set Canvas/Volume 0.25\n"
                    "0.6 type Canvas/Name \"Raj Kumar\"\n"
                    "+0.1 submit Canvas/Name\n");
    ASSERT_EQ(r.code, kExitOk) << r.err;
    const Json& fields = r.Probe()["fields"];
    EXPECT_EQ(fields["hits"], 20);
    EXPECT_EQ(fields["volume"], 0.25);
    EXPECT_EQ(fields["name"], "Raj Kumar");
    EXPECT_EQ(r.summary["prefs"]["Hits"]["value"], 20);
}

TEST_F(RunnerTest, HelpDocumentsEveryFlagAndTheScriptFormat) {
    Result r = Raw({"--help"});
    EXPECT_EQ(r.code, kExitOk);
    for (const std::string& flag : FlagNames())
        EXPECT_NE(r.out.find(flag), std::string::npos) << flag;
    for (const char* part : {"hold NAME VALUE",
                             "release NAME",
                             "press NAME",
                             "touch N down|move|up",
                             "click PATH [U V]",
                             "type PATH TEXT",
                             "submit PATH",
                             "set PATH VALUE",
                             "place OBJECT at TARGET",
                             "place OBJECT X Y Z",
                             "call PATH Component.Operation",
                             "clock \"YYYY-MM-DD HH:MM:SS\"",
                             "clock +4h",
                             "reachability none|carrier|lan",
                             "screenshot NAME",
                             "wait log",
                             "wait active PATH",
                             "wait scene NAME",
                             "+S",
                             "EXIT CODES",
                             "\"hash\""})
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
}

TEST(ScriptParse, TimesQuotesAndComments) {
    std::vector<ScriptLine> lines;
    std::string error;
    ASSERT_TRUE(
        ParseScript("# start\n"
                    "0.5 click \"Canvas/Main Menu/Play\" 0.2 0.8  # the play button\n"
                    "+1 type Canvas/Name \"say \\\"hi\\\" # not a comment\"\n"
                    "\r\n"
                    "3 call Player Health.Damage 25\n"
                    "3 call Player Health.SetName \"25\"\n"
                    "3 call Player Health.SetRate 2.5\n"
                    "4 wait log \"done\" 30\n",
                    lines, error))
        << error;
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].line, 2);
    EXPECT_EQ(lines[0].name, "Canvas/Main Menu/Play");
    EXPECT_FLOAT_EQ(lines[0].u, 0.2f);
    EXPECT_TRUE(lines[1].relative);
    EXPECT_EQ(lines[1].time, 1.0);
    EXPECT_EQ(lines[1].value, "say \"hi\" # not a comment");
    EXPECT_EQ(lines[2].line, 5);
    EXPECT_EQ(std::get<int>(lines[2].argument), 25);
    EXPECT_EQ(std::get<std::string>(lines[3].argument), "25");  // quoted stays text
    EXPECT_EQ(std::get<float>(lines[4].argument), 2.5f);
    EXPECT_EQ(lines[5].timeout, 30);
    EXPECT_TRUE(lines[5].isWait());
}

}  // namespace
}  // namespace runner
