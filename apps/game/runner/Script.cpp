/*
 * Turns script text into ScriptLine records and stops at the first line it can't accept.
 * ParseScript cuts the text at newlines, Tokenize splits each line into words, and Parser reads
 * the word after the time to decide which ScriptLine fields to fill. The lower levels report only
 * a bare reason; ParseScript alone adds the line number and the raw line. Parser relies on
 * ParseScript having checked that both a time and a command word are present.
 */
#include "apps/game/runner/Script.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "apps/game/runner/RunnerOptions.h"

namespace runner {

namespace {

// The whole string must be consumed, so "5s" fails although from_chars reads a 5 from it.
// from_chars also accepts "inf" and "nan", which isfinite turns away, and refuses a leading '+'.
// The finite test comes last because out may be unset when the conversion fails.
bool Number(const std::string& s, double& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && !s.empty() && std::isfinite(out);
}

// The limit sits just under the largest float (about 3.4e38), so the narrowing cast stays in
// range. out is written only on success.
bool Float(const std::string& s, float& out) {
    double d;
    if (!Number(s, d) || std::fabs(d) > 3.0e38) return false;
    out = float(d);
    return true;
}

// Decimal digits with an optional '-'. "1.5" and "1e3" fail because parsing stops before the end
// of the string.
bool Integer(const std::string& s, int64_t& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && !s.empty();
}

// A call's argument: quoted text stays text; otherwise true/false, a whole number, a number or
// text, in that order.
engine::Value Argument(const ScriptWord& w) {
    // Quoting is how a script passes text that looks like something else: "5" in quotes stays
    // text, a bare 5 becomes an int.
    if (w.quoted) return w.text;
    if (w.text == "true") return true;
    if (w.text == "false") return false;
    int64_t i;
    // A whole number outside 32 bits falls through to the float case: 3000000000 becomes 3e9f,
    // rounded to float precision.
    if (Integer(w.text, i) && i >= INT32_MIN && i <= INT32_MAX) return int(i);
    float f;
    if (Float(w.text, f)) return f;
    return w.text;
}

// "+4h", "-30m", "+1d", "+45s" in seconds.
bool Shift(const std::string& s, int64_t& out) {
    // The shortest valid shift is three characters: sign, one digit, unit.
    if (s.size() < 3 || (s[0] != '+' && s[0] != '-')) return false;
    int64_t unit;
    switch (s.back()) {
        case 's':
            unit = 1;
            break;
        case 'm':
            unit = 60;
            break;
        case 'h':
            unit = 3600;
            break;
        case 'd':
            unit = 86400;
            break;
        default:
            return false;
    }
    int64_t n;
    // The substring drops the sign and the unit: "+4h" gives "4", then 4 * 3600 = 14400. Integer
    // accepts its own '-', so the n < 0 test is what rejects "+-4h". The upper bound is on n
    // before scaling and keeps n * unit well inside int64_t.
    if (!Integer(s.substr(1, s.size() - 2), n) || n < 0 || n > 3650LL * 86400) return false;
    out = (s[0] == '-' ? -n : n) * unit;
    return true;
}

// Reads the words of one line into a ScriptLine. It only holds references, so the words and the
// error string must outlive it. After a failure the ScriptLine may be partly filled; ParseScript
// then drops it.
struct Parser {
    const std::vector<ScriptWord>& w;  // w[0] is the time, w[1] the command
    std::string& error;

    // Unsigned subtraction: with fewer than two words this would wrap to a huge count.
    size_t args() const { return w.size() - 2; }
    // Not bounds-checked, so a command tests its argument count before reading one.
    const std::string& arg(size_t i) const { return w[i + 2].text; }

    // Returns false so that a caller can report and leave in one statement.
    bool Fail(const std::string& why) {
        error = why;
        return false;
    }
    bool Count(size_t min, size_t max, const char* usage) {
        if (args() < min || args() > max) return Fail(std::string("usage: ") + usage);
        return true;
    }
    // at is the index of the optional timeout argument. When it is absent, l.timeout keeps the
    // default from ScriptLine.
    bool Timeout(size_t at, ScriptLine& l) {
        if (args() <= at) return true;
        double t;
        if (!Number(arg(at), t) || t <= 0)
            return Fail("the timeout \"" + arg(at) + "\" is not a number of seconds > 0");
        l.timeout = t;
        return true;
    }
    bool FloatArg(size_t i, float& out, const char* what) {
        if (!Float(arg(i), out))
            return Fail(std::string(what) + " \"" + arg(i) + "\" is not a number");
        return true;
    }

    // Commands are matched one after another, and each branch returns, so only an unknown word
    // reaches the end. Fields a command doesn't use keep their ScriptLine defaults.
    bool Parse(ScriptLine& l) {
        const std::string& c = w[1].text;
        if (c == "hold") {
            l.command = Command::Hold;
            if (!Count(2, 2, "hold NAME VALUE")) return false;
            l.name = arg(0);
            return FloatArg(1, l.amount, "the value");
        }
        if (c == "release" || c == "press") {
            l.command = c == "release" ? Command::Release : Command::Press;
            if (!Count(1, 1, c == "release" ? "release NAME" : "press NAME")) return false;
            l.name = arg(0);
            return true;
        }
        if (c == "touch") {
            l.command = Command::Touch;
            if (!Count(4, 4, "touch N down|move|up|cancel X Y")) return false;
            int64_t f;
            if (!Integer(arg(0), f) || f < 0 || f > 1000)
                return Fail("the finger \"" + arg(0) + "\" is not a whole number from 0 to 1000");
            l.finger = int(f);
            const std::string& p = arg(1);
            if (p == "down")
                l.touch = TouchKind::Down;
            else if (p == "move")
                l.touch = TouchKind::Move;
            else if (p == "up")
                l.touch = TouchKind::Up;
            else if (p == "cancel")
                l.touch = TouchKind::Cancel;
            else
                return Fail("the phase \"" + p + "\" is not down, move, up or cancel");
            return FloatArg(2, l.position.x, "x") && FloatArg(3, l.position.y, "y");
        }
        if (c == "click") {
            l.command = Command::Click;
            // Two arguments are refused as well, since U means nothing without V. With PATH alone,
            // u and v stay at 0.5, the middle of the widget.
            if (args() != 1 && args() != 3) return Fail("usage: click PATH [U V]");
            l.name = arg(0);
            if (args() == 3) {
                if (!FloatArg(1, l.u, "u") || !FloatArg(2, l.v, "v")) return false;
                if (l.u < 0 || l.u > 1 || l.v < 0 || l.v > 1)
                    return Fail("u and v are fractions of the widget, 0..1");
            }
            return true;
        }
        if (c == "type") {
            l.command = Command::Type;
            if (!Count(2, 2, "type PATH TEXT (quote TEXT when it holds spaces)")) return false;
            l.name = arg(0);
            l.value = arg(1);
            return true;
        }
        if (c == "submit") {
            l.command = Command::Submit;
            if (!Count(1, 1, "submit PATH")) return false;
            l.name = arg(0);
            return true;
        }
        if (c == "set") {
            l.command = Command::Set;
            if (!Count(2, 2, "set PATH VALUE")) return false;
            l.name = arg(0);
            l.value = arg(1);
            return true;
        }
        if (c == "place") {
            // An unquoted "at" as the second argument selects the target form; w[3] is the same
            // word as arg(1), looked up directly for its quoted flag. The args() test must come
            // first, as it guards both reads.
            if (args() >= 2 && arg(1) == "at" && !w[3].quoted) {
                l.command = Command::PlaceAt;
                if (args() != 3 && args() != 6)
                    return Fail("usage: place OBJECT at TARGET [DX DY DZ]");
                l.name = arg(0);
                l.target = arg(2);
                if (args() == 6)
                    return FloatArg(3, l.position.x, "dx") && FloatArg(4, l.position.y, "dy") &&
                           FloatArg(5, l.position.z, "dz");
                return true;
            }
            l.command = Command::PlaceXyz;
            if (args() != 4 && args() != 5)
                return Fail("usage: place OBJECT X Y Z [YAW] or place OBJECT at TARGET [DX DY DZ]");
            l.name = arg(0);
            if (!FloatArg(1, l.position.x, "x") || !FloatArg(2, l.position.y, "y") ||
                !FloatArg(3, l.position.z, "z"))
                return false;
            if (args() == 5) {
                // Parsed into a local because l.yaw is optional: left empty it means no yaw was
                // given, which differs from a yaw of 0.
                float yaw;
                if (!FloatArg(4, yaw, "the yaw")) return false;
                l.yaw = yaw;
            }
            return true;
        }
        if (c == "call") {
            l.command = Command::Call;
            if (!Count(2, 3, "call PATH Component.Operation [ARG]")) return false;
            l.name = arg(0);
            const std::string& op = arg(1);
            const size_t dot = op.find('.');
            // Both sides of the dot must be non-empty. The split is at the first dot, so "A.B.C"
            // gives target "A" and operation "B.C".
            if (dot == std::string::npos || dot == 0 || dot + 1 == op.size())
                return Fail("\"" + op + "\" is not Component.Operation");
            l.target = op.substr(0, dot);
            l.operation = op.substr(dot + 1);
            // w[4] is arg(2); the whole word is passed because Argument needs its quoted flag.
            if (args() == 3) l.argument = Argument(w[4]);
            return true;
        }
        if (c == "clock") {
            if (!Count(1, 1, "clock \"YYYY-MM-DD HH:MM:SS\" or clock +4h|+30m|+1d|+45s"))
                return false;
            // The shift is tried first; a time such as "2024-01-01 10:00:00" ends in a digit, not
            // a unit, so it falls through to ParseClock. Such a time needs quotes, or its space
            // makes two arguments and Count fails.
            if (Shift(arg(0), l.shift)) {
                l.command = Command::ClockShift;
                return true;
            }
            l.command = Command::ClockSet;
            auto t = ParseClock(arg(0));
            if (!t)
                return Fail("\"" + arg(0) +
                            "\" is neither a time \"YYYY-MM-DD HH:MM:SS\" nor a shift such as +4h");
            l.clock = *t;
            return true;
        }
        if (c == "reachability") {
            l.command = Command::Reachability;
            if (!Count(1, 1, "reachability none|carrier|lan")) return false;
            using R = engine::NetworkReachability;
            const std::string& r = arg(0);
            if (r == "none")
                l.reachability = R::NotReachable;
            else if (r == "carrier")
                l.reachability = R::ViaCarrierDataNetwork;
            else if (r == "lan")
                l.reachability = R::ViaLocalAreaNetwork;
            else
                return Fail("\"" + r + "\" is not none, carrier or lan");
            return true;
        }
        if (c == "screenshot") {
            l.command = Command::Screenshot;
            if (!Count(1, 1, "screenshot NAME")) return false;
            l.name = arg(0);
            // The name becomes a file in --out: no folders, nothing hidden.
            bool ok = !l.name.empty() && l.name.size() <= 100 && l.name[0] != '.';
            // Explicit ASCII ranges keep the result independent of the locale. '/', '\' and ':'
            // all fail here.
            for (char ch : l.name)
                ok = ok && ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                            (ch >= '0' && ch <= '9') || ch == '_' || ch == '-' || ch == '.');
            if (!ok)
                return Fail("the screenshot name \"" + l.name +
                            "\" may hold only letters, digits, '_', '-' and '.'");
            return true;
        }
        if (c == "wait") {
            if (args() < 1)
                return Fail("usage: wait log \"TEXT\" | active PATH | scene NAME [TIMEOUT]");
            const std::string& kind = arg(0);
            if (kind == "log")
                l.command = Command::WaitLog;
            else if (kind == "active")
                l.command = Command::WaitActive;
            else if (kind == "scene")
                l.command = Command::WaitScene;
            else
                return Fail("\"wait " + kind + "\": wait log, wait active or wait scene");
            // Checked after the kind is known, so the usage message can show the form for that
            // kind.
            if (args() < 2 || args() > 3)
                return Fail("usage: wait " + kind +
                            (kind == "log"      ? " \"TEXT\""
                             : kind == "active" ? " PATH"
                                                : " NAME") +
                            " [TIMEOUT]");
            l.name = arg(1);
            // An empty quoted word counts as an argument, so the count check above doesn't catch
            // it.
            if (l.name.empty()) return Fail("wait " + kind + " needs a non-empty argument");
            return Timeout(2, l);
        }
        return Fail("unknown command \"" + c +
                    "\" (hold, release, press, touch, click, type, submit, set, place, call, "
                    "clock, reachability, screenshot, wait)");
    }
};

}  // namespace

bool Tokenize(std::string_view line, std::vector<ScriptWord>& words, std::string& error) {
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // '\r' counts as a space, so files with CRLF line ends parse the same.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') break;
        ScriptWord w;
        if (c == '"') {
            w.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\'))
                    d = line[i++];
                w.text += d;
            }
            if (!closed) {
                error = "a quote is not closed";
                return false;
            }
        } else {
            // A '#' ends a bare word even without a space before it: hold#note yields "hold", and
            // the outer loop then stops at the '#'. A quote inside a bare word is an ordinary
            // character.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
                   line[i] != '#')
                w.text += line[i++];
        }
        // Reached for "" too, which gives an empty word with quoted set.
        words.push_back(std::move(w));
    }
    return true;
}

bool ParseScript(std::string_view text, std::vector<ScriptLine>& out, std::string& error) {
    out.clear();
    int number = 0;
    size_t start = 0;
    std::vector<ScriptWord> words;
    // <= lets empty text, or the empty piece after a final newline, pass through once as a blank
    // line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank and comment lines are skipped, so the number matches the one in an
        // editor.
        ++number;
        std::string why;
        auto fail = [&](const std::string& message) {
            error =
                "line " + std::to_string(number) + ": " + message + " (" + std::string(raw) + ")";
            return false;
        };
        if (!Tokenize(raw, words, why)) return fail(why);
        if (words.empty()) {
            if (end == text.size()) break;
            continue;
        }
        ScriptLine l;
        l.line = number;
        l.text = std::string(raw);
        std::string t = words[0].text;
        // "+0.5" becomes relative with time 0.5. The '+' has to go because Number refuses it; a
        // lone "+" leaves an empty string, which fails below.
        if (!t.empty() && t[0] == '+') {
            l.relative = true;
            t.erase(0, 1);
        }
        if (!Number(t, l.time) || l.time < 0)
            return fail("expected a time in seconds (or +S) before the command, got \"" +
                        words[0].text + "\"");
        // Parser reads w[1] and computes size() - 2, so it must not see a shorter line.
        if (words.size() < 2) return fail("a time needs a command after it");
        Parser p{words, why};
        if (!p.Parse(l)) return fail(why);
        out.push_back(std::move(l));
        if (end == text.size()) break;
    }
    return true;
}

}  // namespace runner
