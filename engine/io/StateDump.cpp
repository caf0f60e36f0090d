/*
 * Turns engine state into JSON text for reading and into a 64-bit hash for comparing. DumpObject
 * writes one object with its component fields through DumpRefs, which replaces handles with paths,
 * and adds whatever a component reports through a JsonStateWriter. DumpSettings runs a dumper
 * found by name in a shared table, using the same writer. StateHash feeds object transforms and
 * the preferences into a running hash in iteration order, with floats normalised first, so equal
 * values give equal bytes.
 */
#include "engine/io/StateDump.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/io/detail/FieldJson.h"
#include "engine/services/Preferences.h"

namespace engine {

using io_detail::Json;

namespace {

// Builds a JSON object from StateWriter calls.
class JsonStateWriter final : public StateWriter {
public:
    // The stack holds pointers into root_, so a writer must not be copied or moved: the copy would
    // still write into the original.
    JsonStateWriter() { stack_.push_back(&root_); }
    void Bool(std::string_view key, bool v) override { Top()[std::string(key)] = v; }
    void Number(std::string_view key, double v) override {
        // 0.1f arrives as 0.10000000149011612 and survives the trip through float, so it takes the
        // float form. 16777217 does not fit a float exactly and is written as an integer. The
        // double 0.1 is neither and stays a double. The finite test comes first because NaN never
        // equals itself.
        Json& slot = Top()[std::string(key)];
        // Most state is float: its shortest float form reads better than the widened double.
        if (!std::isfinite(v) || double(float(v)) == v)
            slot = io_detail::FloatToJson(float(v));
        else if (v == std::floor(v) && std::fabs(v) < 1e15)
            slot = int64_t(v);
        else
            slot = v;
    }
    void String(std::string_view key, std::string_view v) override {
        Top()[std::string(key)] = std::string(v);
    }
    void Vec3(std::string_view key, float x, float y, float z) override {
        Top()[std::string(key)] = Json::array(
            {io_detail::FloatToJson(x), io_detail::FloatToJson(y), io_detail::FloatToJson(z)});
    }
    void BeginObject(std::string_view key) override {
        // The child's address stays good while it is open, because writes go to the top of the
        // stack and the parent gets no new keys until EndObject.
        Json& child = Top()[std::string(key)];
        child = Json::object();
        stack_.push_back(&child);
    }
    void EndObject() override {
        // The root stays on the stack, so an extra EndObject does nothing and Top() has a target.
        if (stack_.size() > 1) stack_.pop_back();
    }
    Json& root() { return root_; }

private:
    Json& Top() { return *stack_.back(); }
    Json root_ = Json::object();
    std::vector<Json*> stack_;
};

// Writes references as text a reader can follow: a path for a scene object, "asset:" and the name
// for a template, path#Type for a component. A handle that no longer resolves, or a missing object
// table, becomes JSON null. Two components of one type on the same object give the same text.
class DumpRefs final : public io_detail::RefWriter {
public:
    Json WriteObjectRef(Handle h) override {
        auto* o = ObjectTable::Current() ? static_cast<SceneObject*>(ObjectTable::Current()->Get(h))
                                         : nullptr;
        if (!o) return nullptr;
        return o->isAsset() ? "asset:" + o->name() : PathOf(*o);
    }
    Json WriteComponentRef(Handle h) override {
        auto* c = ObjectTable::Current() ? static_cast<Component*>(ObjectTable::Current()->Get(h))
                                         : nullptr;
        if (!c) return nullptr;
        return PathOf(c->sceneObject()) + "#" + c->type().name;
    }
};

Json Vec3Json(const Vector3& v) {
    return Json::array(
        {io_detail::FloatToJson(v.x), io_detail::FloatToJson(v.y), io_detail::FloatToJson(v.z)});
}

// The table is made on first call, so RegisterSettingsDump also works from static initialisers in
// other source files. The transparent comparison lets a string_view be looked up without making a
// string.
std::map<std::string, SettingsDumper, std::less<>>& Dumpers() {
    static std::map<std::string, SettingsDumper, std::less<>> dumpers = [] {
        std::map<std::string, SettingsDumper, std::less<>> d;
        d["@time"] = [](const Engine& e, StateWriter& w) {
            const TimeState& t = e.time();
            w.Number("time", t.time());
            w.Number("unscaledTime", t.unscaledTime());
            w.Number("deltaTime", t.deltaTime());
            w.Number("unscaledDeltaTime", t.unscaledDeltaTime());
            w.Number("fixedDeltaTime", t.fixedDeltaTime());
            w.Number("timeScale", t.timeScale());
            w.Number("frameCount", double(t.frameCount()));
        };
        return d;
    }();
    return dumpers;
}

class Fnv {
public:
    void Bytes(const void* p, size_t n) {
        auto* b = static_cast<const uint8_t*>(p);
        // Multiplying after each xor makes the result depend on the order of the bytes; the
        // product wraps modulo 2^64.
        for (size_t i = 0; i < n; ++i)
            h_ = (h_ ^ b[i]) * 1099511628211ull;
    }
    void U8(uint8_t v) { Bytes(&v, 1); }
    void U32(uint32_t v) {
        // Bytes are taken by shifts, low byte first, so the hash does not depend on the machine's
        // byte order: 0x01020304 goes in as 04 03 02 01.
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        Bytes(b, 4);
    }
    void F32(float f) {
        uint32_t bits;
        // NaN has many bit patterns; one fixed pattern stands for them all, so two NaN values hash
        // alike.
        if (std::isnan(f))
            bits = 0x7fc00000u;
        else {
            if (f == 0) f = 0;  // -0 hashes as 0
            std::memcpy(&bits, &f, 4);
        }
        U32(bits);
    }
    void Str(std::string_view s) {
        // The length goes first so that neighbouring strings cannot run together: "ab", "c" and
        // "a", "bc" hash different bytes.
        U32(uint32_t(s.size()));
        Bytes(s.data(), s.size());
    }
    uint64_t value() const { return h_; }

private:
    uint64_t h_ = 1469598103934665603ull;
};

}  // namespace

// A plain name matches an object at any depth. In "World/Door/Lock", "World" must be a root and
// "Door/Lock" is looked up below it. Leading slashes are dropped, so "/Door" means the same as
// "Door". The first active match wins, otherwise the first inactive one; an empty path gives null.
SceneObject* FindObjectByPath(const Engine& engine, std::string_view path) {
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    if (path.empty()) return nullptr;
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    SceneObject* inactive = nullptr;
    SceneObject* active = nullptr;
    engine.ForEachObject([&](SceneObject& o) {
        // The visit has no early exit here, so once an active match is found the remaining objects
        // are skipped by this test.
        if (active || o.name() != first) return;
        SceneObject* hit = nullptr;
        if (slash == std::string_view::npos) {
            hit = &o;
        } else if (!o.transform().parent()) {
            if (Transform* t = o.transform().Find(path.substr(slash + 1))) hit = &t->sceneObject();
        }
        if (!hit) return;
        if (hit->activeInHierarchy())
            active = hit;
        else if (!inactive)
            inactive = hit;
    });
    return active ? active : inactive;
}

std::string DumpObject(const SceneObject& object) {
    Json o = Json::object();
    const Transform& t = object.transform();
    o["path"] = PathOf(object);
    o["activeSelf"] = object.activeSelf();
    o["active"] = object.activeInHierarchy();
    o["tag"] = object.tag();
    o["layer"] = object.layer();
    o["position"] = Vec3Json(t.position());
    const Vector3 e = t.eulerAngles();
    o["rotation"] = Vec3Json({e.x + 0.0f, e.y + 0.0f, e.z + 0.0f});  // -0 reads as 0
    o["scale"] = Vec3Json(t.lossyScale());
    Json comps = Json::array();
    DumpRefs refs;
    for (auto& c : object.components()) {
        Json entry = Json::object();
        entry["type"] = c->type().name;
        Json fields = Json::object();
        // Field addresses are worked out from the Component base, so the pointer is cast to that
        // type before it loses its type.
        const void* self = static_cast<const Component*>(c.get());
        c->type().ForEachField([&](const FieldInfo& f) {
            fields[f.name] = io_detail::WriteValue(*f.type, f.Address(self), refs);
        });
        entry["fields"] = std::move(fields);
        JsonStateWriter state;
        c->DumpState(state);
        // A component that reports nothing gets no "state" key, while "fields" is present even
        // when empty.
        if (!state.root().empty()) entry["state"] = std::move(state.root());
        comps.push_back(std::move(entry));
    }
    o["components"] = std::move(comps);
    return o.dump();
}

// Registering a name again replaces the earlier dumper, the built-in "@time" included.
void RegisterSettingsDump(std::string name, SettingsDumper dumper) {
    Dumpers()[std::move(name)] = std::move(dumper);
}

// An unknown name returns false and leaves `json` as it was.
bool DumpSettings(const Engine& engine, std::string_view name, std::string& json) {
    auto it = Dumpers().find(name);
    if (it == Dumpers().end()) return false;
    JsonStateWriter w;
    it->second(engine, w);
    json = w.root().dump();
    return true;
}

std::vector<std::string> SettingsDumpNames() {
    std::vector<std::string> names;
    for (auto& [n, d] : Dumpers())
        names.push_back(n);
    return names;
}

// Covers names, active flags, world transforms and preferences, not component fields, tags or
// layers. The order of the visit counts, so the same objects visited in another order give another
// hash.
uint64_t StateHash(const Engine& engine, const PreferencesStore& store) {
    Fnv h;
    engine.ForEachObject([&](SceneObject& o) {
        const Transform& t = o.transform();
        h.Str(o.name());
        // Bit 0 is the object's own flag and bit 1 the effective one: an active object under an
        // inactive parent gives 1, and 3 when both hold.
        h.U8(uint8_t((o.activeSelf() ? 1 : 0) | (o.activeInHierarchy() ? 2 : 0)));
        const Vector3 p = t.position(), s = t.lossyScale();
        const Quaternion q = t.rotation();
        for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z})
            h.F32(f);
    });
    h.Str("prefs");
    for (const auto& [key, entry] : store.entries()) {
        h.Str(key);
        // The type goes in before the value, since an Int 0 and a Float 0 would otherwise both add
        // four zero bytes.
        h.U8(uint8_t(entry.type()));
        switch (entry.type()) {
            case PrefType::Int:
                h.U32(uint32_t(std::get<std::int32_t>(entry.value)));
                break;
            case PrefType::Float:
                h.F32(std::get<float>(entry.value));
                break;
            case PrefType::String:
                h.Str(std::get<std::string>(entry.value));
                break;
        }
    }
    return h.value();
}

// Fills from the last digit backwards, four bits at a time, and keeps leading zeros: 0x1f gives
// "000000000000001f".
std::string HashHex(uint64_t hash) {
    static const char* digits = "0123456789abcdef";
    std::string s(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4)
        s[size_t(i)] = digits[hash & 15];
    return s;
}

}  // namespace engine
