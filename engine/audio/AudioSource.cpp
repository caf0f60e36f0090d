/*
 * Keeps the playback clocks of a source's main clip and one-shots, without producing sound itself.
 * Play and PlayOneShot look up the clip, fill in a voice and mark it active; Advance then moves
 * the voices by dt times pitch and drops those that run off either end. One paused flag holds the
 * main clip and the one-shots together. Listener volume and pause are kept in AudioSystem, as is
 * the registration of sources while they are enabled.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(AudioSource) {
    t.Field("clip", &AudioSource::clip);
    t.Field("volume", &AudioSource::volume);
    t.Field("pitch", &AudioSource::pitch);
    t.Field("loop", &AudioSource::loop);
    t.Field("playOnAwake", &AudioSource::playOnAwake);
    t.Field("mute", &AudioSource::mute);
    t.Field("spatialBlend", &AudioSource::spatialBlend);
    t.Field("minDistance", &AudioSource::minDistance);
    t.Field("maxDistance", &AudioSource::maxDistance);
    t.Field("ignoreListenerPause", &AudioSource::ignoreListenerPause);
    t.Method("Play", &AudioSource::Play);
    t.Method("Stop", &AudioSource::Stop);
    t.Method("Pause", &AudioSource::Pause);
    t.Method("UnPause", &AudioSource::UnPause);
    // PlayOneShot is overloaded, so the cast picks the one-argument form, which plays at scale 1.
    t.Method("PlayOneShot",
             static_cast<void (AudioSource::*)(std::string)>(&AudioSource::PlayOneShot));
}

ENGINE_REGISTER_COMPONENT(AudioListener) {}

namespace {
// Shared by all sources, so starts on different sources get different ids; 0 stays the mark of a
// voice that has not started.
uint64_t g_nextVoiceId = 1;
constexpr float kMaxPitch = 3;
}  // namespace

float AudioSource::SafePitch() const {
    // A NaN pitch would turn the clock into NaN, and the end-of-clip comparisons would then be
    // false for good. Non-finite values therefore count as normal speed.
    return Mathf::IsFinite(pitch) ? Mathf::Clamp(pitch, -kMaxPitch, kMaxPitch) : 1.0f;
}

bool AudioSource::CanPlay(const char* what) {
    if (isActiveAndEnabled()) return true;
    // Resolve uses the same flag, so after one warning of either kind the source logs no other.
    if (!run_.warned) {
        run_.warned = true;
        Log::Warning("AudioSource " + name() + ": " + what +
                     " on a disabled source or an inactive object; nothing plays");
    }
    return false;
}

std::shared_ptr<const AudioClip> AudioSource::Resolve(const std::string& clipName,
                                                      const char* what) {
    std::shared_ptr<const AudioClip> c =
        clipName.empty() ? nullptr : AudioClipTable::Current().Find(clipName);
    if (!c && !run_.warned) {
        run_.warned = true;
        Log::Warning("AudioSource " + name() + ": " + what +
                     (clipName.empty() ? std::string(" without a clip")
                                       : " of unknown clip \"" + clipName + "\"") +
                     "; nothing plays");
    }
    return c;
}

void AudioSource::Awake() {
    run_.oneShots.reserve(kMaxOneShots);
}

void AudioSource::OnEnable() {
    AudioSystem::Current().AddSource(*this);
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
    AudioSystem::Current().RemoveSource(*this);
    Stop();
}

void AudioSource::Play() {
    if (!CanPlay("Play")) return;
    std::shared_ptr<const AudioClip> c = Resolve(clip, "Play");
    if (!c) return;
    Voice& v = run_.main;
    // Resuming keeps the id, so the mixer does not take it for a restart. Playing a different clip
    // while paused is a new start with a new id, yet the position carries over if it fits: paused
    // at 2 s, a 3 s clip begins at 2 s and a 1.5 s clip at 0.
    const bool resuming = v.active && run_.paused && v.clip == c;
    if (v.active && !run_.paused) v.time = 0;  // playing: start over
    if (v.time < 0 || v.time >= c->length) v.time = 0;
    // Backwards from the end when the pitch is negative.
    if (SafePitch() < 0 && v.time == 0) v.time = double(std::nextafter(c->length, 0.0f));
    v.clip = std::move(c);
    if (!resuming) v.id = g_nextVoiceId++;
    v.volumeScale = 1;
    v.active = true;
    // The flag is shared, so this also lets held one-shots go on.
    run_.paused = false;
}

void AudioSource::Stop() {
    run_.main = Voice();
    run_.oneShots.clear();
    run_.paused = false;
}

void AudioSource::Pause() {
    // With nothing playing the flag stays off; PlayOneShot does not clear it, so a later shot
    // would otherwise start out held.
    if (run_.main.active || !run_.oneShots.empty()) run_.paused = true;
}

void AudioSource::UnPause() {
    run_.paused = false;
}

void AudioSource::PlayOneShot(const std::string& clipName, float volumeScale) {
    if (!CanPlay("PlayOneShot")) return;
    std::shared_ptr<const AudioClip> c = Resolve(clipName, "PlayOneShot");
    if (!c) return;
    auto& shots = run_.oneShots;
    // Shots are appended, so the front one is the oldest.
    if (int(shots.size()) >= kMaxOneShots) shots.erase(shots.begin());
    Voice v;
    v.id = g_nextVoiceId++;
    v.time = SafePitch() < 0 ? double(std::nextafter(c->length, 0.0f)) : 0.0;
    v.clip = std::move(c);
    v.volumeScale = Mathf::IsFinite(volumeScale) ? Mathf::Max(0.0f, volumeScale) : 1.0f;
    v.active = true;
    shots.push_back(std::move(v));
}

bool AudioSource::isPlaying() const {
    return !run_.paused && (run_.main.active || !run_.oneShots.empty());
}

float AudioSource::clipLength() const {
    // The voice's own clip counts first, even if the clip field has changed since Play. After Stop
    // or a natural end the voice holds none and the field's name is looked up.
    if (run_.main.clip) return run_.main.clip->length;
    auto c = AudioClipTable::Current().Find(clip);
    return c ? c->length : 0.0f;
}

void AudioSource::SetTime(float seconds) {
    if (!Mathf::IsFinite(seconds)) return;
    const float len = clipLength();
    double t = Mathf::Max(0.0f, seconds);
    // Without a known clip the length is 0 and the position is stored without an upper limit; Play
    // checks it again against the clip it finds.
    if (len > 0 && t >= len) t = double(std::nextafter(len, 0.0f));
    run_.main.time = t;
}

void AudioSource::Advance(float dt) {
    // Written as !(dt > 0) so that NaN is turned away along with zero and negative steps.
    if (run_.paused || !(dt > 0)) return;
    const double d = double(dt) * SafePitch();
    Voice& m = run_.main;
    if (m.active) {
        const double len = m.clip->length;
        m.time += d;
        if (m.time >= len || m.time < 0) {
            if (loop) {
                // fmod keeps the sign of the time and copes with steps longer than the clip. In a
                // 2 s clip, 5.5 wraps to 1.5, while -0.5 stays negative and needs the length added
                // to give 1.5.
                m.time = std::fmod(m.time, len);
                if (m.time < 0) m.time += len;
            } else {
                // A fresh Voice releases the clip and puts time back to 0, so the next Play starts
                // from the beginning.
                m = Voice();
            }
        }
    }
    for (Voice& v : run_.oneShots)
        v.time += d;
    // One-shots ignore loop and end at either edge of their clip.
    std::erase_if(run_.oneShots,
                  [](const Voice& v) { return v.time >= v.clip->length || v.time < 0; });
}

void AudioSource::DumpState(StateWriter& out) const {
    out.Bool("enabled", enabled());
    out.Bool("isPlaying", isPlaying());
    out.Number("time", time());
    if (run_.paused) out.Bool("paused", true);
    if (!run_.oneShots.empty()) out.Number("oneShots", oneShotCount());
}

// --- Listener ----------------------------------------------------------------------------------

void AudioListener::OnEnable() {
    AudioSystem::Current().AddListener(*this);
}
void AudioListener::OnDisable() {
    AudioSystem::Current().RemoveListener(*this);
}

float AudioListener::volume() {
    return AudioSystem::Current().volume;
}
void AudioListener::SetVolume(float v) {
    // 1.5 is stored as 1, and NaN leaves the previous volume in place.
    if (Mathf::IsFinite(v)) AudioSystem::Current().volume = Mathf::Clamp01(v);
}
bool AudioListener::pause() {
    return AudioSystem::Current().paused;
}
void AudioListener::SetPause(bool paused) {
    AudioSystem::Current().paused = paused;
}

}  // namespace engine
