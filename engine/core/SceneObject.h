/*
 * Models the scene tree. A SceneObject holds its Transform by value and owns its components, while
 * the tree itself is made of plain pointers between transforms. Searches step from a transform to
 * its object through sceneObject(), look through that object's components, then move on along
 * parent() or children(). The template bodies and the inline Component helpers come last, where
 * both classes are complete; those helpers go through the owner, so a component has to be attached
 * before it uses them.
 */
#pragma once
// Scene objects: name, tag, layer, active flag, a transform and components.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class SceneObject;

enum class Space { World, Self };

// Position, rotation and scale relative to the parent; world values are derived on demand.
class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}
    // Other transforms refer to this one by address in parent_ and children_, so a copy would
    // share the links without being part of the tree.
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& sceneObject() const { return *owner_; }
    const std::string& name() const;

    // Hierarchy.
    Transform* parent() const { return parent_; }
    // keepWorldPose: the object stays where it is in the world (local values change).
    void SetParent(Transform* parent, bool keepWorldPose = true);
    int childCount() const { return int(children_.size()); }
    Transform* GetChild(int index) const;
    // This is the live list, not a snapshot: take a copy before a loop that adds, removes or
    // reorders children.
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    Transform& root();
    bool IsChildOf(const Transform& ancestor) const;  // true for itself too
    // "a/b/c" relative to this transform, by child names; nullptr when absent.
    Transform* Find(std::string_view path) const;

    // Local pose.
    Vector3 localPosition() const { return localPosition_; }
    Quaternion localRotation() const { return localRotation_; }
    Vector3 localScale() const { return localScale_; }
    // Derived from the quaternion on each read, so angles set earlier may come back as a different
    // but equivalent triple.
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalPosition(const Vector3& p);
    void SetLocalRotation(const Quaternion& q);
    void SetLocalScale(const Vector3& s);
    void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Quaternion::Euler(e)); }

    // World pose.
    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 lossyScale() const;
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const;

    // These axes call rotation() afresh each time; code that needs several can read the rotation
    // once and multiply it itself.
    Vector3 forward() const { return rotation() * Vector3::forward; }
    Vector3 right() const { return rotation() * Vector3::right; }
    Vector3 up() const { return rotation() * Vector3::up; }
    // The new rotation depends on f alone, so any roll the object had is lost.
    void SetForward(const Vector3& f) { SetRotation(Quaternion::LookRotation(f)); }

    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    // Only rotation is applied, so position and scale have no effect: with no rotation and a scale
    // of 2, (0,0,1) stays (0,0,1).
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const;
    Vector3 TransformVector(const Vector3& v) const;
    Vector3 InverseTransformVector(const Vector3& v) const;

    void Translate(const Vector3& delta, Space space = Space::Self);
    void Rotate(const Vector3& eulers, Space space = Space::Self);
    void Rotate(const Vector3& axis, float angle, Space space = Space::Self);
    void RotateAround(const Vector3& point, const Vector3& axis, float angle);
    void LookAt(const Vector3& target, const Vector3& up = Vector3::up);
    // Reads the target's position once; the object does not keep following it.
    void LookAt(const Transform& target, const Vector3& up = Vector3::up) {
        LookAt(target.position(), up);
    }

private:
    friend class SceneObject;
    friend class Engine;

    SceneObject* owner_;
    // Null for a root, which is what ends the upward walk in GetComponentInParent.
    Transform* parent_ = nullptr;
    // Not owned. The order here is the order in which the child searches visit.
    std::vector<Transform*> children_;
    Vector3 localPosition_;
    Quaternion localRotation_;
    // Starts at one, because a zero scale would flatten the object and everything below it.
    Vector3 localScale_ = Vector3::one;
};

class SceneObject : public Object {
public:
    explicit SceneObject(std::string name = "SceneObject");
    ~SceneObject() override;
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag);
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer);  // 0..31; others ignored

    bool activeSelf() const { return activeSelf_; }
    // A stored result, not computed here: a new object has activeSelf() true and still reports
    // false until it is taken by an engine.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // A prefab template: never active in the world, only cloned.
    bool isAsset() const { return asset_; }
    int scene() const;  // the scene of its root

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T>
    T& AddComponent();
    Component* AddComponent(const TypeInfo& type);

    // Returns the first match in list order, or nullptr. The dynamic_cast lets T be a base class
    // or interface, at the cost of one cast per component tried.
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // Appends to out without clearing it, which lets GetComponentsInChildren gather a whole
    // subtree in one vector.
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    Component* GetComponent(const TypeInfo& type) const;

    // Calls the method registered under `method` on every component that has one; a name
    // nobody handles is ignored. Returns how many components handled it.
    int SendMessage(std::string_view method, const Value& arg = {});

private:
    friend class Engine;
    friend class Transform;
    friend class Behaviour;
    void AttachComponent(std::unique_ptr<Component> c, const TypeInfo& type);
    void UpdateActiveInHierarchy();

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // set when the engine takes the object
    bool asset_ = false;
    bool destroyPending_ = false;
    bool registered_ = false;  // owned by an engine
    int scene_ = 0;
    uint64_t sequence_ = 0;
    // Declared before components_ and therefore destroyed after it, so the transform outlives the
    // components during member destruction.
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

// "Root/Child/Object": the names from the root down, as Engine::Find takes them.
std::string PathOf(const SceneObject& object);

// ---------------------------------------------------------------------------------------------

template <class T>
T& SceneObject::AddComponent() {
    auto c = std::make_unique<T>();
    // Taken before the move, which leaves c null. The component stays at the same heap address
    // whichever unique_ptr owns it.
    T& ref = *c;
    AttachComponent(std::move(c), TypeOf<T>());
    return ref;
}

// Depth-first search that tries this object before its children and finishes one child's subtree
// before the next. With children A (switched off) and B (on) both holding a T, the default call
// returns B's and includeInactive returns A's.
template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    // Templates are never active in the world, so without the asset_ exemption a default search on
    // one would find nothing.
    if (!includeInactive && !activeInHierarchy_ && !asset_) return nullptr;
    if (auto* c = GetComponent<T>()) return c;
    for (Transform* child : transform_.children()) {
        const SceneObject& o = child->sceneObject();
        // Inside a template the activity test above lets everything through, so this check is what
        // leaves out children that are switched off.
        if (!includeInactive && !o.activeSelf()) continue;
        if (auto* c = o.GetComponentInChildren<T>(includeInactive)) return c;
    }
    return nullptr;
}

template <class T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    // Tests the object's own flag, not activeInHierarchy_: one that is switched off drops its
    // whole subtree, while a switched-off parent above the starting object does not matter.
    if (!includeInactive && !activeSelf_) return;
    GetComponents<T>(out);
    for (Transform* child : transform_.children())
        child->sceneObject().GetComponentsInChildren<T>(out, includeInactive);
}

// Starts at this object itself, so its own component wins over an ancestor's, and the nearest
// ancestor wins after that. Active flags are not consulted.
template <class T>
T* SceneObject::GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (auto* c = t->sceneObject().GetComponent<T>()) return c;
    return nullptr;
}

// owner_ is used without a check. AddComponent constructs the component before attaching it, so a
// component's constructor must not call these helpers.
inline Transform& Component::transform() const { return owner_->transform(); }
inline const std::string& Component::name() const { return owner_->name(); }
inline const std::string& Component::tag() const { return owner_->tag(); }
inline bool Component::CompareTag(std::string_view tag) const { return owner_->CompareTag(tag); }
template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return owner_->GetComponentInParent<T>();
}

}  // namespace engine
