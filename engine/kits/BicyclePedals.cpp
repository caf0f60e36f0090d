/*
 * Animates cranks and pedals from the rear wheel's rpm. Start records the crank's rest rotation,
 * and Update, which does nothing before that, accumulates an angle and poses the crank from the
 * rest.
 */
#include "engine/kits/BicyclePedals.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {

Transform& BicyclePedals::Crank() const {
    if (SceneObject* c = crank.get()) return c->transform();
    return transform();
}

void BicyclePedals::Start() {
    Runtime& r = run_.value;
    if (!bicycle) bicycle = GetComponentInParent<BicycleController>();
    r.rest = Crank().localRotation();
    r.setup = true;
}

void BicyclePedals::Update() {
    Runtime& r = run_.value;
    const BicycleController* b = bicycle.get();
    const WheelCollider* rear = b ? b->rear() : nullptr;
    if (!r.setup || !rear) return;
    // Freewheel: the cranks turn with the wheel only while pushed.
    if (b->pedal() > 0 && !b->crashed && rear->rpm() > 0 && gearRatio > 0) {
        // One rpm is 6 degrees per second, so 100 rpm at a ratio of 2.5 turns the cranks 240
        // degrees per second.
        const float degPerSecond = rear->rpm() * 6 / gearRatio;
        r.angle = Mathf::Repeat(r.angle + degPerSecond * Time::deltaTime(), 360);
    }
    Crank().SetLocalRotation(r.rest * Quaternion::Euler(r.angle, 0, 0));
    // The opposite turn cancels the crank's own, which holds for pedals that are its direct
    // children.
    for (SceneObject* p : {leftPedal.get(), rightPedal.get()})
        if (p) p->transform().SetLocalRotation(Quaternion::Euler(-r.angle, 0, 0));
}

ENGINE_REGISTER_COMPONENT(BicyclePedals) {
    t.Field("bicycle", &BicyclePedals::bicycle);
    t.Field("crank", &BicyclePedals::crank);
    t.Field("leftPedal", &BicyclePedals::leftPedal);
    t.Field("rightPedal", &BicyclePedals::rightPedal);
    t.Field("gearRatio", &BicyclePedals::gearRatio);
}

}  // namespace engine
