#pragma once
// The audio of one engine: the enabled sources and listeners, the master volume and pause, and
// the playback clocks, advanced at the start of every frame by the scaled frame time.
#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace engine {

class AudioSource;
class AudioListener;
struct AudioClip;

// One sound the mixer should be playing now.
struct AudioVoice {
    uint64_t id = 0;  // stable while the voice plays; a restart gets a new id
    const AudioClip* clip = nullptr;
    float time = 0;    // position in the clip, s
    float pitch = 1;   // playback speed
    float volume = 1;  // 0..1: source volume × one-shot scale × master volume (0 when muted)
    float pan = 0;     // -1 left .. 1 right, from the listener (3D voices)
    bool loop = false;
    bool paused = false;
};

class AudioSystem : public Subsystem {
public:
    explicit AudioSystem(Engine& engine);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    static AudioSystem& Current();

    float volume = 1;     // master volume, 0..1
    bool paused = false;  // listener pause: only sources that ignore it keep playing

    // The listener in use: the first enabled one, or nullptr.
    AudioListener* listener() const;
    const std::vector<AudioSource*>& sources() const { return sources_; }

    // Every voice to mix, with distance attenuation and pan applied for 3D sources. Clears out.
    void CollectVoices(std::vector<AudioVoice>& out) const;

    // Advances every enabled source's clock by dt seconds (the engine calls it each frame).
    void Advance(float dt);

    // Internal: called by the components when they are enabled and disabled.
    void AddSource(AudioSource& s);
    void RemoveSource(AudioSource& s);
    void AddListener(AudioListener& l);
    void RemoveListener(AudioListener& l);

private:
    Engine* engine_;
    HookId hook_;
    std::vector<AudioSource*> sources_;
    std::vector<AudioListener*> listeners_;
    bool sourceHoles_ = false;
    bool warnedListeners_ = false;
};

}  // namespace engine
