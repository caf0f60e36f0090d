/*
 * Registers the light's editable fields and enum names, and keeps the light in the current
 * RenderSystem's set from OnEnable until OnDisable.
 */
#include "engine/render/Light.h"

#include "engine/core/SceneObject.h"
#include "engine/render/RenderSystem.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Light) {
    RegisterEnum<LightType>("LightType", {{"Directional", LightType::Directional},
                                          {"Point", LightType::Point},
                                          {"Spot", LightType::Spot}});
    RegisterEnum<LightShadows>(
        "LightShadows",
        {{"None", LightShadows::None}, {"Hard", LightShadows::Hard}, {"Soft", LightShadows::Soft}});
    t.Field("type", &Light::type);
    t.Field("color", &Light::color);
    t.Field("intensity", &Light::intensity);
    t.Field("range", &Light::range);
    t.Field("spotAngle", &Light::spotAngle);
    t.Field("shadows", &Light::shadows);
}

// Read from the transform on each call, so turning the object turns the light; position plays no
// part.
Vector3 Light::direction() const {
    return transform().forward();
}

void Light::OnEnable() {
    RenderSystem::Current().AddLight(*this);
}
void Light::OnDisable() {
    RenderSystem::Current().RemoveLight(*this);
}

// Writes only the enabled flag and intensity; the type, colour, range, spot angle and shadows are
// left out.
void Light::DumpState(StateWriter& out) const {
    out.Bool("enabled", enabled());
    out.Number("intensity", intensity);
}

}  // namespace engine
