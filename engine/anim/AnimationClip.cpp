/*
 * Turns a clip's curves into two results: root motion between two moments and the pose of a body
 * part at one moment. RootMotion takes unwrapped times, cuts the span at the loop ends, gets each
 * piece from Segment and chains the pieces with RootDelta::Then, so a turn in one pass steers the
 * move of the next. SampleBodyPart folds its time into 0..1 with Wrap before reading the curves.
 * Nothing here changes the clip.
 */
#include "engine/anim/AnimationClip.h"

#include <cmath>

namespace engine {

namespace {
Vector3 RotateYaw(float degrees, const Vector3& v) {
    if (degrees == 0) return v;
    return Quaternion::AngleAxis(degrees, Vector3::up) * v;
}

// Whole passes composed one after another, at most this many (a huge frame cannot stall us).
constexpr int kMaxRootPasses = 1000;
}  // namespace

// The next move is turned by this delta's yaw before it is added: 90 degrees right, then 1 m
// forward, ends 1 m to the right of the first facing.
RootDelta RootDelta::Then(const RootDelta& next) const {
    return {position + RotateYaw(yaw, next.position), yaw + next.yaw};
}

const char* BodyPartName(BodyPart part) {
    switch (part) {
        case BodyPart::Root:
            return "root";
        case BodyPart::Hips:
            return "hips";
        case BodyPart::LeftHand:
            return "leftHand";
        case BodyPart::RightHand:
            return "rightHand";
        case BodyPart::LeftFoot:
            return "leftFoot";
        case BodyPart::RightFoot:
            return "rightFoot";
        case BodyPart::Head:
            return "head";
        default:
            return "?";
    }
}

const char* HumanBoneName(HumanBone bone) {
    static const char* const kNames[kHumanBoneCount] = {
        "Hips",         "Spine",    "Chest",         "Neck",          "Head",      "LeftUpperArm",
        "LeftLowerArm", "LeftHand", "RightUpperArm", "RightLowerArm", "RightHand", "LeftUpperLeg",
        "LeftLowerLeg", "LeftFoot", "RightUpperLeg", "RightLowerLeg", "RightFoot",
    };
    const int i = int(bone);
    return i >= 0 && i < kHumanBoneCount ? kNames[i] : "?";
}

float AnimationClip::Wrap(float t) const {
    if (!std::isfinite(t)) return 0;
    if (!loop) return Mathf::Clamp01(t);
    // Floor rounds down, so reverse play wraps too: -0.25 gives 0.75. Exactly 1 gives 0.
    return t - std::floor(t);
}

RootDelta AnimationClip::Segment(float a, float b) const {
    if (a == b) return {};
    const float yawA = rootYaw.Evaluate(a);
    // The curves count from the clip's start, so the difference is still in the start frame;
    // turning by -yawA puts it in the frame faced at `a`.
    const Vector3 move = rootPosition.Evaluate(b) - rootPosition.Evaluate(a);
    return {RotateYaw(-yawA, move), rootYaw.Evaluate(b) - yawA};
}

RootDelta AnimationClip::RootMotion(float from, float to) const {
    if (!std::isfinite(from) || !std::isfinite(to) || from == to) return {};
    if (!loop) return Segment(Mathf::Clamp01(from), Mathf::Clamp01(to));
    const float passFrom = std::floor(from);
    const float passTo = std::floor(to);
    const float a = from - passFrom;
    const float b = to - passTo;
    if (passFrom == passTo) return Segment(a, b);
    if (to > from) {
        // The rest of this pass, whole passes, then the start of the last one.
        RootDelta d = Segment(a, 1);
        const RootDelta whole = Segment(0, 1);
        // The minimum is taken as a float, so a huge span is cut before the conversion to int.
        // From 0.75 to 2.25 there is 2 - 0 - 1 = 1 whole pass.
        const int n = int(Mathf::Min(passTo - passFrom - 1, float(kMaxRootPasses)));
        for (int i = 0; i < n; ++i)
            d = d.Then(whole);
        return d.Then(Segment(0, b));
    }
    // Reverse play mirrors this: 1.25 to -0.25 is 0.25 to 0, one whole pass 1 to 0, then 1 to
    // 0.75.
    RootDelta d = Segment(a, 0);
    const RootDelta whole = Segment(1, 0);
    const int n = int(Mathf::Min(passFrom - passTo - 1, float(kMaxRootPasses)));
    for (int i = 0; i < n; ++i)
        d = d.Then(whole);
    return d.Then(Segment(1, b));
}

bool AnimationClip::SampleBodyPart(BodyPart part, float normalizedTime, Vector3& position,
                                   Quaternion& rotation) const {
    if (part >= BodyPart::Count) return false;
    const BodyPartTrack& track = bodyParts[size_t(part)];
    if (!track.hasPosition && !track.hasRotation) return false;
    const float t = Wrap(normalizedTime);
    if (track.hasPosition) position = track.position.Evaluate(t);
    if (track.hasRotation) rotation = Quaternion::Euler(track.rotation.Evaluate(t));
    return true;
}

}  // namespace engine
