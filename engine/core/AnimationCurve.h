#pragma once
// Scalar curves over time: designer-tuned responses (steering by speed, fall damage by height,
// fade-outs) and animation channels.
#include <vector>

namespace engine {

struct Keyframe {
    float time = 0;        // curve time, usually s (or normalised 0..1 for clip channels)
    float value = 0;       // curve value at time
    float inTangent = 0;   // slope arriving at this key, dValue / dTime
    float outTangent = 0;  // slope leaving this key, dValue / dTime; infinite = step
};

constexpr bool operator==(const Keyframe& a, const Keyframe& b) {
    return a.time == b.time && a.value == b.value && a.inTangent == b.inTangent &&
           a.outTangent == b.outTangent;
}
constexpr bool operator!=(const Keyframe& a, const Keyframe& b) {
    return !(a == b);
}

// Cubic Hermite segments between keys. Before the first key and after the last the curve holds
// the end values; an empty curve is 0 everywhere and a single key is a constant.
class AnimationCurve {
public:
    // Sorted by time. AddKey and the constructor keep them sorted; after editing keys directly
    // call Sort() (Evaluate searches by time).
    std::vector<Keyframe> keys;

    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> k);

    // Allocation-free: safe per frame.
    float Evaluate(float time) const;

    // Inserts in time order and returns the key's index; -1 (and nothing added) when a key
    // already sits at that time or the time is not finite.
    int AddKey(const Keyframe& key);
    int AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0, 0}); }
    // Replaces key index (re-sorting if its time moved); returns its new index, or -1 when the
    // index is out of range or another key already has that time.
    int MoveKey(int index, const Keyframe& key);
    // Out-of-range indices are ignored.
    void RemoveKey(int index);
    void Sort();

    // Number of keys.
    int length() const { return int(keys.size()); }
    // Time of the first and last key; 0 for an empty curve.
    float startTime() const { return keys.empty() ? 0.0f : keys.front().time; }
    float endTime() const { return keys.empty() ? 0.0f : keys.back().time; }

    // value from t0 to t1 (flat).
    static AnimationCurve Constant(float t0, float t1, float value);
    // Straight line from (t0, v0) to (t1, v1).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // S-curve from (t0, v0) to (t1, v1) with flat ends.
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
};

inline bool operator==(const AnimationCurve& a, const AnimationCurve& b) {
    return a.keys == b.keys;
}
inline bool operator!=(const AnimationCurve& a, const AnimationCurve& b) {
    return !(a == b);
}

}  // namespace engine
