#pragma once
// The game's command line. One table describes every flag: the parser and `game --help` read it,
// so they cannot drift apart.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/Clock.h"
#include "engine/services/Preferences.h"

namespace runner {

// One --pref KEY=TYPE:VALUE: an entry written before the first frame.
struct PrefSeed {
    std::string key;
    engine::PrefEntry::Value value;
};

struct RunnerOptions {
    bool help = false;
    bool headless = false;          // no window: fixed 1/60 s frames, as fast as possible
    std::string scene;              // a name from the scene list, or a .json file; "" = the first
    std::optional<double> seconds;  // simulated seconds to run
    uint64_t seed = 1;              // the random streams' seed
    std::optional<std::filesystem::path> dataDir;  // where the saved state lives
    std::optional<std::filesystem::path> script;   // the timeline to play
    std::string spawn;                             // object path the player starts at
    std::vector<PrefSeed> prefs;                   // entries seeded before the first frame
    std::optional<engine::DateTime> clock;         // the device's local time at the first frame
    std::string culture;                           // "" = en-US
    bool offline = false;                          // network unreachable from the start
    bool log = false;                              // echo the engine log to stderr
    std::vector<std::string> dumps;                // object paths or @settings to print at the end
    double screenshotEvery = 0;                    // s between screenshots; 0 = none
    std::filesystem::path out = "out";             // where screenshots go
    bool touch = false;                            // on-screen controls
    std::optional<std::filesystem::path> content;  // the content folder (default: found)
};

// Parses the arguments after the program name. false and a message naming the flag on a fault.
// Flags take their value as the next argument or after '=' (--seconds=5).
bool ParseFlags(const std::vector<std::string>& args, RunnerOptions& out, std::string& error);

// `game --help`: every flag, the script format, the summary and the exit codes.
std::string HelpText();

// Flag names in the table, for tests that check the help covers them.
std::vector<std::string> FlagNames();

// Parses "YYYY-MM-DD HH:MM:SS".
std::optional<engine::DateTime> ParseClock(std::string_view text);

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;   // no display, a screenshot that could not be written
inline constexpr int kExitBadInput = 2;  // a bad flag, scene, path or script line
inline constexpr int kExitTimeout = 3;   // a wait in the script timed out

}  // namespace runner
