#pragma once
// The runner's script: a timeline of inputs, widget operations, world changes, service changes
// and waits, one per line (the format is in `game --help`). Parsing checks every line before the
// run starts; names and paths are checked when a line runs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Value.h"
#include "engine/services/Application.h"
#include "engine/services/Clock.h"

namespace runner {

enum class Command {
    Hold,
    Release,
    Press,
    Touch,
    Click,
    Type,
    Submit,
    Set,
    PlaceAt,   // place OBJECT at TARGET [dx dy dz]
    PlaceXyz,  // place OBJECT x y z [yaw]
    Call,
    ClockSet,
    ClockShift,
    Reachability,
    Screenshot,
    WaitLog,
    WaitActive,
    WaitScene,
};

enum class TouchKind { Down, Move, Up, Cancel };

struct ScriptLine {
    int line = 0;           // 1-based line number in the file
    std::string text;       // the line as written, for messages
    bool relative = false;  // "+S": after the previous line
    double time = 0;        // s: absolute, or the offset when relative
    Command command = Command::Hold;

    std::string name;          // input name, object path, text, scene name, screenshot name
    std::string target;        // place ... at TARGET; call: the component type
    std::string operation;     // call: the operation
    std::string value;         // set: the value; type: the text
    float amount = 0;          // hold: the value
    float u = 0.5f, v = 0.5f;  // click: the point in the widget, 0..1
    int finger = 0;            // touch
    TouchKind touch = TouchKind::Down;
    engine::Vector3 position;  // touch: x y; place: the position or the offset
    std::optional<float> yaw;  // place: degrees
    engine::Value argument;    // call: the argument (monostate when none)
    engine::DateTime clock;    // clock "..."
    int64_t shift = 0;         // clock +N: seconds
    engine::NetworkReachability reachability = engine::NetworkReachability::ViaLocalAreaNetwork;
    double timeout = 10;  // waits: s

    bool isWait() const {
        return command == Command::WaitLog || command == Command::WaitActive ||
               command == Command::WaitScene;
    }
};

struct ScriptWord {
    std::string text;
    bool quoted = false;  // written in "double quotes"
};

// Splits one line into words: spaces separate, "double quotes" group (\" and \\ escape inside),
// '#' outside quotes ends the line. false and a message on an unterminated quote.
bool Tokenize(std::string_view line, std::vector<ScriptWord>& words, std::string& error);

// Parses a whole script. false and "line N: ..." on the first bad line.
bool ParseScript(std::string_view text, std::vector<ScriptLine>& out, std::string& error);

}  // namespace runner
