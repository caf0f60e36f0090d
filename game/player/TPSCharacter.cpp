/*
 * Moves and animates the player character on foot, and turns it to match the input or the camera.
 * Move is the per-step entry: it checks the ground, eases the walk/run intensity, jumps or applies
 * extra gravity, feeds the animator, and last decides whether firing or aiming turns the body or
 * changes the camera state. Update runs per frame and gathers look input that the next Move
 * spends. The ground ray's length is shared state: a jump shortens it and the airborne step
 * restores it. The decisions themselves sit in free functions that need no scene.
 */
#include "game/player/TPSCharacter.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/Camera.h"
#include "engine/services/Preferences.h"
#include "game/camera/CameraManager.h"
#include "game/camera/OrbitCam.h"
#include "game/input/InputHandler.h"
#include "game/shell/Constants.h"

namespace game {

using engine::Animator;
using engine::Mathf;
using engine::PhysicsBody;
using engine::Quaternion;
using engine::SceneObject;
using engine::Vector3;

namespace {

// Animation parameters and states, hashed once.
constexpr int kIsJump = engine::AnimatorHash("IsJump");
constexpr int kIsFalling = engine::AnimatorHash("IsFalling");
constexpr int kHorizontal = engine::AnimatorHash("Horizontal");
constexpr int kVertical = engine::AnimatorHash("Vertical");
constexpr int kInputAngle = engine::AnimatorHash("InputAngle");
constexpr int kInputMagnitude = engine::AnimatorHash("InputMagnitude");
constexpr int kIsStopLU = engine::AnimatorHash("IsStopLU");
constexpr int kIsStopRU = engine::AnimatorHash("IsStopRU");
constexpr int kWalkStartAngle = engine::AnimatorHash("WalkStartAngle");
// Hash of the full state path. If the state is renamed or moved in the animator controller, the
// comparison in TurnOnTheSpot no longer matches and the start-walk turn is not steered to its
// target.
constexpr int kStartWalkState =
    engine::AnimatorHash("Base Layer.No Weapon.Walking.Start Walking Blend Tree");
constexpr int kNullState = engine::AnimatorHash("null");

constexpr int kActionLayer = 2;  // counting the base layer as 0
constexpr float kDefaultFpsSensivity = 0.6f;
constexpr float kInputAngleLimit = 35;   // degrees
constexpr float kInputAngleDamp = 0.1f;  // s
// On the intensity scale a full walk is 0.5 and a full run 1, so this is 40 percent of a walk.
constexpr float kStopIntensity = 0.2f;   // below it the stopping foot is chosen
// A blend timer takes 2 s to go from 0 to 1.
constexpr float kBlendTimerRate = 0.5f;  // 1/s

}  // namespace

// --- Plain steps ---------------------------------------------------------------------------------

void StepIntensity(float& forwardAmount, float& runT, float& walkT, float inputMagnitude, bool run,
                   float dt) {
    // Both timers grow, but the current gait zeroes the one the other gait blends with, so a
    // change of gait starts slowly. Going from a full walk (0.5) to a run with dt 0.02: walkT was
    // held at 0 and is now 0.01, the target is 1, and the amount becomes 0.5 + 0.5 * 0.01 = 0.505.
    // After 2 s of running walkT is 1 and the amount equals its target.
    runT = Mathf::Min(1.0f, runT + kBlendTimerRate * dt);
    walkT = Mathf::Min(1.0f, walkT + kBlendTimerRate * dt);
    // A diagonal keyboard stick is (1, 1): its length still means full deflection.
    const float magnitude = Mathf::Min(1.0f, inputMagnitude);
    float target, blend;
    if (run) {
        runT = 0;
        target = magnitude;
        blend = Mathf::Clamp01(walkT);
    } else {
        walkT = 0;
        target = 0.5f * magnitude;
        blend = Mathf::Clamp01(runT);
    }
    forwardAmount += (target - forwardAmount) * blend;
}

bool JumpAllowed(const JumpRequest& r) {
    return r.grounded && r.jump && !r.crouch && !r.isAction && !r.isSwimming && r.canJump;
}

// Picks the foot from the position in the run cycle. normalizedTime keeps counting loops, so
// Repeat reduces it to one cycle: 3.4 with an offset of 0.2 gives 0.6, which sets isStopLU. From
// 0.2 intensity upwards, or for a NaN, neither foot is chosen here.
StoppingFoot StopFoot(float forwardAmount, float normalizedTime, float legOffset) {
    StoppingFoot f;
    if (!(forwardAmount < kStopIntensity)) return f;
    const float phase = Mathf::Clamp01(Mathf::Repeat(normalizedTime + legOffset, 1.0f));
    f.isStopLU = phase >= 0.5f;
    f.isStopRU = phase < 0.5f;
    return f;
}

// The order of the branches is the priority. Firing turns the body but leaves the camera state as
// it is, even while aiming. Aiming with tier 0 does not count as aiming, so it falls through to
// the last branch and can end AimView. Inside a building AimView is kept when the aim is released.
CombatFacing DecideCombatFacing(const CombatFacingInput& in) {
    CombatFacing out;
    const bool firstPerson = in.camType == CamType::FPS;
    // A driven vehicle owns the body's facing and the camera (a car never clears
    // canResetCamState, so driving alone also keeps the camera state).
    const bool mayTurn = !firstPerson && !in.driving;
    const bool mayChangeState = in.canResetCamState && !in.driving;
    if (in.fire) {
        out.faceCamera = mayTurn;
    } else if (in.aim && in.selectedTier != 0) {
        out.faceCamera = mayTurn;
        if (!firstPerson && mayChangeState) {
            out.changeCamState = true;
            out.camState = TPSCamStates::AimView;
        }
    } else if (in.camState == TPSCamStates::AimView && !in.isInsideBuilding && mayChangeState) {
        out.changeCamState = true;
        out.camState = TPSCamStates::TPS;
    }
    return out;
}

// Drops the height and normalizes. A vector that is nearly vertical, or holds a NaN in x or z,
// gives zero, which callers take as no direction instead of dividing by a tiny length.
Vector3 FlatDirection(const Vector3& v) {
    const Vector3 flat{v.x, 0, v.z};
    const float length = flat.magnitude();
    if (!(length > 1e-5f)) return Vector3::zero;
    return flat / length;
}

// --- The component -------------------------------------------------------------------------------

void TPSCharacter::Start() {
    // 0 or less (also never saved) means no usable setting.
    const float stored = engine::Prefs::GetFloat(Constants::fpsSensivityPrefConst);
    fpsSensivity = stored > 0 ? stored : kDefaultFpsSensivity;

    ZavInput = InputHandler::Find();
    if (!ZavInput) engine::Log::Warning("TPSCharacter: no InputHandler on the GameManager");
    if (engine::Camera* cam = engine::Camera::main()) {
        m_camManager = cam->GetComponent<CameraManager>();
        m_OrbitCam = cam->GetComponent<OrbitCam>();
    }
    // The orbit camera's pivot rides on the player from now on.
    if (OrbitCam* orbit = m_OrbitCam.get()) {
        SceneObject* pivot = orbit->Target.get();
        // If the player already sits under the pivot, parenting the pivot to the player would
        // close a loop in the hierarchy.
        if (pivot && !transform().IsChildOf(pivot->transform())) {
            pivot->transform().SetParent(&transform(), true);
            // The parenting keeps the pivot's world pose, so it still has to be moved onto the
            // player.
            pivot->transform().SetPositionAndRotation(transform().position(),
                                                      transform().rotation());
        }
    }

    m_Animator = GetComponent<Animator>();
    m_Rigidbody = GetComponent<PhysicsBody>();
    // Turning is done by this code and by root motion only.
    if (PhysicsBody* body = m_Rigidbody.get()) {
        body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
    }
    // Kept because a jump overwrites the working distance; HandleAirborneMovement puts this value
    // back once the body stops rising.
    m_OrigGroundCheckDistance = m_GroundCheckDistance;
}

CameraManager* TPSCharacter::cameraManager() const {
    return m_camManager.get();
}
InputHandler* TPSCharacter::input() const {
    return ZavInput.get();
}

void TPSCharacter::Update() {
    // The look delta is per frame while physics steps run 0, 1 or more times a frame: the next
    // step applies what the frames since the last one gathered, once. Steps that ran without a
    // Move (death, disabled) leave nothing stale behind.
    if (engine::Engine::Current().lastFixedSteps() > 0 && !lookConsumed_) pendingLookX_ = 0;
    // Cleared after the test above, so the next frame can tell whether a Move ran in between.
    lookConsumed_ = false;
    // Two frames without a step and deltas of 1.5 and 0.5 leave 2 for the next Move; in first
    // person a sensitivity of 0.6 makes that a turn of 1.2 degrees.
    if (InputHandler* in = ZavInput.get()) pendingLookX_ += in->lookX;
}

// Takes a world-space direction. The order matters: the ground check decides between the grounded
// and the airborne branch, and the animator then gets the flags and the intensity those steps
// produced. When the component is disabled nothing is consumed, and Update discards the leftover
// look input.
void TPSCharacter::Move(Vector3 move, bool crouch, bool jump) {
    if (!isActiveAndEnabled()) return;
    const float dt = engine::Time::deltaTime();
    // A NaN or infinite direction would otherwise spread into the turn angle and the target
    // rotation.
    if (!Mathf::IsFinite(move)) move = Vector3::zero;
    InputHandler* in = ZavInput.get();

    if (isSwimming) Rotate(moveVector.x, moveVector.y);

    // Caps the length at 1 but leaves shorter vectors alone, so a slight push stays slight.
    if (move.sqrMagnitude() > 1) move = move.normalized();
    // From here on move is relative to the character's facing, which makes the angle below a turn
    // and not a compass heading.
    move = transform().InverseTransformDirection(move);
    // In a vehicle or an action the last ground state persists.
    if (!isAction && !isDriving()) CheckGroundStatus(dt);
    // A zero normal describes no plane, so the projection is skipped.
    if (m_GroundNormal.sqrMagnitude() >= Mathf::Epsilon) {
        move = Vector3::ProjectOnPlane(move, m_GroundNormal);
    }
    // Radians, with 0 straight ahead and positive to the right: a local move of (1, 0, 1) gives
    // pi/4, or 45 degrees.
    m_TurnAmount = Mathf::Atan2(move.x, move.z);

    // Intensity comes from the raw stick in moveVector, not from move, so slopes and the
    // projection do not change it. Without an input handler the character walks.
    StepIntensity(m_ForwardAmount, runT, walkT, moveVector.magnitude(), in && in->run, dt);

    if (m_IsGrounded)
        HandleGroundedMovement(crouch, jump);
    else
        HandleAirborneMovement();

    UpdateAnimator(move, dt);

    CombatFacingInput facing;
    if (in) {
        facing.fire = in->fire;
        // The mouse sets aim for a single frame, which may have no physics step; the latched value
        // covers that case.
        facing.aim = in->aim || in->aimSinceFixedStep();
    }
    facing.selectedTier = selectedTier();
    CameraManager* cm = m_camManager.get();
    // Without a camera manager the decision runs as for an orbit camera in the on-foot state.
    facing.camType = cm ? cm->camType : CamType::Orbit;
    facing.camState = cm ? cm->tpsCamState : TPSCamStates::TPS;
    facing.isInsideBuilding = isInsideBuilding;
    facing.driving = isDriving();
    facing.canResetCamState = canResetCamState;
    const CombatFacing f = DecideCombatFacing(facing);
    if (f.faceCamera) RotateToCam();
    if (f.changeCamState && cm) cm->ChangeCamState(f.camState);

    // In first person faceCamera is never set, so this turn does not compete with RotateToCam.
    if (facing.camType == CamType::FPS) RotateFps();
    // Cleared in the other camera modes too; otherwise look input gathered there would turn the
    // body in one jump on entering first person.
    pendingLookX_ = 0;
    lookConsumed_ = true;
}

// Casts down from a point lifted above the character's position, so the ray does not start at
// ground level. A hit ends the jump and the fall together and resets the fall timer; a miss clears
// the grounded flag at once but delays the fall animation.
void TPSCharacter::CheckGroundStatus(float dt) {
    engine::RaycastHit hit;
    const Vector3 origin = transform().position() + Vector3::up * kGroundRayLift;
    if (engine::Physics::Raycast(origin, Vector3::down, hit,
                                 m_GroundCheckDistance + kGroundRaySkin)) {
        m_GroundNormal = hit.normal;
        m_IsGrounded = true;
        SetRootMotion(true);
        isJump = false;
        isFalling = false;
        groundTimer = 0;
        return;
    }
    m_IsGrounded = false;
    // In the air there is no slope, so Move projects onto the horizontal plane.
    m_GroundNormal = Vector3::up;
    if (isAction) return;
    // The fall animation waits: short drops and steps never show it, and a layer-2 action or a
    // ragdoll has its own pose.
    if (ActionLayerIdle() && !isRagdoll()) {
        // While another action or a ragdoll holds the pose the timer pauses without being reset; a
        // ground hit resets it.
        groundTimer += dt;
        if (groundTimer >= kFallDelay) {
            // Root motion goes off together with the fall animation, so physics alone moves the
            // body during the fall.
            SetRootMotion(false);
            isFalling = true;
        }
    }
}

void TPSCharacter::HandleGroundedMovement(bool crouch, bool jump) {
    JumpRequest r;
    r.jump = jump;
    r.crouch = crouch;
    r.isAction = isAction;
    r.isSwimming = isSwimming;
    r.canJump = canJump;
    // The caller takes this branch only when grounded.
    r.grounded = true;
    if (!JumpAllowed(r)) return;
    isJump = true;
    if (PhysicsBody* body = m_Rigidbody.get()) {
        const Vector3 v = body->velocity();
        // Replaces the vertical speed rather than adding to it, so the take-off speed is
        // m_JumpPower whatever the slope was doing; horizontal speed carries over.
        body->SetVelocity({v.x, m_JumpPower, v.z});
    }
    // Leaves the ground now instead of waiting for the next ground check. The short ray set below
    // keeps that check from finding the ground again and cancelling the jump on its first step.
    m_IsGrounded = false;
    SetRootMotion(false);
    m_GroundCheckDistance = kJumpGroundCheck;
}

void TPSCharacter::HandleAirborneMovement() {
    // During an action or while swimming no extra gravity is added, and the ray keeps its current
    // length.
    if (isAction || isSwimming) return;
    PhysicsBody* body = m_Rigidbody.get();
    if (!body) return;
    // The multiplier scales gravity whatever the body weighs, so it is added as an acceleration.
    const Vector3 g = engine::Physics::gravity();
    // Physics already applies gravity once, so just the difference is added: a multiplier of 2
    // adds one more g, and 1 adds nothing.
    body->AddForce(g * m_GravityMultiplier - g, engine::ForceMode::Acceleration);
    // While rising the ray stays short, so it cannot catch the ground just left. A body at rest
    // reads a vertical speed of about +1e-6 m/s: that is level ground, not rising.
    m_GroundCheckDistance =
        body->velocity().y > kRisingSpeed ? kRisingGroundCheck : m_OrigGroundCheckDistance;
}

// Feeds the animator after the ground and jump steps have settled the flags. The stopping foot is
// worked out even without an animator, with a cycle time of 0, so the state dump still has values.
void TPSCharacter::UpdateAnimator(const Vector3& localMove, float dt) {
    TurnOnTheSpot(localMove);
    Animator* a = m_Animator.get();
    float normalizedTime = 0;
    if (a) {
        a->SetBool(kIsJump, isJump);
        a->SetBool(kIsFalling, isFalling);
        a->SetFloat(kHorizontal, moveVector.x);
        a->SetFloat(kVertical, moveVector.y);
        // A sharp turn is capped: 90 degrees to the right is sent as 35. The damping then eases
        // towards it over time.
        const float angle =
            Mathf::Clamp(m_TurnAmount * Mathf::Rad2Deg, -kInputAngleLimit, kInputAngleLimit);
        a->SetFloat(kInputAngle, angle, kInputAngleDamp, dt);
        a->SetFloat(kInputMagnitude, m_ForwardAmount);
        normalizedTime = a->GetCurrentStateInfo(0).normalizedTime;
    }
    const StoppingFoot foot = StopFoot(m_ForwardAmount, normalizedTime, m_RunCycleLegOffset);
    isStopLU = foot.isStopLU;
    isStopRU = foot.isStopRU;
    if (a) {
        a->SetBool(kIsStopLU, isStopLU);
        a->SetBool(kIsStopRU, isStopRU);
    }
}

// With no input the last targetTurn and targetRotation stay, so a start-walk clip that is still
// playing finishes its turn towards the direction asked for last.
void TPSCharacter::TurnOnTheSpot(const Vector3& localMove) {
    Animator* a = m_Animator.get();
    if (localMove != Vector3::zero) {
        targetTurn = m_TurnAmount * Mathf::Rad2Deg;
        if (a) a->SetFloat(kWalkStartAngle, targetTurn);
        // The angle is local, so it is multiplied on the right of the current rotation.
        targetRotation = transform().rotation() * Quaternion::AngleAxis(targetTurn, Vector3::up);
    }
    if (!a) return;
    // The start-walk clip ends exactly facing the requested direction.
    const engine::AnimatorStateInfo info = a->GetCurrentStateInfo(0);
    // During a transition two clips are blended, so the match waits until the start-walk state
    // plays alone.
    if (info.IsName(kStartWalkState) && !a->IsInTransition(0)) {
        engine::MatchTargetWeightMask mask;
        // Just the rotation is matched; the position stays with the clip's own root motion.
        mask.positionXYZWeight = Vector3::zero;
        mask.rotationWeight = 1;
        a->MatchTarget(transform().position(), targetRotation, engine::BodyPart::Root, mask,
                       info.normalizedTime, kStartWalkMatchEnd);
    }
}

// Prefers the camera manager found at Start and falls back to the current main camera. On null
// both callers leave the facing unchanged.
engine::Transform* TPSCharacter::CameraTransform() const {
    if (CameraManager* cm = m_camManager.get()) return &cm->transform();
    if (engine::Camera* cam = engine::Camera::main()) return &cam->transform();
    return nullptr;
}

void TPSCharacter::Rotate(float h, float v) {
    engine::Transform* cam = CameraTransform();
    if (!cam) return;
    // Flattening removes the camera's pitch from the heading. With a level camera, h = 1 and v = 1
    // face 45 degrees to the right of the view.
    const Vector3 dir = FlatDirection(v * cam->forward() + h * cam->right());
    // No input keeps the facing it has.
    if (dir == Vector3::zero) return;
    const Quaternion look = Quaternion::LookRotation(dir);
    // With a body the turn goes through physics, which owns its pose; writing the transform is the
    // fallback.
    if (PhysicsBody* body = m_Rigidbody.get())
        body->MoveRotation(look);
    else
        transform().SetRotation(look);
}

// Unlike Rotate this ignores the stick and takes the camera's heading, so the character faces
// where the player looks while shooting or aiming.
void TPSCharacter::RotateToCam() {
    engine::Transform* cam = CameraTransform();
    if (!cam) return;
    const Vector3 dir = FlatDirection(cam->forward());
    if (dir == Vector3::zero) return;  // a camera looking straight down gives no heading
    const Quaternion look = Quaternion::LookRotation(dir);
    if (PhysicsBody* body = m_Rigidbody.get())
        body->MoveRotation(look);
    else
        transform().SetRotation(look);
}

void TPSCharacter::RotateFps() {
    const float yaw = pendingLookX_ * fpsSensivity;  // degrees, no time scaling: a look delta
    if (yaw == 0 || !Mathf::IsFinite(yaw)) return;
    // Multiplying on the left turns about the world's vertical axis, even if the character is
    // tilted.
    transform().SetRotation(Quaternion::AngleAxis(yaw, Vector3::up) * transform().rotation());
}

void TPSCharacter::SetRootMotion(bool on) {
    if (Animator* a = m_Animator.get()) a->applyRootMotion = on;
}

bool TPSCharacter::ActionLayerIdle() const {
    const Animator* a = m_Animator.get();
    // Without an animator or a layer 2 nothing plays there.
    if (!a || a->layerCount() <= kActionLayer) return true;
    // An action clip on this layer counts as busy until its state machine is back in the "null"
    // state.
    return a->GetCurrentStateInfo(kActionLayer).IsName(kNullState);
}

// --- Hit boxes -----------------------------------------------------------------------------------

void TPSCharacter::EnableHitBox(int joint) {
    for (const engine::Ref<SceneObject>& ref : handsCollider) {
        SceneObject* o = ref.get();
        if (!o || !HitBoxReady(*o, joint)) continue;
        if (auto* box = o->GetComponent<engine::BoxCollider>()) box->SetEnabled(true);
    }
}

// Disables the boxes of all the listed objects whatever joint is passed, so it can end a hit
// without knowing which limb began it. Entries that no longer resolve are skipped.
void TPSCharacter::ResetTriggers(int /*joint*/) {
    for (const engine::Ref<SceneObject>& ref : handsCollider) {
        SceneObject* o = ref.get();
        if (!o) continue;
        if (auto* box = o->GetComponent<engine::BoxCollider>()) box->SetEnabled(false);
        ClearHitBox(*o);
    }
}

// --- Components of later issues ------------------------------------------------------------------

bool TPSCharacter::isDriving() const {
    return later_.driving;
}
bool TPSCharacter::isRagdoll() const {
    return later_.ragdoll;
}
int TPSCharacter::selectedTier() const {
    return later_.selectedTier;
}
bool TPSCharacter::HitBoxReady(const SceneObject& /*hitBox*/, int /*joint*/) const {
    return false;
}
void TPSCharacter::ClearHitBox(SceneObject& /*hitBox*/) {}

// --- Dumps and registration ----------------------------------------------------------------------

void TPSCharacter::DumpState(engine::StateWriter& w) const {
    w.Bool("m_IsGrounded", m_IsGrounded);
    w.Bool("isJump", isJump);
    w.Bool("isFalling", isFalling);
    w.Number("m_ForwardAmount", m_ForwardAmount);
    w.Number("m_TurnAmount", m_TurnAmount);
    w.Number("groundTimer", groundTimer);
    w.Number("m_OrigGroundCheckDistance", m_OrigGroundCheckDistance);
    w.Vec3("m_GroundNormal", m_GroundNormal.x, m_GroundNormal.y, m_GroundNormal.z);
    // moveVector has two components; the third is filled with 0.
    w.Vec3("moveVector", moveVector.x, moveVector.y, 0);
    w.Bool("isStopLU", isStopLU);
    w.Bool("isStopRU", isStopRU);
    w.Number("runT", runT);
    w.Number("walkT", walkT);
}

// Settings and mode flags are registered here by name. Working values such as groundTimer and the
// blend timers are not; DumpState reports those.
ENGINE_REGISTER_COMPONENT(TPSCharacter) {
    t.Field("m_GroundCheckDistance", &TPSCharacter::m_GroundCheckDistance);
    t.Field("m_GravityMultiplier", &TPSCharacter::m_GravityMultiplier);
    t.Field("m_RunCycleLegOffset", &TPSCharacter::m_RunCycleLegOffset);
    t.Field("m_JumpPower", &TPSCharacter::m_JumpPower);
    t.Field("targetTurn", &TPSCharacter::targetTurn);
    t.Field("canJump", &TPSCharacter::canJump);
    t.Field("handsCollider", &TPSCharacter::handsCollider);
    t.Field("fpsSensivity", &TPSCharacter::fpsSensivity);
    t.Field("canResetCamState", &TPSCharacter::canResetCamState);
    t.Field("isSwimming", &TPSCharacter::isSwimming);
    t.Field("isAction", &TPSCharacter::isAction);
    t.Field("isInsideBuilding", &TPSCharacter::isInsideBuilding);
    t.Method("EnableHitBox", &TPSCharacter::EnableHitBox);
    t.Method("ResetTriggers", &TPSCharacter::ResetTriggers);
}

}  // namespace game
