#pragma once
// Game time. Several owners may want the time scale (pause, weapon wheel, death): the lowest
// active request wins, so clearing one request never undoes another.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class TimeState {
public:
    static constexpr float kFixedDeltaTime = 0.02f;     // s
    static constexpr float kMaximumDeltaTime = 1.0f / 3;  // s: longest frame the clock accepts

    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    double time() const { return inFixedStep_ ? fixedTime_ : time_; }
    double unscaledTime() const { return unscaledTime_; }
    double fixedTime() const { return fixedTime_; }
    double realtimeSinceStartup() const { return unscaledTime_; }
    int64_t frameCount() const { return frameCount_; }
    bool inFixedStep() const { return inFixedStep_; }

    float timeScale() const;
    // Sets the owner's request (replacing its earlier one). NaN, infinity and negatives ignored.
    void RequestTimeScale(std::string_view owner, float scale);
    void ClearTimeScale(std::string_view owner);
    void ClearAllTimeScales();
    bool HasTimeScaleRequest(std::string_view owner) const;

private:
    friend class Engine;
    struct Request {
        std::string owner;
        float scale;
    };
    std::vector<Request> requests_;
    float fixedDeltaTime_ = kFixedDeltaTime;
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    double time_ = 0;
    double unscaledTime_ = 0;
    double fixedTime_ = 0;
    int64_t frameCount_ = 0;
    int64_t accumulatorNs_ = 0;  // scaled time not yet stepped, integer so step counts are exact
    bool inFixedStep_ = false;
};

// The current engine's time, read the way game code reads it.
class Time {
public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static float time();
    static float unscaledTime();
    static float fixedTime();
    static float realtimeSinceStartup();
    static int frameCount();
    static float timeScale();
    static void RequestTimeScale(std::string_view owner, float scale);
    static void ClearTimeScale(std::string_view owner);
    static void ClearAllTimeScales();
};

}  // namespace engine
