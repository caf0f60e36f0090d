/*
 * Turns JSON values into typed fields in memory and back, driven by a run-time description of each
 * type (ValueType). ReadValue and WriteValue mirror each other: both switch on the type's kind and
 * call themselves for list elements and struct fields, carrying a raw address. Reading builds a
 * path such as "curve[2].time" on the way down, so a failure names the exact spot. References go
 * to a RefReader or RefWriter supplied by the caller, which knows what the ids stand for. Floats
 * pass through FloatToJson and JsonToFloat, a pair that must stay matched for saved numbers to
 * load back unchanged.
 */
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/core/AnimationCurve.h"
#include "engine/core/Math.h"
#include "engine/io/detail/FieldJson.h"

namespace engine::io_detail {

namespace {

// Returns false in every case, so a caller can report and leave in one statement. The text is
// built in a temporary before it is assigned, so `what` may be `error` itself, as in the reference
// cases of ReadValue. An empty `where` leaves the message without a field prefix.
bool Fail(std::string& error, const std::string& where, const std::string& what) {
    error = where.empty() ? what : "field \"" + where + "\": " + what;
    return false;
}

// The index is zero-based: the third element of "points" becomes "points[2]".
std::string Sub(const std::string& where, size_t i) {
    return where + "[" + std::to_string(i) + "]";
}
// At the top level `where` is empty and the name stands alone, without a leading dot.
std::string Sub(const std::string& where, const std::string& name) {
    return where.empty() ? name : where + "." + name;
}

// Reads an array of minCount to maxCount numbers into `out`, which needs room for maxCount. `got`
// is set only on success, and a bad element leaves the earlier ones already written. Callers
// therefore read into a local array and copy it to the target once the whole call has succeeded.
bool ReadFloats(const Json& v, float* out, size_t minCount, size_t maxCount, size_t& got,
                const std::string& where, std::string& error, const char* what) {
    if (!v.is_array() || v.size() < minCount || v.size() > maxCount) {
        // The text names just the two ends, which fits ranges such as 3 to 4. ReadKey refuses a
        // length of 3 itself before it asks for 2 to 4.
        std::string want = minCount == maxCount
                               ? std::to_string(minCount)
                               : std::to_string(minCount) + " or " + std::to_string(maxCount);
        return Fail(error, where,
                    std::string("expected ") + what + " (an array of " + want + " numbers), got " +
                        Describe(v));
    }
    for (size_t i = 0; i < v.size(); ++i)
        if (!JsonToFloat(v[i], out[i]))
            return Fail(error, Sub(where, i), "expected a number, got " + Describe(v[i]));
    got = v.size();
    return true;
}

// Checks that a JSON number fits the field's width and signedness and hands it back as 64 bits.
// `v` must be a number. `intSize` is in bytes: a signed 1-byte field takes -128 to 127, an
// unsigned one 0 to 255. `out` is left alone when the value is out of range or not whole.
bool IntegerInRange(const ValueType& t, const Json& v, int64_t& out) {
    const unsigned bits = unsigned(t.intSize) * 8;
    // The JSON library stores non-negative whole numbers as unsigned when it parses them, so a
    // plain 5 from a file takes this branch.
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        if (t.intSigned) {
            // Shifting by the full 64 bits would be undefined, so 64-bit fields take their limit
            // from INT64_MAX. With 16 bits the limit is (1 << 15) - 1 = 32767.
            const uint64_t max = bits >= 64 ? uint64_t(INT64_MAX) : (uint64_t(1) << (bits - 1)) - 1;
            if (u > max) return false;
        } else if (bits < 64 && u > (uint64_t(1) << bits) - 1) {
            return false;
        }
        // Copies the bits. A value above INT64_MAX, possible only for an unsigned 64-bit field,
        // travels in `out` as a negative number; WriteValue undoes this with the same kind of
        // copy.
        std::memcpy(&out, &u, sizeof out);
        return true;
    }
    int64_t s;
    if (v.is_number_integer()) {
        s = v.get<int64_t>();
    } else {
        // The bounds stay just inside the int64_t range of about 9.22e18 either way, because
        // converting a double outside it is undefined. 2.5 fails the floor test, NaN and infinity
        // the first one.
        const double d = v.get<double>();
        // Whole numbers written with a decimal point ("2.0") are still whole.
        if (!std::isfinite(d) || d != std::floor(d) || d < -9.2e18 || d > 9.2e18) return false;
        s = int64_t(d);
        if (s >= 0 && !t.intSigned) {
            if (bits < 64 && uint64_t(s) > (uint64_t(1) << bits) - 1) return false;
            out = s;
            return true;
        }
    }
    if (t.intSigned) {
        if (bits < 64) {
            // The lowest value is -max - 1: for 8 bits max is 127 and the floor is -128.
            const int64_t max = (int64_t(1) << (bits - 1)) - 1;
            if (s < -max - 1 || s > max) return false;
        }
    } else {
        if (s < 0) return false;
        if (bits < 64 && uint64_t(s) > (uint64_t(1) << bits) - 1) return false;
    }
    out = s;
    return true;
}

// Words the limits that IntegerInRange enforces, so the two must change together. An unsigned
// 2-byte field gives "a whole number from 0 to 65535". The 64-bit types return early, before a
// shift that would be too wide for them.
std::string RangeText(const ValueType& t) {
    const unsigned bits = unsigned(t.intSize) * 8;
    if (t.intSigned) {
        if (bits >= 64) return "a 64-bit whole number";
        const int64_t max = (int64_t(1) << (bits - 1)) - 1;
        return "a whole number from " + std::to_string(-max - 1) + " to " + std::to_string(max);
    }
    if (bits >= 64) return "a whole number from 0";
    return "a whole number from 0 to " + std::to_string((uint64_t(1) << bits) - 1);
}

// -1 marks a character that is no hex digit; the caller tests for it before it combines two
// digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#RRGGBB" or "#RRGGBBAA".
bool ParseHexColor(const std::string& s, Color& c) {
    // Only 7 or 9 characters pass, so each pair read below lies inside the string.
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    // Alpha starts at 1 and stays there for the six-digit form.
    float ch[4] = {0, 0, 0, 1};
    // Pair i sits at characters 1 + 2i and 2 + 2i. "#FF8000" gives three rounds: FF is 255 / 255 =
    // 1, 80 is 128 / 255 or about 0.502, and 00 is 0.
    for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
        const int hi = HexDigit(s[1 + i * 2]), lo = HexDigit(s[2 + i * 2]);
        if (hi < 0 || lo < 0) return false;
        ch[i] = float(hi * 16 + lo) / 255.0f;
    }
    c = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}

// Accepts a key as an array of 2 or 4 numbers or as an object with named parts. [0.5, 2] becomes
// time 0.5 and value 2 with both tangents 0. The caller checks that the time is finite, since
// JsonToFloat lets "Infinity" and "NaN" through.
bool ReadKey(const Json& k, Keyframe& key, const std::string& where, std::string& error) {
    if (k.is_array()) {
        float f[4] = {0, 0, 0, 0};
        size_t n = 0;
        if (k.size() != 2 && k.size() != 4)
            return Fail(error, where,
                        "expected a key [time, value] or [time, value, inTangent, outTangent], "
                        "got " +
                            Describe(k));
        if (!ReadFloats(k, f, 2, 4, n, where, error, "a key")) return false;
        key = {f[0], f[1], f[2], f[3]};
        return true;
    }
    if (k.is_object()) {
        // Starts from a default key, so a tangent that is not named keeps the Keyframe default.
        key = {};
        bool haveTime = false, haveValue = false;
        for (auto it = k.begin(); it != k.end(); ++it) {
            // The name only picks the destination, so the four parts share one number check below.
            float* dst = nullptr;
            if (it.key() == "time")
                dst = &key.time, haveTime = true;
            else if (it.key() == "value")
                dst = &key.value, haveValue = true;
            else if (it.key() == "inTangent")
                dst = &key.inTangent;
            else if (it.key() == "outTangent")
                dst = &key.outTangent;
            else
                return Fail(error, Sub(where, it.key()),
                            "unknown key field (time, value, inTangent, outTangent)");
            if (!JsonToFloat(it.value(), *dst))
                return Fail(error, Sub(where, it.key()),
                            "expected a number, got " + Describe(it.value()));
        }
        if (!haveTime || !haveValue) return Fail(error, where, "a key needs a time and a value");
        return true;
    }
    return Fail(error, where, "expected a key, got " + Describe(k));
}

}  // namespace

// Words a value for the tail of an error message. Scalars are shown in full, while arrays give
// their length and objects just their kind, so a big container does not flood the message.
std::string Describe(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return v.get<bool>() ? "true" : "false";
        case Json::value_t::string:
            // dump() adds the quotes and escapes line breaks, so the message stays on one line.
            return "the string " + v.dump();
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "the number " + v.dump();
        case Json::value_t::array:
            return "an array of " + std::to_string(v.size());
        case Json::value_t::object:
            return "an object";
        default:
            return "an unsupported value";
    }
}

// JSON has no literal for NaN or infinity, so these become strings that JsonToFloat knows. Other
// values use the shortest decimal that names the float: 0.1f gives 0.1 and not the exact double
// 0.10000000149011612, and 3.0f gives the integer 3.
Json FloatToJson(float f) {
    if (std::isnan(f)) return "NaN";
    if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
    // The shortest form of a float is far below 32 characters, which is why the error code can be
    // ignored.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    (void)ec;
    double d = 0;
    std::from_chars(buf, end, d);
    // The decimal is the float's shortest form; read as a double it must still round to the
    // same float, or we fall back to the exact double.
    if (float(d) != f || std::signbit(d) != std::signbit(f)) d = double(f);
    // Below 1e15 a double holds whole numbers exactly, so the cast loses nothing. Negative zero
    // stays a double, because the integer 0 has no sign.
    if (d == std::floor(d) && std::fabs(d) < 1e15 && !(d == 0 && std::signbit(d)))
        return int64_t(d);  // whole numbers read better without ".0"
    return d;
}

// Leaves `out` untouched when it returns false. A finite number beyond the largest float, about
// 3.4e38, is refused and not turned into infinity, so 1e39 fails. Infinity and NaN have to be
// written as the strings that FloatToJson produces.
bool JsonToFloat(const Json& v, float& out) {
    if (v.is_number()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max()))
            return false;
        out = float(d);
        return true;
    }
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        if (s == "Infinity")
            out = std::numeric_limits<float>::infinity();
        else if (s == "-Infinity")
            out = -std::numeric_limits<float>::infinity();
        else if (s == "NaN")
            out = std::numeric_limits<float>::quiet_NaN();
        else
            return false;
        return true;
    }
    return false;
}

// Reads `v` into the object of type `t` at `address`, which must already be constructed, since the
// cases assign to it. A scalar, vector, colour or curve that fails leaves its target as it was.
// Lists and structs are filled in place, so an error part way leaves earlier elements or fields
// changed, and the caller has to discard the whole object, as SceneBuild::Step does.
bool ReadValue(const Json& v, const ValueType& t, void* address, RefReader& refs,
               const std::string& where, std::string& error) {
    switch (t.kind) {
        case ValueKind::Bool:
            if (!v.is_boolean())
                return Fail(error, where, "expected true or false, got " + Describe(v));
            *static_cast<bool*>(address) = v.get<bool>();
            return true;
        case ValueKind::Int: {
            int64_t i = 0;
            if (!v.is_number() || !IntegerInRange(t, v, i))
                return Fail(error, where, "expected " + RangeText(t) + ", got " + Describe(v));
            WriteInteger(t, address, i);
            return true;
        }
        case ValueKind::Float:
            // JsonToFloat fails on a number only when it is too large, so v.is_number() is enough
            // to choose the message.
            if (!JsonToFloat(v, *static_cast<float*>(address)))
                return Fail(error, where,
                            v.is_number() ? "the number " + v.dump() + " is too large for a float"
                                          : "expected a number, got " + Describe(v));
            return true;
        case ValueKind::String:
            if (!v.is_string()) return Fail(error, where, "expected a string, got " + Describe(v));
            *static_cast<std::string*>(address) = v.get<std::string>();
            return true;
        case ValueKind::Vector2: {
            float f[2];
            size_t n;
            if (!ReadFloats(v, f, 2, 2, n, where, error, "a 2D vector")) return false;
            *static_cast<Vector2*>(address) = {f[0], f[1]};
            return true;
        }
        case ValueKind::Vector3: {
            float f[3];
            size_t n;
            if (!ReadFloats(v, f, 3, 3, n, where, error, "a 3D vector")) return false;
            *static_cast<Vector3*>(address) = {f[0], f[1], f[2]};
            return true;
        }
        case ValueKind::Vector4: {
            float f[4];
            size_t n;
            if (!ReadFloats(v, f, 4, 4, n, where, error, "a 4D vector")) return false;
            *static_cast<Vector4*>(address) = {f[0], f[1], f[2], f[3]};
            return true;
        }
        case ValueKind::Quaternion: {
            float f[4];
            size_t n;
            if (!ReadFloats(v, f, 3, 4, n, where, error,
                            "a rotation (Euler degrees [x, y, z] or a quaternion [x, y, z, w])"))
                return false;
            Quaternion q;
            // The length alone decides the meaning: [0, 90, 0] is a set of Euler angles in
            // degrees, [0, 0, 0, 1] a quaternion.
            if (n == 3) {
                q = Quaternion::Euler(f[0], f[1], f[2]);
            } else {
                q = {f[0], f[1], f[2], f[3]};
                const float len2 = Quaternion::Dot(q, q);
                // Written as !(len2 > ...) so that a NaN length fails too.
                if (!(len2 > 1e-12f) || !std::isfinite(len2))
                    return Fail(error, where, "a quaternion needs a finite, non-zero length");
                // Only visibly unnormalised data is normalised, so saved values keep their bits.
                if (std::fabs(len2 - 1.0f) > 1e-5f) q = q.normalized();
            }
            *static_cast<Quaternion*>(address) = q;
            return true;
        }
        case ValueKind::Color: {
            Color c;
            if (v.is_string()) {
                if (!ParseHexColor(v.get<std::string>(), c))
                    return Fail(
                        error, where,
                        "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got " + Describe(v));
            } else {
                // The array form does not clamp, so channels above 1 pass. Alpha is 1 when only
                // three numbers are given.
                float f[4] = {0, 0, 0, 1};
                size_t n;
                if (!ReadFloats(v, f, 3, 4, n, where, error, "a colour [r, g, b] or [r, g, b, a]"))
                    return false;
                c = {f[0], f[1], f[2], f[3]};
            }
            *static_cast<Color*>(address) = c;
            return true;
        }
        case ValueKind::Curve: {
            if (!v.is_array())
                return Fail(error, where,
                            "expected a curve (an array of keys), got " + Describe(v));
            std::vector<Keyframe> keys(v.size());
            for (size_t i = 0; i < v.size(); ++i) {
                if (!ReadKey(v[i], keys[i], Sub(where, i), error)) return false;
                // Tested before Sort runs, because a NaN time compares false with everything and
                // has no place in an order.
                if (!std::isfinite(keys[i].time))
                    return Fail(error, Sub(where, i), "a key's time must be finite");
            }
            AnimationCurve curve(keys);
            // Keys may stand in any order in the file. The duplicate test below relies on the
            // sorting: with keys ordered by time, equal times are neighbours.
            curve.Sort();
            for (size_t i = 1; i < curve.keys.size(); ++i)
                if (curve.keys[i].time == curve.keys[i - 1].time)
                    return Fail(error, where,
                                "two keys at time " + FloatToJson(curve.keys[i].time).dump());
            *static_cast<AnimationCurve*>(address) = std::move(curve);
            return true;
        }
        case ValueKind::Enum: {
            if (v.is_string()) {
                const std::string& s = v.get_ref<const std::string&>();
                // Names must match exactly, including case.
                for (const EnumEntry& e : t.enumEntries)
                    if (e.name == s) {
                        WriteInteger(t, address, e.value);
                        return true;
                    }
                std::string names;
                for (const EnumEntry& e : t.enumEntries)
                    names += (names.empty() ? "" : ", ") + e.name;
                return Fail(
                    error, where,
                    "\"" + s + "\" is not a value of " + (t.name.empty() ? "the enum" : t.name) +
                        (names.empty() ? " (it has no names: give a number)" : " (" + names + ")"));
            }
            int64_t i = 0;
            // A number is taken if it fits the underlying integer, whether or not an entry has
            // that value. WriteValue depends on this, as it writes a number for a value without a
            // name.
            if (!v.is_number() || !IntegerInRange(t, v, i))
                return Fail(error, where,
                            "expected an enum name or " + RangeText(t) + ", got " + Describe(v));
            WriteInteger(t, address, i);
            return true;
        }
        case ValueKind::ObjectRef: {
            // A null in the file stores a default-made handle and so clears the reference. The
            // reader leaves its message in `error`, and Fail then puts the field path in front of
            // it.
            Handle h;
            if (!v.is_null() && !refs.ReadObjectRef(v, h, error)) return Fail(error, where, error);
            *static_cast<Handle*>(address) = h;
            return true;
        }
        case ValueKind::ComponentRef: {
            // The value type goes along, so that the reader can test the component it finds
            // against what the field accepts.
            Handle h;
            if (!v.is_null() && !refs.ReadComponentRef(v, t, h, error))
                return Fail(error, where, error);
            *static_cast<Handle*>(address) = h;
            return true;
        }
        case ValueKind::List: {
            if (!v.is_array())
                return Fail(error, where, "expected a list (an array), got " + Describe(v));
            // Sized first, so that listAt has an element for each index read below.
            t.listResize(address, v.size());
            for (size_t i = 0; i < v.size(); ++i)
                if (!ReadValue(v[i], *t.element, t.listAt(address, i), refs, Sub(where, i), error))
                    return false;
            return true;
        }
        case ValueKind::Struct: {
            if (!v.is_object())
                return Fail(error, where,
                            "expected " + (t.name.empty() ? std::string("a struct") : t.name) +
                                " (an object of fields), got " + Describe(v));
            // Only the fields named in the object are read; the others keep their present value.
            // This lets a prefab override change one field of a struct without repeating the rest.
            for (auto it = v.begin(); it != v.end(); ++it) {
                const FieldInfo* f = t.FindField(it.key());
                if (!f) {
                    std::string names;
                    for (const FieldInfo& fi : t.fields)
                        names += (names.empty() ? "" : ", ") + fi.name;
                    return Fail(error, Sub(where, it.key()),
                                "unknown field of " +
                                    (t.name.empty() ? std::string("the struct") : t.name) +
                                    " (fields: " + (names.empty() ? "none" : names) + ")");
                }
                if (!ReadValue(it.value(), *f->type, f->Address(address), refs,
                               Sub(where, it.key()), error))
                    return false;
            }
            return true;
        }
    }
    // Each case above returns, so only a kind the switch does not name gets here.
    return Fail(error, where, "unsupported field type");
}

// Builds the JSON that ReadValue takes for the same type. Quaternions and colours get all four
// numbers, though reading also takes three, so no rotation is rounded through Euler angles here.
// The readable form for transforms is made by RotationJson in SceneFile.cpp.
Json WriteValue(const ValueType& t, const void* address, RefWriter& refs) {
    switch (t.kind) {
        case ValueKind::Bool:
            return *static_cast<const bool*>(address);
        case ValueKind::Int: {
            const int64_t i = ReadInteger(t, address);
            // ReadInteger's result is held as int64_t, where a large unsigned 64-bit value looks
            // negative. Copying the bits back gives 18446744073709551615 and not -1. Narrower
            // unsigned types fit and need no such step.
            if (!t.intSigned && t.intSize >= 8) {
                uint64_t u;
                std::memcpy(&u, &i, sizeof u);
                return u;
            }
            return i;
        }
        case ValueKind::Float:
            return FloatToJson(*static_cast<const float*>(address));
        case ValueKind::String:
            return *static_cast<const std::string*>(address);
        case ValueKind::Vector2: {
            auto& p = *static_cast<const Vector2*>(address);
            return Json::array({FloatToJson(p.x), FloatToJson(p.y)});
        }
        case ValueKind::Vector3: {
            auto& p = *static_cast<const Vector3*>(address);
            return Json::array({FloatToJson(p.x), FloatToJson(p.y), FloatToJson(p.z)});
        }
        case ValueKind::Vector4: {
            auto& p = *static_cast<const Vector4*>(address);
            return Json::array(
                {FloatToJson(p.x), FloatToJson(p.y), FloatToJson(p.z), FloatToJson(p.w)});
        }
        case ValueKind::Quaternion: {
            auto& q = *static_cast<const Quaternion*>(address);
            return Json::array(
                {FloatToJson(q.x), FloatToJson(q.y), FloatToJson(q.z), FloatToJson(q.w)});
        }
        case ValueKind::Color: {
            auto& c = *static_cast<const Color*>(address);
            return Json::array(
                {FloatToJson(c.r), FloatToJson(c.g), FloatToJson(c.b), FloatToJson(c.a)});
        }
        case ValueKind::Curve: {
            Json keys = Json::array();
            for (const Keyframe& k : static_cast<const AnimationCurve*>(address)->keys) {
                // A key shrinks to [time, value] only when both tangents are positive zero, which
                // is what ReadKey fills in. The sign tests keep a tangent of -0, which compares
                // equal to 0.
                if (k.inTangent == 0 && k.outTangent == 0 && !std::signbit(k.inTangent) &&
                    !std::signbit(k.outTangent))
                    keys.push_back(Json::array({FloatToJson(k.time), FloatToJson(k.value)}));
                else
                    keys.push_back(
                        Json::array({FloatToJson(k.time), FloatToJson(k.value),
                                     FloatToJson(k.inTangent), FloatToJson(k.outTangent)}));
            }
            return keys;
        }
        case ValueKind::Enum: {
            const int64_t i = ReadInteger(t, address);
            // A value without a named entry falls back to its number, which ReadValue also
            // accepts.
            if (const char* name = t.EnumName(i)) return name;
            return i;
        }
        case ValueKind::ObjectRef:
            return refs.WriteObjectRef(*static_cast<const Handle*>(address));
        case ValueKind::ComponentRef:
            return refs.WriteComponentRef(*static_cast<const Handle*>(address));
        case ValueKind::List: {
            Json list = Json::array();
            // listAt takes a mutable pointer, hence the cast; the elements are only read through
            // it here.
            void* l = const_cast<void*>(address);
            const size_t n = t.listSize(address);
            for (size_t i = 0; i < n; ++i)
                list.push_back(WriteValue(*t.element, t.listAt(l, i), refs));
            return list;
        }
        case ValueKind::Struct: {
            Json o = Json::object();
            for (const FieldInfo& f : t.fields)
                o[f.name] = WriteValue(*f.type, f.Address(address), refs);
            return o;
        }
    }
    return nullptr;
}

// Turns the library's parse error into a message and false; exceptions of other types pass
// through.
bool ParseJson(std::string_view text, Json& out, std::string& error) {
    try {
        out = Json::parse(text.begin(), text.end());
        return true;
    } catch (const Json::parse_error& e) {
        std::string what = e.what();
        // Drop the library's "[json.exception.parse_error.101] " tag: the rest says where.
        if (auto close = what.find("] ");
            what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
            what = what.substr(close + 2);
        error = "not valid JSON: " + what;
        return false;
    }
}

// Binary mode keeps the bytes as they are, without line-end conversion. `out` is set only on
// success, and an empty file is a success with an empty string.
bool ReadTextFile(const std::string& path, std::string& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the file (" + std::string(std::strerror(errno)) + ")";
        return false;
    }
    std::ostringstream ss;
    // Inserting an empty buffer sets the fail bit of `ss`, not of `in`, so the in.bad() test does
    // not mistake an empty file for a read error.
    ss << in.rdbuf();
    if (in.bad()) {
        error = "cannot read the file";
        return false;
    }
    out = ss.str();
    return true;
}

}  // namespace engine::io_detail
