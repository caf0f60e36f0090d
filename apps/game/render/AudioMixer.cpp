/*
 * Mixes the engine's active voices in software and keeps a short stretch of stereo float audio
 * queued in SDL. Open picks a device; each Update then collects the voices, works out how much the
 * queue lacks, mixes that much and queues it. Per voice a cursor is kept between updates, because
 * the audio runs ahead of the engine's clock. Clips are decoded once per name, and one without a
 * playable WAV is heard as a tone.
 */
#include "apps/game/render/AudioMixer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

namespace app {

using namespace engine;

namespace {
constexpr double kQueueSeconds = 0.08;   // audio kept ahead of the picture
constexpr double kResyncSeconds = 0.25;  // a clock jump larger than this is a seek
constexpr float kToneLevel = 0.2f;

// Has no per-run seed, so a name gives the same value in each run. The cast keeps bytes above 127
// from being sign-extended, and the multiplication wraps by design.
uint64_t Fnv(std::string_view s) {
    uint64_t h = 1469598103934665603ull;
    for (char c : s)
        h = (h ^ uint8_t(c)) * 1099511628211ull;
    return h;
}

// Ignores case, so "HIT.WAV" passes. The cast is needed because tolower is undefined for negative
// char values.
bool EndsWithWav(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext)
        c = char(std::tolower(uint8_t(c)));
    return ext == ".wav";
}
}  // namespace

AudioMixer::AudioMixer() {
    voices_.reserve(64);
    // Room for twice the longest mix, two channels each, so Update does not reallocate the buffer.
    buffer_.reserve(size_t(kRate * kQueueSeconds * 2 * 2));
}

AudioMixer::~AudioMixer() {
    if (device_) SDL_CloseAudioDevice(device_);
    if (device_ || !driver_.empty()) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Tries the real device first and the dummy driver second, or only the dummy when silent. False
// means neither opened, and Update then does nothing.
bool AudioMixer::Open(bool silent, std::string& error) {
    auto tryOpen = [&](bool dummy) -> bool {
        if (dummy) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = std::string("no audio: ") + SDL_GetError();
            return false;
        }
        SDL_AudioSpec want{}, have{};
        want.freq = kRate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 1024;
        // No callback is set, which puts the device in queue mode for SDL_QueueAudio. The final 0
        // allows no format changes, so the mixer can rely on stereo floats at kRate.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!device_) {
            error = std::string("no audio device: ") + SDL_GetError();
            // SDL chooses its driver during init, so the subsystem must be shut down for the
            // second attempt to pick up the dummy hint.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        const char* d = SDL_GetCurrentAudioDriver();
        driver_ = d ? d : "?";
        SDL_PauseAudioDevice(device_, 0);
        return true;
    };
    if (tryOpen(silent)) return true;
    // No sound card: the dummy driver keeps the game running the same way.
    return !silent && tryOpen(true);
}

// The result is cached by clip name, failures included, so a bad file is read and warned about
// once. Clips that share a name share the first one's sound. Empty mono samples tell Sample to
// play the tone.
const AudioMixer::Samples& AudioMixer::SamplesFor(const AudioClip& clip) {
    auto it = cache_.find(clip.name);
    if (it != cache_.end()) return it->second;
    Samples s;
    // A note between 220 and 880 Hz, the same for the same name.
    s.frequency = 220.0f * std::pow(2.0f, float(Fnv(clip.name) % 24) / 12.0f);
    const std::string file = clip.file.string();
    if (!file.empty()) {
        SDL_AudioSpec wav{};
        Uint8* data = nullptr;
        Uint32 length = 0;
        std::string why;
        if (!EndsWithWav(file)) {
            why = "only WAV files are played";
        } else if (!SDL_LoadWAV(file.c_str(), &wav, &data, &length)) {
            why = SDL_GetError();
        } else {
            SDL_AudioCVT cvt;
            if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_F32SYS, 1,
                                  kRate) < 0) {
                why = SDL_GetError();
            } else {
                // SDL converts in place and may need more room on the way, so the buffer is
                // len_mult times the input; len_cvt is the size in bytes that remains.
                std::vector<Uint8> work(size_t(length) * size_t(cvt.len_mult));
                SDL_memcpy(work.data(), data, length);
                cvt.buf = work.data();
                cvt.len = int(length);
                if (SDL_ConvertAudio(&cvt) == 0) {
                    s.mono.resize(size_t(cvt.len_cvt) / sizeof(float));
                    SDL_memcpy(s.mono.data(), work.data(), s.mono.size() * sizeof(float));
                } else {
                    why = SDL_GetError();
                }
            }
            SDL_FreeWAV(data);
        }
        if (!why.empty())
            Log::Warning("audio clip " + clip.name + ": cannot play " + file + " (" + why +
                         "); playing a tone instead");
    }
    return cache_.emplace(clip.name, std::move(s)).first->second;
}

// Returns the clip's value at t seconds, which must not be negative. WAV data is interpolated:
// position 10.25 is sample 10 plus a quarter of the step to sample 11. Past the last sample it is
// silent, even if the clip's stated length is longer.
float AudioMixer::Sample(const Samples& s, const AudioClip& clip, double t, bool loop) const {
    if (!s.mono.empty()) {
        const double pos = t * kRate;
        const size_t i = size_t(pos);
        if (i + 1 >= s.mono.size()) return i < s.mono.size() ? s.mono[i] : 0.0f;
        const float f = float(pos - double(i));
        return s.mono[i] + (s.mono[i + 1] - s.mono[i]) * f;
    }
    const double w = 2 * M_PI * double(s.frequency) * t;
    float v = float(std::sin(w) + 0.3 * std::sin(2 * w)) * kToneLevel;
    // Soft edges so starts and ends do not click.
    float env = float(std::min(1.0, t / 0.01));
    if (!loop) env *= float(std::clamp((double(clip.length) - t) / 0.03, 0.0, 1.0));
    return v * env;
}

void AudioMixer::Update(Engine& engine) {
    if (!device_) return;
    ++update_;
    engine.GetSubsystem<AudioSystem>().CollectVoices(voices_);
    const size_t frameBytes = 2 * sizeof(float);
    const double queued = double(SDL_GetQueuedAudioSize(device_) / frameBytes) / kRate;  // s
    // With 0.03 s still queued, 0.05 s is mixed. A full queue gives zero or less, but the voices
    // are still visited so their state stays current.
    const int frames = int((kQueueSeconds - queued) * kRate);
    buffer_.assign(size_t(frames > 0 ? frames : 0) * 2, 0.0f);

    for (const AudioVoice& v : voices_) {
        if (!v.clip) continue;
        const AudioClip& clip = *v.clip;
        auto [it, fresh] = playing_.try_emplace(v.id);
        Playing& p = it->second;
        p.seen = update_;
        const double len = clip.length;
        if (fresh) {
            p.cursor = v.time;
        } else if (v.time != p.lastEngineTime) {
            // Our cursor runs ahead by what is queued; a larger gap means the game moved it.
            double gap = p.cursor - (double(v.time) + queued * v.pitch);
            // Takes the shorter way round the loop. For a 2 s clip, cursor 0.05 against an
            // expected 2.06 is a gap of -2.01, which becomes -0.01 and is no seek.
            if (v.loop && len > 0) gap = std::remainder(gap, len);
            if (std::fabs(gap) > kResyncSeconds) p.cursor = v.time;
        }
        p.lastEngineTime = v.time;
        if (v.paused || frames <= 0) continue;
        const Samples& s = SamplesFor(clip);
        const double step = double(v.pitch) / kRate;
        // Pan -1 to 1 becomes 0 to 90 degrees, which keeps the loudness even. Centre gives cos 45°
        // * 1.414 = 1 on both sides; full left gives 1.414 and 0.
        const float angle = (v.pan + 1) * float(M_PI) * 0.25f;
        const float gl = v.volume * std::cos(angle) * float(M_SQRT2);
        const float gr = v.volume * std::sin(angle) * float(M_SQRT2);
        for (int i = 0; i < frames; ++i) {
            // Negative pitch can run the cursor below 0. In a 2 s loop, -0.1 wraps to 1.9; without
            // a loop the rest stays silent.
            if (p.cursor >= len || p.cursor < 0) {
                if (!v.loop || len <= 0) break;
                p.cursor = std::fmod(p.cursor, len);
                if (p.cursor < 0) p.cursor += len;
            }
            // A muted voice still moves its cursor, so it is in the right place when turned up
            // again.
            if (v.volume > 0) {
                const float x = Sample(s, clip, p.cursor, v.loop);
                buffer_[size_t(i) * 2] += x * gl;
                buffer_[size_t(i) * 2 + 1] += x * gr;
            }
            p.cursor += step;
        }
    }
    // Forgets voices that were not collected this time; if such an id returns, it starts afresh at
    // the engine's time.
    for (auto it = playing_.begin(); it != playing_.end();)
        it = it->second.seen == update_ ? std::next(it) : playing_.erase(it);

    if (frames <= 0) return;
    // Voices add up and can exceed the -1 to 1 range that float audio allows.
    for (float& x : buffer_)
        x = Mathf::Clamp(x, -1.0f, 1.0f);
    // Silence is queued as well when nothing plays, which keeps the lead over the device steady.
    SDL_QueueAudio(device_, buffer_.data(), Uint32(buffer_.size() * sizeof(float)));
}

}  // namespace app
