#pragma once
// Checks content files the way the game loads them: the scene list, every scene file and every
// prefab, each built into a scratch engine (inactive: no component code runs) and thrown away.
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

struct ContentReport {
    int scenes = 0;                   // scene files checked
    int prefabs = 0;                  // prefab files checked
    std::vector<std::string> errors;  // one message per faulty file (file, object, field)
    bool ok() const { return errors.empty(); }
};

// `root` is a content folder (holding scenes/scenes.json and prefabs/).
ContentReport CheckContent(const std::filesystem::path& root);

}  // namespace engine
