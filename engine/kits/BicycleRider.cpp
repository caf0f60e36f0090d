/*
 * Eases an added lean onto a pivot after the frame's updates. OnEnable stores the pivot's rest
 * rotation, LateUpdate poses from it and OnDisable restores it.
 */
#include "engine/kits/BicycleRider.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {

Transform& BicycleRider::Pivot() const {
    if (SceneObject* r = rider.get()) return r->transform();
    return transform();
}

void BicycleRider::OnEnable() {
    if (!bicycle) bicycle = GetComponentInParent<BicycleController>();
    run_.value.rest = Pivot().localRotation();
    run_.value.hasRest = true;
    run_.value.lean = 0;
}

void BicycleRider::LateUpdate() {
    Runtime& r = run_.value;
    const BicycleController* b = bicycle.get();
    float want = 0;
    // With the defaults, a 20 degree lean and half steer to the right give 20 * 0.3 + 0.5 * 8 = 10
    // degrees. A crashed or missing bicycle eases back to 0.
    if (b && !b->crashed)
        want = Mathf::Clamp(b->lean() * leanShare + b->steerInput() * steerLean, -maxLean, maxLean);
    r.lean = Mathf::MoveTowards(r.lean, want, leanSpeed * Time::deltaTime());
    // Leaning right turns the top towards +x: a negative turn about forward.
    Pivot().SetLocalRotation(r.rest * Quaternion::Euler(0, 0, -r.lean));
}

void BicycleRider::OnDisable() {
    Runtime& r = run_.value;
    // Without a recorded rest there is no pose to put back, so the pivot is left alone.
    if (r.hasRest) Pivot().SetLocalRotation(r.rest);
    r.lean = 0;
}

ENGINE_REGISTER_COMPONENT(BicycleRider) {
    t.Field("bicycle", &BicycleRider::bicycle);
    t.Field("rider", &BicycleRider::rider);
    t.Field("leanShare", &BicycleRider::leanShare);
    t.Field("steerLean", &BicycleRider::steerLean);
    t.Field("maxLean", &BicycleRider::maxLean);
    t.Field("leanSpeed", &BicycleRider::leanSpeed);
}

}  // namespace engine
