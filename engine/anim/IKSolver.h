#pragma once
// Pure IK steps over world positions, so they can be tested without a rig.
#include "engine/core/Math.h"

namespace engine {

// Turns for a two-bone limb (upper at a, middle joint at b, end at c) so the end reaches target,
// or gets as close as the limb's length allows. Apply lowerTurn to the middle bone first (about
// b), then upperTurn to the upper bone (about a); both are world rotations to pre-multiply.
// bendHint: the side the middle joint goes to when the limb starts straight (a bent limb keeps
// the plane it bends in).
// False (turns left at identity) when a bone has no length.
bool SolveTwoBone(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& target,
                  const Vector3& bendHint, Quaternion& upperTurn, Quaternion& lowerTurn);

// The world turn that points `forward` at `direction`, limited to maxAngle degrees.
Quaternion LookTurn(const Vector3& forward, const Vector3& direction, float maxAngle);

}  // namespace engine
