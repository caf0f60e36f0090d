#pragma once
// The player's locomotion controller. It turns the world-space move that TPSUserControls hands it
// once per physics step into animation parameters (turn angle, movement intensity, stopping
// foot), checks the ground, jumps, adds extra gravity in the air, and turns the body while
// swimming, aiming or in first-person view. Walking and running speeds come from the clips' root
// motion; this code only steers them.
//
// The decisions are plain steps over plain values (intensity, jump, stopping foot, combat facing)
// so they can be tested without a scene; the component gathers the world's answers and applies
// the results.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/camera/CamType.h"
#include "game/camera/TPSCamStates.h"

namespace engine {
class Animator;
class PhysicsBody;
class SceneObject;
}  // namespace engine

namespace game {

class CameraManager;
class InputHandler;
class OrbitCam;

// --- Plain steps ---------------------------------------------------------------------------------

// One physics step of the movement intensity (0..1): walking settles at half the input's length,
// running at its length (the length clamped to 1), each approach stiffening over the 2 s after a
// switch. runT and walkT are the blend timers (0..1, growing 0.5 per second); inputMagnitude is
// the length of the previous step's raw input; dt in s.
void StepIntensity(float& forwardAmount, float& runT, float& walkT, float inputMagnitude, bool run,
                   float dt);

// What a jump request needs: only from the ground, never crouching, in an action or swimming,
// and only where jumping is allowed.
struct JumpRequest {
    bool jump = false;
    bool crouch = false;
    bool isAction = false;
    bool isSwimming = false;
    bool canJump = false;
    bool grounded = false;
};
bool JumpAllowed(const JumpRequest& r);

// Which foot leads into a stop, from the base layer's normalised time: isStopLU for the first
// half of the offset cycle, isStopRU for the second; neither while still moving (intensity 0.2
// or more).
struct StoppingFoot {
    bool isStopLU = false;
    bool isStopRU = false;
};
StoppingFoot StopFoot(float forwardAmount, float normalizedTime, float legOffset);

// The combat facing of one step.
struct CombatFacingInput {
    bool fire = false;     // fire held
    bool aim = false;      // aim intent
    int selectedTier = 0;  // weapon tier, 0 = bare hands
    CamType camType = CamType::Orbit;
    TPSCamStates camState = TPSCamStates::TPS;
    bool isInsideBuilding = false;  // inside a gun shop: keeps the aim view
    bool driving = false;           // in any vehicle: no facing turns
    bool canResetCamState = true;   // false: leave the camera state alone
};
struct CombatFacing {
    bool faceCamera = false;      // turn the body along the camera's flat forward
    bool changeCamState = false;  // ask the camera manager for `camState`
    TPSCamStates camState = TPSCamStates::TPS;
};
CombatFacing DecideCombatFacing(const CombatFacingInput& in);

// A direction with its height dropped, made unit length; 1e-5 long or less gives zero.
engine::Vector3 FlatDirection(const engine::Vector3& v);

// --- The component -------------------------------------------------------------------------------

class TPSCharacter : public engine::Behaviour {
public:
    // Tunables (scene data may override them).
    float m_GroundCheckDistance = 0.1f;  // length of the downward ground ray, m; changed in the air
    float m_GravityMultiplier = 2;       // gravity factor while airborne (1 in water)
    float m_RunCycleLegOffset = 0.4f;    // phase offset of the walk/run cycle for the stopping foot
    float m_JumpPower = 12;              // upward speed given at a jump, m/s
    float targetTurn = 90;               // last start-walk turn, degrees
    bool canJump =
        false;  // jumping allowed; traversal volumes clear it, leaving any volume sets it
    std::vector<engine::Ref<engine::SceneObject>> handsCollider;  // the limb hit boxes
    float fpsSensivity = 0.6f;  // first-person yaw per unit of look input, degrees (from settings)
    // False while a vehicle owns the camera: facing no longer changes the camera state.
    bool canResetCamState = true;

    // Flags written by other components.
    bool isSwimming = false;        // in water: turns towards the input, no jump, no extra gravity
    bool isAction = false;          // a traversal action plays: no ground check, jump or air logic
    bool isInsideBuilding = false;  // inside a gun shop: the aim view stays

    // Run-time state.
    float m_TurnAmount = 0;     // signed angle from the facing to the wanted direction, radians
    float m_ForwardAmount = 0;  // smoothed movement intensity, 0..1
    engine::Vector3 m_GroundNormal;          // world normal of the ground under the feet
    float m_OrigGroundCheckDistance = 0.1f;  // m_GroundCheckDistance at start, m
    bool m_IsGrounded = false;
    bool isStopLU = false;       // the left foot leads into the stop
    bool isStopRU = false;       // the right foot leads into the stop
    engine::Vector2 moveVector;  // raw (horizontal, vertical) input of the previous physics step
    engine::Quaternion targetRotation;  // where the start-walk turn ends, world
    bool isJump = false;                // from the jump until the ray finds ground again
    bool isFalling = false;             // airborne for 0.8 s or more
    float groundTimer = 0;              // s without ground
    float runT = 0;                     // walk/run blend timer, 0..1
    float walkT = 0;                    // walk/run blend timer, 0..1

    static constexpr float kFallDelay = 0.8f;           // s without ground before falling
    static constexpr float kJumpGroundCheck = 0.2f;     // ray length on the jump step, m
    static constexpr float kRisingGroundCheck = 0.01f;  // ray length while rising, m
    static constexpr float kRisingSpeed = 1;            // upward speed that counts as rising, m/s
    static constexpr float kGroundRayLift = 0.1f;       // ray origin above the feet, m
    // The ray reaches this much past m_GroundCheckDistance: contact margins are near zero, so a
    // resting capsule's bottom lies exactly where the ray would end, and on a slope above the
    // surface (by r·(1/cos θ − 1): 2 cm at 20°, 5 cm at 31°).
    static constexpr float kGroundRaySkin = 0.05f;     // m
    static constexpr float kStartWalkMatchEnd = 0.9f;  // normalised end of the start-walk turn

    // One physics step: move is the world-space wish (normalised inside when longer than 1),
    // crouch is held, jump is requested. Called by TPSUserControls; does nothing while disabled.
    void Move(engine::Vector3 move, bool crouch, bool jump);

    // Messages of the melee attack: switch the limb hit boxes on (those of `joint` that have not
    // hit in this swing) and all of them off. joint is a hit-box limb number.
    void EnableHitBox(int joint);
    void ResetTriggers(int joint);

    void Start() override;
    void Update() override;
    void DumpState(engine::StateWriter& w) const override;

    // What Start found (null when absent).
    CameraManager* cameraManager() const;
    InputHandler* input() const;

private:
    friend struct PlayerTestAccess;

    void CheckGroundStatus(float dt);
    void HandleGroundedMovement(bool crouch, bool jump);
    void HandleAirborneMovement();
    void UpdateAnimator(const engine::Vector3& localMove, float dt);
    void TurnOnTheSpot(const engine::Vector3& localMove);
    void Rotate(float h, float v);
    void RotateToCam();
    void RotateFps();
    void SetRootMotion(bool on);
    bool ActionLayerIdle() const;
    engine::Transform* CameraTransform() const;

    // --- Components of later issues ------------------------------------------------------------
    // The player's vehicle, ragdoll and weapon managers come with their own issues. Until then
    // each is read through one accessor that answers what its absence means; the values live in
    // `later_` so tests can stand in for the missing component.
    bool isDriving() const;    // any isDriving* flag of the vehicle manager; absent: on foot
    bool isRagdoll() const;    // isRagdoll of the ragdoll manager; absent: no ragdoll
    int selectedTier() const;  // SelectedTier of the weapon manager; absent: 0, bare hands
    // The hit box's HitBoxManager is of the limb and has not hit in this swing; absent: never.
    bool HitBoxReady(const engine::SceneObject& hitBox, int joint) const;
    // Clears didAttacked of the hit box's HitBoxManager; absent: nothing to clear.
    void ClearHitBox(engine::SceneObject& hitBox);
    struct LaterComponents {
        bool driving = false;
        bool ragdoll = false;
        int selectedTier = 0;
    } later_;

    engine::Ref<engine::Animator> m_Animator;
    engine::Ref<engine::PhysicsBody> m_Rigidbody;
    engine::Ref<InputHandler> ZavInput;
    engine::Ref<CameraManager> m_camManager;
    engine::Ref<OrbitCam> m_OrbitCam;
    float pendingLookX_ = 0;     // look input of the frames since the last physics step
    bool lookConsumed_ = false;  // a Move has run since the last Update
};

}  // namespace game
