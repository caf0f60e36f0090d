#pragma once
// A clip is data: root motion and body-part poses as curves over normalised time (0 at the
// start of the clip, 1 at its end) and events that call named methods. There are no bone
// curves: the game's logic needs where the character goes and where its hands and feet are,
// not how a mesh bends.
#include <array>
#include <string>
#include <vector>

#include "engine/anim/AnimationTypes.h"
#include "engine/core/AnimationCurve.h"
#include "engine/core/Math.h"
#include "engine/core/Value.h"

namespace engine {

// Three curves over the same time axis.
struct Vector3Curve {
    AnimationCurve x, y, z;

    Vector3 Evaluate(float t) const { return {x.Evaluate(t), y.Evaluate(t), z.Evaluate(t)}; }
    bool empty() const { return x.keys.empty() && y.keys.empty() && z.keys.empty(); }
};

// Where one body part is during the clip, in the animated object's frame (unscaled).
struct BodyPartTrack {
    bool hasPosition = false;
    bool hasRotation = false;
    Vector3Curve position;  // m, from the object's origin
    Vector3Curve rotation;  // Euler angles, degrees (applied z, x, then y)
};

// Calls `function` on the animated object's components when the clip's time passes `time`.
struct ClipEvent {
    float time = 0;        // normalised, 0..1
    std::string function;  // registered method name
    Value argument;        // none, int, float or string
};

// Root motion between two moments: the move in the frame the character faces at the first one.
struct RootDelta {
    Vector3 position;  // m
    float yaw = 0;     // degrees about world up, positive turns right

    // This delta followed by `next` (which is expressed in the frame faced at this one's end).
    RootDelta Then(const RootDelta& next) const;
};

class AnimationClip {
public:
    std::string name;
    std::string sourceFile;  // the file it was loaded from ("" when built in code)
    float length = 1;        // s: one pass at speed 1, > 0
    bool loop = false;
    // The clip moves the character up and down (climbs, jumps); otherwise a body with gravity
    // keeps its own vertical speed under root motion.
    bool verticalRootMotion = false;
    // Displacement since the clip's start, m, in the frame the character faces at the start.
    Vector3Curve rootPosition;
    // Turn since the clip's start, degrees about up (positive turns right).
    AnimationCurve rootYaw;
    std::array<BodyPartTrack, kBodyPartCount> bodyParts;
    std::vector<ClipEvent> events;  // sorted by time

    // Clip time (0..1) for an unwrapped normalised time: the fraction on a looping clip, clamped
    // to 0..1 otherwise.
    float Wrap(float normalizedTime) const;
    // Root motion from unwrapped normalised time `from` to `to` (either direction), crossing loop
    // ends on a looping clip; a clip that does not loop stands still outside 0..1.
    RootDelta RootMotion(float from, float to) const;
    // The body part's pose at an unwrapped normalised time, in the object's frame. False when the
    // clip has no track for it (the outputs are then left alone).
    bool SampleBodyPart(BodyPart part, float normalizedTime, Vector3& position,
                        Quaternion& rotation) const;
    bool HasBodyPart(BodyPart part) const {
        const BodyPartTrack& t = bodyParts[size_t(part)];
        return t.hasPosition || t.hasRotation;
    }

    // Calls fn(event) for each event passed when time moves from `from` to `to`: an event at
    // clip time e fires when from <= n + e < to (to < from: to < n + e <= from) for a pass n,
    // so it fires once per pass even when a frame jumps over it. Passes are capped at
    // kMaxEventPasses per call.
    template <class Fn>
    void ForEachEvent(float from, float to, Fn&& fn) const;

    static constexpr int kMaxEventPasses = 64;

private:
    RootDelta Segment(float a, float b) const;  // within one pass, clip times 0..1
};

// ---------------------------------------------------------------------------------------------

template <class Fn>
void AnimationClip::ForEachEvent(float from, float to, Fn&& fn) const {
    if (events.empty() || !(from != to) || !std::isfinite(from) || !std::isfinite(to)) return;
    const bool forward = to > from;
    const float lo = forward ? from : to;
    const float hi = forward ? to : from;
    if (!loop) {
        for (const ClipEvent& e : events)
            if (forward ? (lo <= e.time && e.time < hi) : (lo < e.time && e.time <= hi)) fn(e);
        return;
    }
    const float firstPass = std::floor(lo);
    const int passes = Mathf::Min(int(std::floor(hi) - firstPass) + 1, kMaxEventPasses);
    for (int p = 0; p < passes; ++p) {
        const int pass = forward ? p : passes - 1 - p;
        const float base = firstPass + float(pass);
        if (forward) {
            for (const ClipEvent& e : events)
                if (lo <= base + e.time && base + e.time < hi) fn(e);
        } else {
            for (size_t i = events.size(); i-- > 0;)
                if (lo < base + events[i].time && base + events[i].time <= hi) fn(events[i]);
        }
    }
}

}  // namespace engine
