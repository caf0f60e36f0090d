#pragma once
// The headless fixture: an engine with a seeded random stream, captured log, an in-memory
// preferences store, a fixed clock (2026-01-01 12:00:00 unless set), simulated ads and a fresh
// weather system, stepping with a known frame time.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/Ads.h"
#include "engine/services/Clock.h"
#include "engine/services/Preferences.h"
#include "engine/services/Weather.h"

namespace engine::testing {

class World {
public:
    explicit World(uint64_t seed = 1);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Engine& engine() { return *engine_; }
    PreferencesStore& prefs() { return prefs_; }
    FixedClock& clock() { return clock_; }
    SimulatedAds& ads() { return ads_; }
    WeatherSystem& weather() { return weather_; }

    SceneObject& Create(std::string name = "Object", SceneObject* parent = nullptr);
    // A new object carrying one component of type T.
    template <class T>
    T& Add(std::string name = "Object", SceneObject* parent = nullptr) {
        return Create(std::move(name), parent).AddComponent<T>();
    }

    // Runs `frames` frames of `dt` seconds each; returns how many fixed steps ran in all.
    int Step(int frames = 1, float dt = 0.02f);
    // Runs frames until `seconds` of real time have passed.
    int StepSeconds(float seconds, float dt = 0.02f);

    const std::vector<std::string>& logLines() const { return log_; }
    bool LogContains(std::string_view text) const;
    void ClearLog() { log_.clear(); }

private:
    // Services first: the engine's objects may still use them while it shuts down.
    PreferencesStore prefs_;
    FixedClock clock_;
    SimulatedAds ads_;
    WeatherSystem weather_;
    std::optional<Engine> engine_;
    std::vector<std::string> log_;
    Log::Sink previousSink_;
};

}  // namespace engine::testing
