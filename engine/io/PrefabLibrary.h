#pragma once
// Prefab templates for code that spawns at run time: each prefab file is loaded once into
// asset objects (never active, kept across scene loads) that Instantiate clones.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

class PrefabLibrary : public Subsystem {
public:
    explicit PrefabLibrary(Engine& engine) : engine_(engine) {}

    // The template of ContentRoot()/prefabs/<name>.json, loaded on first use. nullptr when the
    // file is missing or bad: the message goes to `error` (if given) and to the log, once per
    // name.
    SceneObject* Get(std::string_view name, std::string* error = nullptr);
    // Prefabs loaded so far.
    size_t loadedCount() const { return loaded_.size(); }

private:
    struct Entry {
        std::string name;
        Ref<SceneObject> root;
        std::string error;  // set when the load failed
    };
    Engine& engine_;
    std::vector<Entry> loaded_;
};

// The current engine's prefab template (see PrefabLibrary::Get).
SceneObject* LoadPrefab(std::string_view name);

}  // namespace engine
