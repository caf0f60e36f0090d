/*
 * Maps clip names to immutable shared records and fills the map from a JSON table. Load builds a
 * separate map and moves it into place only after the last entry passes its checks, so each early
 * return can simply set the error and leave. Add puts in single clips under the same rules for
 * name and length.
 */
#include "engine/audio/AudioClip.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace engine {

AudioClipTable& AudioClipTable::Current() {
    static AudioClipTable table;
    return table;
}

bool AudioClipTable::Add(AudioClip clip) {
    // Looping playback wraps its position with fmod by the length, so a zero or non-finite length
    // must not get in.
    if (clip.name.empty() || !std::isfinite(clip.length) || clip.length <= 0) return false;
    // The key needs its own copy because the next statement moves the whole clip, name included,
    // into the shared record.
    std::string key = clip.name;
    clips_[std::move(key)] = std::make_shared<const AudioClip>(std::move(clip));
    return true;
}

std::shared_ptr<const AudioClip> AudioClipTable::Find(std::string_view name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

bool AudioClipTable::Load(const std::filesystem::path& file, std::string& error) {
    const std::string where = file.string();
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = where + ": cannot open the audio clip table";
        return false;
    }
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& e) {
        error = where + ": not valid JSON (byte " + std::to_string(e.byte) + ")";
        return false;
    }
    if (!doc.is_object() || !doc.contains("clips") || !doc["clips"].is_object()) {
        error = where + ": expected an object with a \"clips\" object";
        return false;
    }
    const std::filesystem::path folder = file.parent_path();
    decltype(clips_) loaded;
    for (auto& [name, entry] : doc["clips"].items()) {
        const std::string at = where + ": clip \"" + name + "\"";
        if (name.empty()) {
            error = where + ": a clip has an empty name";
            return false;
        }
        if (!entry.is_object()) {
            error = at + ": expected an object";
            return false;
        }
        // Unknown fields are refused rather than skipped, so a misspelt "lenght" is reported by
        // name.
        for (auto& [key, value] : entry.items())
            if (key != "file" && key != "length") {
                error = at + ": unknown field \"" + key + "\"";
                return false;
            }
        AudioClip clip;
        clip.name = name;
        if (!entry.contains("length") || !entry["length"].is_number()) {
            error = at + ": field \"length\" must be a number of seconds";
            return false;
        }
        clip.length = entry["length"].get<float>();
        // The test runs on the converted float: a positive number too small for one, such as
        // 1e-60, becomes 0 and is refused.
        if (!std::isfinite(clip.length) || clip.length <= 0) {
            error = at + ": field \"length\" must be above 0";
            return false;
        }
        if (entry.contains("file")) {
            if (!entry["file"].is_string() || entry["file"].get<std::string>().empty()) {
                error = at + ": field \"file\" must be a non-empty path";
                return false;
            }
            const std::filesystem::path rel = entry["file"].get<std::string>();
            // For a table at content/audio/clips.json, "horn.wav" becomes content/audio/horn.wav.
            clip.file = rel.is_absolute() ? rel : folder / rel;
        }
        loaded[name] = std::make_shared<const AudioClip>(std::move(clip));
    }
    clips_ = std::move(loaded);
    return true;
}

}  // namespace engine
