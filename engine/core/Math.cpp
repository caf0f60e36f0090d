/*
 * Implements the arithmetic behind the engine's vectors, quaternions, matrices, bounds, planes and
 * colours. The functions keep no state between calls: smooth damping hands its velocity back to
 * the caller, and the one shared table is a compile-time constant. Helpers in the unnamed
 * namespaces hold the algorithms that several public types use, and the rotations of vectors are
 * built on Quaternion::AngleAxis. Matrices are column-major and multiply column vectors, with the
 * view direction along +z. Degenerate input, such as a zero-length direction or a singular matrix,
 * mostly yields a fixed fallback instead of a division by zero.
 */
#include "engine/core/Math.h"

#include <array>
#include <climits>
#include <cstdint>

namespace engine {

namespace {

constexpr float kNormalizeMin = 1e-5f;  // shorter vectors have no usable direction

// The vector types' shared algorithms, written once for Vector2, Vector3 and Vector4.
template <class V>
V NormalizedOf(const V& v) {
    const float m = v.magnitude();
    // A NaN magnitude fails this comparison too, so it gives zero just as a too short vector does.
    return m > kNormalizeMin ? v / m : V::zero;
}

template <class V>
V MoveTowardsOf(const V& current, const V& target, float maxDistanceDelta) {
    const V d = target - current;
    const float dist = d.magnitude();
    // Returning the target itself lets repeated calls end exactly on it: from 0 to 10 in steps of
    // 3 the distances covered are 3, 6, 9, 10. The dist == 0 test matters for a negative step,
    // which passes the first test and would then divide zero by zero.
    if (dist <= maxDistanceDelta || dist == 0) return target;
    return current + d / dist * maxDistanceDelta;
}

template <class V>
V ClampMagnitudeOf(const V& v, float maxLength) {
    const float sq = v.sqrMagnitude();
    // Comparing squares saves the square root for vectors that are already short enough. For (3,
    // 4) and a limit of 2, 25 exceeds 4, so the vector is divided by 5 and scaled to (1.2, 1.6).
    if (sq <= maxLength * maxLength) return v;
    return v / std::sqrt(sq) * maxLength;
}

// Smooth-damp core shared by the scalar and vector forms: the exponential decay of a critically
// damped spring approximated by the 0.48 / 0.235 polynomial (stable for any step).
struct DampCoefficients {
    // omega is the spring's angular frequency, 2 / smoothTime; decay approximates exp(-omega *
    // deltaTime), the share of the motion left after the step.
    float omega;
    float decay;
};
DampCoefficients Damp(float& smoothTime, float deltaTime) {
    // The floor is written back through the reference because the callers go on to compute their
    // speed limit from smoothTime. With smoothTime 0.5 and deltaTime 0.25, omega is 4, x is 1 and
    // decay is 1 / 2.715 = 0.3683, against exp(-1) = 0.3679.
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    return {omega, 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x)};
}

// A unit vector perpendicular to the unit vector v.
Vector3 AnyPerpendicular(const Vector3& v) {
    // The helper axis must not be nearly parallel to v, or the cross product would vanish. Below
    // 0.8 in x, the product with right is longer than 0.6; otherwise y is at most 0.6 and the
    // product with up is at least 0.8 long.
    const Vector3 other = Mathf::Abs(v.x) < 0.8f ? Vector3::right : Vector3::up;
    return Vector3::Cross(v, other).normalized();
}

// Rotation from an orthonormal basis (columns r, u, f: the images of x, y and z).
Quaternion FromBasis(const Vector3& r, const Vector3& u, const Vector3& f) {
    const float m00 = r.x, m01 = u.x, m02 = f.x;
    const float m10 = r.y, m11 = u.y, m12 = f.y;
    const float m20 = r.z, m21 = u.z, m22 = f.z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    // Each branch solves for a quaternion component that is large enough to divide by: s is four
    // times that component and, for a true rotation, at least about 2. The other three come from
    // sums or differences of mirrored entries. The identity has trace 3, so s = 4 and w = 1; half
    // a turn about y has trace -1 and takes the m11 branch, with s = 4 and y = 1.
    if (trace > 0) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return Quaternion::Normalize(q);
}

int ClampToInt(float f) {
    // Converting NaN or an out-of-range float to int is undefined behaviour, so those cases are
    // settled before the cast. The upper bound is 2^31 because INT_MAX has no exact float; the
    // largest float below it, 2147483520, converts exactly.
    if (f != f) return 0;
    if (f >= 2147483648.0f) return INT_MAX;
    if (f <= -2147483648.0f) return INT_MIN;
    return int(f);
}

// A fixed permutation of 0..255, built at compile time from a small LCG so the noise is the
// same on every platform and needs no table in the source.
constexpr std::array<uint8_t, 512> MakePermutation() {
    std::array<uint8_t, 512> p{};
    for (int i = 0; i < 256; ++i)
        p[i] = uint8_t(i);
    uint32_t state = 0x9E3779B9u;
    // A Fisher-Yates shuffle from the top down: slot i swaps with a slot j in 0..i, so the values
    // stay a permutation. Changing the seed, the constants or the loop order changes the output of
    // PerlinNoise.
    for (int i = 255; i > 0; --i) {
        state = state * 1664525u + 1013904223u;
        // Uses the upper 24 bits, since the low bits of a power-of-two LCG repeat after short
        // periods, and scales them to 0..i by multiply and shift. For i = 255, a value of 0x800000
        // gives 128. The product can need more than 32 bits, hence the 64-bit operands.
        const int j = int((uint64_t(state >> 8) * uint64_t(i + 1)) >> 24);
        const uint8_t t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
    // The second half repeats the first so that nested look-ups need no wrapping: the largest
    // index PerlinNoise forms is 255 + 255 + 1 = 511.
    for (int i = 0; i < 256; ++i)
        p[256 + i] = p[i];
    return p;
}
constexpr std::array<uint8_t, 512> kPerm = MakePermutation();

float Fade(float t) {
    // The quintic 6t^5 - 15t^4 + 10t^3 maps 0 to 0, 0.5 to 0.5 and 1 to 1. Its first and second
    // derivatives are zero at both ends, which keeps the noise smooth across cell borders.
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

// Dot product of (x, y) with one of eight gradients: the axes and the diagonals.
float Gradient(int hash, float x, float y) {
    switch (hash & 7) {
        case 0:
            return x + y;
        case 1:
            return -x + y;
        case 2:
            return x - y;
        case 3:
            return -x - y;
        case 4:
            return x;
        case 5:
            return -x;
        case 6:
            return y;
        default:
            return -y;
    }
}

// Integer lattice cell of a coordinate, wrapped to the 256 period, and the offset inside it.
void Cell(float v, int& cell, float& frac) {
    // floor rather than truncation keeps the offset non-negative below zero: v = -0.25 has floor
    // -1, offset 0.75 and cell 255.
    const float fl = std::floor(v);
    frac = v - fl;
    // The wrap happens in float because the floor of a large coordinate may not fit in an int.
    float wrapped = std::fmod(fl, 256.0f);
    if (wrapped < 0) wrapped += 256.0f;
    cell = int(wrapped) & 255;
}

}  // namespace

// ----- Mathf -----------------------------------------------------------------------------------

float Mathf::Repeat(float t, float length) {
    // Written as a negation so that a NaN length is rejected along with zero and negative ones.
    if (!(length > 0)) return 0.0f;
    // fmod keeps the sign of t, so a negative remainder is shifted up by one period: Repeat(-30,
    // 360) goes from -30 to 330.
    float r = std::fmod(t, length);
    if (r < 0) r += length;
    return r >= length ? 0.0f : r;  // r + length can round up to length
}

float Mathf::PingPong(float t, float length) {
    if (!(length > 0)) return 0.0f;
    // The wave has period 2 * length, rising over the first half and falling over the second. For
    // length 3, t = 4 gives 3 - |4 - 3| = 2.
    const float r = Repeat(t, length * 2.0f);
    return length - Abs(r - length);
}

float Mathf::DeltaAngle(float current, float target) {
    // Wrapping each side first keeps large angles exact; their difference is then small.
    float d = Repeat(target, 360.0f) - Repeat(current, 360.0f);
    // Folds the difference onto the shorter way round: from 350 to 10 it is -340, which becomes
    // 20. Exactly half a turn is left alone, so its sign depends on the order: 0 to 180 gives 180,
    // and 180 to 0 gives -180.
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

float Mathf::LerpAngle(float a, float b, float t) {
    // The result continues from a and is not wrapped, so halfway from 350 to 10 is 360 and the end
    // is 370. Callers that need 0..360 have to wrap it themselves.
    return a + DeltaAngle(a, b) * Clamp01(t);
}

float Mathf::MoveTowardsAngle(float current, float target, float maxDelta) {
    const float delta = DeltaAngle(current, target);
    // Within reach, the result is current + delta, which may differ from target by whole turns:
    // 350 towards 10 with a limit of 30 gives 370, and with a limit of 5 gives 355.
    if (-maxDelta < delta && delta < maxDelta) return current + delta;
    return MoveTowards(current, current + delta, maxDelta);
}

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime,
                        float maxSpeed, float deltaTime) {
    // A zero, negative or NaN time step leaves the velocity as it was, so a paused frame does not
    // disturb the motion.
    if (!(deltaTime > 0)) return current;
    const DampCoefficients k = Damp(smoothTime, deltaTime);
    const float originalTarget = target;
    // Speed is limited by shortening the distance the spring sees to maxSpeed * smoothTime, then
    // placing a temporary goal that far from current. smoothTime has already been raised to its
    // floor by Damp here, so this must follow that call.
    const float maxChange = maxSpeed * smoothTime;
    const float change = Clamp(current - target, -maxChange, maxChange);
    target = current - change;
    // From 0 towards 10 at rest, with smoothTime 0.5, deltaTime 0.25 and no effective speed limit,
    // change is -10 and temp is (0 + 4 * -10) * 0.25 = -10. The velocity becomes 40 * 0.3683 =
    // 14.73 and the output 10 - 20 * 0.3683 = 2.63.
    const float temp = (velocity + k.omega * change) * deltaTime;
    velocity = (velocity - k.omega * temp) * k.decay;
    float output = target + (change + temp) * k.decay;
    // Arriving exactly beats passing the target.
    if ((originalTarget - current > 0) == (output > originalTarget)) {
        // Going up, passing the target makes both sides of the test true; going down, reaching or
        // passing it makes both false. The comparison uses the original target, as target now
        // holds the temporary goal. Clearing the velocity stops the leftover speed from carrying
        // the next call past the target.
        output = originalTarget;
        velocity = 0;
    }
    return output;
}

float Mathf::SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                             float maxSpeed, float deltaTime) {
    // Aims at the equivalent of target nearest to current: from 350 to 10 the goal is 370. The
    // output can therefore leave 0..360, while the velocity stays continuous across the wrap.
    return SmoothDamp(current, current + DeltaAngle(current, target), velocity, smoothTime,
                      maxSpeed, deltaTime);
}

float Mathf::Round(float f) {
    const float fl = std::floor(f);
    const float diff = f - fl;  // exact for floats
    if (diff < 0.5f) return fl;
    if (diff > 0.5f) return fl + 1.0f;
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 has floor -3, which is
    // odd, so it gives -2.
    return std::fmod(fl, 2.0f) == 0.0f ? fl : fl + 1.0f;
}

int Mathf::RoundToInt(float f) {
    return ClampToInt(Round(f));
}
int Mathf::FloorToInt(float f) {
    return ClampToInt(std::floor(f));
}
int Mathf::CeilToInt(float f) {
    return ClampToInt(std::ceil(f));
}

float Mathf::PerlinNoise(float x, float y) {
    // An infinite coordinate would turn into NaN inside Cell, and converting that to int is
    // undefined; the midpoint of the range is returned instead.
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
    int xi, yi;
    float xf, yf;
    Cell(x, xi, xf);
    Cell(y, yi, yf);
    const float u = Fade(xf), v = Fade(yf);
    // Hashes the four corners of the cell, the first letter standing for x and the second for y.
    // Cell 255 plus one reads slot 256, a copy of slot 0, so the pattern repeats every 256 units
    // without a seam.
    const int aa = kPerm[kPerm[xi] + yi], ab = kPerm[kPerm[xi] + yi + 1];
    const int ba = kPerm[kPerm[xi + 1] + yi], bb = kPerm[kPerm[xi + 1] + yi + 1];
    // Each corner's gradient is applied to the offset from that same corner, hence the - 1 for the
    // far ones. The results are blended along x for both rows, then along y.
    const float x1 = LerpUnclamped(Gradient(aa, xf, yf), Gradient(ba, xf - 1, yf), u);
    const float x2 = LerpUnclamped(Gradient(ab, xf, yf - 1), Gradient(bb, xf - 1, yf - 1), u);
    const float n = LerpUnclamped(x1, x2, v);  // within [-1, 1] for these gradients
    // Moves [-1, 1] to [0, 1]. At whole-number coordinates the near corner has full weight and a
    // zero offset, so the noise there is 0.5 whatever the hash.
    return Clamp01(0.5f + 0.5f * n);
}

// ----- Vector2 ---------------------------------------------------------------------------------

Vector2 Vector2::normalized() const {
    return NormalizedOf(*this);
}

float Vector2::Distance(const Vector2& a, const Vector2& b) {
    return (a - b).magnitude();
}

Vector2 Vector2::MoveTowards(const Vector2& current, const Vector2& target,
                             float maxDistanceDelta) {
    return MoveTowardsOf(current, target, maxDistanceDelta);
}

Vector2 Vector2::ClampMagnitude(const Vector2& v, float maxLength) {
    return ClampMagnitudeOf(v, maxLength);
}

Vector2 Vector2::Reflect(const Vector2& direction, const Vector2& normal) {
    // normal must have unit length, or the subtracted part is scaled wrongly. (1, -1) against (0,
    // 1) has dot -1 and becomes (1, 1).
    return direction - 2.0f * Dot(normal, direction) * normal;
}

float Vector2::Angle(const Vector2& from, const Vector2& to) {
    return Mathf::Abs(SignedAngle(from, to));
}

float Vector2::SignedAngle(const Vector2& from, const Vector2& to) {
    if (from == zero || to == zero) return 0.0f;
    // The cross and dot products both scale with the two lengths, so atan2 needs no normalised
    // input, and it covers the whole range from -180 to 180.
    return std::atan2(Cross(from, to), Dot(from, to)) * Mathf::Rad2Deg;
}

Vector2 Vector2::SmoothDamp(const Vector2& current, const Vector2& target, Vector2& velocity,
                            float smoothTime, float maxSpeed, float deltaTime) {
    // Runs the Vector3 version with z at 0 throughout, so dropping z afterwards loses nothing. The
    // speed limit thus applies to the length of the 2D motion, not to x and y separately.
    const Vector3 c{current.x, current.y, 0}, t{target.x, target.y, 0};
    Vector3 v{velocity.x, velocity.y, 0};
    const Vector3 out = Vector3::SmoothDamp(c, t, v, smoothTime, maxSpeed, deltaTime);
    velocity = v.xy();
    return out.xy();
}

// ----- Vector3 ---------------------------------------------------------------------------------

Vector3 Vector3::normalized() const {
    return NormalizedOf(*this);
}

float Vector3::Distance(const Vector3& a, const Vector3& b) {
    return (a - b).magnitude();
}

Vector3 Vector3::MoveTowards(const Vector3& current, const Vector3& target,
                             float maxDistanceDelta) {
    return MoveTowardsOf(current, target, maxDistanceDelta);
}

Vector3 Vector3::ClampMagnitude(const Vector3& v, float maxLength) {
    return ClampMagnitudeOf(v, maxLength);
}

Vector3 Vector3::Project(const Vector3& v, const Vector3& onNormal) {
    const float sq = onNormal.sqrMagnitude();
    if (sq < Mathf::Epsilon) return zero;
    // Dividing by the squared length makes a unit normal unnecessary: (3, 4, 0) onto (2, 0, 0) is
    // (2, 0, 0) * 6 / 4 = (3, 0, 0).
    return onNormal * (Dot(v, onNormal) / sq);
}

Vector3 Vector3::ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
    // For a normal too short to project on, Project returns zero and v comes back unchanged.
    return v - Project(v, planeNormal);
}

Vector3 Vector3::Reflect(const Vector3& direction, const Vector3& normal) {
    return direction - 2.0f * Dot(normal, direction) * normal;
}

float Vector3::Angle(const Vector3& from, const Vector3& to) {
    if (from == zero || to == zero) return 0.0f;
    // atan2 stays accurate near 0 and 180 degrees, where acos of the dot product does not.
    return std::atan2(Cross(from, to).magnitude(), Dot(from, to)) * Mathf::Rad2Deg;
}

float Vector3::SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    // The axis decides just the sign. The size is the full angle between the two vectors, not the
    // angle seen when looking along the axis.
    return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
}

Vector3 Vector3::SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                            float smoothTime, float maxSpeed, float deltaTime) {
    if (!(deltaTime > 0)) return current;
    const DampCoefficients k = Damp(smoothTime, deltaTime);
    const Vector3 originalTarget = target;
    Vector3 change = current - target;
    const float maxChange = maxSpeed * smoothTime;
    const float sq = change.sqrMagnitude();
    // Shortens the offset as a whole, keeping its direction, so the speed limit does not bend the
    // path as a limit per component would.
    if (sq > maxChange * maxChange) change = change / std::sqrt(sq) * maxChange;
    const Vector3 clampedTarget = current - change;
    const Vector3 temp = (velocity + k.omega * change) * deltaTime;
    velocity = (velocity - k.omega * temp) * k.decay;
    Vector3 output = clampedTarget + (change + temp) * k.decay;
    // The target has been passed when the vector from it to the output points the same way as the
    // original direction of travel. This is the vector counterpart of the sign test in
    // Mathf::SmoothDamp.
    if (Dot(originalTarget - current, output - originalTarget) > 0) {
        output = originalTarget;
        velocity = zero;
    }
    return output;
}

Vector3 Vector3::RotateTowards(const Vector3& current, const Vector3& target, float maxRadiansDelta,
                               float maxMagnitudeDelta) {
    const float curMag = current.magnitude();
    const float tgtMag = target.magnitude();
    // A vector this short has no direction to rotate, so the step falls back to a straight line,
    // limited by the magnitude delta alone.
    if (curMag <= kNormalizeMin || tgtMag <= kNormalizeMin)
        return MoveTowards(current, target, maxMagnitudeDelta);
    const Vector3 from = current / curMag, to = target / tgtMag;
    const float newMag = Mathf::MoveTowards(curMag, tgtMag, maxMagnitudeDelta);
    const Vector3 axisRaw = Cross(from, to);
    const float angle = std::atan2(axisRaw.magnitude(), Dot(from, to));  // radians
    // Direction and length have separate limits, so the direction can arrive while the length
    // still lags: from (0, 0, 2) to (5, 0, 0) with a wide angle limit and a magnitude limit of 1,
    // the result is (3, 0, 0).
    if (angle <= maxRadiansDelta) return to * newMag;
    // Opposite directions have a vanishing cross product, which cannot serve as an axis; a
    // perpendicular one still leads to the target.
    const Vector3 axis = axisRaw.magnitude() > 1e-6f ? axisRaw : AnyPerpendicular(from);
    return (Quaternion::AngleAxis(maxRadiansDelta * Mathf::Rad2Deg, axis) * from) * newMag;
}

Vector3 Vector3::SlerpUnclamped(const Vector3& a, const Vector3& b, float t) {
    const float magA = a.magnitude(), magB = b.magnitude();
    if (magA <= kNormalizeMin || magB <= kNormalizeMin) return LerpUnclamped(a, b, t);
    const Vector3 from = a / magA, to = b / magB;
    const Vector3 axisRaw = Cross(from, to);
    const float dot = Dot(from, to);
    const float angle = std::atan2(axisRaw.magnitude(), dot);  // radians
    Vector3 axis = axisRaw;
    if (axisRaw.magnitude() <= 1e-6f) {
        // The directions already agree and no axis exists, so only the length is blended.
        if (dot > 0) return from * (magA + (magB - magA) * t);
        axis = AnyPerpendicular(from);  // opposite: any great circle will do
    }
    // Direction turns at a constant rate while length changes linearly. From (1, 0, 0) to (0, 3,
    // 0) at t = 0.5 this is 45 degrees and length 2, about (1.41, 1.41, 0). Values of t outside
    // 0..1 carry on along the same circle.
    const Vector3 dir = Quaternion::AngleAxis(angle * t * Mathf::Rad2Deg, axis) * from;
    return dir * (magA + (magB - magA) * t);
}

Vector3 Vector3::Slerp(const Vector3& a, const Vector3& b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

void Vector3::OrthoNormalize(Vector3& normal, Vector3& tangent) {
    normal = normal.normalized();
    if (normal == zero) normal = forward;
    // The normal takes precedence: it keeps its direction and the tangent gives up the part along
    // it. (0, 2, 0) and (1, 1, 0) become (0, 1, 0) and (1, 0, 0). This step needs the normal
    // settled first, including its fallback to forward.
    tangent = ProjectOnPlane(tangent, normal).normalized();
    if (tangent == zero) tangent = AnyPerpendicular(normal);
}

// ----- Vector4 ---------------------------------------------------------------------------------

Vector4 Vector4::normalized() const {
    return NormalizedOf(*this);
}

float Vector4::Distance(const Vector4& a, const Vector4& b) {
    return (a - b).magnitude();
}

Vector4 Vector4::MoveTowards(const Vector4& current, const Vector4& target,
                             float maxDistanceDelta) {
    return MoveTowardsOf(current, target, maxDistanceDelta);
}

// ----- Quaternion ------------------------------------------------------------------------------

Quaternion Quaternion::AngleAxis(float angleDeg, const Vector3& axis) {
    const Vector3 n = axis.normalized();
    if (n == Vector3::zero) return identity;
    // Pi / 360 converts degrees to radians and halves the angle in one factor, as a quaternion
    // stores the half angle. 90 degrees about y gives about (0, 0.707, 0, 0.707).
    const double half = double(angleDeg) * (3.14159265358979323846 / 360.0);
    const float s = float(std::sin(half));
    return {n.x * s, n.y * s, n.z * s, float(std::cos(half))};
}

Quaternion Quaternion::Euler(float x, float y, float z) {
    // Applied to a vector, the z turn comes first, then x, then y. eulerAngles decomposes in the
    // same order, so the two must change together.
    constexpr double kHalfRad = 3.14159265358979323846 / 360.0;
    const double hx = x * kHalfRad, hy = y * kHalfRad, hz = z * kHalfRad;
    const double sx = std::sin(hx), cx = std::cos(hx);
    const double sy = std::sin(hy), cy = std::cos(hy);
    const double sz = std::sin(hz), cz = std::cos(hz);
    // Qy * Qx * Qz expanded, in double so the round trip through eulerAngles stays tight.
    return {float(cy * sx * cz + sy * cx * sz), float(sy * cx * cz - cy * sx * sz),
            float(cy * cx * sz - sy * sx * cz), float(cy * cx * cz + sy * sx * sz)};
}

Vector3 Quaternion::eulerAngles() const {
    const double qx = x, qy = y, qz = z, qw = w;
    const double n = qx * qx + qy * qy + qz * qz + qw * qw;
    if (n == 0) return Vector3::zero;
    // Scaling by 2 / n instead of 2 gives a proper rotation matrix from a quaternion that is not
    // of unit length.
    const double s = 2.0 / n;
    // Rotation matrix entries (row, column) for R = Ry * Rx * Rz.
    const double r00 = 1 - s * (qy * qy + qz * qz), r01 = s * (qx * qy - qw * qz);
    const double r02 = s * (qx * qz + qw * qy), r12 = s * (qy * qz - qw * qx);
    const double r20 = s * (qx * qz - qw * qy), r21 = s * (qy * qz + qw * qx);
    const double r22 = 1 - s * (qx * qx + qy * qy);
    // r02 = sin(yaw) cos(pitch), r22 = cos(yaw) cos(pitch), r12 = -sin(pitch).
    const double cosPitch = std::sqrt(r02 * r02 + r22 * r22);
    // cosPitch is a square root and so not negative, which confines pitch to -90..90 before
    // wrapping; a pitch of -30 is reported as 330.
    const double pitch = std::atan2(-r12, cosPitch);
    double yaw, roll;
    // r02 and r22 are both near zero here and no longer define the yaw. With roll taken as 0 the
    // matrix is Ry * Rx, where r00 = cos(yaw) and r20 = -sin(yaw) remain usable.
    if (cosPitch < 1e-6) {
        // Looking straight up or down: yaw and roll turn about the same axis; keep roll 0.
        yaw = std::atan2(-r20, r00);
        roll = 0;
    } else {
        yaw = std::atan2(r02, r22);
        // Roll from Ry(-yaw) * R, so an error in yaw is absorbed instead of doubled.
        const double cy = std::cos(yaw), sy = std::sin(yaw);
        // Undoing the yaw leaves Rx * Rz, whose first row is (cos(roll), -sin(roll), 0); the two
        // arguments are that sine and cosine.
        roll = std::atan2(-(cy * r01 - sy * r21), cy * r00 - sy * r20);
    }
    auto wrap = [](double rad) {
        double d = std::fmod(rad * (180.0 / 3.14159265358979323846), 360.0);
        if (d < 0) d += 360.0;
        const float f = float(d);
        // A tiny negative angle plus 360 can round up to 360 as a float; returning 0 keeps the
        // result below 360.
        return f >= 360.0f ? 0.0f : f;
    };
    return {wrap(pitch), wrap(yaw), wrap(roll)};
}

void Quaternion::ToAngleAxis(float& angleDeg, Vector3& axis) const {
    const Quaternion q = normalized();
    const float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    // Next to no rotation leaves the axis undefined, and dividing by s would blow up; a fixed unit
    // axis is returned with angle 0.
    if (s < 1e-7f) {
        angleDeg = 0;
        axis = Vector3::right;
        return;
    }
    // s is not negative, so the angle lies in 0..360 and exceeds 180 when w is negative: (0,
    // 0.707, 0, -0.707) gives 2 * 135 = 270 about y.
    angleDeg = 2.0f * std::atan2(s, q.w) * Mathf::Rad2Deg;
    axis = Vector3{q.x, q.y, q.z} / s;
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
    const Vector3 f = forward.normalized();
    if (f == Vector3::zero) return identity;
    Vector3 r = Vector3::Cross(up, f).normalized();
    if (r == Vector3::zero) {
        // forward is parallel to up (or up is zero): fall back to world up, then to world right,
        // so looking straight up or down keeps +x as the right-hand side.
        r = Vector3::Cross(Vector3::up, f).normalized();
        if (r == Vector3::zero) r = Vector3::right;
    }
    // f and r are perpendicular unit vectors, so u needs no normalising. Forward is kept exactly
    // and up just sets the roll. With both inputs equal to (0, 1, 0), r falls back to right and u
    // becomes (0, 0, -1).
    const Vector3 u = Vector3::Cross(f, r);
    return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    const Vector3 a = from.normalized(), b = to.normalized();
    if (a == Vector3::zero || b == Vector3::zero) return identity;
    const float d = Vector3::Dot(a, b);
    if (d >= 1.0f - 1e-7f) return identity;
    // For opposite vectors the cross product and 1 + d both approach zero, leaving nothing to
    // normalise below, so a half turn about a perpendicular axis is built directly.
    if (d <= -1.0f + 1e-6f) {
        const Vector3 axis = AnyPerpendicular(a);
        return {axis.x, axis.y, axis.z, 0};  // half a turn
    }
    const Vector3 c = Vector3::Cross(a, b);
    // With t the angle between a and b, (axis * sin(t), 1 + cos(t)) is a multiple of (axis * sin(t
    // / 2), cos(t / 2)), so normalising gives the half-angle form without trigonometry. At a right
    // angle, 1 and 1 become 0.707 and 0.707.
    return Normalize({c.x, c.y, c.z, 1.0f + d});
}

Quaternion Quaternion::Inverse(const Quaternion& q) {
    const float n = Dot(q, q);
    // Dividing by the squared length below inverts quaternions that are not normalised as well; a
    // zero or NaN length gives identity.
    if (!(n > 0)) return identity;
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    // The vector part of conj(a) * b has length |a||b| sin(angle / 2), its w part the dot.
    const Quaternion conjA{-a.x, -a.y, -a.z, a.w};
    const Quaternion r = conjA * b;
    const float s = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    // q and -q are the same rotation, so the sign of w is dropped and the angle stays within
    // 0..180. atan2 uses the ratio alone, so the lengths of a and b cancel out.
    return 2.0f * std::atan2(s, Mathf::Abs(r.w)) * Mathf::Rad2Deg;
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
    const float m = std::sqrt(Dot(q, q));
    if (!(m > 1e-12f)) return identity;
    return {q.x / m, q.y / m, q.z / m, q.w / m};
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    double ax = a.x, ay = a.y, az = a.z, aw = a.w;
    double bx = b.x, by = b.y, bz = b.z, bw = b.w;
    const double an = std::sqrt(ax * ax + ay * ay + az * az + aw * aw);
    const double bn = std::sqrt(bx * bx + by * by + bz * bz + bw * bw);
    if (an == 0 || bn == 0) return identity;
    ax /= an, ay /= an, az /= an, aw /= an;
    bx /= bn, by /= bn, bz /= bn, bw /= bn;
    double c = ax * bx + ay * by + az * bz + aw * bw;
    if (c < 0) {  // q and -q are the same rotation: take the short way
        bx = -bx, by = -by, bz = -bz, bw = -bw;
        c = -c;
    }
    double wa, wb;
    // Close together, sin(theta) tends to zero and the ratios below lose their meaning. Linear
    // weights are near enough there, and the final Normalize restores the length.
    if (c > 0.99999) {
        wa = 1.0 - t;
        wb = t;
    } else {
        // theta is half the rotation between the two, and at most 90 degrees after the sign flip.
        // For rotations 90 degrees apart theta is 45, and t = 0.5 gives both weights as sin(22.5)
        // / sin(45) = 0.541.
        const double theta = std::acos(c);
        const double sinTheta = std::sin(theta);
        wa = std::sin((1.0 - t) * theta) / sinTheta;
        wb = std::sin(t * theta) / sinTheta;
    }
    return Normalize({float(ax * wa + bx * wb), float(ay * wa + by * wb), float(az * wa + bz * wb),
                      float(aw * wa + bw * wb)});
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    // Flipping b when the dot is negative takes the short way round. The blend is a straight line
    // brought back to unit length, so it follows the slerp path but turns faster in the middle
    // than at the ends.
    const float sign = Dot(a, b) < 0 ? -1.0f : 1.0f;
    return Normalize({a.x + (sign * b.x - a.x) * t, a.y + (sign * b.y - a.y) * t,
                      a.z + (sign * b.z - a.z) * t, a.w + (sign * b.w - a.w) * t});
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to,
                                     float maxDegreesDelta) {
    const float angle = Angle(from, to);
    // The zero test prevents a division by zero when the limit is negative. For an angle of 90 and
    // a limit of 30, the slerp runs with t = 1 / 3.
    if (angle == 0 || angle <= maxDegreesDelta) return to;
    return SlerpUnclamped(from, to, maxDegreesDelta / angle);
}

// ----- Matrix4x4 -------------------------------------------------------------------------------

Matrix4x4 Matrix4x4::TRS(const Vector3& pos, const Quaternion& q, const Vector3& scale) {
    // q must have unit length, as the matrix terms below assume it. Columns 0 to 2 are the rotated
    // axes, each multiplied by its own scale, so a point is scaled first, then rotated, then
    // moved. m[3], m[7] and m[11] are not written and must start at zero for the bottom row to be
    // (0, 0, 0, 1).
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix4x4 r;
    r.m[0] = (1 - 2 * (yy + zz)) * scale.x;
    r.m[1] = 2 * (xy + wz) * scale.x;
    r.m[2] = 2 * (xz - wy) * scale.x;
    r.m[4] = 2 * (xy - wz) * scale.y;
    r.m[5] = (1 - 2 * (xx + zz)) * scale.y;
    r.m[6] = 2 * (yz + wx) * scale.y;
    r.m[8] = 2 * (xz + wy) * scale.z;
    r.m[9] = 2 * (yz - wx) * scale.z;
    r.m[10] = (1 - 2 * (xx + yy)) * scale.z;
    r.m[12] = pos.x;
    r.m[13] = pos.y;
    r.m[14] = pos.z;
    r.m[15] = 1;
    return r;
}

Matrix4x4 Matrix4x4::Translate(const Vector3& pos) {
    return TRS(pos, Quaternion::identity, Vector3::one);
}
Matrix4x4 Matrix4x4::Rotate(const Quaternion& rot) {
    return TRS(Vector3::zero, rot, Vector3::one);
}
Matrix4x4 Matrix4x4::Scale(const Vector3& scale) {
    return TRS(Vector3::zero, Quaternion::identity, scale);
}

Matrix4x4 Matrix4x4::Perspective(float fovYDeg, float aspect, float zNear, float zFar) {
    const float f = 1.0f / std::tan(fovYDeg * Mathf::Deg2Rad * 0.5f);
    Matrix4x4 r;
    r(0, 0) = f / aspect;
    r(1, 1) = f;
    // Maps view depth so that, after the divide by w, zNear lands on -1 and zFar on 1. With 1 and
    // 3 the terms are 2 and -3: depth 1 gives (2 - 3) / 1 = -1 and depth 3 gives (6 - 3) / 3 = 1.
    // The planes must differ.
    r(2, 2) = (zFar + zNear) / (zFar - zNear);
    r(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
    r(3, 2) = 1.0f;  // clip w is the view depth along +z
    return r;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear,
                           float zFar) {
    Matrix4x4 r;
    // Each axis is scaled and shifted so its two limits land on -1 and 1. For left 0 and right 10,
    // the scale is 0.2 and the offset -1, so x = 10 gives 1. The limits of a pair must differ.
    r(0, 0) = 2.0f / (right - left);
    r(0, 3) = -(right + left) / (right - left);
    r(1, 1) = 2.0f / (top - bottom);
    r(1, 3) = -(top + bottom) / (top - bottom);
    r(2, 2) = 2.0f / (zFar - zNear);
    r(2, 3) = -(zFar + zNear) / (zFar - zNear);
    r(3, 3) = 1.0f;
    return r;
}

Matrix4x4 Matrix4x4::LookAt(const Vector3& eye, const Vector3& target, const Vector3& up) {
    // This is the pose of an object at eye with +z facing the target, mapping local to world
    // space; a view matrix is its inverse.
    return TRS(eye, Quaternion::LookRotation(target - eye, up), Vector3::one);
}

namespace {
// Cofactors of a column-major 4x4 (the transposed adjugate), in double: world positions of
// thousands of metres would otherwise lose the small rotation terms.
void Adjugate(const float* src, double* inv) {
    double m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = src[i];
    // inv has the same column-major layout as the source, so dividing it by the determinant gives
    // the inverse with no further transposing.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
             m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
             m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
             m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
              m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
             m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
             m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
             m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
              m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
             m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
              m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
              m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
             m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
}
}  // namespace

float Matrix4x4::determinant() const {
    double inv[16];
    Adjugate(m, inv);
    // Multiplies the first row of inv (0, 4, 8, 12) by the matrix's first column (0 to 3), which
    // is the expansion along that column.
    return float(double(m[0]) * inv[0] + double(m[1]) * inv[4] + double(m[2]) * inv[8] +
                 double(m[3]) * inv[12]);
}

Matrix4x4 Matrix4x4::inverse() const {
    double inv[16];
    Adjugate(m, inv);
    const double det = double(m[0]) * inv[0] + double(m[1]) * inv[4] + double(m[2]) * inv[8] +
                       double(m[3]) * inv[12];
    // A matrix without an inverse yields the zero matrix. The test is exact, so a nearly singular
    // matrix is still inverted and can produce very large entries.
    if (det == 0 || !std::isfinite(det)) return zero;
    Matrix4x4 r;
    for (int i = 0; i < 16; ++i)
        r.m[i] = float(inv[i] / det);
    return r;
}

Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            r(row, col) = (*this)(col, row);
    return r;
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
    const Vector3 v{m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                    m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                    m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    // The divide by w makes projection matrices work. A point with w = 0 has no finite image and
    // is returned undivided.
    return w != 0 ? v / w : v;
}

// Ignores the bottom row, so it agrees with MultiplyPoint when that row is (0, 0, 0, 1) and must
// not be used with a perspective matrix.
Vector3 Matrix4x4::MultiplyPoint3x4(const Vector3& p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Leaves out the translation column, as a direction does not depend on position; rotation and
// scale still apply.
Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Quaternion Matrix4x4::rotation() const {
    // LookRotation orthonormalises and copes with zero or mirrored axes.
    return Quaternion::LookRotation(GetColumn(2).xyz(), GetColumn(1).xyz());
}

Vector3 Matrix4x4::lossyScale() const {
    // Column lengths carry no sign, so a scale of -2 reads back as 2.
    return {GetColumn(0).xyz().magnitude(), GetColumn(1).xyz().magnitude(),
            GetColumn(2).xyz().magnitude()};
}

// Applied to a column vector, the product acts with b first and then a, so a parent's matrix goes
// on the left of its child's.
Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 r;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a(row, k) * b(k, col);
            r(row, col) = s;
        }
    return r;
}

Vector4 operator*(const Matrix4x4& a, const Vector4& v) {
    return {a.m[0] * v.x + a.m[4] * v.y + a.m[8] * v.z + a.m[12] * v.w,
            a.m[1] * v.x + a.m[5] * v.y + a.m[9] * v.z + a.m[13] * v.w,
            a.m[2] * v.x + a.m[6] * v.y + a.m[10] * v.z + a.m[14] * v.w,
            a.m[3] * v.x + a.m[7] * v.y + a.m[11] * v.z + a.m[15] * v.w};
}

bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
    // An exact comparison without tolerance: matrices that differ by rounding are unequal, and an
    // entry that is NaN makes a matrix unequal even to itself.
    for (int i = 0; i < 16; ++i)
        if (a.m[i] != b.m[i]) return false;
    return true;
}

// ----- Bounds ----------------------------------------------------------------------------------

void Bounds::Encapsulate(const Vector3& point) {
    // The existing box takes part even with zero extents, as a point at its centre. To enclose a
    // set of points, start from one of them.
    SetMinMax(Vector3::Min(min(), point), Vector3::Max(max(), point));
}

void Bounds::Encapsulate(const Bounds& other) {
    SetMinMax(Vector3::Min(min(), other.min()), Vector3::Max(max(), other.max()));
}

void Bounds::Expand(float amount) {
    // amount is growth of the full size, while extents are half sizes: an amount of 2 moves each
    // face out by 1 and leaves the centre in place.
    extents += Vector3::one * (amount * 0.5f);
}
void Bounds::Expand(const Vector3& amount) {
    extents += amount * 0.5f;
}

bool Bounds::Contains(const Vector3& p) const {
    const Vector3 lo = min(), hi = max();
    // The limits are inclusive, so a point on a face counts as inside.
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

bool Bounds::Intersects(const Bounds& o) const {
    const Vector3 lo = min(), hi = max(), olo = o.min(), ohi = o.max();
    // Boxes overlap when their ranges meet on all three axes; sharing just a face, edge or corner
    // counts.
    return lo.x <= ohi.x && hi.x >= olo.x && lo.y <= ohi.y && hi.y >= olo.y && lo.z <= ohi.z &&
           hi.z >= olo.z;
}

bool Bounds::IntersectRay(const Ray& ray, float& distance) const {
    distance = 0;
    const Vector3 lo = min(), hi = max();
    // Keeps the stretch of the ray that lies inside every slab handled so far. Starting at 0 rules
    // out boxes behind the origin and makes the distance 0 when the ray starts inside. From (-3,
    // 0, 0) along +x towards a box from -1 to 1, x gives 2..4 and the distance is 2.
    float tEnter = 0, tExit = Mathf::Infinity;
    for (int axis = 0; axis < 3; ++axis) {
        const float o = ray.origin[axis], d = ray.direction[axis];
        if (Mathf::Abs(d) < 1e-20f) {
            // Parallel to this slab: inside it for the whole ray or never.
            if (o < lo[axis] || o > hi[axis]) return false;
            continue;
        }
        float t1 = (lo[axis] - o) / d, t2 = (hi[axis] - o) / d;
        // A negative direction meets the upper face first, so the two are swapped to keep t1 as
        // the entry.
        if (t1 > t2) {
            const float t = t1;
            t1 = t2;
            t2 = t;
        }
        tEnter = Mathf::Max(tEnter, t1);
        tExit = Mathf::Min(tExit, t2);
        if (tEnter > tExit) return false;
    }
    distance = tEnter;
    return true;
}

Vector3 Bounds::ClosestPoint(const Vector3& p) const {
    const Vector3 lo = min(), hi = max();
    // A point inside the box is its own closest point, which makes SqrDistance 0 there.
    return {Mathf::Clamp(p.x, lo.x, hi.x), Mathf::Clamp(p.y, lo.y, hi.y),
            Mathf::Clamp(p.z, lo.z, hi.z)};
}

float Bounds::SqrDistance(const Vector3& p) const {
    return (ClosestPoint(p) - p).sqrMagnitude();
}

// ----- Plane -----------------------------------------------------------------------------------

Plane::Plane(const Vector3& n, const Vector3& point)
    : normal(n.normalized()), distance(-Vector3::Dot(normal, point)) {}

// The plane is the set of points with Dot(normal, p) + distance = 0. d is stored unscaled, so it
// must belong to the unit normal.
Plane::Plane(const Vector3& n, float d) : normal(n.normalized()), distance(d) {}

// The order of the points sets the facing: swapping b and c flips the normal. Points on one line
// give a zero normal. The distance is computed from the member normal, so normal must be declared
// before distance in the class.
Plane::Plane(const Vector3& a, const Vector3& b, const Vector3& c)
    : normal(Vector3::Cross(b - a, c - a).normalized()), distance(-Vector3::Dot(normal, a)) {}

bool Plane::Raycast(const Ray& ray, float& enter) const {
    const float along = Vector3::Dot(ray.direction, normal);
    const float toPlane = -Vector3::Dot(ray.origin, normal) - distance;
    if (Mathf::Abs(along) < 1e-7f) {
        enter = 0;
        return false;
    }
    // Solves Dot(origin + enter * direction, normal) + distance = 0. From (0, 5, 0) straight down
    // onto the plane y = 0, this is -5 / -1 = 5. With the plane behind the ray, enter is negative
    // and the call returns false, as it does for an origin on the plane.
    enter = toPlane / along;
    return enter > 0;
}

// ----- Color -----------------------------------------------------------------------------------

void Color::RGBToHSV(const Color& c, float& h, float& s, float& v) {
    const float mx = Mathf::Max(Mathf::Max(c.r, c.g), c.b);
    const float mn = Mathf::Min(Mathf::Min(c.r, c.g), c.b);
    const float delta = mx - mn;
    v = mx;
    s = mx > 0 ? delta / mx : 0.0f;
    if (delta <= 0) {
        h = 0;
        return;
    }
    // The largest channel selects a third of the colour wheel and the other two the place within
    // it, in sixths of a turn. Magenta (1, 0, 1) takes the red case with -1, which is -1 / 6 and
    // wraps to 0.833.
    if (mx == c.r)
        h = (c.g - c.b) / delta;
    else if (mx == c.g)
        h = 2.0f + (c.b - c.r) / delta;
    else
        h = 4.0f + (c.r - c.g) / delta;
    h /= 6.0f;
    if (h < 0) h += 1.0f;
}

Color Color::HSVToRGB(float h, float s, float v) {
    // The hue wraps, so 0 and 1 both give red.
    const float sector = Mathf::Repeat(h, 1.0f) * 6.0f;
    const int i = Mathf::Min(int(sector), 5);
    const float f = sector - float(i);
    // In each sector one channel is at v, one at the floor p, and the third ramps between them: q
    // falls and t rises. Hue 0.5 with s = v = 1 is sector 3 with f = 0, so p = 0 and q = 1, giving
    // cyan (0, 1, 1).
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0:
            return {v, t, p, 1};
        case 1:
            return {q, v, p, 1};
        case 2:
            return {p, v, t, 1};
        case 3:
            return {p, q, v, 1};
        case 4:
            return {t, p, v, 1};
        default:
            return {v, p, q, 1};
    }
}

}  // namespace engine
