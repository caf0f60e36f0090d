/*
 * Evaluates and edits curves made of time-sorted keys joined by cubic Hermite segments. Evaluate
 * finds its segment by binary search, so it relies on the order that the constructor, Sort and
 * AddKey maintain. The static builders only choose end keys and tangents, and leave ordering to
 * the constructor.
 */
#include "engine/core/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

namespace {
bool EarlierThan(const Keyframe& a, const Keyframe& b) {
    return a.time < b.time;
}
}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> k) : keys(std::move(k)) {
    Sort();
}

void AnimationCurve::Sort() {
    // Stable, so keys that share a time keep their given order.
    std::stable_sort(keys.begin(), keys.end(), EarlierThan);
}

float AnimationCurve::Evaluate(float time) const {
    if (keys.empty()) return 0.0f;
    const Keyframe& first = keys.front();
    const Keyframe& last = keys.back();
    if (!(time > first.time)) return first.value;  // also NaN
    if (time >= last.time) return last.value;
    // First key after time; it exists and is not the first key because of the checks above.
    const auto right = std::upper_bound(keys.begin(), keys.end(), time,
                                        [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& k1 = *right;
    const Keyframe& k0 = *(right - 1);
    const float dt = k1.time - k0.time;
    if (!(dt > 0)) return k1.value;
    // An infinite tangent on either side makes the segment a step holding the left value.
    if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;
    // The tangents are slopes per unit of time, so they are multiplied by dt to fit s, which runs
    // from 0 to 1. For keys (0, 0) and (2, 4) with slopes of 2, time 1 gives s = 0.5 and weights
    // 0.5, 0.125, 0.5 and -0.125; the tangent terms cancel and the result is 2.
    const float s = (time - k0.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

int AnimationCurve::AddKey(const Keyframe& key) {
    if (!std::isfinite(key.time)) return -1;
    const auto at = std::lower_bound(keys.begin(), keys.end(), key, EarlierThan);
    if (at != keys.end() && at->time == key.time) return -1;
    const auto inserted = keys.insert(at, key);  // may reallocate: measure afterwards
    return int(inserted - keys.begin());
}

int AnimationCurve::MoveKey(int index, const Keyframe& key) {
    if (index < 0 || index >= length() || !std::isfinite(key.time)) return -1;
    // Checked before the erase, so a refused move leaves the curve unchanged.
    for (int i = 0; i < length(); ++i)
        if (i != index && keys[i].time == key.time) return -1;
    keys.erase(keys.begin() + index);
    // With keys at 0, 1 and 2, moving index 0 to time 1.5 returns 1.
    return AddKey(key);
}

void AnimationCurve::RemoveKey(int index) {
    if (index < 0 || index >= length()) return;
    keys.erase(keys.begin() + index);
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
    return Linear(t0, value, t1, value);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Equal times would divide by zero below, so the curve becomes a single key holding the end
    // value.
    if (t0 == t1) return AnimationCurve({Keyframe{t0, v1, 0, 0}});
    const float slope = (v1 - v0) / (t1 - t0);
    return AnimationCurve({Keyframe{t0, v0, slope, slope}, Keyframe{t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    if (t0 == t1) return AnimationCurve({Keyframe{t0, v1, 0, 0}});
    return AnimationCurve({Keyframe{t0, v0, 0, 0}, Keyframe{t1, v1, 0, 0}});
}

}  // namespace engine
