#pragma once
// The main camera's mode: which camera type runs (first person, orbit, cinematic) and which
// third-person state the orbit camera eases to. Every change of state goes through here; it
// also toggles first person and applies the death look.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "game/camera/CamType.h"
#include "game/camera/TPSCamStates.h"

namespace engine {
class SceneObject;
}

namespace game {

class OrbitCam;

// Colour-grading lookup settings copied onto the camera's grading effect.
struct ColorLookupSettings {
    bool enabled = true;
    std::string lookupTexture;  // lookup table image name; empty: none
    float contribution = 1;     // 0 original colours .. 1 fully graded
};

class CameraManager : public engine::Behaviour {
public:
    CamType camType = CamType::Orbit;
    TPSCamStates tpsCamState = TPSCamStates::TPS;
    int camTypeindex = 0;                         // position in the first-person/orbit toggle
    engine::Ref<engine::SceneObject> gameOverUI;  // shown during the death look
    ColorLookupSettings deathFilter;              // grading during the death look
    ColorLookupSettings mainFilter;               // grading otherwise

    // Time-scale owner of the death look's slow motion.
    static constexpr const char* kDeathTimeScaleOwner = "CameraManager.deathLook";
    static constexpr float kDeathTimeScale = 0.5f;
    static constexpr float kFpsNearClip = 0.12f;   // m
    static constexpr float kOrbitNearClip = 0.3f;  // m

    // A new state restarts the orbit camera's timers; the current state changes nothing.
    void ChangeCamState(TPSCamStates state);
    // As above, and the orbit camera's pivot moves under target (keeping its world pose) and
    // glides to it. A null target changes the state only.
    void ChangeCamState(TPSCamStates state, engine::SceneObject* target);
    // As the targeted one, also when the state is unchanged.
    void ChangeCamState2(TPSCamStates state, engine::SceneObject* target);
    // The camera-switch button: orbit and first person in turn (the first press from the
    // start keeps the orbit view).
    void ChangeCamType();
    // The death look on (death grading, game-over panel, half-speed time) or off.
    void isGameOverFilter(bool state);

    void Start() override;
    void OnDestroy() override;

    OrbitCam* orbitCam() const { return m_OrbitCam.get(); }

private:
    void Retarget(TPSCamStates state, engine::SceneObject* target);
    void ApplyFilter(const ColorLookupSettings& filter);

    engine::Ref<OrbitCam> m_OrbitCam;
    bool deathTimeScale_ = false;  // our time-scale request is active
};

}  // namespace game
