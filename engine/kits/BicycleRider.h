#pragma once
// Leans the rider with the bicycle: a further lean into the turn beyond the bicycle's own, and a
// little into the steering, eased. It turns `rider` (a pivot above the rider's rig that nothing
// else poses) about its local forward from the pose it had when this was enabled, and puts it
// back when disabled. It may sit on the bicycle or on the player.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/kits/BicycleController.h"

namespace engine {

class BicycleRider : public Behaviour {
public:
    Ref<BicycleController> bicycle;  // null: found in this object's parents when enabled
    Ref<SceneObject> rider;          // the lean pivot; null: this object
    float leanShare = 0.3f;          // extra rider lean per degree of bicycle lean
    float steerLean = 8;             // degrees of lean at full steer input
    float maxLean = 25;              // degrees: the most the rider adds
    float leanSpeed = 90;            // degrees/s the rider's lean follows

    float riderLean() const { return run_.value.lean; }  // degrees added now, right positive

    void OnEnable() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    struct Runtime {
        Quaternion rest;
        float lean = 0;
        bool hasRest = false;
    };
    Transform& Pivot() const;
    detail::Fresh<Runtime> run_;
};

}  // namespace engine
