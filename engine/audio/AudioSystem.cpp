/*
 * Turns the enabled sources and the listener into a flat list of voices that a mixer can play. A
 * frame hook added in the constructor drives Advance, which moves the source clocks that the pause
 * does not hold; CollectVoices reads those clocks and works out volume, pan and pitch without
 * changing a source. Removing a source leaves a null in the list until the next Advance, so code
 * walking it must expect nulls. The hook captures this, so the destructor has to remove it.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine {

AudioSystem::AudioSystem(Engine& engine) : engine_(&engine) {
    sources_.reserve(256);
    listeners_.reserve(4);
    // At the start of the frame, with this frame's scaled time: a clip played during a frame
    // has time 0 at its end, one frame's worth after the next.
    hook_ = engine.AddHook(
        Stage::FrameBegin, [this] { Advance(engine_->time().deltaTime()); }, 100);
}

AudioSystem::~AudioSystem() {
    engine_->RemoveHook(hook_);
}

AudioSystem& AudioSystem::Current() {
    return Engine::Current().GetSubsystem<AudioSystem>();
}

void AudioSystem::AddSource(AudioSource& s) {
    if (std::find(sources_.begin(), sources_.end(), &s) == sources_.end()) sources_.push_back(&s);
}

void AudioSystem::RemoveSource(AudioSource& s) {
    auto it = std::find(sources_.begin(), sources_.end(), &s);
    if (it == sources_.end()) return;
    *it = nullptr;  // a hole: the clock or the mixer may be walking the list
    sourceHoles_ = true;
}

void AudioSystem::AddListener(AudioListener& l) {
    if (std::find(listeners_.begin(), listeners_.end(), &l) != listeners_.end()) return;
    listeners_.push_back(&l);
    // The flag keeps this to one warning in the life of the system.
    if (listeners_.size() > 1 && !warnedListeners_) {
        warnedListeners_ = true;
        Log::Warning("There are " + std::to_string(listeners_.size()) +
                     " audio listeners enabled; using the one on " + listeners_[0]->name());
    }
}

void AudioSystem::RemoveListener(AudioListener& l) {
    std::erase(listeners_, &l);
}

AudioListener* AudioSystem::listener() const {
    return listeners_.empty() ? nullptr : listeners_.front();
}

void AudioSystem::Advance(float dt) {
    if (sourceHoles_) {
        std::erase(sources_, nullptr);
        sourceHoles_ = false;
    }
    for (AudioSource* s : sources_)
        if (!paused || s->ignoreListenerPause) s->Advance(dt);
}

void AudioSystem::CollectVoices(std::vector<AudioVoice>& out) const {
    out.clear();
    const AudioListener* l = listener();
    const Vector3 lpos = l ? l->transform().position() : Vector3::zero;
    const Quaternion lrot = l ? l->transform().rotation() : Quaternion::identity;
    for (const AudioSource* s : sources_) {
        if (!s) continue;
        // A NaN or infinite volume counts as 1. A muted source still yields its voices, at volume
        // 0.
        float vol = s->mute ? 0.0f : Mathf::Clamp01(Mathf::IsFinite(s->volume) ? s->volume : 1);
        vol *= volume;
        float pan = 0;
        const float blend = Mathf::Clamp01(Mathf::IsFinite(s->spatialBlend) ? s->spatialBlend : 0);
        if (l && blend > 0) {
            const Vector3 offset = s->transform().position() - lpos;
            const float dist = offset.magnitude();
            // The floor of 0.01 keeps lo / dist meaningful when minDistance is 0 or negative, and
            // hi never falls below lo. With lo 1, hi 500 and dist 4, att is 0.25; a blend of 0.5
            // then scales the volume by 0.625.
            const float lo = Mathf::Max(0.01f, s->minDistance), hi = Mathf::Max(lo, s->maxDistance);
            // Inverse-distance roll-off from minDistance, silent past maxDistance.
            const float att = dist <= lo ? 1.0f : (dist >= hi ? 0.0f : lo / dist);
            vol *= Mathf::LerpUnclamped(1, att, blend);
            // At almost zero distance there is no usable direction, so pan stays centred.
            if (dist > 1e-4f) {
                const Vector3 local = Quaternion::Inverse(lrot) * offset;
                pan = Mathf::Clamp(local.x / dist, -1.0f, 1.0f) * blend;
            }
        }
        // Held voices are still reported, flagged as paused.
        const bool held = s->isPaused() || (paused && !s->ignoreListenerPause);
        const float pitch = Mathf::IsFinite(s->pitch) ? Mathf::Clamp(s->pitch, -3.0f, 3.0f) : 1.0f;
        const AudioSource::Voice& m = s->mainVoice();
        if (m.active)
            out.push_back({m.id, m.clip.get(), float(m.time), pitch, vol, pan, s->loop, held});
        // One-shots share the source's pitch, pan and volume but never loop.
        for (const AudioSource::Voice& v : s->oneShots())
            out.push_back(
                {v.id, v.clip.get(), float(v.time), pitch, vol * v.volumeScale, pan, false, held});
    }
}

}  // namespace engine
