#pragma once
// Scene and prefab files (the format is described in docs/scene-format.md).
//
// Loading has two steps. A plan reads a file and the prefabs it places and checks its structure
// (ids, parents, component types and field names, prefab names) without touching the engine. A
// build then makes the objects, inactive, and fills in the component fields; a fault there (a
// wrong value, a dangling reference) destroys everything the build made, so a failed load leaves
// nothing behind. Activation finally gives each object its active flag from the file: Awake and
// OnEnable run then, Start before the next frame's updates.
//
// Every message names the file, the object (name and id) and the field.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Engine;
class SceneObject;
class Component;
class ScenePlan;  // opaque: a checked file, ready to build any number of times

// Reads and checks a scene or prefab file (prefabs from ContentRoot()/prefabs). nullptr and a
// message on a fault.
std::shared_ptr<const ScenePlan> PlanSceneFile(const std::filesystem::path& file,
                                               std::string& error);
// The same for text in memory; `fileName` names it in messages.
std::shared_ptr<const ScenePlan> PlanSceneText(std::string_view text, std::string fileName,
                                               std::string& error);
// A prefab, ContentRoot()/prefabs/<name>.json: exactly one root object, which may not place
// itself.
std::shared_ptr<const ScenePlan> PlanPrefab(std::string_view name, std::string& error);
// What a plan makes: objects (prefab instances expanded) and components.
size_t PlanObjectCount(const ScenePlan& plan);
size_t PlanComponentCount(const ScenePlan& plan);
// The file the plan was read from, as given.
const std::string& PlanFileName(const ScenePlan& plan);

// Makes the objects of a plan, a budget at a time (so a load can be spread over frames).
class SceneBuild {
public:
    enum class Mode {
        Scene,  // scene objects in `scene`, inactive until Activate()
        Asset,  // prefab templates (Engine::CreateAsset): never active, kept across scene loads
    };

    SceneBuild(Engine& engine, std::shared_ptr<const ScenePlan> plan, int scene,
               Mode mode = Mode::Scene);
    // Undoes a build that was neither activated nor released.
    ~SceneBuild();
    SceneBuild(const SceneBuild&) = delete;
    SceneBuild& operator=(const SceneBuild&) = delete;

    // Does up to `budget` units of work: one unit makes an object with its components, or fills
    // one component's fields. Returns false on a fault, with the message in `error`; everything
    // made so far is destroyed then.
    bool Step(int budget, std::string& error);
    // Every object exists with its fields.
    bool built() const;
    bool failed() const { return failed_; }
    // Share of the work done, 0..1.
    float progress() const;
    size_t totalUnits() const;
    size_t doneUnits() const { return nextNode_ + nextApply_; }

    // Scene mode, once built: each object takes its active flag from the file (Awake and
    // OnEnable run now). The objects then belong to the engine alone.
    void Activate();
    // Keeps the objects as they are and lets go of them (prefab templates).
    void Release();
    // Destroys everything made (nothing runs: the objects were never active).
    void Abort();

    // The root objects made, in file order (null once destroyed).
    const std::vector<Ref<SceneObject>>& roots() const { return roots_; }

private:
    class Refs;
    bool CreateNode(size_t index, std::string& error);
    bool Apply(size_t index, std::string& error);

    Engine& engine_;
    std::shared_ptr<const ScenePlan> plan_;
    int scene_;
    Mode mode_;
    std::vector<Ref<SceneObject>> objects_;   // per plan node
    std::vector<Ref<Component>> components_;  // per plan component
    std::vector<Ref<SceneObject>> roots_;
    size_t nextNode_ = 0;
    size_t nextApply_ = 0;
    bool failed_ = false;
    bool released_ = false;
};

// Plans, builds and activates a file into `scene` at once. false, the message, and nothing made
// on a fault. `roots` (optional) receives the root objects.
bool LoadSceneFile(Engine& engine, const std::filesystem::path& file, int scene, std::string& error,
                   std::vector<SceneObject*>* roots = nullptr);

struct SaveOptions {
    // Also write fields equal to their type's default (otherwise the class default applies).
    bool writeDefaults = false;
};

// The objects of `scene` (assets excluded) in the scene file format, prefab instances written
// out in full. A reference to an object outside the scene is written as null, with a warning.
std::string SerializeScene(const Engine& engine, int scene, const SaveOptions& options = {});
// Writes SerializeScene atomically (a temporary file renamed over the old one).
bool SaveScene(const Engine& engine, int scene, const std::filesystem::path& file,
               std::string& error, const SaveOptions& options = {});

}  // namespace engine
