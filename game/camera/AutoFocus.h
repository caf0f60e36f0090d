#pragma once
// Automatic focus: every physics step a ray along the camera's view finds what is ahead and the
// depth-of-field focus eases towards it (or towards the far clip when nothing is there).
#include "engine/core/Component.h"

namespace engine {
class Camera;
class DepthOfField;
}  // namespace engine

namespace game {

// Distance to focus at: just behind a hit, else the far clip, m.
float FocusTarget(bool hit, float hitDistance, float threshold, float farClip);
// The focus after one step of dt s eased at damp 1/s.
float FocusStep(float current, float target, float dt, float damp);

class AutoFocus : public engine::Behaviour {
public:
    engine::Ref<engine::Camera> mainCam;    // the camera whose view is measured
    engine::Ref<engine::DepthOfField> dof;  // the effect whose focus is driven
    float threshold = 0.5f;                 // m added behind the hit
    float RayDistance = 45;                 // m, length of the ray
    float damp = 5;                         // easing rate of the focus, 1/s

    void FixedUpdate() override;

private:
    int lastOutcome_ = -1;  // 1 hit, 0 miss: logged when it changes
};

}  // namespace game
