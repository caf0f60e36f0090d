#pragma once
// Keyboard orbiting for the orbit camera (optional on the camera): axes turn and tilt it, keys
// or an axis zoom. Reads the engine's input directly.
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Input.h"

namespace game {

class OrbitCam;

class OrbitCamKeys : public engine::Behaviour {
public:
    bool AllowRotate = true;
    float RotateSpeed = 100;  // degrees per axis unit per second
    std::string RotateInputAxis = "Horizontal";
    bool AllowZoom = true;
    float ZoomSpeed = 10;            // m per second
    bool ZoomUsesInputAxis = false;  // zoom by ZoomInputAxis instead of the two keys
    std::string ZoomInputAxis = "KbCameraZoom";
    engine::KeyCode ZoomOutKey = engine::KeyCode::F;  // held: farther
    engine::KeyCode ZoomInKey = engine::KeyCode::R;   // held: nearer
    bool AllowTilt = true;
    float TiltSpeed = 50;  // degrees per axis unit per second
    std::string TiltInputAxis = "Vertical";

    // Axis values this close to 0 are ignored.
    static constexpr float kAxisDeadZone = 0.001f;

    void Start() override;
    void Update() override;

private:
    engine::Ref<OrbitCam> m_OrbitCam;
};

}  // namespace game
