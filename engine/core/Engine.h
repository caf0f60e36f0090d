#pragma once
// The engine instance: owns the scene objects, runs the frame loop and the routines, and hosts the
// subsystems (physics, animation, input, rendering...) that plug into the loop's stages.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {

// Where a subsystem's hook runs in Engine::Tick, in this order.
enum class Stage {
    FrameBegin,       // 1. sample devices into the input service
    FixedAnimation,   // 3b. animators in physics mode (after FixedUpdate)
    FixedPhysics,     // 3c. physics step
    FixedEvents,      // 3d. trigger and collision events
    Animation,        // 6. animators in normal mode (after Update and routines)
    AfterLateUpdate,  // 8. visibility
    FrameEnd,         // 9. after deferred destroys: scene switch, persistence
    Count,
};

// A piece of the engine that lives as long as the engine (one per type).
class Subsystem {
public:
    virtual ~Subsystem() = default;
};

struct HookId {
    uint64_t value = 0;
};

// The scene that objects kept with DontDestroyOnLoad belong to.
constexpr int kDontDestroyScene = -1;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static Engine* CurrentOrNull();
    // Makes this engine the one Time, Ref and the free look-ups use.
    void MakeCurrent();

    // --- Objects -------------------------------------------------------------------------
    SceneObject& CreateObject(std::string name = "SceneObject", Transform* parent = nullptr);
    // A prefab template: registered (so references to it resolve) but never active.
    SceneObject& CreateAsset(std::string name, Transform* parent = nullptr);
    // Clones an object or prefab with its children; references inside the clone are remapped to
    // the clone. Awake runs at once, Start before the clone's first update.
    SceneObject& Instantiate(const SceneObject& original, Transform* parent = nullptr);
    SceneObject& Instantiate(const SceneObject& original, const Vector3& position,
                             const Quaternion& rotation, Transform* parent = nullptr);
    // Deferred to the end of the frame.
    void Destroy(SceneObject* object);
    void Destroy(Component* component);
    // Now (scene unloads, shutdown and tools; never from inside a callback of the object).
    void DestroyImmediate(SceneObject* object);
    void DontDestroyOnLoad(SceneObject& object);

    // --- Look-ups (active objects only, creation order) ------------------------------------
    SceneObject* FindWithTag(std::string_view tag) const;
    void FindObjectsWithTag(std::string_view tag, std::vector<SceneObject*>& out) const;
    // By name, or by path "Root/Child/Grandchild" from a root object.
    SceneObject* Find(std::string_view nameOrPath) const;
    template <class T>
    T* FindFirstOfType(bool includeInactive = false) const;
    template <class T>
    void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const;
    // Every registered (non-asset) object in creation order.
    void ForEachObject(const std::function<void(SceneObject&)>& fn) const;
    void RootObjects(int scene, std::vector<SceneObject*>& out) const;
    size_t objectCount() const { return objectCount_; }

    // --- Scenes (membership only; files and the scene list live in engine/io) --------------
    int activeScene() const { return activeScene_; }
    void SetActiveScene(int scene) { activeScene_ = scene; }
    int NewSceneId() { return ++lastSceneId_; }
    // Destroys every object of the scene now (OnDisable, OnDestroy).
    void UnloadScene(int scene);

    // --- Frame loop ------------------------------------------------------------------------
    void Tick(float realDt);
    int lastFixedSteps() const { return lastFixedSteps_; }
    TimeState& time() { return time_; }
    const TimeState& time() const { return time_; }

    HookId AddHook(Stage stage, std::function<void()> fn, int order = 0);
    void RemoveHook(HookId id);

    // The subsystem of type T, created on first use as T(Engine&).
    template <class T>
    T& GetSubsystem();
    template <class T>
    T* FindSubsystem() const;

    // Application lifecycle broadcast to every active component.
    void SendApplicationPause(bool paused);
    void SendApplicationQuit();

    // --- Routines ----------------------------------------------------------------------------
    RoutineId StartRoutine(Component& owner, Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines(const Component& owner);
    size_t routineCount() const;

    // Internal: called by SceneObject and Behaviour.
    void OnComponentAttached(SceneObject& object, Component& c);
    void OnBehaviourEnabledChanged(Component& c);
    void RefreshActive(SceneObject& object);

private:
    struct PhaseEntry {
        int order;
        uint64_t sequence;
        Component* component;
    };
    struct PhaseList {
        std::vector<PhaseEntry> entries;
        std::vector<PhaseEntry> pending;
        bool iterating = false;
        bool holes = false;
    };
    enum PhaseIndex { kFixedPhase, kUpdatePhase, kLatePhase, kPhaseCount };
    struct Hook {
        uint64_t id;
        int order;
        std::function<void()> fn;
    };
    struct RoutineEntry {
        uint64_t id;
        Component* owner;
        Routine routine;
        bool running = false;
        bool cancelled = false;
    };

    SceneObject& Register(std::unique_ptr<SceneObject> object, Transform* parent, bool asset);
    SceneObject& InstantiateImpl(const SceneObject& original, Transform* parent,
                                 const Vector3* position, const Quaternion* rotation);
    void ActivateComponent(Component& c);
    void DeactivateComponent(Component& c);
    void EnterPhases(Component& c);
    void LeavePhases(Component& c);
    void QueueStart(Component& c);
    void RunPendingStarts();
    void RunPhase(PhaseIndex phase);
    void RunHooks(Stage stage);
    void ResumeRoutines();
    void ProcessDestroys();
    void DestroyNow(SceneObject& object);
    void DestroyComponentNow(Component& c);
    void Unregister(SceneObject& object);
    void AddToTagIndex(SceneObject& object);
    void RemoveFromTagIndex(SceneObject& object);
    friend class SceneObject;

    ObjectTable table_;
    TimeState time_;
    std::vector<std::unique_ptr<SceneObject>> objects_;  // creation order; null holes compacted
    size_t objectCount_ = 0;
    bool objectHoles_ = false;
    struct TagBucket {
        std::string tag;
        std::vector<SceneObject*> objects;
    };
    std::vector<TagBucket> tags_;
    PhaseList phases_[kPhaseCount];
    std::vector<Component*> pendingStarts_;
    std::vector<Handle> destroyObjects_;  // handles: an earlier destroy may free the target
    std::vector<Handle> destroyComponents_;
    std::vector<RoutineEntry> routines_;
    bool routinesIterating_ = false;
    uint64_t nextRoutineId_ = 1;
    std::vector<Hook> hooks_[size_t(Stage::Count)];
    uint64_t nextHookId_ = 1;
    std::vector<std::pair<std::type_index, std::unique_ptr<Subsystem>>> subsystems_;
    uint64_t nextSequence_ = 1;
    int activeScene_ = 0;
    int lastSceneId_ = 0;
    int lastFixedSteps_ = 0;
    Engine* previous_ = nullptr;
    bool shuttingDown_ = false;
};

// Free functions over the current engine, the way game code calls them.
SceneObject& Instantiate(const SceneObject& original, Transform* parent = nullptr);
SceneObject& Instantiate(const SceneObject& original, const Vector3& position,
                         const Quaternion& rotation, Transform* parent = nullptr);
void Destroy(SceneObject* object);
void Destroy(Component* component);
void DontDestroyOnLoad(SceneObject& object);
SceneObject* FindWithTag(std::string_view tag);
SceneObject* FindObject(std::string_view nameOrPath);

// ---------------------------------------------------------------------------------------------

template <class T>
T* Engine::FindFirstOfType(bool includeInactive) const {
    for (auto& o : objects_) {
        if (!o || (!includeInactive && !o->activeInHierarchy())) continue;
        if (auto* c = o->GetComponent<T>()) return c;
    }
    return nullptr;
}

template <class T>
void Engine::FindObjectsOfType(std::vector<T*>& out, bool includeInactive) const {
    for (auto& o : objects_) {
        if (!o || (!includeInactive && !o->activeInHierarchy())) continue;
        o->GetComponents<T>(out);
    }
}

template <class T>
T& Engine::GetSubsystem() {
    if (T* s = FindSubsystem<T>()) return *s;
    auto owned = std::make_unique<T>(*this);
    T& ref = *owned;
    subsystems_.emplace_back(std::type_index(typeid(T)), std::move(owned));
    return ref;
}

template <class T>
T* Engine::FindSubsystem() const {
    for (auto& [type, s] : subsystems_)
        if (type == std::type_index(typeid(T))) return static_cast<T*>(s.get());
    return nullptr;
}

}  // namespace engine
