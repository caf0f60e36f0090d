#pragma once
// A light. The grey-box app lights everything with the first directional light (the sun) and the
// weather's ambient colour.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

enum class LightType { Directional, Point, Spot };
enum class LightShadows { None, Hard, Soft };

class Light : public Behaviour {
public:
    LightType type = LightType::Directional;
    Color color = Color::white;
    float intensity = 1;   // brightness multiplier, 1 = full
    float range = 10;      // reach of point and spot lights, m
    float spotAngle = 30;  // full cone angle of a spot light, degrees
    LightShadows shadows = LightShadows::None;

    // The direction the light travels (its object's +z), world space.
    Vector3 direction() const;

    void OnEnable() override;
    void OnDisable() override;
    void DumpState(StateWriter& out) const override;
};

}  // namespace engine
