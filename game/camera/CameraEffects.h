#pragma once
// Camera shake: while shakeDuration is above 0 the object jitters around the local position it
// had when enabled, then sits exactly there again.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class SceneObject;
}

namespace game {

class CameraEffects : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> camTransform;  // object shaken; its own when not set
    float shakeDuration = 0;                        // s of shake left; set by whoever wants a shake
    float shakeAmount = 0.7f;                       // radius of the jitter, m (local)
    float decreaseFactor = 1;                       // shake seconds used per second

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    // Local position the shake returns to.
    engine::Vector3 restPosition() const { return originalPos_; }

private:
    engine::Vector3 originalPos_;
};

}  // namespace game
