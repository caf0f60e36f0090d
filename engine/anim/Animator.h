#pragma once
// The Animator plays a controller on its object: it keeps the parameters, runs each layer's
// state machine, turns the base layer's clips into root motion (or hands it to OnAnimatorMove),
// steers a body part onto a target (MatchTarget), runs the IK pass on the rig's bones and fires
// clip events and state behaviours.
//
// Each update, in order: every layer advances its state times, finishes or starts a transition;
// state behaviours and clip events are called; root motion (with any target-match correction)
// goes to the components' OnAnimatorMove or is applied; then the IK pass runs for the layers
// that ask for it. Updates run after Update (normal and unscaled modes) or in each fixed step
// before physics (AnimatePhysics). A disabled animator keeps its state and pose and does nothing.
//
// Parameter and state names may be given as strings (hashed on the call, no allocation) or as
// hashes from Animator::StringToHash kept by the caller.
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationTypes.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/StateMachineBehaviour.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class SceneObject;
class Transform;
class AnimatorSystem;

// Scene data: where a rig bone sits under the animated object.
struct BoneBinding {
    HumanBone bone = HumanBone::Hips;
    std::string path;  // "Root/Hips/Spine", relative to the animated object
};

class Animator : public Behaviour {
public:
    // --- Serialised fields ---------------------------------------------------------------------
    std::string controller;       // controller name in the animation asset table
    bool applyRootMotion = true;  // clips move the object (unless a component takes OnAnimatorMove)
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    float speed = 1;                 // playback factor for every layer (non-finite values ignored)
    std::vector<BoneBinding> bones;  // overrides of the default bone names

    Animator() = default;
    // A copy takes the fields only; it binds its controller afresh.
    Animator(const Animator& other);
    ~Animator() override;

    static int StringToHash(std::string_view name) { return AnimatorHash(name); }

    // --- Controller ----------------------------------------------------------------------------
    // Uses this controller now (the `controller` field takes its name); states start over.
    void SetController(std::shared_ptr<const AnimatorController> c);
    const AnimatorController* runtimeController() const;
    // True once a controller is bound (binding happens on first use).
    bool isInitialized() const;
    // Finds the rig's bones again and restarts every layer in its default state with default
    // parameter values.
    void Rebind();

    // --- Parameters ----------------------------------------------------------------------------
    // Unknown names and type mismatches do nothing (logged once per name); non-finite floats are
    // ignored.
    void SetFloat(int id, float value);
    void SetFloat(std::string_view name, float value);
    // Eases towards value like Mathf::SmoothDamp with dampTime (s) over deltaTime (s).
    void SetFloat(int id, float value, float dampTime, float deltaTime);
    void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
    float GetFloat(int id) const;
    float GetFloat(std::string_view name) const;
    void SetInteger(int id, int value);
    void SetInteger(std::string_view name, int value);
    int GetInteger(int id) const;
    int GetInteger(std::string_view name) const;
    void SetBool(int id, bool value);
    void SetBool(std::string_view name, bool value);
    // Also reads whether a trigger is set.
    bool GetBool(int id) const;
    bool GetBool(std::string_view name) const;
    // A trigger stays set until a transition that tests it is taken, or it is reset.
    void SetTrigger(int id);
    void SetTrigger(std::string_view name);
    void ResetTrigger(int id);
    void ResetTrigger(std::string_view name);
    bool HasParameter(int id) const;
    bool HasParameter(std::string_view name) const { return HasParameter(StringToHash(name)); }
    int parameterCount() const;

    // --- Layers --------------------------------------------------------------------------------
    int layerCount() const;
    // -1 when absent.
    int GetLayerIndex(std::string_view layerName) const;
    std::string_view GetLayerName(int layer) const;
    float GetLayerWeight(int layer) const;
    // 0..1; the base layer stays at 1.
    void SetLayerWeight(int layer, float weight);

    // --- States --------------------------------------------------------------------------------
    AnimatorStateInfo GetCurrentStateInfo(int layer) const;
    // The destination of a running cross-fade; invalid (hashes 0) otherwise.
    AnimatorStateInfo GetNextStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    AnimatorTransitionInfo GetAnimatorTransitionInfo(int layer) const;
    bool HasState(int layer, int stateHash) const;

    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();
    // Jumps to the state now (by full path or short name); layer -1 takes the first layer that
    // has it. normalizedTime kKeepTime starts a different state at 0 and leaves the current one
    // where it is. A running cross-fade and target match end.
    void Play(int stateHash, int layer = -1, float normalizedTime = kKeepTime);
    void Play(std::string_view state, int layer = -1, float normalizedTime = kKeepTime);
    // Starts a cross-fade of normalizedDuration passes of the current state (0 jumps at once).
    void CrossFade(int stateHash, float normalizedDuration, int layer = -1,
                   float normalizedOffset = 0);
    void CrossFade(std::string_view state, float normalizedDuration, int layer = -1,
                   float normalizedOffset = 0);
    // The same with the duration in seconds.
    void CrossFadeInFixedTime(int stateHash, float seconds, int layer = -1,
                              float normalizedOffset = 0);
    void CrossFadeInFixedTime(std::string_view state, float seconds, int layer = -1,
                              float normalizedOffset = 0);

    // Runs one update of dt seconds now (tools and tests; the engine calls it by itself).
    void Advance(float deltaTime);

    // --- Root motion ---------------------------------------------------------------------------
    // The base layer's motion in the last update (with any target-match correction), world.
    Vector3 deltaPosition() const { return deltaPosition_; }
    Quaternion deltaRotation() const { return deltaRotation_; }
    // deltaPosition over the last update's time, m/s (zero after an update of no time).
    Vector3 velocity() const;
    // What the animator does with root motion when no component takes OnAnimatorMove; a
    // component that does may call it to get the same.
    void ApplyBuiltinRootMotion();

    // --- Target matching -----------------------------------------------------------------------
    // Moves `part` so that it reaches position (weighted per world axis) and rotation when the
    // base layer's current state reaches endTime, spreading the correction over
    // startTime..endTime (normalised). Ignored (false) without a controller, during a cross-fade,
    // while another match runs or when the window has already passed. A change of the base
    // layer's state cancels it.
    bool MatchTarget(const Vector3& position, const Quaternion& rotation, BodyPart part,
                     const MatchTargetWeightMask& mask, float startTime, float endTime = 1);
    // Stops the match; completeMatch moves the object at once to where the match would end.
    void InterruptMatchTarget(bool completeMatch = true);
    bool isMatchingTarget() const { return match_.active; }

    // --- IK pass (inside OnAnimatorIK) ---------------------------------------------------------
    // Goals start each pass at the current pose with weight 0. Weights are clamped to 0..1.
    void SetIKPosition(IKGoal goal, const Vector3& position);
    void SetIKRotation(IKGoal goal, const Quaternion& rotation);
    void SetIKPositionWeight(IKGoal goal, float weight);
    void SetIKRotationWeight(IKGoal goal, float weight);
    Vector3 GetIKPosition(IKGoal goal) const;
    Quaternion GetIKRotation(IKGoal goal) const;
    float GetIKPositionWeight(IKGoal goal) const;
    float GetIKRotationWeight(IKGoal goal) const;
    void SetLookAtPosition(const Vector3& position);
    // weight scales the rest; bodyWeight turns the chest, headWeight the head; eyesWeight is kept
    // for callers (no eyes here); clampWeight 0 lets the head turn all the way, 1 not at all.
    void SetLookAtWeight(float weight, float bodyWeight = 0, float headWeight = 1,
                         float eyesWeight = 0, float clampWeight = 0.5f);
    Vector3 GetLookAtPosition() const { return lookAt_.position; }
    float GetLookAtWeight() const { return lookAt_.weight; }

    // --- Rig -----------------------------------------------------------------------------------
    // nullptr when the rig has no such bone.
    Transform* GetBoneTransform(HumanBone bone) const;
    // The body part's world pose now: from the base layer's clip when it has a track for it,
    // else from its bone, else the object's own pose.
    Vector3 GetBodyPartPosition(BodyPart part) const;
    Quaternion GetBodyPartRotation(BodyPart part) const;

    // --- Engine hooks --------------------------------------------------------------------------
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void DumpState(StateWriter& w) const override;

private:
    friend class AnimatorSystem;

    struct LayerRuntime {
        int current = -1;
        float currentTime = 0;
        int next = -1;  // cross-fade destination
        float nextTime = 0;
        float fadeElapsed = 0;   // s
        float fadeDuration = 0;  // s
        bool fadeFromAny = false;
        bool currentFresh = false;  // entered since the last update: no OnStateUpdate yet
        bool nextFresh = false;
        float evalFrom = 0;  // the current state's time before this update, for exit times
        float weight = 1;
        std::vector<float> currentBlend;  // blend-tree weights of the current state
        std::vector<float> nextBlend;
        std::vector<int> behaviourStart;  // per state: first instance; [states] = end
    };
    struct ParameterValue {
        float f = 0;
        int i = 0;
        bool b = false;
        float dampVelocity = 0;  // units/s, for damped SetFloat
    };
    enum class CallKind : uint8_t { Enter, Update, Exit };
    struct PendingCall {
        CallKind kind;
        int layer;
        int state;
        AnimatorStateInfo info;
    };
    struct MatchState {
        bool active = false;
        Vector3 position;
        Quaternion rotation;
        BodyPart part = BodyPart::Root;
        MatchTargetWeightMask mask;
        float start = 0, end = 1;
        int state = -1;  // base-layer state it belongs to
    };
    struct IKGoalState {
        Vector3 position;
        Quaternion rotation;
        float positionWeight = 0;
        float rotationWeight = 0;
    };
    struct LookAtState {
        Vector3 position;
        float weight = 0, body = 0, head = 1, eyes = 0, clamp = 0.5f;
    };
    struct BoneState {
        Ref<SceneObject> object;
        Quaternion bindLocalRotation;
        bool touched = false;  // the last IK pass turned it
    };

    // Binding.
    bool EnsureBound() const;
    void Bind(std::shared_ptr<const AnimatorController> c);
    void BindBones();
    void ResetLayers();

    // Parameters: the index of the parameter of that type, or -1 (warned once).
    int Param(int hash, std::string_view name, AnimatorParameterType type, bool read) const;
    void SetFloatImpl(int hash, std::string_view name, float value);
    void SetFloatDamped(int hash, std::string_view name, float value, float dampTime,
                        float deltaTime);
    void SetBoolImpl(int hash, std::string_view name, bool value);
    void SetIntegerImpl(int hash, std::string_view name, int value);
    void SetTriggerImpl(int hash, std::string_view name, bool set);
    void PlayImpl(int hash, std::string_view name, int layer, float time);
    void CrossFadeImpl(int hash, std::string_view name, float duration, bool fixed, int layer,
                       float offset);
    int FindStateIn(int hash, std::string_view name, int& layer) const;
    bool FirstWarning(int key) const;  // true the first time for this key
    static std::string Label(int hash, std::string_view name);
    std::string Describe() const;

    // State evaluation.
    const AnimationClip* StateClip(int layer, int state, const std::vector<float>& blend) const;
    float StateLength(int layer, int state, const std::vector<float>& blend) const;
    float StateSpeed(int layer, int state) const;
    void ComputeBlend(int layer, int state, std::vector<float>& out) const;
    AnimatorStateInfo MakeInfo(int layer, int state, float time,
                               const std::vector<float>& blend) const;
    RootDelta StateRootMotion(int layer, int state, const std::vector<float>& blend, float from,
                              float to) const;
    bool StateMovesVertically(int layer, int state, const std::vector<float>& blend) const;
    bool SampleStatePart(int layer, int state, const std::vector<float>& blend, float time,
                         BodyPart part, Vector3& position, Quaternion& rotation) const;
    void LocalPartPose(BodyPart part, Vector3& position, Quaternion& rotation) const;
    void LocalPartPoseAt(float time, BodyPart part, Vector3& position, Quaternion& rotation) const;
    void CollectEvents(int layer, int state, const std::vector<float>& blend, float from, float to);

    // State machine.
    // Advances times and cross-fades (root motion of the base layer into root)...
    void AdvanceLayer(int layer, float dt, RootDelta& root, bool& vertical);
    // ...then takes a transition and queues the state updates.
    void ResolveLayer(int layer);
    bool ConditionsHold(const AnimatorTransition& t) const;
    bool ExitTimeReached(const AnimatorTransition& t, int layer, float from, float to) const;
    void StartTransition(int layer, const AnimatorTransition& t, bool fromAny);
    void JumpTo(int layer, int state, float time);
    void BeginFade(int layer, int state, float seconds, float offset, bool fromAny);
    void FinishFade(int layer);
    void Queue(CallKind kind, int layer, int state, float time, const std::vector<float>& blend);
    void DispatchCalls();
    void DispatchEvents();
    void CancelMatch(int layer);

    // Root motion, matching, IK.
    void MatchCorrection(float time, float fraction, const Vector3& position,
                         const Quaternion& rotation, Vector3& addPosition,
                         Quaternion& addRotation) const;
    void ApplyMatch(float fromTime);
    void ApplyRootMotion(bool vertical);
    void RunIK();
    void ResetIKGoals();
    void SolveIK();
    void SolveLimb(IKGoal goal);
    void SolveLookAt();
    void RestoreBones();
    void TurnBone(HumanBone bone, const Quaternion& worldDelta);

    // The bound controller and its runtime state.
    mutable std::shared_ptr<const AnimatorController> ctrl_;
    std::shared_ptr<const AnimatorController> assigned_;  // given through SetController
    mutable std::string boundName_;
    mutable std::string failedName_;  // a name that found no controller (not retried)
    std::vector<ParameterValue> params_;
    std::vector<LayerRuntime> layers_;
    std::vector<std::unique_ptr<StateMachineBehaviour>> behaviours_;
    std::vector<std::unique_ptr<StateMachineBehaviour>> retired_;  // replaced mid-dispatch
    std::vector<PendingCall> calls_;
    std::vector<PendingCall> dispatching_;
    std::vector<const ClipEvent*> events_;
    std::vector<const ClipEvent*> firing_;
    bool dispatchingCalls_ = false;
    bool updating_ = false;
    uint64_t bindGeneration_ = 0;
    mutable std::vector<int> warned_;

    Vector3 deltaPosition_;
    Quaternion deltaRotation_;
    float lastDeltaTime_ = 0;
    float lastSpeed_ = 1;
    bool lastVertical_ = false;
    MatchState match_;
    bool matchMovedVertically_ = false;

    IKGoalState ik_[kIKGoalCount];
    LookAtState lookAt_;
    bool inIKPass_ = false;
    BoneState bones_[kHumanBoneCount];

    AnimatorSystem* system_ = nullptr;  // while registered for updates
    uint64_t order_ = 0;                // registration order there
};

}  // namespace engine
