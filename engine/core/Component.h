#pragma once
// Components live on scene objects; game components derive from Behaviour and override only the
// callbacks they need. The engine lists a component in a phase only if its type overrides it.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Value.h"

namespace engine {

class SceneObject;
class Transform;
class Collider;
struct Collision;
class Engine;
class StateWriter;

class Component : public Object {
public:
    Component() = default;
    // A clone copies the fields of its class, never the engine's bookkeeping.
    Component(const Component& other) : Object(other), enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    SceneObject& sceneObject() const { return *owner_; }
    Transform& transform() const;
    const TypeInfo& type() const { return *type_; }
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // Active object and (for behaviours) enabled.
    bool isActiveAndEnabled() const;
    bool awoken() const { return awoken_; }
    bool started() const { return started_; }

    // Lifecycle.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Physics events (the argument is the other side).
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    // Renderer visibility against the counting cameras.
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    // Animation: root motion hand-off and the IK pass.
    virtual void OnAnimatorMove() {}
    virtual void OnAnimatorIK(int /*layer*/) {}

    // Runtime state a player notices, for the runner's dumps (serialised fields are dumped
    // without this).
    virtual void DumpState(StateWriter&) const {}

protected:
    bool enabled_ = true;  // only Behaviour exposes it

private:
    friend class Engine;
    friend class SceneObject;
    SceneObject* owner_ = nullptr;
    const TypeInfo* type_ = nullptr;
    uint64_t sequence_ = 0;  // creation order, ties broken by it everywhere
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // between OnEnable and OnDisable
    bool startPending_ = false;
    bool destroyPending_ = false;
    uint32_t phaseMask_ = 0;  // phases it is listed in now
};

class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    static constexpr bool Component::* kEnabledField = &Behaviour::enabled_;
};

// Writes a component's runtime state for the runner's dumps.
class StateWriter {
public:
    virtual ~StateWriter() = default;
    virtual void Bool(std::string_view key, bool v) = 0;
    virtual void Number(std::string_view key, double v) = 0;
    virtual void String(std::string_view key, std::string_view v) = 0;
    virtual void Vec3(std::string_view key, float x, float y, float z) = 0;
    virtual void BeginObject(std::string_view key) = 0;
    virtual void EndObject() = 0;
};

namespace detail {
// A type overrides a callback when its member pointer no longer names the base's declaration.
#define ENGINE_OVERRIDES(fn, ...) \
    (!std::is_same_v<decltype(&T::fn), void (Component::*)(__VA_ARGS__)>)

template <class T>
uint32_t CallbacksOf() {
    uint32_t m = 0;
    if constexpr (std::is_base_of_v<Component, T>) {
        if (ENGINE_OVERRIDES(Awake)) m |= kAwake;
        if (ENGINE_OVERRIDES(OnEnable)) m |= kOnEnable;
        if (ENGINE_OVERRIDES(Start)) m |= kStart;
        if (ENGINE_OVERRIDES(FixedUpdate)) m |= kFixedUpdate;
        if (ENGINE_OVERRIDES(Update)) m |= kUpdate;
        if (ENGINE_OVERRIDES(LateUpdate)) m |= kLateUpdate;
        if (ENGINE_OVERRIDES(OnDisable)) m |= kOnDisable;
        if (ENGINE_OVERRIDES(OnDestroy)) m |= kOnDestroy;
        if (ENGINE_OVERRIDES(OnTriggerEnter, Collider&) || ENGINE_OVERRIDES(OnTriggerStay, Collider&) ||
            ENGINE_OVERRIDES(OnTriggerExit, Collider&))
            m |= kOnTrigger;
        if (ENGINE_OVERRIDES(OnCollisionEnter, const Collision&) ||
            ENGINE_OVERRIDES(OnCollisionStay, const Collision&) ||
            ENGINE_OVERRIDES(OnCollisionExit, const Collision&))
            m |= kOnCollision;
        if (ENGINE_OVERRIDES(OnBecameVisible) || ENGINE_OVERRIDES(OnBecameInvisible))
            m |= kOnVisibility;
        if (ENGINE_OVERRIDES(OnApplicationPause, bool)) m |= kOnApplicationPause;
        if (ENGINE_OVERRIDES(OnApplicationQuit)) m |= kOnApplicationQuit;
        if (ENGINE_OVERRIDES(OnAnimatorMove)) m |= kOnAnimatorMove;
        if (ENGINE_OVERRIDES(OnAnimatorIK, int)) m |= kOnAnimatorIK;
    }
    return m;
}
#undef ENGINE_OVERRIDES

template <class T>
const TypeInfo* DefaultBase() {
    if constexpr (std::is_same_v<T, Component>) return nullptr;
    else if constexpr (std::is_same_v<T, Behaviour>) return &TypeOf<Component>();
    else if constexpr (std::is_base_of_v<Behaviour, T>) return &TypeOf<Behaviour>();
    else return &TypeOf<Component>();
}
}  // namespace detail

}  // namespace engine
