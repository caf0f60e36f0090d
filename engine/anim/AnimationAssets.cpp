/*
 * Turns JSON animation files into clips and controllers, whose states, transitions and blend trees
 * refer to each other by index, and keeps them in libraries searched by name. AnimationFileLoader
 * reads includes first, then clips, then controllers, into a staged library, because controllers
 * look up clips there. Faults it finds are thrown as LoadError with the file and element path; the
 * library's load calls turn them into false and an error text, and only a complete read reaches
 * Merge. The AnimationAssets functions share one process-wide library, and FindController there
 * also loads a controller on demand from the root folder.
 */
#include "engine/anim/AnimationAssets.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "engine/anim/StateMachineBehaviour.h"
#include "engine/core/Log.h"

namespace engine {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// The one exception type the library's load calls catch. IncludeFile also catches it, to put the
// including file in front of the message.
struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string Quote(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// The article is part of the result so that messages read "must be a string, not an array". The
// three JSON number kinds share one name, as the difference means nothing to someone editing the
// file.
std::string KindName(const json& v) {
    switch (v.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "a bool";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float:
            return "a number";
        case json::value_t::string:
            return "a string";
        case json::value_t::array:
            return "an array";
        case json::value_t::object:
            return "an object";
        default:
            return "a value";
    }
}

// Line and column (1-based) of a byte offset.
std::pair<size_t, size_t> LineColumn(std::string_view text, size_t offset) {
    size_t line = 1, col = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return {line, col};
}

// A machine while it is being read: its states and sub-machines by name, for resolving
// transition targets once every state of the layer is known.
struct MachineNode {
    std::string name;
    std::string path;                                 // "Base Layer.No Weapon"
    std::vector<std::pair<std::string, int>> states;  // short name -> state index
    // Held by pointer so that a node keeps its address when the list grows; parent links and
    // pending transitions store raw pointers to nodes.
    std::vector<std::unique_ptr<MachineNode>> children;
    // Empty when the file names no default; DefaultOf then takes the first state, or the first
    // sub-machine if there are no states.
    std::string defaultName;
    // Null for the layer's root, which ends the outward search in Resolve.
    MachineNode* parent = nullptr;
};

// A transition whose target is resolved after the whole layer is read.
struct PendingTransition {
    // Index into the layer's transitions, which stays valid while that list grows.
    int transition;
    // The machine whose names the target is looked up in first. It points into the tree that
    // ReadLayer holds as a local, so it must not be used after ReadLayer returns.
    MachineNode* scope;
    std::string target;
    // The element path, saved as text because the scopes that formed it are gone by the time
    // targets are resolved.
    std::string where;
};

}  // namespace

// Reads one file (and its includes) into a staging library.
class AnimationFileLoader {
public:
    // Both references are shared with the loaders of included files: the library collects
    // everything, and the stack lets a nested loader see which files are open above it. The
    // current file and element path belong to one loader.
    AnimationFileLoader(AnimationLibrary& staged, std::vector<fs::path>& stack)
        : staged_(staged), stack_(stack) {}

    void LoadFile(const fs::path& file) {
        // Binary mode leaves line endings as they are, so the parser's byte positions match the
        // file.
        std::ifstream in(file, std::ios::binary);
        if (!in) throw LoadError(file.string() + ": cannot open the file");
        std::stringstream buffer;
        buffer << in.rdbuf();
        LoadText(buffer.str(), file);
    }

    // The source need not exist on disk: it names the text in messages, gives the folder that
    // includes are relative to, and identifies the file for the cycle check.
    void LoadText(std::string_view text, const fs::path& source) {
        file_ = source;
        fileName_ = source.generic_string();
        std::error_code ec;
        const fs::path key = fs::weakly_canonical(source, ec);
        // The canonical path makes two spellings of one file compare equal. If it can't be formed,
        // a purely textual clean-up of the path stands in.
        const fs::path id = ec ? source.lexically_normal() : key;
        // The stack holds the files being read now, not those already finished: a including b
        // including a is caught when a comes up the second time. A file reached through two
        // separate branches is no cycle; it is read twice, and its repeated clip names then fail
        // in ReadClip.
        if (std::find(stack_.begin(), stack_.end(), id) != stack_.end())
            throw LoadError(fileName_ + ": includes itself (through its includes)");
        stack_.push_back(id);
        json doc;
        try {
            doc = json::parse(text.begin(), text.end());
        } catch (const json::parse_error& e) {
            // The parser counts bytes from 1, so one is taken off to get an offset. Zero is kept
            // as it is, because subtracting from an unsigned zero would wrap round to a huge
            // number.
            const auto [line, col] = LineColumn(text, e.byte == 0 ? 0 : e.byte - 1);
            std::string msg = e.what();
            // Keep the library's description, drop its own prefix and position.
            if (auto at = msg.find("syntax error"); at != std::string::npos) msg = msg.substr(at);
            throw LoadError(fileName_ + ":" + std::to_string(line) + ":" + std::to_string(col) +
                            ": " + msg);
        }
        ReadDocument(doc);
        // Skipped when ReadDocument throws. That leaves the entry behind, but the stack is a local
        // of the library's load call and goes away with it.
        stack_.pop_back();
    }

private:
    // --- Errors and element paths ---------------------------------------------------------------
    struct Scope {
        AnimationFileLoader& l;
        // Adds one part to the element path for as long as the object lives. The destructor also
        // runs while an exception unwinds, so a message has to be put together before the throw,
        // as Fail does.
        Scope(AnimationFileLoader& loader, std::string part) : l(loader) {
            l.where_.push_back(std::move(part));
        }
        ~Scope() { l.where_.pop_back(); }
    };

    // A part starting with '[' is joined straight on and others after " > ", giving for instance
    // controllers[0] > "Player" > layers[1]. Parts must not be empty, since the first character is
    // read.
    std::string Where() const {
        std::string s;
        for (const std::string& p : where_) {
            if (!s.empty() && p.front() != '[') s += " > ";
            s += p;
        }
        return s;
    }

    // The path is left out when no scope is open, as for a fault in the document's top level.
    [[noreturn]] void Fail(const std::string& what) const {
        const std::string w = Where();
        throw LoadError(fileName_ + ": " + (w.empty() ? "" : w + ": ") + what);
    }

    // For a fault found after leaving the element (the scopes have unwound).
    [[noreturn]] void FailAt(const std::string& where, const std::string& what) const {
        throw LoadError(fileName_ + ": " + where + ": " + what);
    }

    // Refusing unknown keys turns a misspelt optional key into an error; otherwise "lop" for
    // "loop" would quietly leave the default in place. The message lists the accepted keys.
    void CheckKeys(const json& o, std::initializer_list<const char*> allowed) const {
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool ok = false;
            for (const char* a : allowed)
                ok = ok || it.key() == a;
            if (ok) continue;
            std::string list;
            for (const char* a : allowed)
                list += std::string(list.empty() ? "" : ", ") + a;
            Fail("unknown key " + Quote(it.key()) + " (expected one of: " + list + ")");
        }
    }

    const json& Object(const json& v, const char* what) const {
        if (!v.is_object()) Fail(std::string(what) + " must be an object, not " + KindName(v));
        return v;
    }

    const json& Array(const json& v, const char* key) const {
        if (!v.is_array()) Fail(Quote(key) + " must be an array, not " + KindName(v));
        return v;
    }

    // The fallback is for an absent key only. A key that is present with another type, null
    // included, fails even when it is optional.
    std::string String(const json& o, const char* key, bool required,
                       std::string fallback = {}) const {
        auto it = o.find(key);
        if (it == o.end()) {
            if (required) Fail("missing " + Quote(key));
            return fallback;
        }
        if (!it->is_string()) Fail(Quote(key) + " must be a string, not " + KindName(*it));
        return it->get<std::string>();
    }

    float Number(const json& v, const std::string& what) const {
        if (!v.is_number()) Fail(what + " must be a number, not " + KindName(v));
        const double d = v.get<double>();
        // Tested while still a double, before narrowing. The largest float is about 3.4e38, so a
        // value such as 1e39, finite as a double, is refused here and never reaches the cast.
        if (!std::isfinite(d) || std::fabs(d) > 3.0e38) Fail(what + " must be a finite number");
        return float(d);
    }

    // Can't tell an absent key from one holding the fallback, so callers that need the key, such
    // as those for "length" and "threshold", test contains first.
    float Number(const json& o, const char* key, float fallback) const {
        auto it = o.find(key);
        return it == o.end() ? fallback : Number(*it, Quote(key));
    }

    bool Bool(const json& o, const char* key, bool fallback) const {
        auto it = o.find(key);
        if (it == o.end()) return fallback;
        if (!it->is_boolean()) Fail(Quote(key) + " must be true or false, not " + KindName(*it));
        return it->get<bool>();
    }

    std::string Name(const json& o, const char* what) const {
        std::string n = String(o, "name", true);
        if (n.empty()) Fail(std::string(what) + " name must not be empty");
        return n;
    }

    // --- Document -------------------------------------------------------------------------------
    void ReadDocument(const json& doc) {
        Object(doc, "the file");
        CheckKeys(doc, {"version", "include", "clips", "controllers"});
        if (auto it = doc.find("version"); it != doc.end()) {
            // Optional, but if given it must be the integer 1; 1.0 is parsed as a floating-point
            // number and fails.
            if (!it->is_number_integer() || it->get<int>() != 1)
                Fail("\"version\" must be 1 (the only version this engine reads)");
        }
        // Includes, clips and controllers are read in this order wherever they stand in the file,
        // so that ClipRef finds clips from this file and its includes already staged.
        if (auto it = doc.find("include"); it != doc.end()) {
            Scope s(*this, "include");
            Array(*it, "include");
            for (size_t i = 0; i < it->size(); ++i) {
                Scope si(*this, "[" + std::to_string(i) + "]");
                const json& inc = (*it)[i];
                if (!inc.is_string()) Fail("an include must be a file name, not " + KindName(inc));
                IncludeFile(inc.get<std::string>());
            }
        }
        if (auto it = doc.find("clips"); it != doc.end()) {
            Scope s(*this, "clips");
            Array(*it, "clips");
            for (size_t i = 0; i < it->size(); ++i)
                ReadClip((*it)[i], i);
        }
        if (auto it = doc.find("controllers"); it != doc.end()) {
            Scope s(*this, "controllers");
            Array(*it, "controllers");
            for (size_t i = 0; i < it->size(); ++i)
                ReadController((*it)[i], i);
        }
    }

    void IncludeFile(const std::string& name) {
        const fs::path rel(name);
        // The root name test catches a Windows path such as "C:walk.json", which has a drive but
        // does not count as absolute.
        if (name.empty() || rel.is_absolute() || rel.has_root_name())
            Fail("include " + Quote(name) + " must be a path relative to this file's folder");
        // Any ".." part is refused, even where the path would lead back inside, as in
        // "a/../b.json".
        for (const fs::path& part : rel)
            if (part == "..")
                Fail("include " + Quote(name) + " must stay inside this file's folder");
        const fs::path target = file_.parent_path() / rel;
        // A new loader starts with an empty element path and its own file name, so includes inside
        // the included file are relative to that file's folder.
        AnimationFileLoader inner(staged_, stack_);
        try {
            inner.LoadFile(target);
        } catch (const LoadError& e) {
            // Each level puts its own file and element in front, so the final message shows the
            // chain of includes down to the fault.
            throw LoadError(fileName_ + ": " + Where() + ": " + e.what());
        }
    }

    // --- Curves ---------------------------------------------------------------------------------
    // A number (constant), or keys [t, v] (straight segments) or [t, v, inTangent, outTangent].
    AnimationCurve Curve(const json& v, const std::string& what, bool normalisedTime) const {
        AnimationCurve c;
        if (v.is_number()) {
            // A constant is a single key at time 0 with flat tangents.
            c.keys.push_back({0, Number(v, what), 0, 0});
            return c;
        }
        if (!v.is_array())
            Fail(what + " must be a number or an array of keys [time, value], not " + KindName(v));
        // Runs parallel to the keys. Missing tangents are filled in by a second pass, because an
        // outgoing slope needs the following key, which is not read yet at this point.
        std::vector<bool> explicitTangents;
        for (size_t i = 0; i < v.size(); ++i) {
            const json& k = v[i];
            const std::string kw = what + " key " + std::to_string(i);
            if (!k.is_array() || (k.size() != 2 && k.size() != 4))
                Fail(kw + " must be [time, value] or [time, value, inTangent, outTangent]");
            Keyframe key;
            key.time = Number(k[0], kw + " time");
            key.value = Number(k[1], kw + " value");
            if (k.size() == 4) {
                key.inTangent = Number(k[2], kw + " inTangent");
                key.outTangent = Number(k[3], kw + " outTangent");
            }
            if (normalisedTime && (key.time < 0 || key.time > 1))
                Fail(kw + " time " + std::to_string(key.time) +
                     " is outside 0..1 (clip curves run over normalised time)");
            // Times must strictly increase. The slopes below divide by the difference of
            // neighbouring times, so two equal times would divide by zero.
            if (!c.keys.empty() && key.time <= c.keys.back().time)
                Fail(kw + " time must be later than the key before it");
            c.keys.push_back(key);
            explicitTangents.push_back(k.size() == 4);
        }
        // Straight lines between keys that give no tangents.
        for (size_t i = 0; i < c.keys.size(); ++i) {
            if (explicitTangents[i]) continue;
            Keyframe& k = c.keys[i];
            if (i > 0) {
                const Keyframe& p = c.keys[i - 1];
                // Keys [0, 0], [0.5, 2], [1, 1] give the middle one an incoming slope of 2 / 0.5 =
                // 4 and an outgoing slope of -1 / 0.5 = -2. The first key has no incoming and the
                // last no outgoing neighbour, so those tangents keep their default.
                k.inTangent = (k.value - p.value) / (k.time - p.time);
            }
            if (i + 1 < c.keys.size()) {
                const Keyframe& n = c.keys[i + 1];
                k.outTangent = (n.value - k.value) / (n.time - k.time);
            }
        }
        return c;
    }

    // {"x": curve, "y": curve, "z": curve} (each optional) or a constant [x, y, z].
    Vector3Curve Curve3(const json& v, const std::string& what) const {
        Vector3Curve c;
        // An array here is a constant vector, never a list of keys; keys have to be given per axis
        // in the object form. An axis that is left out keeps a curve without keys.
        if (v.is_array()) {
            if (v.size() != 3) Fail(what + " as a constant must be [x, y, z]");
            c.x.keys.push_back({0, Number(v[0], what + " x"), 0, 0});
            c.y.keys.push_back({0, Number(v[1], what + " y"), 0, 0});
            c.z.keys.push_back({0, Number(v[2], what + " z"), 0, 0});
            return c;
        }
        if (!v.is_object())
            Fail(what + " must be {\"x\": curve, \"y\": curve, \"z\": curve} or [x, y, z]");
        CheckKeys(v, {"x", "y", "z"});
        if (auto it = v.find("x"); it != v.end()) c.x = Curve(*it, what + ".x", true);
        if (auto it = v.find("y"); it != v.end()) c.y = Curve(*it, what + ".y", true);
        if (auto it = v.find("z"); it != v.end()) c.z = Curve(*it, what + ".z", true);
        return c;
    }

    // --- Clips ----------------------------------------------------------------------------------
    void ReadClip(const json& v, size_t index) {
        // The index goes on the path first so that a clip with a missing or bad name can still be
        // located. Once the name is known, a second scope adds it.
        Scope s(*this, "[" + std::to_string(index) + "]");
        Object(v, "a clip");
        auto clip = std::make_shared<AnimationClip>();
        clip->name = Name(v, "clip");
        Scope sn(*this, Quote(clip->name));
        CheckKeys(v, {"name", "length", "loop", "verticalRootMotion", "rootPosition", "rootYaw",
                      "bodyParts", "events"});
        // Merge compares this to tell a reload of the same file from a name clash between two
        // files.
        clip->sourceFile = fileName_;
        if (!v.contains("length")) Fail("missing \"length\" (seconds)");
        clip->length = Number(v, "length", 1);
        if (!(clip->length > 0)) Fail("\"length\" must be above 0 seconds");
        clip->loop = Bool(v, "loop", false);
        clip->verticalRootMotion = Bool(v, "verticalRootMotion", false);
        if (auto it = v.find("rootPosition"); it != v.end())
            clip->rootPosition = Curve3(*it, "\"rootPosition\"");
        if (auto it = v.find("rootYaw"); it != v.end())
            clip->rootYaw = Curve(*it, "\"rootYaw\"", true);
        if (auto it = v.find("bodyParts"); it != v.end()) {
            Object(*it, "\"bodyParts\"");
            for (auto p = it->begin(); p != it->end(); ++p) {
                Scope sp(*this, "bodyParts." + p.key());
                int part = -1;
                // Matches the key against the engine's own part names, so the index found is also
                // the slot in bodyParts.
                for (int i = 0; i < kBodyPartCount; ++i)
                    if (p.key() == BodyPartName(BodyPart(i))) part = i;
                if (part < 0)
                    Fail(
                        "unknown body part (expected root, hips, leftHand, rightHand, leftFoot, "
                        "rightFoot or head)");
                Object(*p, "a body part");
                CheckKeys(*p, {"position", "rotation"});
                BodyPartTrack& t = clip->bodyParts[size_t(part)];
                if (auto q = p->find("position"); q != p->end()) {
                    t.position = Curve3(*q, "\"position\"");
                    // Set because the key was present, whatever the curves hold: an empty object
                    // gives curves without keys but still counts as given.
                    t.hasPosition = true;
                }
                if (auto q = p->find("rotation"); q != p->end()) {
                    t.rotation = Curve3(*q, "\"rotation\"");
                    t.hasRotation = true;
                }
            }
        }
        if (auto it = v.find("events"); it != v.end()) {
            Array(*it, "events");
            for (size_t i = 0; i < it->size(); ++i) {
                Scope se(*this, "events[" + std::to_string(i) + "]");
                const json& e = Object((*it)[i], "an event");
                CheckKeys(e, {"time", "function", "int", "float", "string"});
                ClipEvent ev;
                if (!e.contains("time")) Fail("missing \"time\" (normalised, 0..1)");
                ev.time = Number(e, "time", 0);
                if (ev.time < 0 || ev.time > 1) Fail("\"time\" must be within 0..1");
                ev.function = String(e, "function", true);
                if (ev.function.empty()) Fail("\"function\" must not be empty");
                // An event has one argument slot, and each of the three blocks below would
                // overwrite what the one before stored. Counting them makes a second argument an
                // error.
                int args = 0;
                if (auto a = e.find("int"); a != e.end()) {
                    if (!a->is_number_integer()) Fail("\"int\" must be a whole number");
                    ev.argument = int(a->get<int64_t>());
                    ++args;
                }
                if (auto a = e.find("float"); a != e.end()) {
                    ev.argument = Number(*a, "\"float\"");
                    ++args;
                }
                if (auto a = e.find("string"); a != e.end()) {
                    if (!a->is_string()) Fail("\"string\" must be a string");
                    ev.argument = a->get<std::string>();
                    ++args;
                }
                if (args > 1) Fail("an event takes at most one of \"int\", \"float\", \"string\"");
                clip->events.push_back(std::move(ev));
            }
            // Puts events in time order whatever their order in the file. The sort is stable, so
            // events at the same time stay in the order they were written.
            std::stable_sort(
                clip->events.begin(), clip->events.end(),
                [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
        }
        // The staged library also holds the clips of included files, so a name must be unique
        // across the file and all it includes.
        if (staged_.clips_.count(clip->name)) Fail("a second clip named " + Quote(clip->name));
        // The move is only a cast until the assignment itself runs, so clip->name can still be
        // read for the key.
        staged_.clips_[clip->name] = std::move(clip);
    }

    // --- Controllers ----------------------------------------------------------------------------
    void ReadController(const json& v, size_t index) {
        Scope s(*this, "[" + std::to_string(index) + "]");
        Object(v, "a controller");
        auto c = std::make_shared<AnimatorController>();
        c->name = Name(v, "controller");
        Scope sn(*this, Quote(c->name));
        CheckKeys(v, {"name", "parameters", "layers"});
        c->sourceFile = fileName_;
        // The helpers below add to the controller through this pointer, which is valid only while
        // ReadController runs. Parameters are read before layers because states, trees and
        // conditions store parameter indices.
        ctrl_ = c.get();
        if (auto it = v.find("parameters"); it != v.end()) {
            Scope sp(*this, "parameters");
            Array(*it, "parameters");
            for (size_t i = 0; i < it->size(); ++i)
                ReadParameter((*it)[i], i);
        }
        auto it = v.find("layers");
        if (it == v.end() || !it->is_array() || it->empty())
            Fail("\"layers\" must be an array with at least one layer");
        {
            Scope sl(*this, "layers");
            for (size_t i = 0; i < it->size(); ++i)
                ReadLayer((*it)[i], i);
        }
        // Done after all layers are read, when the lists of behaviours are final.
        for (const AnimatorLayer& l : c->layers)
            for (const AnimatorState& st : l.states)
                c->totalBehaviours += int(st.behaviours.size());
        ctrl_ = nullptr;
        // The cached indices refer to this controller's clip list and would pick wrong clips in
        // the next controller of the file.
        clipIndex_.clear();
        if (staged_.controllers_.count(c->name))
            Fail("a second controller named " + Quote(c->name));
        staged_.controllers_[c->name] = std::move(c);
    }

    void ReadParameter(const json& v, size_t index) {
        Scope s(*this, "[" + std::to_string(index) + "]");
        Object(v, "a parameter");
        AnimatorParameter p;
        p.name = Name(v, "parameter");
        Scope sn(*this, Quote(p.name));
        CheckKeys(v, {"name", "type", "default"});
        p.nameHash = AnimatorHash(p.name);
        const std::string type = String(v, "type", true);
        if (type == "float")
            p.type = AnimatorParameterType::Float;
        else if (type == "int")
            p.type = AnimatorParameterType::Int;
        else if (type == "bool")
            p.type = AnimatorParameterType::Bool;
        else if (type == "trigger")
            p.type = AnimatorParameterType::Trigger;
        else
            Fail("\"type\" must be float, int, bool or trigger, not " + Quote(type));
        if (auto d = v.find("default"); d != v.end()) {
            switch (p.type) {
                case AnimatorParameterType::Float:
                    p.defaultFloat = Number(*d, "\"default\"");
                    break;
                case AnimatorParameterType::Int:
                    if (!d->is_number_integer())
                        Fail("\"default\" of an int must be a whole number");
                    p.defaultInt = int(d->get<int64_t>());
                    break;
                case AnimatorParameterType::Bool:
                case AnimatorParameterType::Trigger:
                    // A trigger takes a default as well, so it can start out set.
                    if (!d->is_boolean()) Fail("\"default\" must be true or false");
                    p.defaultBool = d->get<bool>();
                    break;
            }
        }
        // The name is compared first to give the clearer message. Different names with equal
        // hashes are refused too, since a lookup by hash could not tell them apart.
        for (const AnimatorParameter& q : ctrl_->parameters) {
            if (q.name == p.name) Fail("a second parameter named " + Quote(p.name));
            if (q.nameHash == p.nameHash)
                Fail("the name's hash collides with parameter " + Quote(q.name) + "; rename one");
        }
        ctrl_->parameters.push_back(std::move(p));
    }

    // Gives the position in the controller's list, which is what states, trees and conditions
    // store. Parameters are only ever appended, so an index stays right.
    int ParameterRef(const std::string& name, const char* key) const {
        for (size_t i = 0; i < ctrl_->parameters.size(); ++i)
            if (ctrl_->parameters[i].name == name) return int(i);
        Fail(Quote(key) + ": " + Quote(name) + " is not a parameter of the controller");
    }

    // Adds a clip to the controller's list on first use and returns the same index afterwards, so
    // a clip used by a state and two blend trees is listed once. Only staged clips are searched: a
    // clip loaded earlier from another file does not count unless this file includes that one.
    int ClipRef(const std::string& name) {
        for (auto& [n, i] : clipIndex_)
            if (n == name) return i;
        auto it = staged_.clips_.find(name);
        if (it == staged_.clips_.end())
            Fail("clip " + Quote(name) + " is not defined in this file or the files it includes");
        ctrl_->clips.push_back(it->second);
        const int i = int(ctrl_->clips.size()) - 1;
        clipIndex_.emplace_back(name, i);
        return i;
    }

    // --- Layers and state machines --------------------------------------------------------------
    void ReadLayer(const json& v, size_t index) {
        Scope s(*this, "[" + std::to_string(index) + "]");
        Object(v, "a layer");
        AnimatorLayer layer;
        layer.name = Name(v, "layer");
        Scope sn(*this, Quote(layer.name));
        CheckKeys(v, {"name", "weight", "ikPass", "stateMachine"});
        if (layer.name.find('.') != std::string::npos)
            Fail("a layer name must not contain '.' (it separates state paths)");
        for (const AnimatorLayer& l : ctrl_->layers)
            if (l.name == layer.name) Fail("a second layer named " + Quote(layer.name));
        layer.defaultWeight = Number(v, "weight", 1);
        if (layer.defaultWeight < 0 || layer.defaultWeight > 1) Fail("\"weight\" must be 0..1");
        layer.ikPass = Bool(v, "ikPass", false);
        auto m = v.find("stateMachine");
        if (m == v.end()) Fail("missing \"stateMachine\"");
        // Points at the local layer until it is finished. It is reset before the layer is moved
        // into the controller, as the pointer would otherwise refer to an emptied object.
        layer_ = &layer;
        pending_.clear();
        MachineNode root;
        root.name = layer.name;
        // Full paths begin with the layer name, which gives paths such as "Base Layer.Move.Run".
        root.path = layer.name;
        {
            Scope sm(*this, "stateMachine");
            ReadMachine(*m, root);
        }
        if (layer.states.empty()) Fail("the layer's state machine has no states");
        // Defaults and targets are resolved only after the whole tree is read, so a transition may
        // name a state that comes later in the file. The test for no states comes first because
        // DefaultOf needs something to choose from.
        layer.defaultState = DefaultOf(root);
        for (const PendingTransition& p : pending_) {
            const int dest = Resolve(root, *p.scope, p.target);
            if (dest < 0) {
                FailAt(p.where, "\"to\": no state or sub-machine " + Quote(p.target) + " from " +
                                    Quote(p.scope->path));
            }
            layer.transitions[size_t(p.transition)].destination = dest;
        }
        for (int i : layer.anyStateTransitions) {
            const AnimatorTransition& t = layer.transitions[size_t(i)];
            if (t.conditions.empty() && !t.hasExitTime)
                Fail(
                    "an any-state transition needs a condition or an exit time (it would fire on "
                    "every update)");
        }
        // Compares each pair once. Names are unique within a machine and contain no dots, so two
        // states never share a full path; equal hashes here mean a real collision between
        // different paths.
        for (size_t i = 0; i < layer.states.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (layer.states[i].fullPathHash == layer.states[j].fullPathHash)
                    Fail("state paths " + Quote(layer.states[i].fullPath) + " and " +
                         Quote(layer.states[j].fullPath) + " hash alike; rename one");
        layer_ = nullptr;
        ctrl_->layers.push_back(std::move(layer));
    }

    // Calls itself for sub-machines. All states land in one flat list on the layer, and the node
    // keeps only their names and indices for resolving targets.
    void ReadMachine(const json& v, MachineNode& node) {
        Object(v, "a state machine");
        CheckKeys(v, {"name", "defaultState", "states", "subMachines", "anyStateTransitions"});
        node.defaultName = String(v, "defaultState", false);
        // States and sub-machines share one set of names, because a target or default names either
        // kind and would otherwise be ambiguous.
        auto taken = [&](const std::string& n) {
            for (auto& [s, i] : node.states)
                if (s == n) return true;
            for (auto& c : node.children)
                if (c->name == n) return true;
            return false;
        };
        if (auto it = v.find("states"); it != v.end()) {
            Scope s(*this, "states");
            Array(*it, "states");
            for (size_t i = 0; i < it->size(); ++i) {
                const json& sv = (*it)[i];
                Scope si(*this, "[" + std::to_string(i) + "]");
                Object(sv, "a state");
                const std::string name = Name(sv, "state");
                if (taken(name)) Fail("a second state or sub-machine named " + Quote(name));
                const int index = ReadState(sv, name, node);
                node.states.emplace_back(name, index);
            }
        }
        if (auto it = v.find("subMachines"); it != v.end()) {
            Scope s(*this, "subMachines");
            Array(*it, "subMachines");
            for (size_t i = 0; i < it->size(); ++i) {
                const json& mv = (*it)[i];
                Scope si(*this, "[" + std::to_string(i) + "]");
                Object(mv, "a sub-machine");
                auto child = std::make_unique<MachineNode>();
                child->name = Name(mv, "sub-machine");
                Scope sn(*this, Quote(child->name));
                if (child->name.find('.') != std::string::npos)
                    Fail("a sub-machine name must not contain '.' (it separates state paths)");
                if (taken(child->name))
                    Fail("a second state or sub-machine named " + Quote(child->name));
                child->path = node.path + "." + child->name;
                child->parent = &node;
                // Taken before the move, which leaves child null. The node itself stays where it
                // is on the heap, so the reference holds through the recursion.
                MachineNode& ref = *child;
                node.children.push_back(std::move(child));
                ReadMachine(mv, ref);
                if (ref.states.empty() && ref.children.empty()) Fail("the sub-machine is empty");
            }
        }
        if (auto it = v.find("anyStateTransitions"); it != v.end()) {
            Scope s(*this, "anyStateTransitions");
            Array(*it, "anyStateTransitions");
            for (size_t i = 0; i < it->size(); ++i) {
                Scope si(*this, "[" + std::to_string(i) + "]");
                // Goes into a list for the whole layer, even from a nested machine. The node
                // decides only where the search for the target's name begins.
                layer_->anyStateTransitions.push_back(ReadTransition((*it)[i], node, true));
            }
        }
        // Checked after states and sub-machines are both read, since the default may be either. It
        // also guarantees that DefaultOf later finds the name.
        if (!node.defaultName.empty()) {
            bool found = taken(node.defaultName);
            if (!found)
                Fail("\"defaultState\": " + Quote(node.defaultName) +
                     " is not a state or sub-machine of " + Quote(node.path));
        }
    }

    int ReadState(const json& v, const std::string& name, MachineNode& node) {
        Scope sn(*this, Quote(name));
        CheckKeys(v, {"name", "clip", "blendTree", "speed", "speedParameter", "tag", "transitions",
                      "behaviours"});
        if (name.find('.') != std::string::npos)
            Fail("a state name must not contain '.' (it separates state paths)");
        AnimatorState st;
        st.name = name;
        st.fullPath = node.path + "." + name;
        st.nameHash = AnimatorHash(st.name);
        // Two hashes are kept: the short name may occur in several machines, while the full path
        // belongs to one state of the layer.
        st.fullPathHash = AnimatorHash(st.fullPath);
        st.tag = String(v, "tag", false);
        st.tagHash = AnimatorHash(st.tag);
        st.speed = Number(v, "speed", 1);
        if (auto it = v.find("speedParameter"); it != v.end()) {
            if (!it->is_string()) Fail("\"speedParameter\" must be a parameter name");
            st.speedParameter = ParameterRef(it->get<std::string>(), "speedParameter");
            if (ctrl_->parameters[size_t(st.speedParameter)].type != AnimatorParameterType::Float)
                Fail("\"speedParameter\" must name a float parameter");
        }
        const bool hasClip = v.contains("clip"), hasTree = v.contains("blendTree");
        // Having neither is accepted and leaves the state without motion data.
        if (hasClip && hasTree) Fail("a state has a \"clip\" or a \"blendTree\", not both");
        if (hasClip) st.clip = ClipRef(String(v, "clip", true));
        if (hasTree) {
            Scope sb(*this, "blendTree");
            st.blendTree = ReadBlendTree(v["blendTree"]);
        }
        // The index is noted before the state is moved into the list. From here on the state is
        // reached through the layer, because the local one has been emptied.
        const int index = int(layer_->states.size());
        layer_->states.push_back(std::move(st));
        if (auto it = v.find("transitions"); it != v.end()) {
            Scope s(*this, "transitions");
            Array(*it, "transitions");
            for (size_t i = 0; i < it->size(); ++i) {
                Scope si(*this, "[" + std::to_string(i) + "]");
                const int t = ReadTransition((*it)[i], node, false);
                layer_->states[size_t(index)].transitions.push_back(t);
            }
        }
        if (auto it = v.find("behaviours"); it != v.end()) {
            Scope s(*this, "behaviours");
            Array(*it, "behaviours");
            for (size_t i = 0; i < it->size(); ++i) {
                Scope si(*this, "[" + std::to_string(i) + "]");
                layer_->states[size_t(index)].behaviours.push_back(ReadBehaviour((*it)[i]));
            }
        }
        return index;
    }

    int ReadBlendTree(const json& v) {
        Object(v, "a blend tree");
        CheckKeys(v, {"type", "parameter", "parameterY", "children"});
        BlendTree tree;
        const std::string type = String(v, "type", true);
        if (type == "1D")
            tree.type = BlendTreeType::Simple1D;
        else if (type == "2D")
            tree.type = BlendTreeType::Freeform2D;
        else
            Fail("\"type\" must be \"1D\" or \"2D\", not " + Quote(type));
        // Requires the key, resolves it and checks the type, so that a tree can't be driven by an
        // int or a bool.
        auto floatParam = [&](const char* key) {
            const int p = ParameterRef(String(v, key, true), key);
            if (ctrl_->parameters[size_t(p)].type != AnimatorParameterType::Float)
                Fail(Quote(key) + " must name a float parameter");
            return p;
        };
        tree.parameterX = floatParam("parameter");
        if (tree.type == BlendTreeType::Freeform2D)
            tree.parameterY = floatParam("parameterY");
        else if (v.contains("parameterY"))
            Fail("\"parameterY\" is for 2D trees only");
        auto it = v.find("children");
        if (it == v.end() || !it->is_array() || it->empty())
            Fail("\"children\" must be an array with at least one child");
        for (size_t i = 0; i < it->size(); ++i) {
            Scope sc(*this, "children[" + std::to_string(i) + "]");
            const json& cv = Object((*it)[i], "a child");
            CheckKeys(cv, {"clip", "threshold", "position"});
            BlendTreeChild child;
            child.clip = ClipRef(String(cv, "clip", true));
            // Each kind of tree takes its own placement key and refuses the other, so a child
            // copied from one kind to the other fails instead of losing its placement.
            if (tree.type == BlendTreeType::Simple1D) {
                if (!cv.contains("threshold")) Fail("missing \"threshold\"");
                if (cv.contains("position")) Fail("\"position\" is for 2D trees only");
                child.threshold = Number(cv, "threshold", 0);
            } else {
                if (cv.contains("threshold")) Fail("\"threshold\" is for 1D trees only");
                auto p = cv.find("position");
                if (p == cv.end() || !p->is_array() || p->size() != 2)
                    Fail("\"position\" must be [x, y]");
                child.position = {Number((*p)[0], "\"position\" x"),
                                  Number((*p)[1], "\"position\" y")};
            }
            tree.children.push_back(child);
        }
        // Thresholds 4, 0, 2 are stored as 0, 2, 4, so the file may list children in any order.
        // Children with equal thresholds keep their order. 2D children are left as written.
        if (tree.type == BlendTreeType::Simple1D)
            std::stable_sort(tree.children.begin(), tree.children.end(),
                             [](const BlendTreeChild& a, const BlendTreeChild& b) {
                                 return a.threshold < b.threshold;
                             });
        // A running maximum over the trees of all layers: trees with 3, 5 and 2 children leave 5.
        ctrl_->maxBlendChildren = std::max(ctrl_->maxBlendChildren, int(tree.children.size()));
        layer_->blendTrees.push_back(std::move(tree));
        return int(layer_->blendTrees.size()) - 1;
    }

    int ReadTransition(const json& v, MachineNode& node, bool anyState) {
        Object(v, "a transition");
        CheckKeys(v, {"to", "conditions", "exitTime", "duration", "fixedDuration", "offset",
                      "canTransitionToSelf"});
        AnimatorTransition t;
        const std::string to = String(v, "to", true);
        if (to.empty()) Fail("\"to\" must name a state");
        // The presence of the key is what switches exit time on, so an exit time of 0 differs from
        // none. Values above 1 are accepted.
        if (auto it = v.find("exitTime"); it != v.end()) {
            t.hasExitTime = true;
            t.exitTime = Number(*it, "\"exitTime\"");
            if (t.exitTime < 0) Fail("\"exitTime\" must not be negative");
        }
        t.duration = Number(v, "duration", 0);
        if (t.duration < 0) Fail("\"duration\" must not be negative");
        t.fixedDuration = Bool(v, "fixedDuration", true);
        t.offset = Number(v, "offset", 0);
        if (t.offset < 0) Fail("\"offset\" must not be negative");
        t.canTransitionToSelf = Bool(v, "canTransitionToSelf", true);
        // The value was already read with its default, so presence has to be tested separately to
        // refuse the key on an ordinary transition.
        if (!anyState && v.contains("canTransitionToSelf"))
            Fail("\"canTransitionToSelf\" is for any-state transitions only");
        if (auto it = v.find("conditions"); it != v.end()) {
            Array(*it, "conditions");
            for (size_t i = 0; i < it->size(); ++i) {
                Scope sc(*this, "conditions[" + std::to_string(i) + "]");
                t.conditions.push_back(ReadCondition((*it)[i]));
            }
        }
        layer_->transitions.push_back(std::move(t));
        const int index = int(layer_->transitions.size()) - 1;
        // The destination is filled in by ReadLayer once all states are known. The element path is
        // taken now, while the scopes that describe it are still open.
        pending_.push_back({index, &node, to, Where()});
        return index;
    }

    AnimatorCondition ReadCondition(const json& v) {
        Object(v, "a condition");
        CheckKeys(v, {"parameter", "mode", "threshold"});
        AnimatorCondition c;
        c.parameter = ParameterRef(String(v, "parameter", true), "parameter");
        const AnimatorParameter& p = ctrl_->parameters[size_t(c.parameter)];
        const bool flag =
            p.type == AnimatorParameterType::Bool || p.type == AnimatorParameterType::Trigger;
        // A bool or trigger may leave out the mode and gets "if". For a number the fallback is
        // empty, which leads to the "missing" message below.
        const std::string mode = String(v, "mode", false, flag ? "if" : "");
        if (mode == "if")
            c.mode = ConditionMode::If;
        else if (mode == "ifNot")
            c.mode = ConditionMode::IfNot;
        else if (mode == "greater")
            c.mode = ConditionMode::Greater;
        else if (mode == "less")
            c.mode = ConditionMode::Less;
        else if (mode == "equals")
            c.mode = ConditionMode::Equals;
        else if (mode == "notEqual")
            c.mode = ConditionMode::NotEqual;
        else if (mode.empty())
            Fail("missing \"mode\" (greater, less, equals or notEqual)");
        else
            Fail("\"mode\" must be if, ifNot, greater, less, equals or notEqual, not " +
                 Quote(mode));
        const bool modeIsFlag = c.mode == ConditionMode::If || c.mode == ConditionMode::IfNot;
        const bool modeIsEquality =
            c.mode == ConditionMode::Equals || c.mode == ConditionMode::NotEqual;
        // Flags go with if and ifNot, numbers with the four comparisons. A mismatch in either
        // direction fails here, so the checks that follow can rely on it.
        if (flag != modeIsFlag)
            Fail("mode " + Quote(mode) + " does not apply to " + std::string(ToString(p.type)) +
                 " parameter " + Quote(p.name));
        if (p.type == AnimatorParameterType::Trigger && c.mode == ConditionMode::IfNot)
            Fail("a trigger can only be tested with \"if\"");
        if (modeIsEquality && p.type != AnimatorParameterType::Int)
            Fail("\"" + mode + "\" applies to int parameters only");
        if (!flag) {
            if (!v.contains("threshold")) Fail("missing \"threshold\"");
            c.threshold = Number(v, "threshold", 0);
            // The threshold is stored as a float for both number types, so 2.5 for an int
            // parameter has to be caught by comparing it with its floor.
            if (p.type == AnimatorParameterType::Int && c.threshold != std::floor(c.threshold))
                Fail("\"threshold\" of an int parameter must be a whole number");
        } else if (v.contains("threshold")) {
            Fail("\"threshold\" does not apply to a " + std::string(ToString(p.type)));
        }
        return c;
    }

    StateBehaviourSpec ReadBehaviour(const json& v) {
        Object(v, "a behaviour");
        StateBehaviourSpec behaviour;
        const std::string type = String(v, "type", true);
        // Types are found by name in the registry, so a behaviour must be registered before a file
        // that uses it is loaded. The error lists the names known at that moment.
        behaviour.type = StateBehaviourRegistry::Find(type);
        if (!behaviour.type) {
            std::string known;
            for (auto& [n, t] : StateBehaviourRegistry::All())
                known += (known.empty() ? "" : ", ") + n;
            Fail("unknown behaviour type " + Quote(type) + " (registered: " + known + ")");
        }
        Scope st(*this, Quote(type));
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (it.key() == "type") continue;
            const StateBehaviourField* f = behaviour.type->FindField(it.key());
            if (!f) Fail("unknown field " + Quote(it.key()) + " of " + Quote(type));
            // The distance from the start of the field list is the field's index; the value is
            // stored under that index and not under its name.
            const int fieldIndex = int(f - behaviour.type->fields.data());
            const json& fv = *it;
            const std::string what = "field " + Quote(it.key());
            Value value;
            switch (f->kind) {
                case ValueKind::Bool:
                    if (!fv.is_boolean()) Fail(what + " must be true or false");
                    value = fv.get<bool>();
                    break;
                case ValueKind::Int:
                    if (!fv.is_number_integer()) Fail(what + " must be a whole number");
                    value = int(fv.get<int64_t>());
                    break;
                case ValueKind::Float:
                    value = Number(fv, what);
                    break;
                case ValueKind::String:
                    if (!fv.is_string()) Fail(what + " must be a string");
                    value = fv.get<std::string>();
                    break;
                case ValueKind::Enum: {
                    // An enum may be written as a whole number, stored without looking at the
                    // entries, or as a name that must match one of them.
                    if (fv.is_number_integer()) {
                        value = int(fv.get<int64_t>());
                    } else if (fv.is_string()) {
                        const std::string name = fv.get<std::string>();
                        bool found = false;
                        for (const EnumEntry& e : f->enumType->enumEntries)
                            if (e.name == name) value = int(e.value), found = true;
                        if (!found) Fail(what + ": " + Quote(name) + " is not one of its names");
                    } else {
                        Fail(what + " must be a name or a number");
                    }
                    break;
                }
                default:
                    Fail(what + " has a type behaviours cannot hold");
            }
            // Only the fields written in the file are recorded, so a type with five fields and one
            // key gives one value.
            behaviour.values.emplace_back(fieldIndex, std::move(value));
        }
        return behaviour;
    }

    // --- Resolving targets ----------------------------------------------------------------------
    int DefaultOf(const MachineNode& m) const {
        // An explicit default wins, then the first state, then the first sub-machine, whose own
        // default is used in turn. The machine must not be empty; ReadMachine refuses empty
        // sub-machines and ReadLayer a layer without states.
        const std::string& name =
            !m.defaultName.empty()
                ? m.defaultName
                : (!m.states.empty() ? m.states.front().first : m.children.front()->name);
        for (auto& [n, i] : m.states)
            if (n == name) return i;
        for (auto& c : m.children)
            if (c->name == name) return DefaultOf(*c);
        return -1;
    }

    // "A.B.C" from machine m: states and sub-machines by name; a sub-machine gives its default.
    int Walk(const MachineNode& m, std::string_view path) const {
        const size_t dot = path.find('.');
        const std::string_view head = path.substr(0, dot);
        // A state can only be the last part of a path, so states are looked at when no dot is
        // left. With "Move.Run", "Move" has to be a sub-machine, and the search goes on inside it
        // with "Run".
        if (dot == std::string_view::npos) {
            for (auto& [n, i] : m.states)
                if (n == head) return i;
        }
        for (auto& c : m.children)
            if (c->name == head)
                return dot == std::string_view::npos ? DefaultOf(*c)
                                                     : Walk(*c, path.substr(dot + 1));
        return -1;
    }

    // From the transition's machine outwards to the layer's root, then as a full path.
    int Resolve(const MachineNode& root, const MachineNode& scope,
                const std::string& target) const {
        // The nearest match wins. From "Base Layer.Move", the target "Idle" is tried in Move first
        // and then in the layer's root, so a state in the same machine hides one of that name
        // further out.
        for (const MachineNode* m = &scope; m; m = m->parent)
            if (int i = Walk(*m, target); i >= 0) return i;
        // Only after every relative search has failed is the target read as a full path: "Base
        // Layer.Move.Run" loses "Base Layer." and is walked from the root as "Move.Run".
        const std::string prefix = root.name + ".";
        if (target.rfind(prefix, 0) == 0)
            return Walk(root, std::string_view(target).substr(prefix.size()));
        return -1;
    }

    AnimationLibrary& staged_;
    std::vector<fs::path>& stack_;
    fs::path file_;
    std::string fileName_;
    std::vector<std::string> where_;
    AnimatorController* ctrl_ = nullptr;
    AnimatorLayer* layer_ = nullptr;
    std::vector<PendingTransition> pending_;
    std::vector<std::pair<std::string, int>> clipIndex_;
};

// --- AnimationLibrary -------------------------------------------------------------------------

bool AnimationLibrary::LoadFile(const fs::path& file, std::string& error) {
    // Everything is read into a temporary library, so a fault halfway leaves this one as it was.
    // The error text is written only on failure.
    AnimationLibrary staged;
    std::vector<fs::path> stack;
    try {
        AnimationFileLoader(staged, stack).LoadFile(file);
    } catch (const LoadError& e) {
        error = e.what();
        return false;
    }
    return Merge(staged, error);
}

// Includes named in the text are still read from disk, relative to the folder of the source name.
bool AnimationLibrary::LoadText(std::string_view text, const fs::path& sourceName,
                                std::string& error) {
    AnimationLibrary staged;
    std::vector<fs::path> stack;
    try {
        AnimationFileLoader(staged, stack).LoadText(text, sourceName);
    } catch (const LoadError& e) {
        error = e.what();
        return false;
    }
    return Merge(staged, error);
}

namespace {
// The same file, however its path was spelt.
bool SameFile(const std::string& a, const std::string& b) {
    // Equal strings skip the file system. Otherwise both paths are resolved, so "anim/a.json" and
    // "anim/x/../a.json" can match; if either can't be resolved, the files count as different.
    if (a == b) return true;
    std::error_code ea, eb;
    const fs::path ca = fs::weakly_canonical(a, ea), cb = fs::weakly_canonical(b, eb);
    return !ea && !eb && ca == cb;
}
}  // namespace

// A name that is already present is accepted if it comes from the same file, so a file can be
// reloaded and two controller files can include the same clip file. The same name from another
// file is an error.
bool AnimationLibrary::Merge(AnimationLibrary& staged, std::string& error) {
    // Check everything first: a file is added whole or not at all.
    for (auto& [name, clip] : staged.clips_)
        if (auto it = clips_.find(name);
            it != clips_.end() && !SameFile(it->second->sourceFile, clip->sourceFile)) {
            error = clip->sourceFile + ": clip " + Quote(name) + " is already loaded from " +
                    it->second->sourceFile;
            return false;
        }
    for (auto& [name, c] : staged.controllers_)
        if (auto it = controllers_.find(name);
            it != controllers_.end() && !SameFile(it->second->sourceFile, c->sourceFile)) {
            error = c->sourceFile + ": controller " + Quote(name) + " is already loaded from " +
                    it->second->sourceFile;
            return false;
        }
    // Replaces the stored pointer and leaves the old object alone, so whoever still holds the
    // earlier clip keeps it. Nothing is erased: a name dropped from a reloaded file stays in the
    // library.
    for (auto& [name, clip] : staged.clips_)
        clips_[name] = clip;
    for (auto& [name, c] : staged.controllers_)
        controllers_[name] = c;
    return true;
}

// The result shares ownership, so it outlives a later Clear or reload. Null means the name is
// unknown.
std::shared_ptr<const AnimatorController> AnimationLibrary::FindController(
    std::string_view name) const {
    auto it = controllers_.find(name);
    return it == controllers_.end() ? nullptr : it->second;
}

std::shared_ptr<const AnimationClip> AnimationLibrary::FindClip(std::string_view name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

std::vector<std::string> AnimationLibrary::ControllerNames() const {
    std::vector<std::string> out;
    for (auto& [n, c] : controllers_)
        out.push_back(n);
    return out;
}

std::vector<std::string> AnimationLibrary::ClipNames() const {
    std::vector<std::string> out;
    for (auto& [n, c] : clips_)
        out.push_back(n);
    return out;
}

void AnimationLibrary::Clear() {
    clips_.clear();
    controllers_.clear();
}

// --- AnimationAssets --------------------------------------------------------------------------

namespace {
struct GlobalAssets {
    AnimationLibrary library;
    // Relative, so it depends on the working directory until SetContentRoot is called.
    fs::path root = "content/anim";
    std::vector<std::string> missing;  // names looked for and not found (not retried)
};
GlobalAssets& Global() {
    // Created on first use, so static initialisers elsewhere can call in without depending on the
    // order of initialisation.
    static GlobalAssets g;
    return g;
}
}  // namespace

AnimationLibrary& AnimationAssets::library() {
    return Global().library;
}

bool AnimationAssets::LoadFile(const fs::path& file, std::string& error) {
    return Global().library.LoadFile(file, error);
}

bool AnimationAssets::LoadText(std::string_view text, const fs::path& sourceName,
                               std::string& error) {
    return Global().library.LoadText(text, sourceName, error);
}

bool AnimationAssets::LoadDirectory(const fs::path& folder, std::string& error) {
    std::error_code ec;
    std::vector<fs::path> files;
    // Lists this folder only, not its subfolders. The error code is tested in the condition, so a
    // failure to open or advance ends the loop and is reported below.
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
    if (ec) {
        error = folder.string() + ": cannot list the folder: " + ec.message();
        return false;
    }
    // Directory order is unspecified; sorting makes the load order, and with it the first error
    // reported, the same on every machine.
    std::sort(files.begin(), files.end());
    // Stops at the first bad file, and the files before it stay loaded. Each file is all or
    // nothing, the folder is not.
    for (const fs::path& f : files)
        if (!LoadFile(f, error)) return false;
    return true;
}

std::shared_ptr<const AnimatorController> AnimationAssets::LoadController(const fs::path& file) {
    AnimationLibrary staged;
    std::string error;
    // The file is read twice: once into a scratch library to learn which controllers it brings,
    // since the shared library can't tell them from those already there, then into the shared one.
    if (!staged.LoadFile(file, error) || !Global().library.LoadFile(file, error)) {
        Log::Error("animation: " + error);
        return nullptr;
    }
    const std::vector<std::string> names = staged.ControllerNames();
    // By now the file has been merged, so its clips stay available even though no controller is
    // returned.
    if (names.empty()) {
        Log::Error("animation: " + file.generic_string() + ": the file has no controller");
        return nullptr;
    }
    const std::string stem = file.stem().string();
    // For "Player.json" a controller named "Player" is preferred; without one, the first of the
    // listed names is returned. The list includes controllers from included files.
    const bool named = std::find(names.begin(), names.end(), stem) != names.end();
    return Global().library.FindController(named ? stem : names.front());
}

std::shared_ptr<const AnimatorController> AnimationAssets::FindController(std::string_view name) {
    GlobalAssets& g = Global();
    if (auto c = g.library.FindController(name)) return c;
    if (name.empty()) return nullptr;
    // A name that was tried before returns null quietly, without touching the disk or logging
    // again, which matters to a caller that asks every frame.
    for (const std::string& m : g.missing)
        if (m == name) return nullptr;
    // Recorded before the attempt so that each way of failing below is covered. After a success
    // the entry does no harm, because the library is searched first.
    g.missing.emplace_back(name);
    const fs::path file = g.root / (std::string(name) + ".json");
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        Log::Error("animation: no controller " + Quote(name) + " is loaded and there is no " +
                   file.generic_string());
        return nullptr;
    }
    std::string error;
    if (!g.library.LoadFile(file, error)) {
        Log::Error("animation: " + error);
        return nullptr;
    }
    // A file that loads need not hold a controller of its own name, so the library is asked again.
    if (auto c = g.library.FindController(name)) return c;
    Log::Error("animation: " + file.generic_string() + " has no controller named " + Quote(name));
    return nullptr;
}

// Unlike FindController, this never loads a file: a clip is found only after something has loaded
// the file that defines it.
std::shared_ptr<const AnimationClip> AnimationAssets::FindClip(std::string_view name) {
    return Global().library.FindClip(name);
}

void AnimationAssets::SetContentRoot(const fs::path& folder) {
    Global().root = folder;
    // Names that failed under the old root may exist under the new one, so they get another try.
    // Controllers and clips already loaded stay.
    Global().missing.clear();
}

const fs::path& AnimationAssets::contentRoot() {
    return Global().root;
}

// Keeps the root folder, so after this FindController can load the same names again from disk.
void AnimationAssets::Clear() {
    Global().library.Clear();
    Global().missing.clear();
}

bool ValidateAnimationFile(const fs::path& file, std::string& error) {
    // A scratch library runs every check of a real load without touching the shared one, so a
    // clash with names loaded there is not reported.
    AnimationLibrary scratch;
    return scratch.LoadFile(file, error);
}

}  // namespace engine
