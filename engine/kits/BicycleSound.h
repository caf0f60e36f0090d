#pragma once
// The bicycle's sounds: a rolling loop whose volume and pitch rise with speed, and a skid sound
// while a tyre slides.
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/kits/BicycleController.h"

namespace engine {

class BicycleSound : public Behaviour {
public:
    Ref<BicycleController> bicycle;  // null: the controller on this object
    Ref<AudioSource> rollSound;      // looped while rolling
    Ref<AudioSource> skidSound;      // looped while sliding
    float fullSpeed = 25;            // km/h at which the roll is loudest and highest
    float minPitch = 0.7f;           // roll pitch when slow
    float maxPitch = 1.3f;           // roll pitch at fullSpeed
    float skidSlip = 1.6f;           // tyre slip (share of its friction peak) where skidding starts

    void Start() override;
    void Update() override;
    void OnDisable() override;
};

}  // namespace engine
