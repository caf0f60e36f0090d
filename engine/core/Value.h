#pragma once
// The argument of a named message, a widget binding or a scripted call.
#include <string>
#include <variant>

namespace engine {

using Value = std::variant<std::monostate, bool, int, float, std::string>;

// Conversions a binding may need: numbers convert between each other, bools to 0/1.
int ValueToInt(const Value& v, int fallback = 0);
float ValueToFloat(const Value& v, float fallback = 0.0f);
bool ValueToBool(const Value& v, bool fallback = false);
std::string ValueToString(const Value& v);

}  // namespace engine
