#pragma once
// Mixes the engine's voices into an SDL audio queue. The engine's playback clocks are the truth:
// the mixer follows each voice by id, starts it where its clock says and jumps when the clock
// jumps. Clips with a WAV file play the file; the others (and files that cannot be read) play a
// tone generated from the clip's name.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"

namespace app {

class AudioMixer {
public:
    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Opens the output; silent uses SDL's dummy driver (headless runs). On failure the game runs
    // without sound and error says why.
    bool Open(bool silent, std::string& error);
    bool open() const { return device_ != 0; }
    const std::string& driver() const { return driver_; }

    // Tops the queue up with the voices as they are now.
    void Update(engine::Engine& engine);

    static constexpr int kRate = 48000;  // samples per second

private:
    struct Samples {
        std::vector<float> mono;  // kRate samples per second; empty: generated tone
        float frequency = 440;    // Hz, for the tone
    };
    struct Playing {
        double cursor = 0;  // s into the clip
        uint32_t seen = 0;  // the update that last saw the voice
        float lastEngineTime = 0;
    };
    const Samples& SamplesFor(const engine::AudioClip& clip);
    float Sample(const Samples& s, const engine::AudioClip& clip, double t, bool loop) const;

    uint32_t device_ = 0;
    std::string driver_;
    std::map<std::string, Samples> cache_;  // by clip name
    std::map<uint64_t, Playing> playing_;   // by voice id
    std::vector<engine::AudioVoice> voices_;
    std::vector<float> buffer_;
    uint32_t update_ = 0;
};

}  // namespace app
