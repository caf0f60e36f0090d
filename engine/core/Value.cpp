/*
 * Converts a Value to the type a caller needs by testing the alternatives in turn. An empty Value,
 * or text that does not parse, yields the caller's fallback, or an empty string from
 * ValueToString.
 */
#include "engine/core/Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace engine {

int ValueToInt(const Value& v, int fallback) {
    if (auto* i = std::get_if<int>(&v)) return *i;
    // Truncates toward zero: 3.7 gives 3 and -3.7 gives -3.
    if (auto* f = std::get_if<float>(&v)) return std::isfinite(*f) ? int(*f) : fallback;
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    if (auto* s = std::get_if<std::string>(&v)) {
        int out = fallback;
        auto [p, ec] = std::from_chars(s->data(), s->data() + s->size(), out);
        // The whole text must be consumed, so "12" gives 12 while "12px", "3.5" and " 7" give the
        // fallback.
        return ec == std::errc() && p == s->data() + s->size() ? out : fallback;
    }
    return fallback;
}

float ValueToFloat(const Value& v, float fallback) {
    // NaN and infinity pass through here, unlike in ValueToInt.
    if (auto* f = std::get_if<float>(&v)) return *f;
    if (auto* i = std::get_if<int>(&v)) return float(*i);
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1.0f : 0.0f;
    if (auto* s = std::get_if<std::string>(&v)) {
        float out = fallback;
        auto [p, ec] = std::from_chars(s->data(), s->data() + s->size(), out);
        return ec == std::errc() && p == s->data() + s->size() ? out : fallback;
    }
    return fallback;
}

bool ValueToBool(const Value& v, bool fallback) {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* i = std::get_if<int>(&v)) return *i != 0;
    if (auto* f = std::get_if<float>(&v)) return *f != 0;
    if (auto* s = std::get_if<std::string>(&v)) {
        // Only these four spellings count: the text "2" gives the fallback although the int 2 is
        // true.
        if (*s == "true" || *s == "1") return true;
        if (*s == "false" || *s == "0") return false;
    }
    return fallback;
}

std::string ValueToString(const Value& v) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (auto* i = std::get_if<int>(&v)) return std::to_string(*i);
    if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (auto* f = std::get_if<float>(&v)) {
        char buf[32];
        // Nine significant digits are enough to read the same float back; 0.1f prints as
        // 0.100000001.
        std::snprintf(buf, sizeof buf, "%.9g", double(*f));
        return buf;
    }
    return {};
}

}  // namespace engine
