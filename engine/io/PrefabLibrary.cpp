/*
 * Keeps one entry per prefab name, good or failed, so that a name is planned and built once and
 * later calls get the stored template or the stored error.
 */
#include "engine/io/PrefabLibrary.h"

#include <climits>

#include "engine/core/Log.h"
#include "engine/io/SceneFile.h"

namespace engine {

SceneObject* PrefabLibrary::Get(std::string_view name, std::string* error) {
    for (Entry& e : loaded_) {
        if (e.name != name) continue;
        if (SceneObject* o = e.root.get()) return o;
        if (!e.error.empty()) {
            if (error) *error = e.error;
            return nullptr;
        }
        break;  // the template was destroyed: load it again
    }
    // Drops the entry of a destroyed template, so each name keeps at most one.
    std::erase_if(loaded_, [&](const Entry& e) { return e.name == name; });
    Entry entry{std::string(name), {}, {}};
    std::string err;
    if (auto plan = PlanPrefab(name, err)) {
        SceneBuild build(engine_, plan, kDontDestroyScene, SceneBuild::Mode::Asset);
        if (build.Step(INT_MAX, err)) {
            // Without this the build's destructor would destroy the new template when the block
            // ends.
            build.Release();
            entry.root = build.roots().front();
        }
    }
    if (!entry.root) {
        entry.error = "Prefab " + std::string(name) + ": " + err;
        Log::Error(entry.error);
        if (error) *error = entry.error;
    }
    loaded_.push_back(std::move(entry));
    return loaded_.back().root.get();
}

SceneObject* LoadPrefab(std::string_view name) {
    return Engine::Current().GetSubsystem<PrefabLibrary>().Get(name);
}

}  // namespace engine
