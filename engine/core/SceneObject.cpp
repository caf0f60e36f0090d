/*
 * Implements the transform hierarchy, the scene object that owns a transform and its components,
 * and the enabled switch of behaviours. Transforms store just local values; world values are
 * computed by walking up the parents on each call, and world setters convert back to local ones.
 * Changes to tag, active state, parent, components or enabled state are passed to the engine once
 * the object is registered.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

// --- Transform ---------------------------------------------------------------------------------

const std::string& Transform::name() const { return owner_->name(); }

Transform* Transform::GetChild(int index) const {
    return index >= 0 && index < int(children_.size()) ? children_[size_t(index)] : nullptr;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return int(std::find(s.begin(), s.end(), this) - s.begin());
}

// The transform is removed before the index is clamped, so the index refers to the list without
// it. Moving A to 1 in A, B, C gives B, A, C.
void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    s.erase(std::find(s.begin(), s.end(), this));
    index = std::clamp(index, 0, int(s.size()));
    s.insert(s.begin() + index, this);
}

// childCount() is one past the last slot once this transform is taken out; SetSiblingIndex clamps
// it.
void Transform::SetAsLastSibling() { SetSiblingIndex(parent_ ? parent_->childCount() : 0); }

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

// A transform counts as its own child here, which is how SetParent also refuses to parent a
// transform to itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

// Follows one child name per path part, taking the first sibling that matches and never
// backtracking to another of the same name. Empty parts are skipped, so "/a//b" equals "a/b", and
// an empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const Transform* next = nullptr;
        for (Transform* c : t->children_)
            if (c->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        t = next;
    }
    return const_cast<Transform*>(t);
}

void Transform::SetParent(Transform* parent, bool keepWorldPose) {
    if (parent == parent_) return;
    if (parent && parent->IsChildOf(*this)) {
        Log::Warning("SetParent: " + name() + " cannot become a child of its own descendant");
        return;
    }
    // The world pose has to be read before relinking, since it is computed through the old parent.
    Vector3 p, s;
    Quaternion q;
    if (keepWorldPose) {
        p = position();
        q = rotation();
        s = lossyScale();
    }
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), this));
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (keepWorldPose) {
        SetPositionAndRotation(p, q);
        // Divides the old world scale by the new parent's: 6 under a parent of 2 becomes 3. An
        // axis where the parent's scale is 0 gets 0.
        Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one;
        auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
        localScale_ = {div(s.x, ps.x), div(s.y, ps.y), div(s.z, ps.z)};
    }
    // The new ancestors can change whether this object is active in the hierarchy.
    if (owner_->registered_) Engine::Current().RefreshActive(*owner_);
}

// A NaN or infinite value is ignored and the old position kept, so it can't spread to the
// children's world values.
void Transform::SetLocalPosition(const Vector3& p) {
    if (Mathf::IsFinite(p)) localPosition_ = p;
}

void Transform::SetLocalRotation(const Quaternion& q) {
    if (std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w))
        localRotation_ = q.normalized();
}

void Transform::SetLocalScale(const Vector3& s) {
    if (Mathf::IsFinite(s)) localScale_ = s;
}

// Applies each ancestor's scale, then rotation, then offset, from the nearest outwards. A local
// (1, 0, 0) under an unrotated root at (10, 0, 0) with scale 2 gives (12, 0, 0).
Vector3 Transform::position() const {
    Vector3 p = localPosition_;
    for (const Transform* a = parent_; a; a = a->parent_)
        p = a->localPosition_ + a->localRotation_ * Vector3::Scale(a->localScale_, p);
    return p;
}

Quaternion Transform::rotation() const {
    Quaternion q = localRotation_;
    for (const Transform* a = parent_; a; a = a->parent_) q = a->localRotation_ * q;
    return q;
}

// Multiplies the scales axis by axis and leaves out the rotations between levels, so shear from a
// rotated child under a non-uniform scale is not represented.
Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    for (const Transform* a = parent_; a; a = a->parent_) s = Vector3::Scale(a->localScale_, s);
    return s;
}

void Transform::SetPosition(const Vector3& p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quaternion& q) {
    SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

// Each ancestor's matrix goes on the left, so a point passes through the innermost transform
// first.
Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 m = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    for (const Transform* a = parent_; a; a = a->parent_)
        m = Matrix4x4::TRS(a->localPosition_, a->localRotation_, a->localScale_) * m;
    return m;
}

Matrix4x4 Transform::worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

namespace {
// A zero scale has no inverse; that axis yields 0 rather than infinity, which the finite checks in
// the local setters would reject.
Vector3 InverseScale(const Vector3& s, const Vector3& v) {
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {div(v.x, s.x), div(v.y, s.y), div(v.z, s.z)};
}
}  // namespace

Vector3 Transform::TransformPoint(const Vector3& p) const {
    return position() + rotation() * Vector3::Scale(lossyScale(), p);
}

// Undoes TransformPoint in reverse order: offset, rotation, scale. For an unrotated transform at x
// = 10 with scale 2, world x = 14 becomes 4, then 2.
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    return InverseScale(lossyScale(), Quaternion::Inverse(rotation()) * (p - position()));
}

// Rotation only, so position and scale have no effect and the length is kept.
Vector3 Transform::InverseTransformDirection(const Vector3& d) const {
    return Quaternion::Inverse(rotation()) * d;
}

Vector3 Transform::TransformVector(const Vector3& v) const {
    return rotation() * Vector3::Scale(lossyScale(), v);
}

Vector3 Transform::InverseTransformVector(const Vector3& v) const {
    return InverseScale(lossyScale(), Quaternion::Inverse(rotation()) * v);
}

void Transform::Translate(const Vector3& delta, Space space) {
    SetPosition(position() + (space == Space::Self ? TransformDirection(delta) : delta));
}

// Multiplying on the right turns about the object's own axes; multiplying on the left turns about
// the world axes.
void Transform::Rotate(const Vector3& eulers, Space space) {
    Quaternion e = Quaternion::Euler(eulers);
    if (space == Space::Self) SetLocalRotation(localRotation_ * e);
    else SetRotation(e * rotation());
}

void Transform::Rotate(const Vector3& axis, float angle, Space space) {
    if (space == Space::Self) SetLocalRotation(localRotation_ * Quaternion::AngleAxis(angle, axis));
    else SetRotation(Quaternion::AngleAxis(angle, axis) * rotation());
}

// Swings the offset from the point and turns the object by the same rotation, so it keeps the same
// side towards the point.
void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angle) {
    Quaternion q = Quaternion::AngleAxis(angle, axis);
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(const Vector3& target, const Vector3& up) {
    Vector3 d = target - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
    if (d.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(d, up));
}

// --- SceneObject -------------------------------------------------------------------------------

SceneObject::SceneObject(std::string name) : name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() = default;

// The index calls receive just the object, so removal comes while tag_ still holds the old tag and
// adding comes after the new one is stored.
void SceneObject::SetTag(std::string tag) {
    if (tag == tag_) return;
    if (registered_) Engine::Current().RemoveFromTagIndex(*this);
    tag_ = std::move(tag);
    if (registered_) Engine::Current().AddToTagIndex(*this);
}

void SceneObject::SetLayer(int layer) {
    if (layer >= 0 && layer < 32) layer_ = layer;
}

// The root's scene_ decides for the whole hierarchy; a child's own value is not consulted.
int SceneObject::scene() const {
    const Transform& r = const_cast<Transform&>(transform_).root();
    return r.sceneObject().scene_;
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (registered_) Engine::Current().RefreshActive(*this);
}

// Returns null for a type without a create function, such as an abstract one. On a registered
// object the engine is told of the component before the caller receives the pointer.
Component* SceneObject::AddComponent(const TypeInfo& type) {
    if (!type.create) return nullptr;
    auto c = type.create();
    Component* raw = c.get();
    AttachComponent(std::move(c), type);
    return raw;
}

void SceneObject::AttachComponent(std::unique_ptr<Component> c, const TypeInfo& type) {
    Component& ref = *c;
    // Owner and type are set before the engine is notified, so its handling can already use them.
    // The reference stays valid because moving a unique_ptr does not move the component.
    ref.owner_ = this;
    ref.type_ = &type;
    components_.push_back(std::move(c));
    if (registered_) Engine::Current().OnComponentAttached(*this, ref);
}

// Returns the first match in attachment order; a component of a derived type matches its base type
// too.
Component* SceneObject::GetComponent(const TypeInfo& type) const {
    for (auto& c : components_)
        if (type.isInstance && type.isInstance(*c)) return c.get();
    return nullptr;
}

// Calls the method on each component whose type chain has it and returns how many did. An inactive
// object handles nothing, but a disabled component is still called. Components added by a handler
// are appended, so this same pass reaches them.
int SceneObject::SendMessage(std::string_view method, const Value& arg) {
    if (!activeInHierarchy_) return 0;
    int handled = 0;
    // Index loop: a handler may add components.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (const MethodInfo* m = c.type().FindMethod(method)) {
            m->Invoke(c, arg);
            ++handled;
        }
    }
    return handled;
}

// Builds the path from the root down, as in "Root/Body/Arm". Transform::Find called on the root
// expects it without the leading "Root".
std::string PathOf(const SceneObject& object) {
    std::string path = object.name();
    for (const Transform* p = object.transform().parent(); p; p = p->parent())
        path = p->name() + "/" + path;
    return path;
}

// --- Behaviour ---------------------------------------------------------------------------------

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (sceneObject().registered_) Engine::Current().OnBehaviourEnabledChanged(*this);
}

// Needs owner_, so it may be called only after AttachComponent has set it.
bool Component::isActiveAndEnabled() const { return enabled_ && owner_->activeInHierarchy(); }

ENGINE_REGISTER_COMPONENT(Component) {}

// Access through this field reaches the member directly and bypasses SetEnabled, so the engine is
// not notified of a change made this way.
ENGINE_REGISTER_COMPONENT(Behaviour) { t.Field("enabled", Behaviour::kEnabledField); }

}  // namespace engine
