#pragma once
// Look input for the orbit camera: the handler's look deltas turn and tilt it, the scroll axis
// zooms, and on the desktop the cursor is captured while the camera is the player's.
#include <string>

#include "engine/core/Component.h"

namespace game {

class InputHandler;
class OrbitCam;

class OrbitCamMouse : public engine::Behaviour {
public:
    bool LockCursorOnMouseDown = true;  // capture and hide the cursor while playing
    bool AllowRotate = true;
    float RotateSpeed = 200;        // degrees per look unit per second, keyboard and mouse
    float mobileRotateSpeed = 200;  // the same on touch, times the sensitivity
    bool AllowTilt = true;
    float TiltSpeed = 100;        // degrees per look unit per second, keyboard and mouse
    float mobileTiltSpeed = 100;  // the same on touch, times the sensitivity
    bool AllowZoom = true;
    float ZoomSpeed = 500;  // m per axis unit per second
    std::string ZoomInputAxis = "Mouse ScrollWheel";
    float camSensivity = 0.6f;  // orbit sensitivity (from the settings)
    float aimSensivity = 0.6f;  // sensitivity while aiming (from the settings)

    // A stored sensitivity of 0 or less reads as this.
    static constexpr float kDefaultSensitivity = 0.6f;

    void Start() override;
    void Update() override;

    // Whether the cursor should be captured now: not while the game is paused or a shop or
    // cutscene has the camera, so mouse-driven panels stay usable.
    bool WantsCursorLock() const;

private:
    engine::Ref<OrbitCam> m_OrbitCam;
    engine::Ref<InputHandler> ZavInput;
};

// A stored sensitivity, or the default for a value of 0 or less.
float SensitivityOrDefault(float stored);

}  // namespace game
