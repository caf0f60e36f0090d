#pragma once
// Turns the bicycle's cranks with the rear wheel while the rider pedals (they stand still while
// coasting), and keeps the pedals level.
#include "engine/core/Component.h"
#include "engine/kits/BicycleController.h"

namespace engine {

class BicyclePedals : public Behaviour {
public:
    Ref<BicycleController> bicycle;  // null: found in this object's parents when it starts
    Ref<SceneObject> crank;          // turned about its local x; null: this object
    Ref<SceneObject> leftPedal;      // optional: children of the crank kept level
    Ref<SceneObject> rightPedal;
    float gearRatio = 2.5f;  // rear wheel turns per crank turn

    float crankAngle() const { return run_.value.angle; }  // degrees in [0, 360)

    void Start() override;
    void Update() override;

private:
    struct Runtime {
        Quaternion rest;
        float angle = 0;
        bool setup = false;
    };
    Transform& Crank() const;
    detail::Fresh<Runtime> run_;
};

}  // namespace engine
