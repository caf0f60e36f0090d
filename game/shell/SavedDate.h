#pragma once
// The two saved dates are text in the device culture, read back with the same culture.
#include <string_view>

#include "engine/services/Clock.h"

namespace game {

// The date saved under `key`. A missing key, or a text that no longer parses (the device culture
// changed since it was written, or the entry is damaged), counts as absent: `absent` is returned.
engine::DateTime ReadSavedDate(std::string_view key, engine::DateTime absent);
// Saves `time` under `key` in the device culture: pattern "d" (the date alone) or "G" (date and
// time).
void WriteSavedDate(std::string_view key, engine::DateTime time, std::string_view pattern);

}  // namespace game
