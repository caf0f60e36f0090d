#pragma once
// Post-effect settings as components on a camera's object: the graphics menu turns them on and
// off and tunes them; the app applies what it can.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Camera;

class Bloom : public Behaviour {
public:
    float intensity = 0.5f;  // strength of the glow added, 0..n
    float threshold = 0.9f;  // brightness (0..1) above which pixels glow
    float blurSize = 1;      // spread of the glow, texels
    int blurIterations = 2;  // blur passes, 1..4
    void DumpState(StateWriter& out) const override;
};

class AmbientOcclusion : public Behaviour {
public:
    float intensity = 0.5f;   // darkening strength, 0..4
    float radius = 0.3f;      // sampling radius, m
    int sampleCount = 10;     // samples per pixel
    bool downsample = false;  // half-resolution occlusion (faster)
    void DumpState(StateWriter& out) const override;
};

class MotionBlur : public Behaviour {
public:
    float amount = 0.5f;      // 0 none .. 1 full exposure
    float velocityScale = 1;  // multiplies the camera and object motion
    int sampleCount = 8;      // samples along the motion
    void DumpState(StateWriter& out) const override;
};

enum class AntiAliasingMode { FastApproximate, Subpixel, Temporal };

class AntiAliasing : public Behaviour {
public:
    AntiAliasingMode mode = AntiAliasingMode::FastApproximate;
    float sharpness = 0.5f;  // 0 soft .. 1 sharp
    void DumpState(StateWriter& out) const override;
};

class DepthOfField : public Behaviour {
public:
    float focalDistance = 10;     // distance in focus when there is no focal point, m
    float focalSize = 0.05f;      // depth range in focus, as a fraction of the far plane
    float aperture = 0.5f;        // blur growth away from the focus, 0..1
    float maxBlurSize = 2;        // texels
    Ref<SceneObject> focalPoint;  // when set, the focus follows this object
    bool highResolution = false;

    // The distance in focus for a camera: along its view axis to the focal point when there is
    // one, else focalDistance, m.
    float FocusDistance(const Camera& camera) const;
    void DumpState(StateWriter& out) const override;
};

class ColorGrading : public Behaviour {
public:
    std::string lookupTexture;  // name of the colour lookup table image; empty: none
    float contribution = 1;     // 0 original colours .. 1 fully graded
    float saturation = 1;       // 0 grey .. 1 unchanged .. 2 vivid
    float contrast = 1;         // 1 unchanged
    float exposure = 0;         // stops added
    void DumpState(StateWriter& out) const override;
};

// The cheap all-in-one effect of the phone build.
class MobilePostProcessing : public Behaviour {
public:
    bool bloom = false;
    float bloomAmount = 1;        // 0..5
    float bloomThreshold = 0.6f;  // 0..1
    bool blur = false;
    float blurAmount = 1;  // 0..1
    bool vignette = false;
    float vignetteAmount = 0.5f;  // 0..1 darkening at the corners
    Color vignetteColor = Color::black;
    bool lut = false;
    std::string lutTexture;     // lookup table image name
    float lutContribution = 1;  // 0..1
    void DumpState(StateWriter& out) const override;
};

}  // namespace engine
