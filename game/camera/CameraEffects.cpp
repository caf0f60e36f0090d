/*
 * Shakes an object by adding a fresh random offset to a rest position captured on enable, while a
 * countdown runs. The local position is written every frame, shaking or not, so other code that
 * moves it is overridden.
 */
#include "game/camera/CameraEffects.h"

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace game {

void CameraEffects::Awake() {
    if (!camTransform) camTransform = &sceneObject();
}

void CameraEffects::OnEnable() {
    if (!camTransform) camTransform = &sceneObject();
    originalPos_ = camTransform->transform().localPosition();
}

void CameraEffects::Update() {
    engine::SceneObject* target = camTransform.get();
    if (!target) return;
    if (shakeDuration > 0) {
        // Cosmetic: a shake must never shift the simulation's random sequence.
        const engine::Vector3 jitter = engine::Random::Cosmetic().insideUnitSphere() * shakeAmount;
        target->transform().SetLocalPosition(originalPos_ + jitter);
        // A duration of 1 with decreaseFactor 2 lasts half a second.
        shakeDuration -= engine::Time::deltaTime() * decreaseFactor;
    } else {
        // Removes the negative remainder left by the last subtraction.
        shakeDuration = 0;
        target->transform().SetLocalPosition(originalPos_);
    }
}

ENGINE_REGISTER_COMPONENT(CameraEffects) {
    t.Field("camTransform", &CameraEffects::camTransform);
    t.Field("shakeDuration", &CameraEffects::shakeDuration);
    t.Field("shakeAmount", &CameraEffects::shakeAmount);
    t.Field("decreaseFactor", &CameraEffects::decreaseFactor);
}

}  // namespace game
