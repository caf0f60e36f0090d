/*
 * Resolves competing time scale requests and gives game code static access to the current engine's
 * clock. TimeState holds at most one request per owner and works out the effective scale on each
 * read; the Time functions forward to it through Engine::Current().
 */
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"

namespace engine {

float TimeState::timeScale() const {
    if (requests_.empty()) return 1.0f;
    float s = requests_.front().scale;
    // Requests of 0.5 and 0 give 0; clearing the 0 brings back 0.5. The default of 1 takes no
    // part, so a lone request of 2 gives 2.
    for (const Request& r : requests_) s = std::min(s, r.scale);
    return s;
}

void TimeState::RequestTimeScale(std::string_view owner, float scale) {
    // A rejected value leaves the owner's earlier request in force. Zero is accepted and stops
    // scaled time.
    if (!std::isfinite(scale) || scale < 0) return;
    for (Request& r : requests_) {
        if (r.owner == owner) {
            r.scale = scale;
            return;
        }
    }
    requests_.push_back({std::string(owner), scale});
}

void TimeState::ClearTimeScale(std::string_view owner) {
    std::erase_if(requests_, [&](const Request& r) { return r.owner == owner; });
}

void TimeState::ClearAllTimeScales() { requests_.clear(); }

bool TimeState::HasTimeScaleRequest(std::string_view owner) const {
    return std::any_of(requests_.begin(), requests_.end(),
                       [&](const Request& r) { return r.owner == owner; });
}

namespace {
const TimeState& T() { return Engine::Current().time(); }
}  // namespace

float Time::deltaTime() { return T().deltaTime(); }
float Time::unscaledDeltaTime() { return T().unscaledDeltaTime(); }
float Time::fixedDeltaTime() { return T().fixedDeltaTime(); }
// The clock counts in double and is narrowed only here. Near 100000 s neighbouring floats are
// about 0.008 s apart, so long sums belong in TimeState's doubles.
float Time::time() { return float(T().time()); }
float Time::unscaledTime() { return float(T().unscaledTime()); }
float Time::fixedTime() { return float(T().fixedTime()); }
float Time::realtimeSinceStartup() { return float(T().realtimeSinceStartup()); }
int Time::frameCount() { return int(T().frameCount()); }
float Time::timeScale() { return T().timeScale(); }
void Time::RequestTimeScale(std::string_view owner, float scale) {
    Engine::Current().time().RequestTimeScale(owner, scale);
}
void Time::ClearTimeScale(std::string_view owner) {
    Engine::Current().time().ClearTimeScale(owner);
}
void Time::ClearAllTimeScales() { Engine::Current().time().ClearAllTimeScales(); }

}  // namespace engine
