/*
 * Drives two looping audio sources from the bicycle's speed and tyre slip. Update sets the volume
 * and pitch, then starts or stops each loop; either source may be null.
 */
#include "engine/kits/BicycleSound.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/kits/DriveMath.h"

namespace engine {

namespace {
// Acts only on a change of state, so a loop that is already playing is not restarted every frame.
void Keep(AudioSource& s, bool on) {
    if (on && !s.isPlaying()) {
        s.loop = true;
        s.Play();
    } else if (!on && s.isPlaying()) {
        s.Stop();
    }
}
}  // namespace

void BicycleSound::Start() {
    if (!bicycle) bicycle = GetComponent<BicycleController>();
}

void BicycleSound::Update() {
    const BicycleController* b = bicycle.get();
    if (!b) return;
    // The floor of 1 km/h avoids dividing by zero when fullSpeed is 0.
    const float t = Mathf::Clamp01(b->speed() / std::max(fullSpeed, 1.0f));
    if (AudioSource* s = rollSound.get()) {
        // At the default fullSpeed the roll starts above 0.5 km/h.
        const bool rolling = t > 0.02f && !b->crashed;
        s->volume = t;
        s->pitch = Mathf::Lerp(minPitch, maxPitch, t);
        Keep(*s, rolling);
    }
    if (AudioSource* s = skidSound.get()) {
        float slip = 0;
        if (b->front()) slip = std::max(slip, WheelSlipAmount(*b->front()));
        if (b->rear()) slip = std::max(slip, WheelSlipAmount(*b->rear()));
        // Rises from silent at skidSlip to full at twice that: with 1.6, a slip of 2.4 plays at
        // half volume.
        s->volume = Mathf::Clamp01((slip - skidSlip) / std::max(skidSlip, 0.1f));
        Keep(*s, slip > skidSlip);
    }
}

void BicycleSound::OnDisable() {
    if (AudioSource* s = rollSound.get()) s->Stop();
    if (AudioSource* s = skidSound.get()) s->Stop();
}

ENGINE_REGISTER_COMPONENT(BicycleSound) {
    t.Field("bicycle", &BicycleSound::bicycle);
    t.Field("rollSound", &BicycleSound::rollSound);
    t.Field("skidSound", &BicycleSound::skidSound);
    t.Field("fullSpeed", &BicycleSound::fullSpeed);
    t.Field("minPitch", &BicycleSound::minPitch);
    t.Field("maxPitch", &BicycleSound::maxPitch);
    t.Field("skidSlip", &BicycleSound::skidSlip);
}

}  // namespace engine
