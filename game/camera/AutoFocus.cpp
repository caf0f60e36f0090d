/*
 * Each physics step casts a ray from the camera, turns the outcome into a target distance and
 * moves the effect's focal distance part of the way there. The eased value lives in the effect
 * itself, so each step continues from whatever distance is stored there.
 */
#include "game/camera/AutoFocus.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/PostEffects.h"

namespace game {

using engine::Mathf;

float FocusTarget(bool hit, float hitDistance, float threshold, float farClip) {
    return hit ? hitDistance + threshold : farClip;
}

// With dt 0.02 and damp 5 the step covers a tenth of the gap: from 10 towards 20 it gives 11, then
// 11.9. The approach slows as the gap shrinks.
float FocusStep(float current, float target, float dt, float damp) {
    return Mathf::Lerp(current, target, dt * damp);
}

void AutoFocus::FixedUpdate() {
    engine::Camera* camera = mainCam.get();
    engine::DepthOfField* effect = dof.get();
    if (!camera || !effect) return;
    const engine::Transform& view = camera->transform();
    engine::RaycastHit hit;
    const bool hitSomething =
        engine::Physics::Raycast(view.position(), view.forward(), hit, RayDistance);
    // Said when the outcome changes, not fifty times a second.
    if (int(hitSomething) != lastOutcome_) {
        lastOutcome_ = int(hitSomething);
        if (hitSomething) {
            // Formatted on the stack: the line costs no heap allocation.
            char line[96];  // room for the longest float %f prints
            std::snprintf(line, sizeof line, "Ray hit at- %f", double(hit.distance));
            engine::Log::Info(line);
        } else {
            engine::Log::Info("Ray Doesnt hit");
        }
    }
    // On a miss the hit distance is ignored and the far clip plane is used.
    const float target = FocusTarget(hitSomething, hit.distance, threshold, camera->farClipPlane);
    effect->focalDistance =
        FocusStep(effect->focalDistance, target, engine::Time::deltaTime(), damp);
    // Placed after the easing, so the point sits at the new focal distance along the view, not at
    // the hit.
    if (engine::SceneObject* point = effect->focalPoint.get()) {
        point->transform().SetPosition(view.position() + view.forward() * effect->focalDistance);
    }
}

ENGINE_REGISTER_COMPONENT(AutoFocus) {
    t.Field("mainCam", &AutoFocus::mainCam);
    t.Field("dof", &AutoFocus::dof);
    t.Field("threshold", &AutoFocus::threshold);
    t.Field("RayDistance", &AutoFocus::RayDistance);
    t.Field("damp", &AutoFocus::damp);
}

}  // namespace game
