/*
 * Registers the fields of the post-effect components by name and writes a short state for each
 * component. Nothing is rendered here: the components hold plain values, and the one computed
 * result is DepthOfField::FocusDistance, which turns a camera and a focal point into a depth. Each
 * DumpState writes the enabled flag first and then a chosen part of the settings, so a dump is not
 * a full copy of a component.
 */
#include "engine/render/PostEffects.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"

namespace engine {

// The quoted names are separate from the members they point to, so renaming a member leaves the
// registered name as it was, and a new member stays unregistered until a line is added here.
ENGINE_REGISTER_COMPONENT(Bloom) {
    t.Field("intensity", &Bloom::intensity);
    t.Field("threshold", &Bloom::threshold);
    t.Field("blurSize", &Bloom::blurSize);
    t.Field("blurIterations", &Bloom::blurIterations);
}

ENGINE_REGISTER_COMPONENT(AmbientOcclusion) {
    t.Field("intensity", &AmbientOcclusion::intensity);
    t.Field("radius", &AmbientOcclusion::radius);
    t.Field("sampleCount", &AmbientOcclusion::sampleCount);
    t.Field("downsample", &AmbientOcclusion::downsample);
}

ENGINE_REGISTER_COMPONENT(MotionBlur) {
    t.Field("amount", &MotionBlur::amount);
    t.Field("velocityScale", &MotionBlur::velocityScale);
    t.Field("sampleCount", &MotionBlur::sampleCount);
}

ENGINE_REGISTER_COMPONENT(AntiAliasing) {
    // The same three names stand in the table of AntiAliasing::DumpState, so a new mode needs an
    // entry in both places and a higher bound there.
    RegisterEnum<AntiAliasingMode>("AntiAliasingMode",
                                   {{"FastApproximate", AntiAliasingMode::FastApproximate},
                                    {"Subpixel", AntiAliasingMode::Subpixel},
                                    {"Temporal", AntiAliasingMode::Temporal}});
    t.Field("mode", &AntiAliasing::mode);
    t.Field("sharpness", &AntiAliasing::sharpness);
}

ENGINE_REGISTER_COMPONENT(DepthOfField) {
    t.Field("focalDistance", &DepthOfField::focalDistance);
    t.Field("focalSize", &DepthOfField::focalSize);
    t.Field("aperture", &DepthOfField::aperture);
    t.Field("maxBlurSize", &DepthOfField::maxBlurSize);
    t.Field("focalPoint", &DepthOfField::focalPoint);
    t.Field("highResolution", &DepthOfField::highResolution);
}

ENGINE_REGISTER_COMPONENT(ColorGrading) {
    t.Field("lookupTexture", &ColorGrading::lookupTexture);
    t.Field("contribution", &ColorGrading::contribution);
    t.Field("saturation", &ColorGrading::saturation);
    t.Field("contrast", &ColorGrading::contrast);
    t.Field("exposure", &ColorGrading::exposure);
}

ENGINE_REGISTER_COMPONENT(MobilePostProcessing) {
    t.Field("bloom", &MobilePostProcessing::bloom);
    t.Field("bloomAmount", &MobilePostProcessing::bloomAmount);
    t.Field("bloomThreshold", &MobilePostProcessing::bloomThreshold);
    t.Field("blur", &MobilePostProcessing::blur);
    t.Field("blurAmount", &MobilePostProcessing::blurAmount);
    t.Field("vignette", &MobilePostProcessing::vignette);
    t.Field("vignetteAmount", &MobilePostProcessing::vignetteAmount);
    t.Field("vignetteColor", &MobilePostProcessing::vignetteColor);
    t.Field("lut", &MobilePostProcessing::lut);
    t.Field("lutTexture", &MobilePostProcessing::lutTexture);
    t.Field("lutContribution", &MobilePostProcessing::lutContribution);
}

void Bloom::DumpState(StateWriter& out) const {
    out.Bool("enabled", enabled());
    out.Number("intensity", intensity);
}

void AmbientOcclusion::DumpState(StateWriter& out) const {
    out.Bool("enabled", enabled());
    out.Number("intensity", intensity);
}

void MotionBlur::DumpState(StateWriter& out) const {
    out.Bool("enabled", enabled());
    out.Number("amount", amount);
}

void AntiAliasing::DumpState(StateWriter& out) const {
    static const char* kModes[] = {"FastApproximate", "Subpixel", "Temporal"};
    out.Bool("enabled", enabled());
    const int m = int(mode);
    // The table is indexed by the enum value, so its order must follow the enum. A value outside
    // 0..2, as a cast from an integer can give, is written as a question mark instead of reading
    // past the array.
    out.String("mode", m >= 0 && m < 3 ? kModes[m] : "?");
}

float DepthOfField::FocusDistance(const Camera& camera) const {
    if (SceneObject* fp = focalPoint.get()) {
        const Transform& c = camera.transform();
        // The offset is projected on the view direction, so sideways distance does not count: with
        // the camera at the origin facing (0, 0, 1), an object at (3, 0, 4) gives 4, not 5. An
        // object behind the camera projects to a negative value, which is raised to 0.
        return Mathf::Max(0.0f,
                          Vector3::Dot(fp->transform().position() - c.position(), c.forward()));
    }
    return focalDistance;
}

void DepthOfField::DumpState(StateWriter& out) const {
    out.Bool("enabled", enabled());
    out.Number("focalDistance", focalDistance);
    // While this is true, FocusDistance follows the object and the focalDistance written above is
    // not used.
    out.Bool("hasFocalPoint", bool(focalPoint));
}

void ColorGrading::DumpState(StateWriter& out) const {
    out.Bool("enabled", enabled());
    out.String("lookupTexture", lookupTexture);
    out.Number("contribution", contribution);
}

void MobilePostProcessing::DumpState(StateWriter& out) const {
    out.Bool("enabled", enabled());
    out.Bool("bloom", bloom);
    out.Bool("blur", blur);
    out.Bool("vignette", vignette);
    out.Bool("lut", lut);
}

}  // namespace engine
