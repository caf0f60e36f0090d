#pragma once
// Sound clips by name. The table (content/audio/clips.json) gives each clip its length and an
// optional sound file; the app plays the file, or a generated tone for a clip without one.
//
//   { "clips": { "Horn": { "file": "horn.wav", "length": 0.8 },
//                "Coin": { "length": 0.25 } } }
//
// file is relative to the table's folder; length is in seconds (> 0) and is what the headless
// playback clock uses.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

struct AudioClip {
    std::string name;
    float length = 1;            // s
    std::filesystem::path file;  // absolute, or empty for a generated tone
};

// Process-wide: content does not change between engines.
class AudioClipTable {
public:
    static AudioClipTable& Current();

    // Replaces the table with the file's clips. A missing or bad file (a clear error naming the
    // file and the clip) leaves the table as it was.
    bool Load(const std::filesystem::path& file, std::string& error);
    // Adds or replaces one clip (tests, generated content). A length that is not a positive
    // finite number is rejected.
    bool Add(AudioClip clip);
    void Clear() { clips_.clear(); }

    // Clips stay alive while a voice plays them, even across a reload.
    std::shared_ptr<const AudioClip> Find(std::string_view name) const;
    const std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>>& clips() const {
        return clips_;
    }

private:
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips_;
};

}  // namespace engine
