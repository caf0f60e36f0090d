/*
 * Runs a controller's layered state machines for one object and turns their state into callbacks,
 * clip events, root motion and IK. The public calls bind lazily through EnsureBound, which finds
 * the controller by name and has Bind build the parameters, layers and behaviours. Advance then
 * moves the layer times, corrects the base layer's motion for a running match, picks transitions,
 * delivers the queued calls and events, hands out root motion and lastly bends the bones. Layer 0
 * alone drives root motion, target matching and body-part poses. Callbacks may start states or
 * rebind in the middle of an update, so calls are queued and code that runs after them checks the
 * controller or the bind generation again.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationAssets.h"
#include "engine/anim/AnimatorSystem.h"
#include "engine/anim/IKSolver.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

#if defined(ENGINE_ANIM_HAS_PHYSICS) && __has_include("engine/physics/PhysicsBody.h")
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
// With physics compiled in, ApplyRootMotion drives a dynamic body through its velocity; without
// it, root motion is written straight to the transform.
#define ENGINE_ANIM_PHYSICS 1
#else
#define ENGINE_ANIM_PHYSICS 0
#endif

namespace engine {

namespace {
std::string Quote(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// The bone that stands for a body part, if any.
int PartBone(BodyPart part) {
    // Root has no bone of its own and gives -1, which makes LocalPartPoseAt fall back to the
    // object's origin.
    switch (part) {
        case BodyPart::Hips:
            return int(HumanBone::Hips);
        case BodyPart::LeftHand:
            return int(HumanBone::LeftHand);
        case BodyPart::RightHand:
            return int(HumanBone::RightHand);
        case BodyPart::LeftFoot:
            return int(HumanBone::LeftFoot);
        case BodyPart::RightFoot:
            return int(HumanBone::RightFoot);
        case BodyPart::Head:
            return int(HumanBone::Head);
        default:
            return -1;
    }
}

BodyPart GoalPart(IKGoal goal) {
    switch (goal) {
        case IKGoal::LeftFoot:
            return BodyPart::LeftFoot;
        case IKGoal::RightFoot:
            return BodyPart::RightFoot;
        case IKGoal::LeftHand:
            return BodyPart::LeftHand;
        default:
            return BodyPart::RightHand;
    }
}

// Upper, middle and end bone of each goal's limb.
void GoalChain(IKGoal goal, HumanBone& upper, HumanBone& lower, HumanBone& end) {
    switch (goal) {
        case IKGoal::LeftFoot:
            upper = HumanBone::LeftUpperLeg, lower = HumanBone::LeftLowerLeg,
            end = HumanBone::LeftFoot;
            break;
        case IKGoal::RightFoot:
            upper = HumanBone::RightUpperLeg, lower = HumanBone::RightLowerLeg,
            end = HumanBone::RightFoot;
            break;
        case IKGoal::LeftHand:
            upper = HumanBone::LeftUpperArm, lower = HumanBone::LeftLowerArm,
            end = HumanBone::LeftHand;
            break;
        default:
            upper = HumanBone::RightUpperArm, lower = HumanBone::RightLowerArm,
            end = HumanBone::RightHand;
            break;
    }
}

Transform* FindDescendant(Transform& t, std::string_view name) {
    // Depth first, and a child is tested before its own descendants, so of several objects with
    // the same name the first on that walk wins. The starting transform itself is not tested.
    for (Transform* c : t.children()) {
        if (c->name() == name) return c;
        if (Transform* d = FindDescendant(*c, name)) return d;
    }
    return nullptr;
}

// Local yaw as a world rotation to pre-multiply onto `facing`.
Quaternion YawTurn(const Quaternion& facing, float yaw) {
    if (yaw == 0) return Quaternion::identity;
    // Pre-multiplying the result onto `facing` gives facing * yaw, which is a turn about the
    // character's own up axis. For an upright character that is the same as a turn about world up.
    return (facing * Quaternion::AngleAxis(yaw, Vector3::up)) * Quaternion::Inverse(facing);
}

RootDelta Blend(const RootDelta& a, const RootDelta& b, float w) {
    // Yaw is mixed as plain degrees, not as a rotation, so a large turn is not cut short: 0 and
    // 270 at w = 0.5 give 135, where a rotation blend would go the other way round.
    return {Vector3::LerpUnclamped(a.position, b.position, w), a.yaw + (b.yaw - a.yaw) * w};
}
}  // namespace

// Copies the settings and an assigned controller, not the runtime state: times, parameter values,
// behaviours and bones are left out, so the copy binds for itself and starts in the default
// states.
Animator::Animator(const Animator& o)
    : Behaviour(o),
      controller(o.controller),
      applyRootMotion(o.applyRootMotion),
      updateMode(o.updateMode),
      speed(o.speed),
      bones(o.bones),
      assigned_(o.assigned_) {}

Animator::~Animator() {
    if (system_) system_->Remove(*this);
}

// --- Lifecycle ---------------------------------------------------------------------------------

void Animator::Awake() {
    // Both halves of each pair are reserved because DispatchCalls and DispatchEvents swap them;
    // with only one reserved, every other round would start on a small buffer.
    calls_.reserve(32);
    dispatching_.reserve(32);
    events_.reserve(16);
    firing_.reserve(16);
}

void Animator::OnEnable() {
    // Without a current engine the animator joins no system. Its public calls still work, since
    // they bind on first use.
    if (Engine* e = Engine::CurrentOrNull()) e->GetSubsystem<AnimatorSystem>().Add(*this);
}

void Animator::OnDisable() {
    if (system_) system_->Remove(*this);
}

void Animator::OnDestroy() {
    if (system_) system_->Remove(*this);
}

// --- Binding -----------------------------------------------------------------------------------

std::string Animator::Describe() const {
    return "Animator on " + Quote(sceneObject().name());
}

bool Animator::EnsureBound() const {
    // The gate in front of nearly every public call. It compares the `controller` text with the
    // text used at the last bind, so assigning a new name to the field takes effect at the next
    // call. It is const because getters bind too, hence the const_cast.
    if (ctrl_ && boundName_ == controller) return true;
    auto* self = const_cast<Animator*>(this);
    if (controller.empty()) {
        if (ctrl_) self->Bind(nullptr);
        return false;
    }
    // A name that failed is remembered, so a missing controller costs one look-up and one warning
    // instead of one per call. Another name or SetController starts a new try.
    if (!failedName_.empty() && failedName_ == controller) return false;
    std::shared_ptr<const AnimatorController> c;
    // A controller handed over by SetController is preferred while the names agree, so one built
    // in code need not be in the asset table.
    if (assigned_ && assigned_->name == controller)
        c = assigned_;
    else
        c = AnimationAssets::FindController(controller);
    if (!c) {
        // This survives the Bind(nullptr) below, which returns before it reaches the line that
        // clears failedName_.
        failedName_ = controller;
        Log::Warning(Describe() + ": controller \"" + controller + "\" not found; it does nothing");
        if (ctrl_) self->Bind(nullptr);
        return false;
    }
    self->Bind(std::move(c));
    return true;
}

void Animator::SetController(std::shared_ptr<const AnimatorController> c) {
    assigned_ = c;
    // The name is stored as well, so EnsureBound finds field and bound name equal and does not
    // search the table. Binding happens at once, even for the same controller, and restarts every
    // layer.
    controller = c ? c->name : std::string();
    failedName_.clear();
    Bind(std::move(c));
}

const AnimatorController* Animator::runtimeController() const {
    return EnsureBound() ? ctrl_.get() : nullptr;
}

bool Animator::isInitialized() const {
    return EnsureBound();
}

void Animator::Rebind() {
    // Done even with no controller, so GetBoneTransform follows a changed rig. With a controller,
    // Bind below looks the bones up again and resets parameters and states to their defaults.
    BindBones();
    if (ctrl_) Bind(ctrl_);
}

void Animator::Bind(std::shared_ptr<const AnimatorController> c) {
    // A behaviour may rebind from inside its own callback: keep the old ones alive till the end.
    if (dispatchingCalls_)
        for (auto& b : behaviours_)
            retired_.push_back(std::move(b));
    // From here the old runtime state is torn down and rebuilt from the controller's defaults.
    // Queued calls and events must go with it: they hold state indices and clip pointers of the
    // old controller.
    behaviours_.clear();
    calls_.clear();
    events_.clear();
    // Tells a DispatchCalls further up the stack that its indices no longer fit; it compares this
    // number before each call and stops.
    ++bindGeneration_;
    ctrl_ = std::move(c);
    // Keeps the text of the field, not the controller's own name, because EnsureBound compares it
    // with the field.
    boundName_ = ctrl_ ? controller : std::string();
    // A match is tied to a state index, and that index may mean another state in the new
    // controller.
    match_ = {};
    deltaPosition_ = Vector3::zero;
    deltaRotation_ = Quaternion::identity;
    params_.clear();
    layers_.clear();
    // A null controller ends here, with empty layers and parameters. That is the unbound state,
    // which EnsureBound reports as false.
    if (!ctrl_) return;
    failedName_.clear();
    const AnimatorController& k = *ctrl_;
    params_.resize(k.parameters.size());
    for (size_t i = 0; i < k.parameters.size(); ++i) {
        const AnimatorParameter& p = k.parameters[i];
        params_[i].f = p.defaultFloat;
        params_[i].i = p.defaultInt;
        params_[i].b = p.defaultBool;
    }
    behaviours_.reserve(size_t(k.totalBehaviours));
    layers_.resize(k.layers.size());
    for (size_t l = 0; l < k.layers.size(); ++l) {
        const AnimatorLayer& ld = k.layers[l];
        LayerRuntime& r = layers_[l];
        // The base layer has full weight whatever its data says, and SetLayerWeight refuses to
        // change it.
        r.weight = l == 0 ? 1.0f : ld.defaultWeight;
        // Sized once for the controller's largest blend tree, so the weights of any state fit and
        // switching states allocates nothing.
        r.currentBlend.assign(size_t(k.maxBlendChildren), 0.0f);
        r.nextBlend.assign(size_t(k.maxBlendChildren), 0.0f);
        // Behaviours of all layers lie in one flat array. State s owns the range from
        // behaviourStart[s] up to behaviourStart[s + 1], and the extra last entry closes the final
        // state. In the first layer, states with 2, 0 and 1 behaviours give 0, 2, 2, 3.
        r.behaviourStart.resize(ld.states.size() + 1);
        for (size_t s = 0; s < ld.states.size(); ++s) {
            r.behaviourStart[s] = int(behaviours_.size());
            for (const StateBehaviourSpec& behaviour : ld.states[s].behaviours) {
                // Each animator creates its own instances, so a behaviour can keep members per
                // character although the controller is shared. The values from the controller are
                // written into the fields before any callback runs.
                std::unique_ptr<StateMachineBehaviour> b = behaviour.type->create();
                for (const auto& [field, value] : behaviour.values)
                    behaviour.type->fields[size_t(field)].Set(*b, value);
                behaviours_.push_back(std::move(b));
            }
        }
        r.behaviourStart[ld.states.size()] = int(behaviours_.size());
    }
    // Room for several calls per layer, so usual updates queue without allocating: 10 layers
    // reserve 60 entries instead of 32. The twin buffer gets the same because the two are swapped.
    calls_.reserve(std::max<size_t>(32, k.layers.size() * 6));
    dispatching_.reserve(calls_.capacity());
    // These two come last. ResetLayers computes blend weights from the parameters and queues Enter
    // calls through behaviourStart, so both must be filled by now.
    BindBones();
    ResetLayers();
}

void Animator::ResetLayers() {
    for (size_t l = 0; l < layers_.size(); ++l) {
        LayerRuntime& r = layers_[l];
        // Puts the layer at the start of its default state. The Enter call is only queued; it
        // reaches the behaviours at the next dispatch, at the latest when Advance begins.
        r.current = ctrl_->layers[l].defaultState;
        r.currentTime = 0;
        r.next = -1;
        r.nextTime = 0;
        r.fadeElapsed = r.fadeDuration = 0;
        ComputeBlend(int(l), r.current, r.currentBlend);
        Queue(CallKind::Enter, int(l), r.current, 0, r.currentBlend);
        // Marks a state entered since the last ResolveLayer, which then skips its Update call
        // once, so a behaviour does not get Enter and Update in the same update.
        r.currentFresh = true;
    }
}

void Animator::BindBones() {
    // Must come first. The bind rotation is read from the bones as they are now, so a bone still
    // turned by IK would have that turn recorded as its rest pose, and the old bone links are
    // needed to undo it.
    RestoreBones();
    Transform& root = transform();
    for (int i = 0; i < kHumanBoneCount; ++i) {
        Transform* t = nullptr;
        bool overridden = false;
        for (const BoneBinding& b : bones) {
            if (int(b.bone) != i) continue;
            // An override replaces the search by name completely: when its path is not found the
            // bone stays unbound. With two entries for one bone the later one decides.
            overridden = true;
            t = root.Find(b.path);
            if (!t)
                Log::Warning(Describe() + ": bone " + HumanBoneName(HumanBone(i)) + " path \"" +
                             b.path + "\" not found");
        }
        if (!overridden) t = FindDescendant(root, HumanBoneName(HumanBone(i)));
        bones_[i].object = t ? &t->sceneObject() : nullptr;
        bones_[i].bindLocalRotation = t ? t->localRotation() : Quaternion::identity;
        bones_[i].touched = false;
    }
}

Transform* Animator::GetBoneTransform(HumanBone bone) const {
    const int i = int(bone);
    if (i < 0 || i >= kHumanBoneCount) return nullptr;
    // The object link can be null, for a bone the rig lacks, so callers must test the result.
    SceneObject* o = bones_[i].object.get();
    return o ? &o->transform() : nullptr;
}

// --- Warnings ----------------------------------------------------------------------------------

bool Animator::FirstWarning(int key) const {
    // Lets each kind of warning through once per animator, or a wrong name used every frame would
    // flood the log. Callers mix a constant into the key so that different complaints about the
    // same hash do not silence each other.
    if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return false;
    warned_.push_back(key);
    return true;
}

std::string Animator::Label(int hash, std::string_view name) {
    // A call made by hash has no text to show, so the number is printed in its place.
    return name.empty() ? "#" + std::to_string(hash) : Quote(name);
}

// --- Parameters --------------------------------------------------------------------------------

int Animator::Param(int hash, std::string_view name, AnimatorParameterType type, bool read) const {
    // Turns a hash into an index into params_, or -1 when nothing is bound, the name is unknown or
    // the type differs. All setters and getters go through here, so a wrong name does nothing
    // except warn once.
    if (!EnsureBound()) return -1;
    const int p = ctrl_->FindParameter(hash);
    if (p < 0) {
        if (FirstWarning(hash))
            Log::Warning(Describe() + ": no parameter " + Label(hash, name) + " in controller \"" +
                         ctrl_->name + "\"");
        return -1;
    }
    const AnimatorParameterType actual = ctrl_->parameters[size_t(p)].type;
    // Types must match exactly with one exception: a trigger may be read as a bool, to see whether
    // it is still pending. Setting a trigger through SetBool is refused.
    const bool ok = actual == type || (read && type == AnimatorParameterType::Bool &&
                                       actual == AnimatorParameterType::Trigger);
    if (!ok) {
        if (FirstWarning(hash ^ 0x5bd1e995))
            Log::Warning(Describe() + ": parameter " + Label(hash, name) + " is a " +
                         ToString(actual) + ", not a " + ToString(type));
        return -1;
    }
    return p;
}

void Animator::SetFloatImpl(int hash, std::string_view name, float value) {
    // Non-finite values are dropped and the old value stays. A NaN would fail the greater and less
    // conditions and spread into the blend weights and state times.
    if (!std::isfinite(value)) return;
    const int p = Param(hash, name, AnimatorParameterType::Float, false);
    if (p < 0) return;
    params_[size_t(p)].f = value;
    // A direct set ends any smoothing, so a later damped set starts from rest rather than with the
    // old momentum.
    params_[size_t(p)].dampVelocity = 0;
}

void Animator::SetFloatDamped(int hash, std::string_view name, float value, float dampTime,
                              float deltaTime) {
    if (!std::isfinite(value) || !std::isfinite(dampTime) || !std::isfinite(deltaTime)) return;
    const int p = Param(hash, name, AnimatorParameterType::Float, false);
    if (p < 0) return;
    ParameterValue& v = params_[size_t(p)];
    // No damping time means the value is taken over at once.
    if (dampTime <= 0) {
        v.f = value;
        v.dampVelocity = 0;
        return;
    }
    // Moves one step towards the target and keeps the rate of change in dampVelocity for the next
    // call. The caller therefore repeats the call each frame; a single call covers just
    // `deltaTime`.
    v.f = Mathf::SmoothDamp(v.f, value, v.dampVelocity, dampTime, Mathf::Infinity, deltaTime);
}

void Animator::SetBoolImpl(int hash, std::string_view name, bool value) {
    const int p = Param(hash, name, AnimatorParameterType::Bool, false);
    if (p >= 0) params_[size_t(p)].b = value;
}

void Animator::SetIntegerImpl(int hash, std::string_view name, int value) {
    const int p = Param(hash, name, AnimatorParameterType::Int, false);
    if (p >= 0) params_[size_t(p)].i = value;
}

void Animator::SetTriggerImpl(int hash, std::string_view name, bool set) {
    const int p = Param(hash, name, AnimatorParameterType::Trigger, false);
    // A trigger is a bool slot that StartTransition clears when a transition using it is taken.
    // Until then it stays set, across any number of updates, unless it is reset.
    if (p >= 0) params_[size_t(p)].b = set;
}

void Animator::SetFloat(int id, float value) {
    // The overloads by id pass an empty name, so a warning can show only the number; those by name
    // hash the text on each call.
    SetFloatImpl(id, {}, value);
}
void Animator::SetFloat(std::string_view name, float value) {
    SetFloatImpl(StringToHash(name), name, value);
}
void Animator::SetFloat(int id, float value, float dampTime, float deltaTime) {
    SetFloatDamped(id, {}, value, dampTime, deltaTime);
}
void Animator::SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
    SetFloatDamped(StringToHash(name), name, value, dampTime, deltaTime);
}
// Reads need an answer even when the look-up fails, so a missing parameter, another type or an
// unbound animator gives 0 here and false in GetBool.
float Animator::GetFloat(int id) const {
    const int p = Param(id, {}, AnimatorParameterType::Float, true);
    return p < 0 ? 0.0f : params_[size_t(p)].f;
}
float Animator::GetFloat(std::string_view name) const {
    const int p = Param(StringToHash(name), name, AnimatorParameterType::Float, true);
    return p < 0 ? 0.0f : params_[size_t(p)].f;
}
void Animator::SetInteger(int id, int value) {
    SetIntegerImpl(id, {}, value);
}
void Animator::SetInteger(std::string_view name, int value) {
    SetIntegerImpl(StringToHash(name), name, value);
}
int Animator::GetInteger(int id) const {
    const int p = Param(id, {}, AnimatorParameterType::Int, true);
    return p < 0 ? 0 : params_[size_t(p)].i;
}
int Animator::GetInteger(std::string_view name) const {
    const int p = Param(StringToHash(name), name, AnimatorParameterType::Int, true);
    return p < 0 ? 0 : params_[size_t(p)].i;
}
void Animator::SetBool(int id, bool value) {
    SetBoolImpl(id, {}, value);
}
void Animator::SetBool(std::string_view name, bool value) {
    SetBoolImpl(StringToHash(name), name, value);
}
bool Animator::GetBool(int id) const {
    const int p = Param(id, {}, AnimatorParameterType::Bool, true);
    return p >= 0 && params_[size_t(p)].b;
}
bool Animator::GetBool(std::string_view name) const {
    const int p = Param(StringToHash(name), name, AnimatorParameterType::Bool, true);
    return p >= 0 && params_[size_t(p)].b;
}
void Animator::SetTrigger(int id) {
    SetTriggerImpl(id, {}, true);
}
void Animator::SetTrigger(std::string_view name) {
    SetTriggerImpl(StringToHash(name), name, true);
}
void Animator::ResetTrigger(int id) {
    SetTriggerImpl(id, {}, false);
}
void Animator::ResetTrigger(std::string_view name) {
    SetTriggerImpl(StringToHash(name), name, false);
}

bool Animator::HasParameter(int id) const {
    return EnsureBound() && ctrl_->FindParameter(id) >= 0;
}

int Animator::parameterCount() const {
    return EnsureBound() ? int(ctrl_->parameters.size()) : 0;
}

// --- Layers ------------------------------------------------------------------------------------

int Animator::layerCount() const {
    return EnsureBound() ? int(layers_.size()) : 0;
}

int Animator::GetLayerIndex(std::string_view layerName) const {
    return EnsureBound() ? ctrl_->FindLayer(layerName) : -1;
}

std::string_view Animator::GetLayerName(int layer) const {
    if (!EnsureBound() || layer < 0 || layer >= int(layers_.size())) return {};
    // The view points into the controller's data, so it must not be kept past a change of
    // controller.
    return ctrl_->layers[size_t(layer)].name;
}

float Animator::GetLayerWeight(int layer) const {
    if (!EnsureBound() || layer < 0 || layer >= int(layers_.size())) return 0;
    return layers_[size_t(layer)].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
    // Layer 0 is refused along with bad indices: it always counts in full.
    if (!EnsureBound() || layer <= 0 || layer >= int(layers_.size()) || !std::isfinite(weight))
        return;
    layers_[size_t(layer)].weight = Mathf::Clamp01(weight);
}

// --- State evaluation --------------------------------------------------------------------------

void Animator::ComputeBlend(int layer, int state, std::vector<float>& out) const {
    // Refreshes the child weights of a state that plays a blend tree. For a plain clip or an empty
    // state `out` keeps its old content, which does no harm because the readers look at the
    // state's clip and tree index before the weights.
    if (state < 0) return;
    const AnimatorLayer& ld = ctrl_->layers[size_t(layer)];
    const AnimatorState& st = ld.states[size_t(state)];
    if (st.blendTree < 0) return;
    const BlendTree& tree = ld.blendTrees[size_t(st.blendTree)];
    // An axis without a parameter reads as 0, so a one-dimensional tree needs no special case.
    const float x = tree.parameterX >= 0 ? params_[size_t(tree.parameterX)].f : 0.0f;
    const float y = tree.parameterY >= 0 ? params_[size_t(tree.parameterY)].f : 0.0f;
    tree.ComputeWeights(x, y, out.data());
}

const AnimationClip* Animator::StateClip(int layer, int state,
                                         const std::vector<float>& blend) const {
    const AnimatorLayer& ld = ctrl_->layers[size_t(layer)];
    const AnimatorState& st = ld.states[size_t(state)];
    if (st.clip >= 0) return ctrl_->clips[size_t(st.clip)].get();
    if (st.blendTree < 0) return nullptr;
    // The heaviest child speaks for the tree (events, loop flag).
    const BlendTree& tree = ld.blendTrees[size_t(st.blendTree)];
    // Starts at child 0 and moves on only for a strictly greater weight, so a tie keeps the
    // earlier child: 0.4, 0.4, 0.2 picks the first. The tree must have at least one child, as
    // index 0 is read in any case.
    size_t best = 0;
    for (size_t i = 1; i < tree.children.size() && i < blend.size(); ++i)
        if (blend[i] > blend[best]) best = i;
    return ctrl_->clips[size_t(tree.children[best].clip)].get();
}

float Animator::StateLength(int layer, int state, const std::vector<float>& blend) const {
    const AnimatorLayer& ld = ctrl_->layers[size_t(layer)];
    const AnimatorState& st = ld.states[size_t(state)];
    if (st.clip >= 0) return ctrl_->clips[size_t(st.clip)]->length;
    if (st.blendTree < 0) return 1.0f;  // an empty state passes like a one-second clip
    const BlendTree& tree = ld.blendTrees[size_t(st.blendTree)];
    // The length of a tree is the weighted mean of its children: 0.25 of a 1 s clip and 0.75 of a
    // 2 s clip give 1.75 s. All children share one normalised time, which keeps walk and run
    // cycles in step while they blend.
    float len = 0;
    for (size_t i = 0; i < tree.children.size(); ++i)
        len += blend[i] * ctrl_->clips[size_t(tree.children[i].clip)]->length;
    // Callers divide by this, so weights that sum to nothing give one second and not a division by
    // zero.
    return len > 1e-6f ? len : 1.0f;
}

float Animator::StateSpeed(int layer, int state) const {
    const AnimatorState& st = ctrl_->layers[size_t(layer)].states[size_t(state)];
    const float mult = st.speedParameter >= 0 ? params_[size_t(st.speedParameter)].f : 1.0f;
    // The product may be zero or negative: the state then holds still or plays backwards, and the
    // rest of the update copes with times that fall.
    return st.speed * mult;
}

AnimatorStateInfo Animator::MakeInfo(int layer, int state, float time,
                                     const std::vector<float>& blend) const {
    AnimatorStateInfo info;
    // No state gives a default info, whose valid() is false.
    if (state < 0) return info;
    const AnimatorState& st = ctrl_->layers[size_t(layer)].states[size_t(state)];
    info.fullPathHash = st.fullPathHash;
    info.shortNameHash = st.nameHash;
    info.tagHash = st.tagHash;
    // This is a snapshot. A queued call carries it along, so a behaviour sees the time and length
    // from when the call was queued even if the layer has moved on since.
    info.normalizedTime = time;
    info.length = StateLength(layer, state, blend);
    info.speed = st.speed;
    info.speedMultiplier = st.speedParameter >= 0 ? params_[size_t(st.speedParameter)].f : 1.0f;
    const AnimationClip* c = StateClip(layer, state, blend);
    info.loop = c && c->loop;
    return info;
}

RootDelta Animator::StateRootMotion(int layer, int state, const std::vector<float>& blend,
                                    float from, float to) const {
    const AnimatorLayer& ld = ctrl_->layers[size_t(layer)];
    const AnimatorState& st = ld.states[size_t(state)];
    if (st.clip >= 0) return ctrl_->clips[size_t(st.clip)]->RootMotion(from, to);
    if (st.blendTree < 0) return {};
    const BlendTree& tree = ld.blendTrees[size_t(st.blendTree)];
    // Each child covers the same normalised span and adds its share: half of 1 m and half of 3 m
    // give 2 m. The sum is not divided by the total, so it relies on weights that add up to 1.
    RootDelta sum;
    for (size_t i = 0; i < tree.children.size(); ++i) {
        if (blend[i] <= 0) continue;
        const RootDelta d = ctrl_->clips[size_t(tree.children[i].clip)]->RootMotion(from, to);
        sum.position += d.position * blend[i];
        sum.yaw += d.yaw * blend[i];
    }
    return sum;
}

bool Animator::StateMovesVertically(int layer, int state, const std::vector<float>& blend) const {
    const AnimatorLayer& ld = ctrl_->layers[size_t(layer)];
    const AnimatorState& st = ld.states[size_t(state)];
    if (st.clip >= 0) return ctrl_->clips[size_t(st.clip)]->verticalRootMotion;
    if (st.blendTree < 0) return false;
    const BlendTree& tree = ld.blendTrees[size_t(st.blendTree)];
    // One contributing child that moves up or down is enough, however small its weight.
    for (size_t i = 0; i < tree.children.size(); ++i)
        if (blend[i] > 0 && ctrl_->clips[size_t(tree.children[i].clip)]->verticalRootMotion)
            return true;
    return false;
}

bool Animator::SampleStatePart(int layer, int state, const std::vector<float>& blend, float time,
                               BodyPart part, Vector3& position, Quaternion& rotation) const {
    const AnimatorLayer& ld = ctrl_->layers[size_t(layer)];
    const AnimatorState& st = ld.states[size_t(state)];
    if (st.clip >= 0)
        return ctrl_->clips[size_t(st.clip)]->SampleBodyPart(part, time, position, rotation);
    // An empty state has no pose; the outputs keep what the caller put in them.
    if (st.blendTree < 0) return false;
    // Weighted over the children that have the part.
    const BlendTree& tree = ld.blendTrees[size_t(st.blendTree)];
    Vector3 pos;
    Quaternion rot = rotation;
    // Sums the weight of just those children that have the part, so the ones without it do not
    // pull the position towards the origin. With weights 0.5, 0.3 and 0.2 and no track in the
    // third, the position is divided by 0.8.
    float total = 0;
    bool any = false;
    for (size_t i = 0; i < tree.children.size(); ++i) {
        if (blend[i] <= 0) continue;
        const AnimationClip& c = *ctrl_->clips[size_t(tree.children[i].clip)];
        // Seeded with the caller's values because a track may hold a position without a rotation
        // or the reverse; the half it lacks then keeps the default.
        Vector3 p = position;
        Quaternion q = rotation;
        if (!c.SampleBodyPart(part, time, p, q)) continue;
        total += blend[i];
        pos += p * blend[i];
        // Builds the weighted rotation one child at a time: each new one is mixed in by its share
        // of the weight so far. With 0.5 then 0.3, the second gets 0.3 / 0.8 = 0.375.
        rot = any ? Quaternion::Slerp(rot, q, blend[i] / total) : q;
        any = true;
    }
    if (!any) return false;
    position = pos / total;
    rotation = rot;
    return true;
}

void Animator::LocalPartPoseAt(float time, BodyPart part, Vector3& position,
                               Quaternion& rotation) const {
    // Gives the pose in the object's frame from the first source that has one: the base layer's
    // current state, then the real bone, then the origin. During a cross-fade the next state is
    // not asked. `time` matters to the first source alone; a bone gives its pose as it is now.
    position = Vector3::zero;
    rotation = Quaternion::identity;
    if (ctrl_ && !layers_.empty() && layers_[0].current >= 0 &&
        SampleStatePart(0, layers_[0].current, layers_[0].currentBlend, time, part, position,
                        rotation))
        return;
    const int bone = PartBone(part);
    if (bone >= 0) {
        if (SceneObject* o = bones_[bone].object.get()) {
            const Transform& t = transform();
            // The inverse rotation takes the world pose of the bone into the object's frame. Scale
            // is not divided out, which agrees with the unscaled frame of the clip tracks.
            const Quaternion inv = Quaternion::Inverse(t.rotation());
            position = inv * (o->transform().position() - t.position());
            rotation = inv * o->transform().rotation();
        }
    }
}

void Animator::LocalPartPose(BodyPart part, Vector3& position, Quaternion& rotation) const {
    const float time = ctrl_ && !layers_.empty() ? layers_[0].currentTime : 0.0f;
    LocalPartPoseAt(time, part, position, rotation);
}

Vector3 Animator::GetBodyPartPosition(BodyPart part) const {
    // The result is ignored because LocalPartPose has an answer without a controller as well.
    EnsureBound();
    Vector3 p;
    Quaternion q;
    LocalPartPose(part, p, q);
    const Transform& t = transform();
    return t.position() + t.rotation() * p;
}

Quaternion Animator::GetBodyPartRotation(BodyPart part) const {
    EnsureBound();
    Vector3 p;
    Quaternion q;
    LocalPartPose(part, p, q);
    return transform().rotation() * q;
}

void Animator::CollectEvents(int layer, int state, const std::vector<float>& blend, float from,
                             float to) {
    // An upper layer faded out to zero weight stays silent. The base layer is always heard.
    if (layer > 0 && layers_[size_t(layer)].weight <= 0) return;
    const AnimationClip* c = StateClip(layer, state, blend);
    if (!c) return;
    // Stores pointers into the clips, not copies. They stay valid while the controller is held,
    // which is why Bind empties the list and DispatchEvents keeps a reference during delivery.
    c->ForEachEvent(from, to, [&](const ClipEvent& e) { events_.push_back(&e); });
}

// --- States ------------------------------------------------------------------------------------

AnimatorStateInfo Animator::GetCurrentStateInfo(int layer) const {
    if (!EnsureBound() || layer < 0 || layer >= int(layers_.size())) return {};
    const LayerRuntime& r = layers_[size_t(layer)];
    return MakeInfo(layer, r.current, r.currentTime, r.currentBlend);
}

AnimatorStateInfo Animator::GetNextStateInfo(int layer) const {
    if (!EnsureBound() || layer < 0 || layer >= int(layers_.size())) return {};
    const LayerRuntime& r = layers_[size_t(layer)];
    if (r.next < 0) return {};
    return MakeInfo(layer, r.next, r.nextTime, r.nextBlend);
}

bool Animator::IsInTransition(int layer) const {
    if (!EnsureBound() || layer < 0 || layer >= int(layers_.size())) return false;
    return layers_[size_t(layer)].next >= 0;
}

AnimatorTransitionInfo Animator::GetAnimatorTransitionInfo(int layer) const {
    AnimatorTransitionInfo info;
    if (!IsInTransition(layer)) return info;
    const LayerRuntime& r = layers_[size_t(layer)];
    info.active = true;
    info.anyState = r.fadeFromAny;
    info.duration = r.fadeDuration;
    // The fraction is clamped because the last step of a fade can run past its duration.
    info.normalizedTime = r.fadeDuration > 0 ? Mathf::Clamp01(r.fadeElapsed / r.fadeDuration) : 1;
    info.destinationFullPathHash = ctrl_->layers[size_t(layer)].states[size_t(r.next)].fullPathHash;
    return info;
}

bool Animator::HasState(int layer, int stateHash) const {
    return EnsureBound() && ctrl_->FindState(layer, stateHash) >= 0;
}

int Animator::FindStateIn(int hash, std::string_view name, int& layer) const {
    if (!EnsureBound()) return -1;
    // -1 asks for a search through all layers; anything lower or past the last layer is refused
    // with one warning.
    if (layer >= int(layers_.size()) || layer < -1) {
        if (FirstWarning(hash ^ 0x27d4eb2d))
            Log::Warning(Describe() + ": no layer " + std::to_string(layer));
        return -1;
    }
    if (layer >= 0) {
        // A given layer is searched alone. Otherwise the lowest layer that has the state wins, and
        // its index is written back so the caller works on the right one.
        if (int s = ctrl_->FindState(layer, hash); s >= 0) return s;
    } else {
        for (int l = 0; l < int(layers_.size()); ++l)
            if (int s = ctrl_->FindState(l, hash); s >= 0) {
                layer = l;
                return s;
            }
    }
    if (FirstWarning(hash ^ 0x27d4eb2d))
        Log::Warning(Describe() + ": no state " + Label(hash, name) + " in controller \"" +
                     ctrl_->name + "\"" +
                     (layer >= 0 ? " layer " + std::to_string(layer) : std::string()));
    return -1;
}

void Animator::PlayImpl(int hash, std::string_view name, int layer, float time) {
    const int state = FindStateIn(hash, name, layer);
    if (state < 0) return;
    LayerRuntime& r = layers_[size_t(layer)];
    if (std::isnan(time)) return;
    // This value means no time was given. A state that already plays without a fade is then left
    // alone, so calling Play every frame does not restart it. If it is fading out, the fade is cut
    // and the state goes on from its current time. Any other state starts at 0.
    if (time == kKeepTime) {
        if (state == r.current && r.next < 0) return;
        time = state == r.current ? r.currentTime : 0.0f;
    }
    if (!std::isfinite(time)) return;
    JumpTo(layer, state, time);
    // Outside an update the Exit and Enter callbacks run before Play returns. Inside one they wait
    // for the dispatch that Advance makes, so a behaviour is not called in the middle of the layer
    // work.
    if (!updating_) DispatchCalls();
}

void Animator::Play(int stateHash, int layer, float normalizedTime) {
    PlayImpl(stateHash, {}, layer, normalizedTime);
}
void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    PlayImpl(StringToHash(state), state, layer, normalizedTime);
}

void Animator::CrossFadeImpl(int hash, std::string_view name, float duration, bool fixed, int layer,
                             float offset) {
    if (!std::isfinite(duration) || !std::isfinite(offset)) return;
    const int state = FindStateIn(hash, name, layer);
    if (state < 0) return;
    LayerRuntime& r = layers_[size_t(layer)];
    // A normalised duration counts in lengths of the state being left: 0.25 on a 2 s state is a
    // fade of 0.5 s.
    const float seconds =
        fixed ? duration : duration * StateLength(layer, r.current, r.currentBlend);
    // Without a duration there is nothing to blend, and BeginFade must not get zero because
    // AdvanceLayer divides by the fade's duration.
    if (seconds <= 0)
        JumpTo(layer, state, offset);
    else
        BeginFade(layer, state, seconds, offset, false);
    if (!updating_) DispatchCalls();
}

void Animator::CrossFade(int stateHash, float normalizedDuration, int layer,
                         float normalizedOffset) {
    CrossFadeImpl(stateHash, {}, normalizedDuration, false, layer, normalizedOffset);
}
void Animator::CrossFade(std::string_view state, float normalizedDuration, int layer,
                         float normalizedOffset) {
    CrossFadeImpl(StringToHash(state), state, normalizedDuration, false, layer, normalizedOffset);
}
void Animator::CrossFadeInFixedTime(int stateHash, float seconds, int layer,
                                    float normalizedOffset) {
    CrossFadeImpl(stateHash, {}, seconds, true, layer, normalizedOffset);
}
void Animator::CrossFadeInFixedTime(std::string_view state, float seconds, int layer,
                                    float normalizedOffset) {
    CrossFadeImpl(StringToHash(state), state, seconds, true, layer, normalizedOffset);
}

// --- State machine -----------------------------------------------------------------------------

void Animator::Queue(CallKind kind, int layer, int state, float time,
                     const std::vector<float>& blend) {
    if (state < 0) return;
    const LayerRuntime& r = layers_[size_t(layer)];
    // Equal offsets mean the state has no behaviours, so the cost of building the info is saved.
    if (r.behaviourStart[size_t(state)] == r.behaviourStart[size_t(state) + 1]) return;
    calls_.push_back({kind, layer, state, MakeInfo(layer, state, time, blend)});
}

void Animator::DispatchCalls() {
    if (dispatchingCalls_) return;  // the running dispatch picks up what is queued
    dispatchingCalls_ = true;
    // Remembered so the loops below notice when a callback rebinds the animator.
    const uint64_t generation = bindGeneration_;
    // Callbacks may queue more (a behaviour calling Play): drain in rounds.
    for (int round = 0; round < 8 && !calls_.empty(); ++round) {
        // dispatching_ is empty at this point, so calls_ comes out empty and takes what the
        // callbacks queue without disturbing the list being walked. Eight rounds are the limit:
        // two behaviours that keep starting each other's states cannot hang the frame, and what is
        // left waits for the next dispatch.
        dispatching_.swap(calls_);
        for (size_t i = 0; i < dispatching_.size() && generation == bindGeneration_; ++i) {
            const PendingCall& c = dispatching_[i];
            const LayerRuntime& r = layers_[size_t(c.layer)];
            const int begin = r.behaviourStart[size_t(c.state)];
            const int end = r.behaviourStart[size_t(c.state) + 1];
            for (int b = begin; b < end && generation == bindGeneration_; ++b) {
                // The reference outlives a rebind made by the callback itself, since Bind moves
                // the old behaviours to retired_ while a dispatch is running.
                StateMachineBehaviour& beh = *behaviours_[size_t(b)];
                switch (c.kind) {
                    case CallKind::Enter:
                        beh.OnStateEnter(*this, c.info, c.layer);
                        break;
                    case CallKind::Update:
                        beh.OnStateUpdate(*this, c.info, c.layer);
                        break;
                    case CallKind::Exit:
                        beh.OnStateExit(*this, c.info, c.layer);
                        break;
                }
            }
        }
        dispatching_.clear();
        // The remaining calls belong to the old controller and are dropped. The Enter calls of the
        // new one are in calls_ and go out with the next dispatch.
        if (generation != bindGeneration_) break;
    }
    dispatchingCalls_ = false;
    // The retired behaviours are freed only here, once none of their callbacks can still be on the
    // stack.
    retired_.clear();
}

void Animator::DispatchEvents() {
    if (events_.empty()) return;
    // Handlers may change the controller: hold it until the batch is done.
    std::shared_ptr<const AnimatorController> hold = ctrl_;
    // The batch is taken out first, so a rebind inside a handler empties events_ without touching
    // the list being walked. Events go out in the order they were collected: layer by layer, the
    // current state before the next.
    firing_.swap(events_);
    for (const ClipEvent* e : firing_)
        sceneObject().SendMessage(e->function, e->argument);
    firing_.clear();
}

void Animator::CancelMatch(int layer) {
    // Target matching works on the base layer, so a state change on another layer leaves it
    // running.
    if (layer == 0) match_.active = false;
}

bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    // All conditions must hold, and a transition without conditions always passes.
    for (const AnimatorCondition& c : t.conditions) {
        const ParameterValue& v = params_[size_t(c.parameter)];
        const AnimatorParameterType type = ctrl_->parameters[size_t(c.parameter)].type;
        // Integers are compared as floats, which is exact up to 16777216 in size. Equals and
        // NotEqual compare without a tolerance.
        const float value = type == AnimatorParameterType::Int ? float(v.i) : v.f;
        bool ok = false;
        switch (c.mode) {
            case ConditionMode::If:
                ok = v.b;
                break;
            case ConditionMode::IfNot:
                ok = !v.b;
                break;
            case ConditionMode::Greater:
                ok = value > c.threshold;
                break;
            case ConditionMode::Less:
                ok = value < c.threshold;
                break;
            case ConditionMode::Equals:
                ok = value == c.threshold;
                break;
            case ConditionMode::NotEqual:
                ok = value != c.threshold;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

bool Animator::ExitTimeReached(const AnimatorTransition& t, int layer, float from, float to) const {
    if (!t.hasExitTime) return true;
    const float e = t.exitTime;
    // An exit time of zero or less has passed as soon as the state starts.
    if (e <= 0) return true;
    const LayerRuntime& r = layers_[size_t(layer)];
    const AnimationClip* c = StateClip(layer, r.current, r.currentBlend);
    // At 1 or later, or when the clip does not loop, this is a plain threshold. It stays true once
    // reached, so a transition whose condition comes late can still be taken on any later update.
    if (!(c && c->loop) || e >= 1) return to >= e;
    // Below 1 on a looping state: on the update that passes n + e for some pass n.
    const float lo = Mathf::Min(from, to), hi = Mathf::Max(from, to);
    // Counts the passes of the mark. For e = 0.75, going from 1.7 to 1.8 gives floor(1.05) >
    // floor(0.95), so it fires; from 1.8 to 1.9 both are 1 and the transition waits for 2.75. The
    // condition must therefore hold on that very update.
    return std::floor(hi - e) > std::floor(lo - e);
}

void Animator::StartTransition(int layer, const AnimatorTransition& t, bool fromAny) {
    // Triggers are used up when a transition is taken, not when it is tested, so one whose other
    // conditions fail leaves its triggers pending.
    for (const AnimatorCondition& c : t.conditions)
        if (ctrl_->parameters[size_t(c.parameter)].type == AnimatorParameterType::Trigger)
            params_[size_t(c.parameter)].b = false;  // consumed
    LayerRuntime& r = layers_[size_t(layer)];
    const float seconds =
        t.fixedDuration ? t.duration : t.duration * StateLength(layer, r.current, r.currentBlend);
    // As in CrossFadeImpl, no duration means a jump. `fromAny` is not passed then, since it
    // describes a running fade.
    if (seconds <= 0)
        JumpTo(layer, t.destination, t.offset);
    else
        BeginFade(layer, t.destination, seconds, t.offset, fromAny);
}

void Animator::JumpTo(int layer, int state, float time) {
    LayerRuntime& r = layers_[size_t(layer)];
    // A match aims at the end of a window in the state that is being left.
    CancelMatch(layer);
    // Exit calls are queued before the fields are overwritten, because they record the time and
    // weights of the states as they end. Jumping to C during a fade from A to B queues Exit B,
    // Exit A, Enter C.
    if (r.next >= 0) Queue(CallKind::Exit, layer, r.next, r.nextTime, r.nextBlend);
    if (r.current >= 0) Queue(CallKind::Exit, layer, r.current, r.currentTime, r.currentBlend);
    r.next = -1;
    r.fadeElapsed = r.fadeDuration = 0;
    r.nextFresh = false;
    r.current = state;
    r.currentTime = time;
    // The weights must be fresh before the Enter call is queued, because its info takes length and
    // loop flag from them.
    ComputeBlend(layer, state, r.currentBlend);
    Queue(CallKind::Enter, layer, state, time, r.currentBlend);
    r.currentFresh = true;
}

void Animator::BeginFade(int layer, int state, float seconds, float offset, bool fromAny) {
    LayerRuntime& r = layers_[size_t(layer)];
    CancelMatch(layer);
    // A fade that interrupts another drops the old destination and keeps the source: going to C
    // while A fades to B continues as A to C, with the weight of C starting from 0.
    if (r.next >= 0) Queue(CallKind::Exit, layer, r.next, r.nextTime, r.nextBlend);
    r.next = state;
    r.nextTime = offset;
    r.fadeElapsed = 0;
    r.fadeDuration = seconds;
    r.fadeFromAny = fromAny;
    ComputeBlend(layer, state, r.nextBlend);
    // A destination is entered when its fade begins, not when it ends. Meanwhile the source keeps
    // running and gets its Exit from FinishFade.
    Queue(CallKind::Enter, layer, state, offset, r.nextBlend);
    r.nextFresh = true;
}

void Animator::FinishFade(int layer) {
    LayerRuntime& r = layers_[size_t(layer)];
    CancelMatch(layer);
    // Only an Exit is queued: the destination had its Enter when the fade began.
    Queue(CallKind::Exit, layer, r.current, r.currentTime, r.currentBlend);
    r.current = r.next;
    r.currentTime = r.nextTime;
    // Swapping keeps both buffers at full size, so no weights are copied or allocated.
    r.currentBlend.swap(r.nextBlend);
    // A fade started between two updates can end within the next one. The flag moves with the
    // state, so it still skips the Update call of the update it was entered in.
    r.currentFresh = r.nextFresh;
    r.next = -1;
    r.nextFresh = false;
    r.fadeElapsed = r.fadeDuration = 0;
}

void Animator::AdvanceLayer(int layer, float dt, RootDelta& root, bool& vertical) {
    LayerRuntime& r = layers_[size_t(layer)];
    r.evalFrom = r.currentTime;
    if (r.current < 0) return;

    // 1. Advance the state times.
    ComputeBlend(layer, r.current, r.currentBlend);
    const float from = r.currentTime;
    // Time counts in passes: 0.1 s at speed 2 on a 4 s clip adds 0.1 * 2 / 4 = 0.05.
    r.currentTime +=
        dt * StateSpeed(layer, r.current) / StateLength(layer, r.current, r.currentBlend);
    // Both states of a fade report their events, whatever the fade's progress, over the same span
    // that root motion covers.
    CollectEvents(layer, r.current, r.currentBlend, from, r.currentTime);
    RootDelta motion;
    if (layer == 0) {
        motion = StateRootMotion(layer, r.current, r.currentBlend, from, r.currentTime);
        vertical = StateMovesVertically(layer, r.current, r.currentBlend);
    }
    if (r.next >= 0) {
        ComputeBlend(layer, r.next, r.nextBlend);
        const float nextFrom = r.nextTime;
        r.nextTime += dt * StateSpeed(layer, r.next) / StateLength(layer, r.next, r.nextBlend);
        CollectEvents(layer, r.next, r.nextBlend, nextFrom, r.nextTime);
        // The fade runs on the animator's own step, without the speed of either state, and takes
        // its size so that a fade also ends when time runs backwards.
        r.fadeElapsed += Mathf::Abs(dt);
        if (layer == 0) {
            // The weight already includes this step. The divisor is above zero because BeginFade
            // is called for positive durations only.
            const float w = Mathf::Clamp01(r.fadeElapsed / r.fadeDuration);
            const RootDelta nextMotion =
                StateRootMotion(layer, r.next, r.nextBlend, nextFrom, r.nextTime);
            motion = Blend(motion, nextMotion, w);
            vertical = vertical || StateMovesVertically(layer, r.next, r.nextBlend);
        }
        // 2. A finished cross-fade hands over to its destination.
        // Tolerant of float sums: 5 steps of 0.02 s finish a 0.1 s fade.
        if (r.fadeElapsed >= r.fadeDuration * (1 - 1e-5f)) {
            FinishFade(layer);
            // After the hand-over the current state is the former destination, so exit times must
            // be measured from where that one stood before this update, not from the time of the
            // state that left.
            r.evalFrom = nextFrom;
        }
    } else {
        r.evalFrom = from;
    }
    if (layer == 0) root = motion;
}

void Animator::ResolveLayer(int layer) {
    LayerRuntime& r = layers_[size_t(layer)];
    if (r.current < 0) return;
    const AnimatorLayer& ld = ctrl_->layers[size_t(layer)];
    const float since = r.evalFrom;  // the current state's time before this update

    // 3. Outside a cross-fade, the first transition whose conditions hold (any-state first).
    if (r.next < 0) {
        // Transitions are not looked at during a fade. A trigger set meanwhile stays pending and
        // can act once the fade is over.
        const float to = r.currentTime;
        bool taken = false;
        for (int i : ld.anyStateTransitions) {
            const AnimatorTransition& t = ld.transitions[size_t(i)];
            // Without this an any-state transition whose condition stays true would restart its
            // own destination on every update.
            if (!t.canTransitionToSelf && t.destination == r.current) continue;
            if (!ExitTimeReached(t, layer, since, to) || !ConditionsHold(t)) continue;
            StartTransition(layer, t, true);
            taken = true;
            break;
        }
        if (!taken) {
            // The list order is the priority, and at most one transition is taken per layer and
            // update, even if the new state could leave at once.
            for (int i : ld.states[size_t(r.current)].transitions) {
                const AnimatorTransition& t = ld.transitions[size_t(i)];
                if (!ExitTimeReached(t, layer, since, to) || !ConditionsHold(t)) continue;
                StartTransition(layer, t, false);
                break;
            }
        }
    }

    // 4. States that carry on get their update.
    if (!r.currentFresh) Queue(CallKind::Update, layer, r.current, r.currentTime, r.currentBlend);
    if (r.next >= 0 && !r.nextFresh)
        Queue(CallKind::Update, layer, r.next, r.nextTime, r.nextBlend);
    // Cleared after the Update calls above, so a state entered in this update gets its first
    // Update in the next.
    r.currentFresh = false;
    r.nextFresh = false;
}

// --- The update --------------------------------------------------------------------------------

void Animator::Advance(float deltaTime) {
    // A callback that calls Advance on the same animator is ignored; it would move the times twice
    // and walk lists already in use.
    if (!std::isfinite(deltaTime) || updating_) return;
    if (!EnsureBound()) return;
    // A non-finite speed is passed over and the last usable one stays in force. A negative speed
    // is accepted and plays everything backwards.
    if (std::isfinite(speed)) lastSpeed_ = speed;
    const float dt = deltaTime * lastSpeed_;
    updating_ = true;
    DispatchCalls();  // enters queued by binding or by Play since the last update

    const LayerRuntime& base = layers_[0];
    // Noted before the layers move: the match below needs the span this update covered and whether
    // the base state is still the same.
    const int baseState = base.current;
    const float baseFrom = base.currentTime;
    RootDelta root;
    bool vertical = false;
    for (int l = 0; l < int(layers_.size()); ++l)
        AdvanceLayer(l, dt, root, vertical);

    const Quaternion facing = transform().rotation();
    // Root motion comes in the character's frame and is turned into world space with the facing
    // from before this update, which is the frame Segment measured it from.
    deltaPosition_ = facing * root.position;
    deltaRotation_ = YawTurn(facing, root.yaw);
    lastDeltaTime_ = deltaTime;
    lastVertical_ = vertical;
    // Before transitions: a window that ends where the state hands over still completes.
    matchMovedVertically_ = false;
    if (match_.active && layers_[0].current == baseState) ApplyMatch(baseFrom);

    // A second loop, so all layers have advanced before any of them changes state. Layers resolve
    // from 0 upwards, and a trigger that two of them wait for is consumed by the lower one.
    for (int l = 0; l < int(layers_.size()); ++l)
        ResolveLayer(l);

    // State callbacks come before clip events, so a handler of an event finds behaviours that
    // already know about the transition of this update.
    DispatchCalls();
    DispatchEvents();
    DispatchCalls();  // what event handlers started
    if (!ctrl_) {     // a callback unbound it
        updating_ = false;
        return;
    }

    // Root motion goes to the components that take it, else the animator applies it.
    bool handled = false;
    const auto& comps = sceneObject().components();
    // Goes by index and reads the size again each round, because a callback may add components.
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        // The callback mask tells whether a component handles this at all, so others are not
        // called and do not count as having taken the motion.
        if (c == this || !(c->type().callbacks & kOnAnimatorMove) || !c->isActiveAndEnabled())
            continue;
        c->OnAnimatorMove();
        handled = true;
    }
    // One handler is enough to switch off the built-in motion. A handler that wants it as well
    // calls ApplyBuiltinRootMotion.
    if (!handled && applyRootMotion && ctrl_)
        ApplyRootMotion(lastVertical_ || matchMovedVertically_);

    // Comes after root motion because the default goals and the bend direction are taken from the
    // object's world pose. The test covers a handler above that unbound the controller.
    if (ctrl_) RunIK();
    updating_ = false;
}

Vector3 Animator::velocity() const {
    // Divides by the time of the step without the animator's speed, so a clip played at double
    // speed reports twice the velocity. A step of zero or less gives zero.
    return lastDeltaTime_ > 0 ? deltaPosition_ / lastDeltaTime_ : Vector3::zero;
}

void Animator::ApplyBuiltinRootMotion() {
    ApplyRootMotion(lastVertical_ || matchMovedVertically_);
}

void Animator::ApplyRootMotion(bool vertical) {
    // Used for the transform only. A dynamic body gets its velocity even when the clip stands
    // still, which is what brings it to rest.
    const bool still = deltaPosition_ == Vector3::zero && deltaRotation_ == Quaternion::identity;
#if ENGINE_ANIM_PHYSICS
    // A kinematic body is not driven by velocity; it takes the transform path below, like an
    // object without a body.
    if (PhysicsBody* body = GetComponent<PhysicsBody>(); body && !body->kinematic()) {
        // A dynamic body is moved through its velocity, so it still collides; gravity keeps
        // its own say over the vertical unless the clip climbs or gravity is off.
        if (lastDeltaTime_ > 0) {
            // The velocity that covers the move in one step: 0.1 m in 0.02 s gives 5 m/s.
            Vector3 v = deltaPosition_ / lastDeltaTime_;
            if (!vertical && body->gravity()) {
                v.y = body->velocity().y;
            } else if (body->gravity() && updateMode == AnimatorUpdateMode::AnimatePhysics) {
                // The step adds gravity before it moves the body: take that out in advance so
                // a climb follows the clip instead of sagging by g·dt² every step.
                if (PhysicsWorld* world = PhysicsWorld::Current())
                    v.y -= world->gravity().y * lastDeltaTime_;
            }
            body->SetVelocity(v);
        }
        // Turning goes straight to the body, whatever rotations it has frozen.
        if (deltaRotation_ != Quaternion::identity)
            // On top of a turn code asked for in this step (a facing turn), not instead of it.
            body->MoveRotation((deltaRotation_ * body->targetRotation()).normalized());
        // The transform is left to physics; writing it here too would apply the motion twice.
        return;
    }
#else
    (void)vertical;
#endif
    if (still) return;
    Transform& t = transform();
    // The deltas are in world space, so the turn is multiplied from the left. Normalising keeps
    // small errors from building up over many frames.
    t.SetPositionAndRotation(t.position() + deltaPosition_,
                             (deltaRotation_ * t.rotation()).normalized());
}

// --- Target matching ---------------------------------------------------------------------------

bool Animator::MatchTarget(const Vector3& position, const Quaternion& rotation, BodyPart part,
                           const MatchTargetWeightMask& mask, float startTime, float endTime) {
    // One match at a time: a new one is refused until the running one ends, is cancelled by a
    // state change or is interrupted.
    if (!EnsureBound() || match_.active || layers_.empty()) return false;
    if (!Mathf::IsFinite(position) || !Mathf::IsFinite(rotation) || !std::isfinite(startTime) ||
        !std::isfinite(endTime) || !Mathf::IsFinite(mask.positionXYZWeight) ||
        !std::isfinite(mask.rotationWeight) || part >= BodyPart::Count)
        return false;
    const LayerRuntime& r = layers_[0];
    // No match starts during a cross-fade, because the end pose is predicted from a single state.
    if (r.current < 0 || r.next >= 0) return false;
    // The window is in unwrapped time, the same count as the state's. On a looping state at 1.3, a
    // window from 0.2 to 0.6 lies in the past and is refused; the second pass needs 1.2 to 1.6.
    if (endTime <= startTime || r.currentTime >= endTime) return false;
    match_.active = true;
    match_.position = position;
    match_.rotation = rotation.normalized();
    match_.part = part;
    match_.mask.positionXYZWeight = {Mathf::Clamp01(mask.positionXYZWeight.x),
                                     Mathf::Clamp01(mask.positionXYZWeight.y),
                                     Mathf::Clamp01(mask.positionXYZWeight.z)};
    match_.mask.rotationWeight = Mathf::Clamp01(mask.rotationWeight);
    match_.start = startTime;
    match_.end = endTime;
    // Remembered so ApplyMatch can tell when the base layer has gone on to another state.
    match_.state = r.current;
    return true;
}

void Animator::MatchCorrection(float time, float fraction, const Vector3& position,
                               const Quaternion& rotation, Vector3& addPosition,
                               Quaternion& addRotation) const {
    // Where the part will be at the window's end if the clip plays on untouched.
    const LayerRuntime& r = layers_[0];
    // From a frame that overshot the end this runs backwards: the part lands at the end itself.
    const RootDelta rest = StateRootMotion(0, r.current, r.currentBlend, time, match_.end);
    Vector3 partPos;
    Quaternion partRot;
    // The part's pose at the window's end, relative to where the object will stand by then.
    LocalPartPoseAt(match_.end, match_.part, partPos, partRot);

    Quaternion facing = rotation;
    addRotation = Quaternion::identity;
    if (match_.mask.rotationWeight > 0) {
        // Predicted world rotation of the part: the facing now, the turn the clip still makes,
        // then the part's own rotation.
        const Quaternion endPart = facing * Quaternion::AngleAxis(rest.yaw, Vector3::up) * partRot;
        // The world rotation that takes the predicted one to the wanted one, so it is multiplied
        // from the left like deltaRotation_.
        const Quaternion error = match_.rotation * Quaternion::Inverse(endPart);
        addRotation = Quaternion::Slerp(Quaternion::identity, error.normalized(),
                                        match_.mask.rotationWeight * fraction);
        // The position below is predicted with the corrected facing, since turning the character
        // also swings its hand or foot through space.
        facing = (addRotation * facing).normalized();
    }
    const Quaternion endFacing = facing * Quaternion::AngleAxis(rest.yaw, Vector3::up);
    const Vector3 endPart = position + facing * rest.position + endFacing * partPos;
    const Vector3 error = match_.position - endPart;
    // The weights act on world axes. With a full weight, an error of 0.3 m and a fraction of 0.25
    // move the object 0.075 m in this update.
    addPosition = Vector3::Scale(error, match_.mask.positionXYZWeight) * fraction;
}

void Animator::ApplyMatch(float fromTime) {
    const LayerRuntime& r = layers_[0];
    if (r.next >= 0 || r.current != match_.state) {
        match_.active = false;
        return;
    }
    const float to = r.currentTime;
    // The match stays active here: it waits for its window or for play to run forward again.
    if (!(to > fromTime) || to < match_.start) return;  // not playing forward into the window
    const float a = Mathf::Max(fromTime, match_.start);
    const float b = Mathf::Min(to, match_.end);
    // The share of the window still ahead that this update covers, because the error is measured
    // afresh each time. In a window from 0.2 to 0.6, going from 0.3 to 0.4 removes a third of the
    // error, 0.4 to 0.5 half of the rest, and the last update all that remains.
    const float fraction = b >= match_.end ? 1.0f : Mathf::Clamp01((b - a) / (match_.end - a));
    const Transform& t = transform();
    // The error is measured from where root motion will put the object, so the correction comes on
    // top of the clip's move.
    const Vector3 pos = t.position() + deltaPosition_;
    const Quaternion rot = (deltaRotation_ * t.rotation()).normalized();
    Vector3 addPos;
    Quaternion addRot;
    MatchCorrection(to, fraction, pos, rot, addPos, addRot);
    deltaRotation_ = (addRot * deltaRotation_).normalized();
    deltaPosition_ += addPos;
    // Lets ApplyRootMotion keep the vertical part. Otherwise a body with gravity would keep its
    // own vertical speed and miss the target's height.
    if (match_.mask.positionXYZWeight.y > 0 && addPos.y != 0) matchMovedVertically_ = true;
    if (b >= match_.end) match_.active = false;
}

void Animator::InterruptMatchTarget(bool completeMatch) {
    if (!match_.active) return;
    if (completeMatch && ctrl_ && layers_[0].current == match_.state && layers_[0].next < 0) {
        Transform& t = transform();
        Vector3 addPos;
        Quaternion addRot;
        // A fraction of 1 takes the whole remaining error at once. It goes straight to the
        // transform, as there is no delta of a running update to add it to. In a fade or another
        // state the prediction would not fit, so the match is just dropped.
        MatchCorrection(layers_[0].currentTime, 1.0f, t.position(), t.rotation(), addPos, addRot);
        t.SetPositionAndRotation(t.position() + addPos, (addRot * t.rotation()).normalized());
    }
    match_.active = false;
}

// --- IK ----------------------------------------------------------------------------------------

void Animator::ResetIKGoals() {
    // Starts each pass with goals at the present pose and no weight, so a handler that sets a
    // weight but no position does not pull the limb elsewhere. Nothing carries over: handlers set
    // their goals in every pass.
    for (int g = 0; g < kIKGoalCount; ++g) {
        IKGoalState& s = ik_[g];
        s.position = GetBodyPartPosition(GoalPart(IKGoal(g)));
        s.rotation = GetBodyPartRotation(GoalPart(IKGoal(g)));
        s.positionWeight = s.rotationWeight = 0;
    }
    lookAt_ = {};
    // The default look target is one unit straight ahead of the head.
    lookAt_.position = GetBodyPartPosition(BodyPart::Head) +
                       GetBodyPartRotation(BodyPart::Head) * Vector3::forward;
}

void Animator::RunIK() {
    bool any = false;
    for (const AnimatorLayer& l : ctrl_->layers)
        any = any || l.ikPass;
    if (!any) return;
    // Clips do not write bones, so last update's IK turns would still be there and the new ones
    // would pile up on them. Going back to the bind pose gives each update the same start.
    RestoreBones();
    const auto& comps = sceneObject().components();
    for (int l = 0; l < int(layers_.size()); ++l) {
        // Tested again each time round because a handler in the previous pass may have unbound the
        // controller.
        if (!ctrl_ || !ctrl_->layers[size_t(l)].ikPass) continue;
        ResetIKGoals();
        // Set for just as long as the handlers run.
        inIKPass_ = true;
        for (size_t i = 0; i < comps.size(); ++i) {
            Component* c = comps[i].get();
            if (c == this || !(c->type().callbacks & kOnAnimatorIK) || !c->isActiveAndEnabled())
                continue;
            c->OnAnimatorIK(l);
        }
        inIKPass_ = false;
        // Solved per layer, so the goals of a higher layer act on bones already bent by the lower
        // ones.
        SolveIK();
    }
}

namespace {
bool ValidGoal(IKGoal g) {
    // An enum can hold any value of its type, Count included, so this guards each index into ik_.
    return int(g) < kIKGoalCount;
}
}  // namespace

void Animator::SetIKPosition(IKGoal goal, const Vector3& position) {
    // A bad goal or value is ignored and the goal keeps what it had.
    if (ValidGoal(goal) && Mathf::IsFinite(position)) ik_[int(goal)].position = position;
}
void Animator::SetIKRotation(IKGoal goal, const Quaternion& rotation) {
    if (ValidGoal(goal) && Mathf::IsFinite(rotation))
        ik_[int(goal)].rotation = rotation.normalized();
}
void Animator::SetIKPositionWeight(IKGoal goal, float weight) {
    if (ValidGoal(goal) && std::isfinite(weight))
        ik_[int(goal)].positionWeight = Mathf::Clamp01(weight);
}
void Animator::SetIKRotationWeight(IKGoal goal, float weight) {
    if (ValidGoal(goal) && std::isfinite(weight))
        ik_[int(goal)].rotationWeight = Mathf::Clamp01(weight);
}
Vector3 Animator::GetIKPosition(IKGoal goal) const {
    return ValidGoal(goal) ? ik_[int(goal)].position : Vector3::zero;
}
Quaternion Animator::GetIKRotation(IKGoal goal) const {
    return ValidGoal(goal) ? ik_[int(goal)].rotation : Quaternion::identity;
}
float Animator::GetIKPositionWeight(IKGoal goal) const {
    return ValidGoal(goal) ? ik_[int(goal)].positionWeight : 0.0f;
}
float Animator::GetIKRotationWeight(IKGoal goal) const {
    return ValidGoal(goal) ? ik_[int(goal)].rotationWeight : 0.0f;
}
void Animator::SetLookAtPosition(const Vector3& position) {
    if (Mathf::IsFinite(position)) lookAt_.position = position;
}
void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight,
                               float clampWeight) {
    // One bad argument drops the whole call, so the five weights stay a matching set.
    if (!std::isfinite(weight) || !std::isfinite(bodyWeight) || !std::isfinite(headWeight) ||
        !std::isfinite(eyesWeight) || !std::isfinite(clampWeight))
        return;
    lookAt_.weight = Mathf::Clamp01(weight);
    lookAt_.body = Mathf::Clamp01(bodyWeight);
    lookAt_.head = Mathf::Clamp01(headWeight);
    lookAt_.eyes = Mathf::Clamp01(eyesWeight);
    lookAt_.clamp = Mathf::Clamp01(clampWeight);
}

void Animator::TurnBone(HumanBone bone, const Quaternion& worldDelta) {
    BoneState& b = bones_[int(bone)];
    SceneObject* o = b.object.get();
    if (!o) return;
    Transform& t = o->transform();
    // The turn is in world space, hence on the left. Everything below the bone in the hierarchy
    // swings along.
    t.SetRotation((worldDelta * t.rotation()).normalized());
    // Marks the bone for RestoreBones; a turn made without it would never be undone.
    b.touched = true;
}

void Animator::RestoreBones() {
    for (BoneState& b : bones_) {
        if (!b.touched) continue;
        b.touched = false;
        if (SceneObject* o = b.object.get()) o->transform().SetLocalRotation(b.bindLocalRotation);
    }
}

void Animator::SolveLimb(IKGoal goal) {
    const IKGoalState& g = ik_[int(goal)];
    if (g.positionWeight <= 0 && g.rotationWeight <= 0) return;
    HumanBone upperBone, lowerBone, endBone;
    GoalChain(goal, upperBone, lowerBone, endBone);
    Transform* upper = GetBoneTransform(upperBone);
    Transform* lower = GetBoneTransform(lowerBone);
    Transform* end = GetBoneTransform(endBone);
    if (!end) {
        if (FirstWarning(0x1c0000 + int(goal)))
            Log::Warning(Describe() + ": the rig has no " + HumanBoneName(endBone) +
                         " bone for IK");
        return;
    }
    if (g.positionWeight > 0) {
        // The three bones must be distinct and each must lie below the one before, or turning the
        // upper ones would not move the end. The rotation goal below needs just the end bone and
        // still applies.
        if (!upper || !lower || !lower->IsChildOf(*upper) || !end->IsChildOf(*lower) ||
            lower == upper || end == lower) {
            if (FirstWarning(0x1d0000 + int(goal)))
                Log::Warning(Describe() + ": IK needs " + HumanBoneName(upperBone) + " > " +
                             HumanBoneName(lowerBone) + " > " + HumanBoneName(endBone) +
                             " in the rig");
        } else {
            const Vector3 a = upper->position(), b = lower->position(), c = end->position();
            // The weight shifts the target, not the angles: at 0.5 the limb reaches for the point
            // halfway between where its end is and the goal.
            const Vector3 target = Vector3::LerpUnclamped(c, g.position, g.positionWeight);
            // Knees bend forward, elbows backward, relative to the character.
            const bool leg = goal == IKGoal::LeftFoot || goal == IKGoal::RightFoot;
            const Vector3 hint = transform().rotation() * (leg ? Vector3::forward : Vector3::back);
            Quaternion upperTurn, lowerTurn;
            if (SolveTwoBone(a, b, c, target, hint, upperTurn, lowerTurn)) {
                // The order counts. Turning the upper bone carries the lower one with it, so the
                // lower one ends up with upperTurn * lowerTurn; swapped, the two turns would
                // combine the other way round and the end would miss the target.
                TurnBone(lowerBone, lowerTurn);
                TurnBone(upperBone, upperTurn);
            }
        }
    }
    if (g.rotationWeight > 0) {
        // Done after the limb is bent, because bending turns the end bone too. The difference is
        // taken from its rotation at this point.
        const Quaternion want = Quaternion::Slerp(end->rotation(), g.rotation, g.rotationWeight);
        TurnBone(endBone, want * Quaternion::Inverse(end->rotation()));
    }
}

void Animator::SolveLookAt() {
    if (lookAt_.weight <= 0) return;
    Transform* head = GetBoneTransform(HumanBone::Head);
    if (!head) {
        if (FirstWarning(0x1e0000))
            Log::Warning(Describe() + ": the rig has no Head bone for look-at");
        return;
    }
    // The clamp narrows the allowed turn: 0 leaves 180 degrees, 0.5 leaves 90 and 1 allows none.
    const float maxAngle = 180.0f * (1.0f - lookAt_.clamp);
    if (lookAt_.body > 0) {
        // A rig without a chest bone turns its spine; with neither, the head does all the work.
        HumanBone trunk = GetBoneTransform(HumanBone::Chest) ? HumanBone::Chest : HumanBone::Spine;
        // The trunk takes up to half the turn; the head does the rest from there.
        if (GetBoneTransform(trunk)) {
            const Quaternion turn =
                LookTurn(head->forward(), lookAt_.position - head->position(), maxAngle);
            TurnBone(trunk, Quaternion::Slerp(Quaternion::identity, turn,
                                              lookAt_.weight * lookAt_.body * 0.5f));
        }
    }
    if (lookAt_.head > 0) {
        // Computed anew, because the trunk's turn has moved and rotated the head. What is left is
        // just the rest of the way.
        const Quaternion turn =
            LookTurn(head->forward(), lookAt_.position - head->position(), maxAngle);
        TurnBone(HumanBone::Head,
                 Quaternion::Slerp(Quaternion::identity, turn, lookAt_.weight * lookAt_.head));
    }
}

void Animator::SolveIK() {
    for (int g = 0; g < kIKGoalCount; ++g)
        SolveLimb(IKGoal(g));
    SolveLookAt();
}

// --- State dump --------------------------------------------------------------------------------

void Animator::DumpState(StateWriter& w) const {
    // An unbound animator writes nothing at all.
    if (!EnsureBound()) return;
    for (size_t l = 0; l < layers_.size(); ++l) {
        const LayerRuntime& r = layers_[l];
        const AnimatorLayer& ld = ctrl_->layers[l];
        w.BeginObject(ld.name);
        w.String("state", r.current >= 0 ? ld.states[size_t(r.current)].fullPath : "");
        w.Number("normalizedTime", r.currentTime);
        // Present during a cross-fade only, so its absence tells that the layer is in one state.
        if (r.next >= 0) w.String("next", ld.states[size_t(r.next)].fullPath);
        w.Number("weight", r.weight);
        w.EndObject();
    }
}

// --- Registration ------------------------------------------------------------------------------

ENGINE_REGISTER_STRUCT(BoneBinding) {
    s.Field("bone", &BoneBinding::bone);
    s.Field("path", &BoneBinding::path);
}

ENGINE_REGISTER_COMPONENT(Animator) {
    RegisterEnum<AnimatorUpdateMode>("AnimatorUpdateMode",
                                     {{"Normal", AnimatorUpdateMode::Normal},
                                      {"AnimatePhysics", AnimatorUpdateMode::AnimatePhysics},
                                      {"UnscaledTime", AnimatorUpdateMode::UnscaledTime}});
    // The names are spelled exactly as HumanBoneName returns them, so data, warnings and the
    // default bone search use the same words.
    RegisterEnum<HumanBone>("HumanBone", {{"Hips", HumanBone::Hips},
                                          {"Spine", HumanBone::Spine},
                                          {"Chest", HumanBone::Chest},
                                          {"Neck", HumanBone::Neck},
                                          {"Head", HumanBone::Head},
                                          {"LeftUpperArm", HumanBone::LeftUpperArm},
                                          {"LeftLowerArm", HumanBone::LeftLowerArm},
                                          {"LeftHand", HumanBone::LeftHand},
                                          {"RightUpperArm", HumanBone::RightUpperArm},
                                          {"RightLowerArm", HumanBone::RightLowerArm},
                                          {"RightHand", HumanBone::RightHand},
                                          {"LeftUpperLeg", HumanBone::LeftUpperLeg},
                                          {"LeftLowerLeg", HumanBone::LeftLowerLeg},
                                          {"LeftFoot", HumanBone::LeftFoot},
                                          {"RightUpperLeg", HumanBone::RightUpperLeg},
                                          {"RightLowerLeg", HumanBone::RightLowerLeg},
                                          {"RightFoot", HumanBone::RightFoot}});
    // These are the same five settings the copy constructor takes over; a new setting has to be
    // added in both places or copies lose it.
    t.Field("controller", &Animator::controller);
    t.Field("applyRootMotion", &Animator::applyRootMotion);
    t.Field("updateMode", &Animator::updateMode);
    t.Field("speed", &Animator::speed);
    t.Field("bones", &Animator::bones);
    t.Method("Rebind", &Animator::Rebind);
}

}  // namespace engine
