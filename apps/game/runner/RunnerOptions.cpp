/*
 * Turns command-line arguments into RunnerOptions and writes the --help text. One table, kFlags,
 * holds for each flag its name, its value hint, its help and a handler that checks and stores the
 * value. ParseFlags finds the entry and calls the handler, while HelpText and FlagNames walk the
 * same table, so a flag added there is parsed and listed together. Handlers report what is wrong
 * with the value, and ParseFlags puts the flag's name in front. Parsing stops at the first error.
 */
#include "apps/game/runner/RunnerOptions.h"

#include <charconv>
#include <cmath>

namespace runner {

namespace {

using Apply = bool (*)(RunnerOptions&, const std::string& value, std::string& error);

// apply gets the value text, empty for a switch, and either stores it and returns true or fills
// error and returns false. A plain function pointer is enough because the handlers are lambdas
// without captures.
struct Flag {
    const char* name;  // "--seconds"
    const char* arg;   // "N", or nullptr for a switch
    const char* help;
    Apply apply;
};

// std::from_chars ignores the locale and takes no leading space or plus sign. Comparing p with the
// end refuses trailing text such as "5s", and isfinite refuses "inf" and "nan", which from_chars
// accepts. out may have been written even when the result is false, as with "5s", so callers use
// it on success alone.
bool ParseDouble(const std::string& s, double& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && std::isfinite(out);
}

// The range comes from T: for std::int32_t, 2147483648 is refused as out of range, and for an
// unsigned type "-1" is no number at all. As with ParseDouble the whole text has to be used up.
template <class T>
bool ParseInt(std::string_view s, T& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && !s.empty();
}

// Splits at the first '=' and then at the first ':' after it, so the value may contain both:
// "motto=string:a=b:c" gives key motto, type string and value a=b:c. On failure seed may be partly
// filled, and the caller drops it.
bool ParsePref(const std::string& v, PrefSeed& seed, std::string& error) {
    const size_t eq = v.find('=');
    if (eq == std::string::npos || eq == 0) {
        error = "expected KEY=int:V, KEY=float:V or KEY=string:V, got \"" + v + "\"";
        return false;
    }
    seed.key = v.substr(0, eq);
    const std::string rest = v.substr(eq + 1);
    const size_t colon = rest.find(':');
    // Without a colon npos makes this the whole rest; the test below returns before the type is
    // used.
    const std::string type = rest.substr(0, colon);
    const std::string value = colon == std::string::npos ? "" : rest.substr(colon + 1);
    if (colon == std::string::npos) {
        error = "\"" + v + "\" has no type: write " + seed.key + "=int:V, float:V or string:V";
        return false;
    }
    if (type == "int") {
        std::int32_t i;
        if (!ParseInt(value, i)) {
            error = "\"" + value + "\" is not a 32-bit whole number (key " + seed.key + ")";
            return false;
        }
        seed.value = i;
    } else if (type == "float") {
        // Read straight into a float instead of through ParseDouble, so the text is rounded once
        // and "1e40", too large for a float, is refused.
        float f;
        const char* end = value.data() + value.size();
        auto [p, ec] = std::from_chars(value.data(), end, f);
        if (ec != std::errc() || p != end || value.empty() || !std::isfinite(f)) {
            error = "\"" + value + "\" is not a finite number (key " + seed.key + ")";
            return false;
        }
        seed.value = f;
    } else if (type == "string") {
        // Taken as it stands, so "KEY=string:" stores an empty string.
        seed.value = value;
    } else {
        error = "unknown entry type \"" + type + "\" (int, float or string)";
        return false;
    }
    return true;
}

// The order here is the order of --help and FlagNames. In the switch handlers the return statement
// assigns true and returns it; in the others "e = ..., false" stores the message and returns
// false. A flag given twice overwrites the earlier value, except for --pref and --dump, which
// append.
const Flag kFlags[] = {
    {"--headless", nullptr,
     "Run without a window or sound, in fixed 1/60 s frames, as fast as the machine allows.",
     [](RunnerOptions& o, const std::string&, std::string&) { return o.headless = true; }},
    {"--scene", "NAME",
     "Start in this scene: a name from content/scenes/scenes.json (or of another file in "
     "content/scenes/), or a scene file path ending in .json. Default: the first scene of the "
     "list.",
     [](RunnerOptions& o, const std::string& v, std::string& e) {
         if (v.empty()) return e = "needs a scene name", false;
         o.scene = v;
         return true;
     }},
    {"--seconds", "N",
     "Simulated seconds to run (a whole number of 1/60 s frames, rounded up). Default: until "
     "the script ends; 5 without a script; in a window, until it is closed.",
     [](RunnerOptions& o, const std::string& v, std::string& e) {
         // 0 is allowed: headless it gives zero frames, so Loop ends before the first tick and
         // before lines due at time 0 run.
         double d;
         if (!ParseDouble(v, d) || d < 0)
             return e = "\"" + v + "\" is not a number of seconds >= 0", false;
         o.seconds = d;
         return true;
     }},
    {"--seed", "N", "Seed of the random streams (a whole number >= 0). Default: 1.",
     [](RunnerOptions& o, const std::string& v, std::string& e) {
         if (!ParseInt(v, o.seed)) return e = "\"" + v + "\" is not a whole number >= 0", false;
         return true;
     }},
    {"--data-dir", "DIR",
     "Folder of the saved state (prefs.json). Default: $XDG_DATA_HOME or ~/.local/share, "
     "then the game's folder.",
     [](RunnerOptions& o, const std::string& v, std::string& e) {
         if (v.empty()) return e = "needs a folder", false;
         o.dataDir = v;
         return true;
     }},
    {"--script", "FILE", "Play this timeline of inputs and checks (format below).",
     [](RunnerOptions& o, const std::string& v, std::string& e) {
         if (v.empty()) return e = "needs a file", false;
         o.script = v;
         return true;
     }},
    {"--spawn", "PATH",
     "Before the first frame the player (the object tagged \"Player\") takes the world position "
     "and rotation of the object at PATH.",
     [](RunnerOptions& o, const std::string& v, std::string& e) {
         if (v.empty()) return e = "needs an object path", false;
         o.spawn = v;
         return true;
     }},
    {"--pref", "KEY=int:V|float:V|string:V",
     "Seed a saved entry before the first frame, as if an earlier run had written it. "
     "Repeatable; a later one for the same key wins.",
     [](RunnerOptions& o, const std::string& v, std::string& e) {
         PrefSeed s;
         if (!ParsePref(v, s, e)) return false;
         // Kept in the order given. Setup applies them in turn, which is how a later one for the
         // same key wins.
         o.prefs.push_back(std::move(s));
         return true;
     }},
    {"--clock", "\"YYYY-MM-DD HH:MM:SS\"",
     "The device's local time at the first frame; it then advances with unscaled simulated "
     "time. Default in --headless: 2026-01-01 12:00:00; in a window: the system clock.",
     [](RunnerOptions& o, const std::string& v, std::string& e) {
         // The optional is stored first and then tested; an empty one fails the parse, so a
         // Session sees a value exactly when --clock was given.
         o.clock = ParseClock(v);
         if (!o.clock) return e = "\"" + v + "\" is not a time \"YYYY-MM-DD HH:MM:SS\"", false;
         return true;
     }},
    {"--culture", "NAME", "Device culture for dates: en-US (default), en-GB, de-DE or hi-IN.",
     [](RunnerOptions& o, const std::string& v, std::string& e) {
         // Checked here because Setup dereferences the result of the same lookup without a test.
         if (!engine::Culture::Find(v)) {
             std::string names;
             for (const engine::Culture& c : engine::Culture::All())
                 names += (names.empty() ? "" : ", ") + std::string(c.name);
             return e = "unknown culture \"" + v + "\" (" + names + ")", false;
         }
         o.culture = v;
         return true;
     }},
    {"--offline", nullptr, "The network is unreachable from the start.",
     [](RunnerOptions& o, const std::string&, std::string&) { return o.offline = true; }},
    {"--log", nullptr, "Echo the engine log to stderr.",
     [](RunnerOptions& o, const std::string&, std::string&) { return o.log = true; }},
    {"--dump", "PATH",
     "At the end, add this object to the summary: an object path such as Player or "
     "\"Main Camera/Pivot\", or @time, @quality, @screen for the engine's settings. Repeatable.",
     [](RunnerOptions& o, const std::string& v, std::string& e) {
         // Summary looks at the first character to tell an object path from an @ name, so an empty
         // text is refused.
         if (v.empty()) return e = "needs an object path or @settings", false;
         o.dumps.push_back(v);
         return true;
     }},
    {"--screenshot-every", "S",
     "Write a screenshot every S simulated seconds into --out (shot_0000.png, ...).",
     [](RunnerOptions& o, const std::string& v, std::string& e) {
         double d;
         // Unlike --seconds this refuses 0, since Session reads screenshotEvery > 0 as the switch
         // for periodic pictures.
         if (!ParseDouble(v, d) || d <= 0)
             return e = "\"" + v + "\" is not a number of seconds > 0", false;
         o.screenshotEvery = d;
         return true;
     }},
    {"--out", "DIR", "Folder for screenshots (created when needed). Default: out.",
     [](RunnerOptions& o, const std::string& v, std::string& e) {
         if (v.empty()) return e = "needs a folder", false;
         o.out = v;
         return true;
     }},
    {"--touch", nullptr, "Show the on-screen controls and drive them with the mouse or touches.",
     [](RunnerOptions& o, const std::string&, std::string&) { return o.touch = true; }},
    {"--content", "DIR",
     "The content folder (scenes/, prefabs/). Default: the repository's content/.",
     [](RunnerOptions& o, const std::string& v, std::string& e) {
         if (v.empty()) return e = "needs a folder", false;
         o.content = v;
         return true;
     }},
    {"--help", nullptr, "Print this help and exit.",
     [](RunnerOptions& o, const std::string&, std::string&) { return o.help = true; }},
};

// Appended to the flag help as it is, without the wrapping HelpText does, so line breaks and
// columns here are what the user sees. The raw string keeps backslashes and quotes literal.
// Nothing is generated from the parser, so a change of a command or exit code has to be written
// here as well.
const char* kScriptHelp = R"(SCRIPT FORMAT (--script FILE)
  One event per line: TIME COMMAND [ARGUMENTS]. '#' starts a comment (outside quotes); blank
  lines are skipped. Arguments are separated by spaces; "double quotes" hold spaces (\" and \\
  inside them stand for " and \).
  TIME is in simulated seconds from the start (unscaled by pauses), or +S for S seconds after
  the previous line's time (after a wait: after the wait ended). A line runs before the first
  frame that starts at or after its time; lines due at the same time run in file order. Frames
  are 1/60 s in --headless; the screen is 1280x720 pixels (origin bottom-left).

  Input (names as the input service knows them: an axis such as Horizontal, a button such as
  Jump, a key such as Space, A or LeftArrow, a mouse button Mouse0..Mouse2, or an on-screen
  control's name):
    hold NAME VALUE          hold an axis at VALUE, or a key/button down while VALUE is not 0
    release NAME             let go of what hold set
    press NAME               down for exactly one frame
    touch N down|move|up|cancel X Y
                             finger N at screen pixel (X, Y)
  Widgets (PATH is an object path from its root, such as Canvas/Menu/Play):
    click PATH [U V]         point at (U, V) of the widget (0..1 each way from the bottom-left;
                             0.5 0.5 by default) and click there: whatever is on top gets it
    type PATH TEXT           focus the input field and type TEXT
    submit PATH              end the edit of an input field (its end-edit event); a button
                             is clicked, a toggle toggled
    set PATH VALUE           change a slider, toggle or dropdown as a player would (fires its
                             change event): a number, true/false, or an option index or text
  World:
    place OBJECT at TARGET [DX DY DZ]
                             move OBJECT (and its physics body, velocity zeroed) to TARGET's
                             world position plus the world offset, with TARGET's rotation
    place OBJECT X Y Z [YAW] move OBJECT to the world position; YAW (degrees) sets its heading
    call PATH Component.Operation [ARG]
                             run an operation the component type registered (as messages and
                             widget bindings do); ARG is a number, true/false or text
  Services:
    clock "YYYY-MM-DD HH:MM:SS"
                             set the device's local time (it advances from there)
    clock +4h | +30m | +1d | +45s | -2h
                             move the device's local time
    reachability none|carrier|lan
                             network reachability from now on
    screenshot NAME          write OUT/NAME.png after the next frame (a window, or offscreen
                             drawing in --headless)
  Waiting (the next lines wait too; TIMEOUT in seconds, default 10):
    wait log "TEXT" [TIMEOUT]    until a log line containing TEXT appears (lines logged since
                                 the previous line ran count)
    wait active PATH [TIMEOUT]   until the object at PATH is active in the hierarchy
    wait scene NAME [TIMEOUT]    until the scene NAME is the active scene
  A wait that runs out ends the run with exit code 3 naming the line; so does a wait still
  open when --seconds ends.

  Example:
    0     hold Vertical 1
    +2.5  release Vertical
    3     press Jump
    3.5   click "Canvas/Pause Button"
    4     wait active Canvas/PausePanel 2
    +0.5  set Canvas/PausePanel/Volume 0.25
    6     place Player at SpawnPoint 0 1 0
    7     call Player Health.Damage 25
    8     clock +4h

SUMMARY
  The run ends with one JSON line on stdout:
    {"scene": active scene, "frames": N, "seconds": simulated seconds,
     "prefs": {KEY: {"type": "int"|"float"|"string", "value": V}, ...},
     "hash": 16 hex digits (FNV-1a of every object's name, active flags and world pose, and of
             every saved entry: equal for two runs of the same script and seed),
     "dumps": {PATH: {"path", "activeSelf", "active", "tag", "layer", "position", "rotation"
                      (world Euler degrees), "scale", "components": [{"type", "fields",
                      "state"}]}, "@time": {...}, ...}}
  plus "error" when the run failed.

EXIT CODES
  0  the run finished
  1  no display could be opened, or a screenshot could not be written
  2  a bad flag, scene, object path or script line (the message names the line)
  3  a wait in the script timed out (the message names the line)
)";

}  // namespace

// Uses the default culture instead of the current one, so --culture has no influence on how the
// text is read.
std::optional<engine::DateTime> ParseClock(std::string_view text) {
    return engine::TryParseExact(text, "yyyy-MM-dd HH:mm:ss", engine::Culture::Default());
}

// Handles arguments left to right; out keeps what the flags before an error have stored, so it is
// of use only when the result is true.
bool ParseFlags(const std::vector<std::string>& args, RunnerOptions& out, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i], value;
        bool inlineValue = false;
        // Splits "--name=value" at the first '=', so "--pref=coins=int:5" gives the name --pref
        // and the value coins=int:5. Text that does not begin with "--" stays whole and is then
        // refused as an unknown flag.
        if (size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        const Flag* flag = nullptr;
        for (const Flag& f : kFlags)
            if (name == f.name) flag = &f;
        if (!flag) {
            error = "unknown flag \"" + args[i] + "\" (see --help)";
            return false;
        }
        // The next argument is taken whatever it looks like: in "--script --log", --log is the
        // script's file name.
        if (flag->arg && !inlineValue) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value: " + name + " " + flag->arg;
                return false;
            }
            // Steps i past the value, so the loop does not read it as a flag.
            value = args[++i];
        } else if (!flag->arg && inlineValue) {
            // A form such as "--headless=0" would otherwise switch the flag on.
            error = name + " takes no value";
            return false;
        }
        std::string why;
        if (!flag->apply(out, value, why)) {
            error = name + ": " + why;
            return false;
        }
    }
    return true;
}

std::string HelpText() {
    std::string s =
        "Usage: game [FLAGS]\n"
        "Plays the game in a window, or with --headless runs it without one (for tests and\n"
        "checks from outside) and prints a one-line JSON summary at the end.\n\nFLAGS\n";
    for (const Flag& f : kFlags) {
        std::string head = "  " + std::string(f.name) + (f.arg ? " " + std::string(f.arg) : "");
        s += head + "\n";
        // Wrap the help at about 76 columns, indented.
        std::string line = "      ";
        std::string word;
        // Adds word to line, first moving to a new line if the result would pass 80 columns: 70
        // characters, a space and a 9-letter word just fit, a 10-letter word wraps. A size above 6
        // means the line holds more than its indent; the test avoids a blank line before a word
        // too long to fit and an extra space before the first word.
        auto flush = [&] {
            if (line.size() + word.size() + 1 > 80 && line.size() > 6) {
                s += line + "\n";
                line = "      ";
            }
            line += (line.size() > 6 ? " " : "") + word;
            word.clear();
        };
        for (const char* p = f.help; *p; ++p) {
            if (*p == ' ')
                flush();
            else
                word += *p;
        }
        // The help does not end in a space, so the last word is still pending.
        flush();
        s += line + "\n";
    }
    return s + "\n" + kScriptHelp;
}

std::vector<std::string> FlagNames() {
    std::vector<std::string> names;
    for (const Flag& f : kFlags)
        names.push_back(f.name);
    return names;
}

}  // namespace runner
