#pragma once
// Exposure areas: entering a trigger volume that carries the exposure-area component blends the
// colour grading's contrast to the area's exposure over a few seconds; leaving blends it back to
// the value from before the area.
#include "engine/core/Component.h"

namespace engine {
class ColorGrading;
class Collider;
class SceneObject;
}  // namespace engine

namespace game {

// The blend between two contrast values. Each enter and exit restarts it from the contrast
// reached so far, so a quick exit turns back smoothly.
struct ExposureBlend {
    float lastexposure = 0;  // contrast the blend starts from
    float newexposure = 0;   // contrast it ends at
    float exposure = 0;      // contrast now
    float time = 0;          // progress 0..1
    bool isAutoExposuring = false;

    // Progress per second at speed 1: the default speed 5 takes 4 s.
    static constexpr float kRatePerSpeed = 0.05f;

    void Enter(float currentContrast, float areaExposure);
    void Exit(float currentContrast);
    // Advances by dt s; returns true (with the contrast to apply) while blending.
    bool Step(float dt, float speed, float& contrast);
};

// The area's exposure when the object carries the exposure-area component ("PostFxVolume").
bool FindAreaExposure(const engine::SceneObject& object, float& exposure);

class AutoExposureHost : public engine::Behaviour {
public:
    engine::Ref<engine::ColorGrading> postfx;  // the effect whose contrast is driven
    float Speed = 5;                           // blend speed (5: 4 s)

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void Update() override;

    const ExposureBlend& blend() const { return blend_; }

private:
    ExposureBlend blend_;
};

}  // namespace game
