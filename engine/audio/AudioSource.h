#pragma once
// A sound emitter on an object: one main clip with a playback clock (time, isPlaying) and
// fire-and-forget one-shots. The clock advances by the scaled frame time times the pitch, also
// headless; the app mixes what the clocks say.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource : public Behaviour {
public:
    std::string clip;                  // clip name in the clip table
    float volume = 1;                  // 0..1
    float pitch = 1;                   // playback speed, -3..3 (negative plays backwards)
    bool loop = false;                 // the main clip starts over at its end
    bool playOnAwake = true;           // plays when the source is enabled
    bool mute = false;                 // keeps playing (and its clock running) silently
    float spatialBlend = 0;            // 0 flat (2D) .. 1 positioned in the world (3D)
    float minDistance = 1;             // 3D: full volume within this distance of the listener, m
    float maxDistance = 500;           // 3D: silent beyond this distance, m
    bool ignoreListenerPause = false;  // keeps playing while AudioListener is paused (menus)

    // Starts the main clip: from the start when it is playing, else from time() (0 after Stop
    // or the end of the clip, the position where it was paused, or a time that was set).
    // A disabled source, a source on an inactive object, an empty or unknown clip: nothing
    // plays and the log says so once.
    void Play();
    // Stops the main clip and every one-shot; time goes back to 0.
    void Stop();
    // Holds the main clip and the one-shots where they are.
    void Pause();
    void UnPause();
    // Plays a clip over whatever the source is playing, at volume × volumeScale. It does not
    // change clip or time(). At most kMaxOneShots at once; the oldest gives way.
    void PlayOneShot(std::string clipName) { PlayOneShot(clipName, 1); }
    void PlayOneShot(const std::string& clipName, float volumeScale);

    // The main clip or a one-shot is playing (not paused).
    bool isPlaying() const;
    bool isPaused() const { return run_.paused; }
    // Position in the main clip, s.
    float time() const { return float(run_.main.time); }
    // Moves the main clip's position (clamped into the clip); NaN is ignored.
    void SetTime(float seconds);
    // Length of the main clip, s (0 without one).
    float clipLength() const;
    int oneShotCount() const { return int(run_.oneShots.size()); }

    // Voices for the mixer: the main clip (while playing or paused) and the one-shots.
    struct Voice {
        uint64_t id = 0;  // new for every start, so the mixer knows a restart from a seek
        std::shared_ptr<const AudioClip> clip;
        double time = 0;        // position, s
        float volumeScale = 1;  // one-shot volume scale
        bool active = false;
    };
    const Voice& mainVoice() const { return run_.main; }
    const std::vector<Voice>& oneShots() const { return run_.oneShots; }

    static constexpr int kMaxOneShots = 16;

    // The clock: the engine advances it once a frame by dt seconds of (scaled) time.
    void Advance(float dt);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void DumpState(StateWriter& out) const override;

private:
    bool CanPlay(const char* what);
    std::shared_ptr<const AudioClip> Resolve(const std::string& name, const char* what);
    float SafePitch() const;

    // Playback state; a clone starts silent.
    struct Runtime {
        Runtime() = default;
        Runtime(const Runtime&) {}
        Runtime& operator=(const Runtime&) { return *this; }
        Voice main;
        std::vector<Voice> oneShots;
        bool paused = false;
        bool warned = false;  // one log line per source, not one per call
    };
    Runtime run_;
};

// Where the world is heard from. One enabled listener is used (the first); more are reported
// once in the log.
class AudioListener : public Behaviour {
public:
    // The master volume, 0..1, and the global pause (pause menus): statics like the usual API.
    static float volume();
    static void SetVolume(float volume);
    static bool pause();
    static void SetPause(bool paused);

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
