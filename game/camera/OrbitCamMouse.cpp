/*
 * Feeds look and zoom input into the orbit camera's wanted yaw, tilt and distance, and decides
 * each frame whether the cursor is locked. Look input comes from the InputHandler and zoom from an
 * on-screen axis; OrbitCam later clamps and eases the result. The sensitivities are read once in
 * Start, so stored settings changed afterwards need another read to take effect.
 */
#include "game/camera/OrbitCamMouse.h"

#include "engine/core/Time.h"
#include "engine/services/Preferences.h"
#include "engine/ui/Input.h"
#include "engine/ui/OnScreenControls.h"
#include "game/camera/CameraManager.h"
#include "game/camera/OrbitCam.h"
#include "game/input/InputHandler.h"
#include "game/shell/Constants.h"

namespace game {

using engine::CursorLockMode;
using engine::Input;

float SensitivityOrDefault(float stored) {
    // Zero, negative and NaN all fail the comparison and give the default, so the stored value
    // cannot freeze or invert the camera.
    return stored > 0 ? stored : OrbitCamMouse::kDefaultSensitivity;
}

void OrbitCamMouse::Start() {
    m_OrbitCam = GetComponent<OrbitCam>();
    ZavInput = InputHandler::Find();
    camSensivity =
        SensitivityOrDefault(engine::Prefs::GetFloat(Constants::cameraSensivityPrefConst));
    aimSensivity = SensitivityOrDefault(engine::Prefs::GetFloat(Constants::aimSensivityPrefConst));
}

bool OrbitCamMouse::WantsCursorLock() const {
    // A stopped clock frees the cursor. Without a camera manager the camera counts as not
    // cinematic.
    if (engine::Time::timeScale() <= 0) return false;
    const OrbitCam* cam = m_OrbitCam.get();
    const CameraManager* manager = cam ? cam->cameraManager() : nullptr;
    return !manager || manager->camType != CamType::Cinematic;
}

void OrbitCamMouse::Update() {
    OrbitCam* cam = m_OrbitCam.get();
    if (!cam) return;
    const float dt = engine::Time::deltaTime();
    const InputHandler* input = ZavInput.get();
    const float lookX = input ? input->lookX : 0;
    const float lookY = input ? input->lookY : 0;
    const bool touch = input && input->isMobileControl;
    const CameraManager* manager = cam->cameraManager();
    const bool aiming = manager && manager->tpsCamState == TPSCamStates::AimView;
    const float sensitivity = aiming ? aimSensivity : camSensivity;

    if (AllowZoom) {
        // Subtracted, so a positive axis brings the camera nearer.
        cam->Distance -= engine::OnScreenControls::GetAxisRaw(ZoomInputAxis) * ZoomSpeed * dt;
    }
    const bool lock = LockCursorOnMouseDown && WantsCursorLock();
    if (lock) {
        Input::SetCursorLockState(CursorLockMode::Locked);
        Input::SetCursorVisible(false);
    } else if (LockCursorOnMouseDown) {
        // Reached when locking is enabled but not wanted now; with LockCursorOnMouseDown off, the
        // cursor is left alone.
        Input::SetCursorLockState(CursorLockMode::None);
        Input::SetCursorVisible(true);
    }
    if (AllowTilt) {
        // The sensitivity, including the aiming one, scales touch input only; otherwise the plain
        // speed applies.
        const float speed = touch ? mobileTiltSpeed * sensitivity : TiltSpeed;
        cam->Tilt -= lookY * speed * dt;
    }
    if (AllowRotate) {
        const float speed = touch ? mobileRotateSpeed * sensitivity : RotateSpeed;
        cam->Rotation += lookX * speed * dt;
    } else if (LockCursorOnMouseDown) {
        // Runs after the lock above and undoes it, so a camera that may not rotate leaves the
        // cursor free.
        Input::SetCursorLockState(CursorLockMode::None);
        Input::SetCursorVisible(true);
    }
}

ENGINE_REGISTER_COMPONENT(OrbitCamMouse) {
    t.Field("LockCursorOnMouseDown", &OrbitCamMouse::LockCursorOnMouseDown);
    t.Field("AllowRotate", &OrbitCamMouse::AllowRotate);
    t.Field("RotateSpeed", &OrbitCamMouse::RotateSpeed);
    t.Field("mobileRotateSpeed", &OrbitCamMouse::mobileRotateSpeed);
    t.Field("AllowTilt", &OrbitCamMouse::AllowTilt);
    t.Field("TiltSpeed", &OrbitCamMouse::TiltSpeed);
    t.Field("mobileTiltSpeed", &OrbitCamMouse::mobileTiltSpeed);
    t.Field("AllowZoom", &OrbitCamMouse::AllowZoom);
    t.Field("ZoomSpeed", &OrbitCamMouse::ZoomSpeed);
    t.Field("ZoomInputAxis", &OrbitCamMouse::ZoomInputAxis);
    t.Field("camSensivity", &OrbitCamMouse::camSensivity);
    t.Field("aimSensivity", &OrbitCamMouse::aimSensivity);
}

}  // namespace game
