/*
 * Stores dates as preference text: writing formats with the caller's pattern, while reading tries
 * to parse and hands back the caller's fallback for empty or unparsable text.
 */
#include "game/shell/SavedDate.h"

#include <optional>
#include <string>

#include "engine/services/Preferences.h"

namespace game {

engine::DateTime ReadSavedDate(std::string_view key, engine::DateTime absent) {
    const std::string text = engine::Prefs::GetString(key);
    if (text.empty()) return absent;
    const std::optional<engine::DateTime> parsed = engine::TryParse(text);
    return parsed ? *parsed : absent;
}

void WriteSavedDate(std::string_view key, engine::DateTime time, std::string_view pattern) {
    engine::Prefs::SetString(key, engine::Format(time, pattern));
}

}  // namespace game
