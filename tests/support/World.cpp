/*
 * Surrounds one engine with in-memory services and ticks it by hand, so a test decides how much
 * time passes and what the services report. Construction seeds the random stream, redirects the
 * log and installs the services before the engine exists; destruction begins with the engine.
 * Stepping adds up the fixed steps of each tick for the caller.
 */
#include "tests/support/World.h"

#include <cmath>

#include "engine/core/Random.h"
#include "engine/services/Application.h"
#include "engine/services/ServiceHooks.h"

namespace engine::testing {

World::World(uint64_t seed) {
    Random::InitState(seed);
    previousSink_ = Log::SetSink([this](LogLevel, std::string_view line) {
        log_.emplace_back(line);
    });
    Prefs::Install(&prefs_);
    Clock::Install(&clock_);
    Ads::Install(&ads_);
    WeatherSystem::Install(&weather_);
    Application::Reset();
    engine_.emplace();
    InstallServiceHooks(*engine_);
}

World::~World() {
    engine_.reset();  // objects go while the services they may use are still installed
    Prefs::Install(nullptr);
    Clock::Install(nullptr);
    Ads::Install(nullptr);
    WeatherSystem::Install(nullptr);
    Log::SetSink(std::move(previousSink_));
}

SceneObject& World::Create(std::string name, SceneObject* parent) {
    return engine_->CreateObject(std::move(name), parent ? &parent->transform() : nullptr);
}

int World::Step(int frames, float dt) {
    int steps = 0;
    for (int i = 0; i < frames; ++i) {
        engine_->Tick(dt);
        steps += engine_->lastFixedSteps();
    }
    return steps;
}

int World::StepSeconds(float seconds, float dt) {
    // Rounding to the nearest frame absorbs float error: 1 s at 0.02f divides to slightly over 50
    // and gives 50 frames.
    return Step(int(std::lround(double(seconds) / double(dt))), dt);
}

bool World::LogContains(std::string_view text) const {
    for (const std::string& l : log_)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace engine::testing
