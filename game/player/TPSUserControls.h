#pragma once
// The player's input bridge: once per physics step it turns the input layer's move axes into a
// world-space move relative to the camera and hands it to TPSCharacter, and while the player's
// health is gone it runs the death cycle: the death look for 2.5 s of game time, then a respawn at
// the respawn point with full health.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/camera/CamType.h"

namespace engine {
class Animator;
class SceneObject;
}  // namespace engine

namespace game {

class CameraManager;
class InputHandler;
class TPSCharacter;

// --- Plain steps ---------------------------------------------------------------------------------

// The world directions the move axes map to.
struct MoveBasis {
    engine::Vector3 forward;  // vertical axis +1
    engine::Vector3 right;    // horizontal axis +1
};
// Orbit with a camera: the camera's flat forward (zero when it looks straight down or up) and its
// right as it is. Orbit without a camera and Cinematic: world axes. FPS: the player's own flat
// forward and its right.
MoveBasis ComputeMoveBasis(CamType type, bool hasCamera, const engine::Vector3& cameraForward,
                           const engine::Vector3& cameraRight, const engine::Vector3& playerForward,
                           const engine::Vector3& playerRight);

// What one step of the death cycle does.
enum class DeathStep {
    None,     // the cycle runs on
    Begin,    // first step: the death look on, "isDead" true
    Respawn,  // the timer reached 1: the look off, full health, back at the respawn point
};
// respawnTimer grows by kDeathTimerRate × dt (s); deathstate is 0 alive, 1 dead.
DeathStep StepDeathCycle(float& respawnTimer, int& deathstate, float dt);
inline constexpr float kDeathTimerRate = 0.4f;  // 1/s: a death lasts 2.5 s of game time

// --- The component -------------------------------------------------------------------------------

class TPSUserControls : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> respawnPos;  // where the player stands again after a death

    // Run-time state.
    float respawnTimer = 0;        // 0..1 through the death cycle
    int deathstate = 0;            // 0 alive, 1 dead
    engine::Vector3 m_CamForward;  // forward of the last movement basis, world
    engine::Vector3 m_Move;        // last move handed to TPSCharacter, world

    static constexpr const char* kNoCameraWarning =
        "Warning: no main camera found. Third person character needs a Camera tagged "
        "\"MainCamera\", for camera-relative controls.";

    void Start() override;
    void FixedUpdate() override;
    void DumpState(engine::StateWriter& w) const override;

    TPSCharacter* character() const;

private:
    friend struct PlayerTestAccess;

    void DeathCycle(float dt);

    // --- Components of later issues ------------------------------------------------------------
    // The player's HealthManager comes with its own issue. Until then its values are read through
    // these accessors, which answer what its absence means: full health, 100 of 100. `later_`
    // holds them so tests can stand in for the missing component.
    int currentHealth() const;  // HealthManager::currentHealth
    void MaxHealthDo();         // currentHealth = maxHealth, and the bar refreshed
    struct LaterComponents {
        int currentHealth = 100;
        int maxHealth = 100;
    } later_;

    engine::Ref<TPSCharacter> m_Character;
    engine::Ref<CameraManager> m_camManager;
    engine::Ref<InputHandler> ZavInput;
    engine::Ref<engine::SceneObject> m_Cam;  // the main camera's object
    engine::Ref<engine::Animator> m_Animator;
    bool warnedNoRespawn_ = false;
};

}  // namespace game
