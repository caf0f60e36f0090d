/*
 * Contrast is driven by a small state machine: trigger callbacks start a blend, and Update
 * advances it once per frame and writes the result to the grading effect. Enter stores the
 * contrast found on arrival as the start value, and Exit reuses that stored value as its goal, so
 * Exit relies on an Enter before it. Nothing is written to the effect while no blend runs.
 */
#include "game/camera/AutoExposureHost.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/PostEffects.h"

namespace game {

void ExposureBlend::Enter(float currentContrast, float areaExposure) {
    lastexposure = currentContrast;
    newexposure = areaExposure;
    time = 0;
    isAutoExposuring = true;
}

// The goal must be read from lastexposure before that field is overwritten. Entering at contrast
// 10 for an area of 30 and leaving at 15 gives a blend from 15 back to 10, again over the full
// duration.
void ExposureBlend::Exit(float currentContrast) {
    newexposure = lastexposure;
    lastexposure = currentContrast;
    time = 0;
    isAutoExposuring = true;
}

bool ExposureBlend::Step(float dt, float speed, float& contrast) {
    if (!isAutoExposuring) return false;
    // At speed 5 progress grows by 0.25 per second, so after 2 s it is 0.5 and a blend from 10 to
    // 30 stands at 20. A long frame can push it past 1, hence the clamp below.
    if (time <= 1) time += dt * kRatePerSpeed * speed;
    exposure = lastexposure + (newexposure - lastexposure) * engine::Mathf::Clamp01(time);
    contrast = exposure;
    // The end value has already been handed out in this call, so the caller still gets true and
    // applies it; the next call returns false.
    if (time >= 1) {
        isAutoExposuring = false;
        time = 0;
    }
    return true;
}

bool FindAreaExposure(const engine::SceneObject& object, float& exposure) {
    // The area component belongs to the graphics settings; it is reached by its registered
    // name so this side needs none of its code.
    const engine::TypeInfo* type = engine::TypeRegistry::Find("PostFxVolume");
    if (!type) return false;
    const engine::Component* area = object.GetComponent(*type);
    if (!area) return false;
    const engine::FieldInfo* field = type->FindField("exposure");
    // The kind is checked before the raw field address is read as a float. On each failing path
    // exposure keeps the caller's value.
    if (!field || field->type->kind != engine::ValueKind::Float) return false;
    exposure = *static_cast<const float*>(field->Address(area));
    return true;
}

void AutoExposureHost::OnTriggerEnter(engine::Collider& other) {
    engine::ColorGrading* grading = postfx.get();
    float area = 0;
    if (!grading || !FindAreaExposure(other.sceneObject(), area)) {
        engine::Log::Info("Not Detected Exposure Enter");
        return;
    }
    blend_.Enter(grading->contrast, area);
    char line[160];  // room for two of the longest floats %f prints
    std::snprintf(line, sizeof line, "Detected Exposure Enter %f %f", double(blend_.lastexposure),
                  double(blend_.newexposure));
    engine::Log::Info(line);
}

void AutoExposureHost::OnTriggerExit(engine::Collider& other) {
    engine::ColorGrading* grading = postfx.get();
    float area = 0;
    if (!grading || !FindAreaExposure(other.sceneObject(), area)) {
        engine::Log::Info("Not Detected Exposure Exit");
        return;
    }
    blend_.Exit(grading->contrast);
    engine::Log::Info("Detected Exposure Exit");
}

void AutoExposureHost::Update() {
    engine::ColorGrading* grading = postfx.get();
    if (!grading) return;
    float contrast = 0;
    if (!blend_.Step(engine::Time::deltaTime(), Speed, contrast)) return;
    grading->contrast = contrast;
    // Every frame of a blend: formatted on the stack, so the line costs no heap allocation.
    char line[96];  // room for the longest float %f prints
    std::snprintf(line, sizeof line, "Change Exposure %f", double(contrast));
    engine::Log::Info(line);
}

ENGINE_REGISTER_COMPONENT(AutoExposureHost) {
    t.Field("postfx", &AutoExposureHost::postfx);
    t.Field("Speed", &AutoExposureHost::Speed);
}

}  // namespace game
