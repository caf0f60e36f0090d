#pragma once
// Names, hashes and small value types shared by clips, controllers and the Animator.
#include <cstdint>
#include <string_view>

#include "engine/core/Math.h"

namespace engine {

// 32-bit FNV-1a of the UTF-8 bytes, as a signed int. Parameter and state names are hashed once
// (at load, or once by the caller) so per-frame look-ups compare integers.
constexpr int AnimatorHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= uint8_t(c);
        h *= 16777619u;
    }
    return int(h);
}

// Parts of the body a clip may carry a pose for; target matching and the IK pass use them.
enum class BodyPart : uint8_t {
    Root,  // the animated object's own origin
    Hips,
    LeftHand,
    RightHand,
    LeftFoot,
    RightFoot,
    Head,
    Count,
};
constexpr int kBodyPartCount = int(BodyPart::Count);
// "root", "hips", "leftHand", "rightHand", "leftFoot", "rightFoot", "head".
const char* BodyPartName(BodyPart part);

// Limbs the IK pass can pull towards a goal.
enum class IKGoal : uint8_t { LeftFoot, RightFoot, LeftHand, RightHand, Count };
constexpr int kIKGoalCount = int(IKGoal::Count);

// The rig's bones. By default each is found as a descendant of the animated object with exactly
// this name ("Hips", "LeftUpperArm", ...); Animator::bones overrides the path per bone.
enum class HumanBone : uint8_t {
    Hips,
    Spine,
    Chest,
    Neck,
    Head,
    LeftUpperArm,
    LeftLowerArm,
    LeftHand,
    RightUpperArm,
    RightLowerArm,
    RightHand,
    LeftUpperLeg,
    LeftLowerLeg,
    LeftFoot,
    RightUpperLeg,
    RightLowerLeg,
    RightFoot,
    Count,
};
constexpr int kHumanBoneCount = int(HumanBone::Count);
const char* HumanBoneName(HumanBone bone);

// When an Animator advances.
enum class AnimatorUpdateMode : uint8_t {
    Normal,          // once per frame after Update, with the scaled frame time
    AnimatePhysics,  // in every fixed step before the physics step, with the fixed step time
    UnscaledTime,    // once per frame after Update, with the unscaled frame time
};

// How strongly a target match pulls each world axis of the position (0..1 each) and the
// rotation (0..1).
struct MatchTargetWeightMask {
    Vector3 positionXYZWeight = Vector3::one;
    float rotationWeight = 1;
};

// A layer's current or next state as seen by game code.
struct AnimatorStateInfo {
    int fullPathHash = 0;   // hash of "Layer.SubMachine.State"
    int shortNameHash = 0;  // hash of "State"
    int tagHash = 0;        // hash of the state's tag ("" when none)
    // Progress through the state: 0 at its start, 1 at the end of one pass; keeps growing past 1
    // (the integer part counts the passes, also on a clip that does not loop).
    float normalizedTime = 0;
    float length = 0;           // s: one pass at speed 1
    float speed = 1;            // the state's own speed factor
    float speedMultiplier = 1;  // the value of the state's speed parameter (1 when it has none)
    bool loop = false;

    bool IsName(std::string_view name) const { return IsName(AnimatorHash(name)); }
    // True for the hash of the full path or of the short name.
    bool IsName(int hash) const {
        return hash != 0 && (hash == fullPathHash || hash == shortNameHash);
    }
    bool IsTag(std::string_view tag) const { return AnimatorHash(tag) == tagHash; }
    bool valid() const { return fullPathHash != 0; }
};

// A layer's running cross-fade.
struct AnimatorTransitionInfo {
    bool active = false;
    bool anyState = false;     // started by an any-state transition
    float normalizedTime = 0;  // 0..1 through the cross-fade
    float duration = 0;        // s
    int destinationFullPathHash = 0;
};

}  // namespace engine
