/*
 * Turns the input axes into a world-space move on each physics step and passes it, with crouch and
 * jump, to the TPSCharacter on the same object. Start looks up the camera, character, input and
 * animator once; FixedUpdate then tests health and takes either the movement path or the death
 * cycle, never both in one step. ComputeMoveBasis and StepDeathCycle decide from plain values,
 * while the component gathers their inputs and applies the results. References that Start did not
 * find are skipped, so the step still runs without them.
 */
#include "game/player/TPSUserControls.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/Input.h"
#include "game/camera/CameraManager.h"
#include "game/camera/OrbitCam.h"  // CameraManager.h uses it inline
#include "game/input/InputHandler.h"
#include "game/player/TPSCharacter.h"

namespace game {

using engine::Vector3;

namespace {
constexpr int kIsDead = engine::AnimatorHash("isDead");
}  // namespace

// --- Plain steps ---------------------------------------------------------------------------------

MoveBasis ComputeMoveBasis(CamType type, bool hasCamera, const Vector3& cameraForward,
                           const Vector3& cameraRight, const Vector3& playerForward,
                           const Vector3& playerRight) {
    switch (type) {
        case CamType::Orbit:
            // Flattening keeps the camera's pitch out of the move: looking 60° down, forward (0,
            // -0.87, 0.5) becomes (0, 0, 1), so the move keeps its full length and does not point
            // into the ground.
            if (hasCamera) return {FlatDirection(cameraForward), cameraRight};
            break;
        case CamType::FPS:
            return {FlatDirection(playerForward), playerRight};
        case CamType::Cinematic:
            break;
    }
    return {Vector3::forward, Vector3::right};
}

// With dt 0.02 the timer gains 0.008 a step: the first call returns Begin, the following ones
// None, and after about 125 steps the timer reaches 1 and Respawn is returned. deathstate limits
// Begin to one step per death.
DeathStep StepDeathCycle(float& respawnTimer, int& deathstate, float dt) {
    respawnTimer += kDeathTimerRate * dt;
    if (respawnTimer < 1) {
        if (deathstate != 0) return DeathStep::None;
        deathstate = 1;
        return DeathStep::Begin;
    }
    if (deathstate != 1) return DeathStep::None;
    // Both values go back to their starting point, so the next death gets a full cycle with its
    // own Begin.
    respawnTimer = 0;
    deathstate = 0;
    return DeathStep::Respawn;
}

// --- The component -------------------------------------------------------------------------------

void TPSUserControls::Start() {
    if (engine::Camera* cam = engine::Camera::main()) {
        m_Cam = &cam->sceneObject();
        m_camManager = cam->GetComponent<CameraManager>();
    } else {
        engine::Log::Warning(kNoCameraWarning);
    }
    m_Character = GetComponent<TPSCharacter>();
    if (!m_Character) engine::Log::Warning("TPSUserControls: no TPSCharacter on " + name());
    ZavInput = InputHandler::Find();
    if (!ZavInput) engine::Log::Warning("TPSUserControls: no InputHandler on the GameManager");
    m_Animator = GetComponent<engine::Animator>();
}

TPSCharacter* TPSUserControls::character() const {
    return m_Character.get();
}

void TPSUserControls::FixedUpdate() {
    const float dt = engine::Time::deltaTime();
    // Returning here means Move is not called while health is gone, and moveVector is left at the
    // input of the last living step.
    if (currentHealth() <= 0) {
        DeathCycle(dt);
        return;
    }

    // Run goes straight ahead, whatever the stick says.
    float h = 0, v = 0;
    bool jump = false;
    if (InputHandler* in = ZavInput.get()) {
        h = in->run ? 0.0f : in->horizontal;
        v = in->run ? 1.0f : in->vertical;
        // Touch jumps are one-frame presses: the fixed-step view delivers each one once.
        jump = in->jump || in->jumpSinceFixedStep();
    }
    // Read from the keyboard directly, so crouch works even when no InputHandler was found.
    const bool crouch = engine::Input::GetKey(engine::KeyCode::C);

    const CameraManager* cm = m_camManager.get();
    const CamType type = cm ? cm->camType : CamType::Orbit;
    const engine::SceneObject* cam = m_Cam.get();
    const engine::Transform& self = transform();
    // Without a camera the zero vectors passed here are never read, because hasCamera is false.
    const MoveBasis basis = ComputeMoveBasis(
        type, cam != nullptr, cam ? cam->transform().forward() : Vector3::zero,
        cam ? cam->transform().right() : Vector3::zero, self.forward(), self.right());
    m_CamForward = basis.forward;
    // h = v = 1 gives a length of about 1.41; Move normalises anything longer than 1, so nothing
    // is clamped here.
    m_Move = v * basis.forward + h * basis.right;

    if (TPSCharacter* c = m_Character.get()) {
        c->Move(m_Move, crouch, jump);
        // Read by the next step: the animation's axes and the intensity target lag one step.
        c->moveVector = {h, v};
    }
}

void TPSUserControls::DeathCycle(float dt) {
    CameraManager* cm = m_camManager.get();
    engine::Animator* a = m_Animator.get();
    switch (StepDeathCycle(respawnTimer, deathstate, dt)) {
        case DeathStep::None:
            break;
        case DeathStep::Begin:
            if (cm) cm->isGameOverFilter(true);
            if (a) a->SetBool(kIsDead, true);
            break;
        case DeathStep::Respawn:
            if (a) a->SetBool(kIsDead, false);
            if (cm) cm->isGameOverFilter(false);
            // Full health is what ends the cycle: the next FixedUpdate takes the movement path
            // again, whereas health still at 0 would begin another death.
            MaxHealthDo();
            // Rotation and velocity are kept: only the place changes.
            if (engine::SceneObject* at = respawnPos.get()) {
                transform().SetPosition(at->transform().position());
            } else if (!warnedNoRespawn_) {
                warnedNoRespawn_ = true;
                engine::Log::Warning("TPSUserControls: no respawnPos; the player revives in place");
            }
            break;
    }
}

// --- Components of later issues ------------------------------------------------------------------

int TPSUserControls::currentHealth() const {
    return later_.currentHealth;
}
void TPSUserControls::MaxHealthDo() {
    later_.currentHealth = later_.maxHealth;
}

// --- Dumps and registration ----------------------------------------------------------------------

void TPSUserControls::DumpState(engine::StateWriter& w) const {
    w.Number("deathstate", deathstate);
    w.Number("respawnTimer", respawnTimer);
    w.Vec3("m_Move", m_Move.x, m_Move.y, m_Move.z);
    w.Vec3("m_CamForward", m_CamForward.x, m_CamForward.y, m_CamForward.z);
}

ENGINE_REGISTER_COMPONENT(TPSUserControls) {
    t.Field("respawnPos", &TPSUserControls::respawnPos);
}

}  // namespace game
