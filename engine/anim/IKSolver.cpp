#include "engine/anim/IKSolver.h"

#include <cmath>

namespace engine {

bool SolveTwoBone(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& target,
                  const Vector3& bendHint, Quaternion& upperTurn, Quaternion& lowerTurn) {
    upperTurn = Quaternion::identity;
    lowerTurn = Quaternion::identity;
    const Vector3 u = a - b;  // middle joint to upper
    const Vector3 v = c - b;  // middle joint to end
    const float la = u.magnitude(), lb = v.magnitude();
    if (la < 1e-6f || lb < 1e-6f || !Mathf::IsFinite(target)) return false;
    // Keep a sliver of bend at full reach so the joint's bend axis stays defined.
    const float reach = (target - a).magnitude();
    const float d = Mathf::Clamp(reach, Mathf::Abs(la - lb) + 1e-5f, (la + lb) * 0.99999f);
    const float current = Vector3::Angle(u, v) * Mathf::Deg2Rad;
    const float wanted = Mathf::Acos((la * la + lb * lb - d * d) / (2 * la * lb));
    Vector3 axis = Vector3::Cross(u, v);
    // A straight limb has no bend plane: take the one through the hint, turned so the end swings
    // away from the hint and the joint, once the limb is aimed, sits on the hint's side.
    if (axis.sqrMagnitude() < 1e-10f) axis = Vector3::Cross(bendHint, u);
    if (axis.sqrMagnitude() < 1e-10f) axis = Vector3::Cross(Vector3::right, u);
    if (axis.sqrMagnitude() < 1e-10f) axis = Vector3::Cross(Vector3::forward, u);
    axis = axis.normalized();
    lowerTurn = Quaternion::AngleAxis((wanted - current) * Mathf::Rad2Deg, axis);
    const Vector3 end = b + lowerTurn * v;
    upperTurn = Quaternion::FromToRotation(end - a, target - a);
    return true;
}

Quaternion LookTurn(const Vector3& forward, const Vector3& direction, float maxAngle) {
    if (direction.sqrMagnitude() < 1e-10f || forward.sqrMagnitude() < 1e-10f)
        return Quaternion::identity;
    const Quaternion turn = Quaternion::FromToRotation(forward, direction);
    const float angle = Vector3::Angle(forward, direction);
    if (angle <= maxAngle || angle <= 0) return turn;
    return Quaternion::Slerp(Quaternion::identity, turn, Mathf::Max(maxAngle, 0.0f) / angle);
}

}  // namespace engine
