/*
 * Holds the camera mode and passes state changes on to the orbit camera on the same object, which
 * is looked up once in Start. State changes restart that camera's timers and may move its pivot,
 * while the type toggle sets only the mode and the near clip plane. The death look combines
 * grading, a panel and a named time-scale request that must be released again.
 */
#include "game/camera/CameraManager.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/PostEffects.h"
#include "game/camera/OrbitCam.h"

namespace game {

void CameraManager::Start() {
    m_OrbitCam = GetComponent<OrbitCam>();
    if (engine::SceneObject* ui = gameOverUI.get()) ui->SetActive(false);
}

void CameraManager::OnDestroy() {
    // A camera destroyed during the death look must not leave the game in slow motion.
    if (deathTimeScale_) engine::Time::ClearTimeScale(kDeathTimeScaleOwner);
    deathTimeScale_ = false;
}

void CameraManager::ChangeCamState(TPSCamStates state) {
    if (state == tpsCamState) return;
    tpsCamState = state;
    if (OrbitCam* cam = m_OrbitCam.get()) cam->resetTimer();
}

// An unchanged state returns early even when target differs; ChangeCamState2 is the call that
// moves the pivot within the same state.
void CameraManager::ChangeCamState(TPSCamStates state, engine::SceneObject* target) {
    if (state == tpsCamState) return;
    Retarget(state, target);
}

void CameraManager::ChangeCamState2(TPSCamStates state, engine::SceneObject* target) {
    Retarget(state, target);
}

// The state is stored even when there is no orbit camera or target. Timers restart in both
// targeted and untargeted calls, but the pivot and nextTarget change only with a target.
void CameraManager::Retarget(TPSCamStates state, engine::SceneObject* target) {
    OrbitCam* cam = m_OrbitCam.get();
    if (cam) {
        cam->resetTimer();
        if (target) {
            if (engine::SceneObject* pivot = cam->Target.get()) {
                // The pivot keeps its world pose when reparented, so the view does not jump at the
                // moment of the switch.
                pivot->transform().SetParent(&target->transform(), true);
            }
            cam->nextTarget = target;
        } else {
            engine::Log::Warning("CameraManager: state change without a target keeps the pivot");
        }
    }
    tpsCamState = state;
}

// The index starts at 0 while the type starts as Orbit, so presses give Orbit, FPS, Orbit, FPS. An
// index of -1 goes straight to FPS; from -3 two presses only count up to -1 and leave the type
// alone.
void CameraManager::ChangeCamType() {
    engine::Camera* camera = GetComponent<engine::Camera>();
    if (camTypeindex >= 1 || camTypeindex == -1) {
        camTypeindex = 0;
        camType = CamType::FPS;
        if (camera) camera->nearClipPlane = kFpsNearClip;
    } else if (camTypeindex == 0) {
        camTypeindex = 1;
        camType = CamType::Orbit;
        if (camera) camera->nearClipPlane = kOrbitNearClip;
    } else {
        ++camTypeindex;  // below -1 it only counts up
    }
}

void CameraManager::ApplyFilter(const ColorLookupSettings& filter) {
    engine::ColorGrading* grading = GetComponent<engine::ColorGrading>();
    if (!grading) return;
    grading->SetEnabled(filter.enabled);
    grading->lookupTexture = filter.lookupTexture;
    grading->contribution = filter.contribution;
}

// Without a grading effect the filter step does nothing, yet the panel and time scale still
// change.
void CameraManager::isGameOverFilter(bool state) {
    ApplyFilter(state ? deathFilter : mainFilter);
    if (engine::SceneObject* ui = gameOverUI.get()) ui->SetActive(state);
    // An owner of its own: a pause opened during the death look stays in force.
    if (state)
        engine::Time::RequestTimeScale(kDeathTimeScaleOwner, kDeathTimeScale);
    else
        engine::Time::ClearTimeScale(kDeathTimeScaleOwner);
    // Remembered so that OnDestroy releases the request only while it is held.
    deathTimeScale_ = state;
}

ENGINE_REGISTER_STRUCT(ColorLookupSettings) {
    s.Field("enabled", &ColorLookupSettings::enabled);
    s.Field("lookupTexture", &ColorLookupSettings::lookupTexture);
    s.Field("contribution", &ColorLookupSettings::contribution);
}

ENGINE_REGISTER_COMPONENT(CameraManager) {
    t.Field("camType", &CameraManager::camType);
    t.Field("tpsCamState", &CameraManager::tpsCamState);
    t.Field("camTypeindex", &CameraManager::camTypeindex);
    t.Field("gameOverUI", &CameraManager::gameOverUI);
    t.Field("deathFilter", &CameraManager::deathFilter);
    t.Field("mainFilter", &CameraManager::mainFilter);
    t.Method("ChangeCamType", &CameraManager::ChangeCamType);
    t.Method("ChangeCamState",
             static_cast<void (CameraManager::*)(TPSCamStates)>(&CameraManager::ChangeCamState));
    t.Method("isGameOverFilter", &CameraManager::isGameOverFilter);
}

}  // namespace game
