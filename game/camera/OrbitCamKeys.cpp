/*
 * Turns held keys and axes into changes of the orbit camera's wanted distance, yaw and tilt. It
 * never moves the camera: OrbitCam limits and eases these values in its late update, so nothing is
 * clamped here. Start finds the OrbitCam on the same object, and without one Update does nothing.
 */
#include "game/camera/OrbitCamKeys.h"

#include "engine/core/Time.h"
#include "game/camera/OrbitCam.h"

namespace game {

using engine::Input;

namespace {
// The axis value when it is beyond the dead zone, else 0.
float Live(float axis) {
    // Values past the dead zone are not rescaled: 0.0005 gives 0, 0.5 stays 0.5.
    return (axis > OrbitCamKeys::kAxisDeadZone || axis < -OrbitCamKeys::kAxisDeadZone) ? axis
                                                                                       : 0.0f;
}
}  // namespace

void OrbitCamKeys::Start() {
    m_OrbitCam = GetComponent<OrbitCam>();
}

void OrbitCamKeys::Update() {
    OrbitCam* cam = m_OrbitCam.get();
    if (!cam) return;
    const float dt = engine::Time::deltaTime();
    // A full axis at speed 100 over a 0.02 s frame adds 2 degrees.
    if (AllowRotate) cam->Rotation += Live(Input::GetAxisRaw(RotateInputAxis)) * RotateSpeed * dt;
    if (AllowZoom) {
        if (ZoomUsesInputAxis) {
            cam->Distance += Live(Input::GetAxisRaw(ZoomInputAxis)) * ZoomSpeed * dt;
        } else {
            // The keys are tested separately, so holding both cancels out.
            if (Input::GetKey(ZoomOutKey)) cam->Distance += ZoomSpeed * dt;
            if (Input::GetKey(ZoomInKey)) cam->Distance -= ZoomSpeed * dt;
        }
    }
    if (AllowTilt) cam->Tilt += Live(Input::GetAxisRaw(TiltInputAxis)) * TiltSpeed * dt;
}

ENGINE_REGISTER_COMPONENT(OrbitCamKeys) {
    t.Field("AllowRotate", &OrbitCamKeys::AllowRotate);
    t.Field("RotateSpeed", &OrbitCamKeys::RotateSpeed);
    t.Field("RotateInputAxis", &OrbitCamKeys::RotateInputAxis);
    t.Field("AllowZoom", &OrbitCamKeys::AllowZoom);
    t.Field("ZoomSpeed", &OrbitCamKeys::ZoomSpeed);
    t.Field("ZoomUsesInputAxis", &OrbitCamKeys::ZoomUsesInputAxis);
    t.Field("ZoomInputAxis", &OrbitCamKeys::ZoomInputAxis);
    t.Field("ZoomOutKey", &OrbitCamKeys::ZoomOutKey);
    t.Field("ZoomInKey", &OrbitCamKeys::ZoomInKey);
    t.Field("AllowTilt", &OrbitCamKeys::AllowTilt);
    t.Field("TiltSpeed", &OrbitCamKeys::TiltSpeed);
    t.Field("TiltInputAxis", &OrbitCamKeys::TiltInputAxis);
}

}  // namespace game
