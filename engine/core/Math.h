#pragma once
// Vectors, rotations, matrices, bounds, rays, planes, colours and scalar helpers.
//
// Frame: x right, y up, z forward (left-handed); a camera looks along its local +z. Angles in the
// API are degrees unless a name says radians. A rotation by a about +y turns +z towards +x, about
// +x turns +z towards -y, about +z turns +x towards +y: the standard quaternion formulas, so the
// numbers pass unchanged to and from the physics engine.
//
// Every type here is a plain value with public float members; nothing allocates.
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>

namespace engine {

struct Vector2;
struct Vector3;
struct Vector4;
struct Quaternion;

// Scalar helpers and constants.
struct Mathf {
    static constexpr float PI = 3.14159265358979323846f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    // Smallest positive normal float. Denormals are flushed on some phones, so the subnormal
    // minimum would not compare the same everywhere.
    static constexpr float Epsilon = std::numeric_limits<float>::min();
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();

    static constexpr float Abs(float f) { return f < 0 ? -f : f; }
    static constexpr int Abs(int v) { return v < 0 ? -v : v; }
    // 1 for zero and positive values, -1 for negative ones.
    static constexpr float Sign(float f) { return f >= 0 ? 1.0f : -1.0f; }
    static constexpr float Min(float a, float b) { return a < b ? a : b; }
    static constexpr float Max(float a, float b) { return a > b ? a : b; }
    static constexpr int Min(int a, int b) { return a < b ? a : b; }
    static constexpr int Max(int a, int b) { return a > b ? a : b; }
    static constexpr float Clamp(float v, float lo, float hi) {
        return v < lo ? lo : (v > hi ? hi : v);
    }
    static constexpr int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static constexpr float Clamp01(float v) { return v < 0 ? 0.0f : (v > 1 ? 1.0f : v); }

    // t clamped to [0, 1].
    static constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    // Where value lies between a and b, clamped to [0, 1]; 0 when a == b.
    static constexpr float InverseLerp(float a, float b, float value) {
        return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
    }
    // Lerp along the shorter way round the circle (degrees).
    static float LerpAngle(float a, float b, float t);
    // Shortest signed difference target - current, degrees, in [-180, 180].
    static float DeltaAngle(float current, float target);
    static constexpr float MoveTowards(float current, float target, float maxDelta) {
        return Abs(target - current) <= maxDelta ? target
                                                 : current + Sign(target - current) * maxDelta;
    }
    static float MoveTowardsAngle(float current, float target, float maxDelta);
    // t wrapped into [0, length); 0 when length <= 0. Exact for any finite t.
    static float Repeat(float t, float length);
    // t bounced between 0 and length.
    static float PingPong(float t, float length);
    // Hermite ease between from and to; t clamped.
    static constexpr float SmoothStep(float from, float to, float t) {
        t = Clamp01(t);
        t = -2.0f * t * t * t + 3.0f * t * t;
        return to * t + from * (1.0f - t);
    }
    // Critically damped spring towards target reaching it in about smoothTime (s), never
    // overshooting. velocity (units/s) is the caller's state; maxSpeed caps units/s. A zero or
    // negative deltaTime (s) changes nothing.
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime,
                            float maxSpeed, float deltaTime);
    static float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                                 float maxSpeed, float deltaTime);
    // Equal within a relative 1e-6 (or a few Epsilon near zero).
    static bool Approximately(float a, float b) {
        return Abs(b - a) < Max(1e-6f * Max(Abs(a), Abs(b)), Epsilon * 8.0f);
    }
    // Halves go to the even neighbour: Round(2.5) == 2, Round(3.5) == 4, Round(-2.5) == -2.
    static float Round(float f);
    // Integer conversions clamp to the int range; NaN gives 0.
    static int RoundToInt(float f);
    static int FloorToInt(float f);
    static int CeilToInt(float f);
    static float Floor(float f) { return std::floor(f); }
    static float Ceil(float f) { return std::ceil(f); }
    static float Sqrt(float f) { return std::sqrt(f); }
    static float Pow(float f, float p) { return std::pow(f, p); }
    static float Exp(float f) { return std::exp(f); }
    static float Log(float f) { return std::log(f); }
    static float Log10(float f) { return std::log10(f); }
    // Radians, like the standard library.
    static float Sin(float r) { return std::sin(r); }
    static float Cos(float r) { return std::cos(r); }
    static float Tan(float r) { return std::tan(r); }
    static float Asin(float f) { return std::asin(Clamp(f, -1.0f, 1.0f)); }
    static float Acos(float f) { return std::acos(Clamp(f, -1.0f, 1.0f)); }
    static float Atan(float f) { return std::atan(f); }
    static float Atan2(float y, float x) { return std::atan2(y, x); }
    static bool IsFinite(float f) { return std::isfinite(f); }
    static bool IsFinite(const Vector2& v);
    static bool IsFinite(const Vector3& v);
    static bool IsFinite(const Quaternion& q);
    // Smooth gradient noise, deterministic on every platform, in [0, 1]; period 256 on each axis.
    static float PerlinNoise(float x, float y);
};

// ---------------------------------------------------------------------------------------------

struct Vector2 {
    float x = 0, y = 0;

    static const Vector2 zero, one, up, down, left, right;

    constexpr float& operator[](int i) {
        assert(i >= 0 && i < 2);
        return i == 0 ? x : y;
    }
    constexpr float operator[](int i) const {
        assert(i >= 0 && i < 2);
        return i == 0 ? x : y;
    }

    constexpr float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Unit length; zero (and lengths below 1e-5) give zero.
    Vector2 normalized() const;
    void Normalize() { *this = normalized(); }
    void Set(float nx, float ny) { x = nx, y = ny; }

    static constexpr float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    // z of the 3D cross product: positive when b is counter-clockwise from a.
    static constexpr float Cross(const Vector2& a, const Vector2& b) {
        return a.x * b.y - a.y * b.x;
    }
    static constexpr Vector2 Scale(const Vector2& a, const Vector2& b) {
        return {a.x * b.x, a.y * b.y};
    }
    static constexpr Vector2 Min(const Vector2& a, const Vector2& b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)};
    }
    static constexpr Vector2 Max(const Vector2& a, const Vector2& b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)};
    }
    // Rotated 90 degrees counter-clockwise.
    static constexpr Vector2 Perpendicular(const Vector2& v) { return {-v.y, v.x}; }
    static float Distance(const Vector2& a, const Vector2& b);
    static constexpr Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static constexpr Vector2 Lerp(const Vector2& a, const Vector2& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static Vector2 MoveTowards(const Vector2& current, const Vector2& target,
                               float maxDistanceDelta);
    static Vector2 ClampMagnitude(const Vector2& v, float maxLength);
    static Vector2 Reflect(const Vector2& direction, const Vector2& normal);
    // Unsigned angle, degrees in [0, 180].
    static float Angle(const Vector2& from, const Vector2& to);
    // Degrees in [-180, 180], positive counter-clockwise.
    static float SignedAngle(const Vector2& from, const Vector2& to);
    static Vector2 SmoothDamp(const Vector2& current, const Vector2& target, Vector2& velocity,
                              float smoothTime, float maxSpeed, float deltaTime);
};

inline constexpr Vector2 Vector2::zero{0, 0};
inline constexpr Vector2 Vector2::one{1, 1};
inline constexpr Vector2 Vector2::up{0, 1};
inline constexpr Vector2 Vector2::down{0, -1};
inline constexpr Vector2 Vector2::left{-1, 0};
inline constexpr Vector2 Vector2::right{1, 0};

constexpr Vector2 operator+(const Vector2& a, const Vector2& b) {
    return {a.x + b.x, a.y + b.y};
}
constexpr Vector2 operator-(const Vector2& a, const Vector2& b) {
    return {a.x - b.x, a.y - b.y};
}
constexpr Vector2 operator-(const Vector2& a) {
    return {-a.x, -a.y};
}
constexpr Vector2 operator*(const Vector2& a, float s) {
    return {a.x * s, a.y * s};
}
constexpr Vector2 operator*(float s, const Vector2& a) {
    return {a.x * s, a.y * s};
}
constexpr Vector2 operator/(const Vector2& a, float s) {
    return {a.x / s, a.y / s};
}
constexpr Vector2& operator+=(Vector2& a, const Vector2& b) {
    return a = a + b;
}
constexpr Vector2& operator-=(Vector2& a, const Vector2& b) {
    return a = a - b;
}
constexpr Vector2& operator*=(Vector2& a, float s) {
    return a = a * s;
}
constexpr Vector2& operator/=(Vector2& a, float s) {
    return a = a / s;
}
constexpr bool operator==(const Vector2& a, const Vector2& b) {
    return a.x == b.x && a.y == b.y;
}
constexpr bool operator!=(const Vector2& a, const Vector2& b) {
    return !(a == b);
}

// ---------------------------------------------------------------------------------------------

struct Vector3 {
    float x = 0, y = 0, z = 0;

    static const Vector3 zero, one, up, down, left, right, forward, back;

    // Explicit conversions from the plane: FromXY puts v on the x/y (screen) plane, FromXZ on the
    // ground plane (v.y becomes z).
    static constexpr Vector3 FromXY(const Vector2& v, float z = 0) { return {v.x, v.y, z}; }
    static constexpr Vector3 FromXZ(const Vector2& v, float y = 0) { return {v.x, y, v.y}; }
    constexpr Vector2 xy() const { return {x, y}; }
    constexpr Vector2 xz() const { return {x, z}; }

    constexpr float& operator[](int i) {
        assert(i >= 0 && i < 3);
        return i == 0 ? x : (i == 1 ? y : z);
    }
    constexpr float operator[](int i) const {
        assert(i >= 0 && i < 3);
        return i == 0 ? x : (i == 1 ? y : z);
    }

    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Unit length; zero (and lengths below 1e-5) give zero.
    Vector3 normalized() const;
    void Normalize() { *this = normalized(); }
    void Set(float nx, float ny, float nz) { x = nx, y = ny, z = nz; }

    static constexpr float Dot(const Vector3& a, const Vector3& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z;
    }
    // Component formula: Cross(right, up) == forward, Cross(up, forward) == right.
    static constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vector3 Scale(const Vector3& a, const Vector3& b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z};
    }
    static constexpr Vector3 Min(const Vector3& a, const Vector3& b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
    }
    static constexpr Vector3 Max(const Vector3& a, const Vector3& b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
    }
    static float Distance(const Vector3& a, const Vector3& b);
    static constexpr Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static constexpr Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static Vector3 MoveTowards(const Vector3& current, const Vector3& target,
                               float maxDistanceDelta);
    static Vector3 ClampMagnitude(const Vector3& v, float maxLength);
    // Component of v along onNormal (any length); zero for a zero normal.
    static Vector3 Project(const Vector3& v, const Vector3& onNormal);
    static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal);
    // normal must be unit length.
    static Vector3 Reflect(const Vector3& direction, const Vector3& normal);
    // Unsigned angle, degrees in [0, 180]; 0 when either is zero.
    static float Angle(const Vector3& from, const Vector3& to);
    // Angle with the sign of the rotation about axis (degrees, [-180, 180]).
    static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);
    static Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                              float smoothTime, float maxSpeed, float deltaTime);
    // Turns current towards target by at most maxRadiansDelta and moves its length towards the
    // target's by at most maxMagnitudeDelta.
    static Vector3 RotateTowards(const Vector3& current, const Vector3& target,
                                 float maxRadiansDelta, float maxMagnitudeDelta);
    // Interpolates direction along the great circle and length linearly; t clamped.
    static Vector3 Slerp(const Vector3& a, const Vector3& b, float t);
    static Vector3 SlerpUnclamped(const Vector3& a, const Vector3& b, float t);
    // Makes normal unit length and tangent a unit vector perpendicular to it.
    static void OrthoNormalize(Vector3& normal, Vector3& tangent);
};

inline constexpr Vector3 Vector3::zero{0, 0, 0};
inline constexpr Vector3 Vector3::one{1, 1, 1};
inline constexpr Vector3 Vector3::up{0, 1, 0};
inline constexpr Vector3 Vector3::down{0, -1, 0};
inline constexpr Vector3 Vector3::left{-1, 0, 0};
inline constexpr Vector3 Vector3::right{1, 0, 0};
inline constexpr Vector3 Vector3::forward{0, 0, 1};
inline constexpr Vector3 Vector3::back{0, 0, -1};

constexpr Vector3 operator+(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vector3 operator-(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vector3 operator-(const Vector3& a) {
    return {-a.x, -a.y, -a.z};
}
constexpr Vector3 operator*(const Vector3& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
constexpr Vector3 operator*(float s, const Vector3& a) {
    return {a.x * s, a.y * s, a.z * s};
}
constexpr Vector3 operator/(const Vector3& a, float s) {
    return {a.x / s, a.y / s, a.z / s};
}
constexpr Vector3& operator+=(Vector3& a, const Vector3& b) {
    return a = a + b;
}
constexpr Vector3& operator-=(Vector3& a, const Vector3& b) {
    return a = a - b;
}
constexpr Vector3& operator*=(Vector3& a, float s) {
    return a = a * s;
}
constexpr Vector3& operator/=(Vector3& a, float s) {
    return a = a / s;
}
constexpr bool operator==(const Vector3& a, const Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
constexpr bool operator!=(const Vector3& a, const Vector3& b) {
    return !(a == b);
}

// ---------------------------------------------------------------------------------------------

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;

    static const Vector4 zero, one;

    // A point has w = 1 (translation applies), a direction w = 0.
    static constexpr Vector4 FromPoint(const Vector3& p) { return {p.x, p.y, p.z, 1}; }
    static constexpr Vector4 FromDirection(const Vector3& d) { return {d.x, d.y, d.z, 0}; }
    constexpr Vector3 xyz() const { return {x, y, z}; }

    constexpr float& operator[](int i) {
        assert(i >= 0 && i < 4);
        return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
    }
    constexpr float operator[](int i) const {
        assert(i >= 0 && i < 4);
        return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
    }

    constexpr float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector4 normalized() const;
    void Normalize() { *this = normalized(); }

    static constexpr float Dot(const Vector4& a, const Vector4& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    static constexpr Vector4 Scale(const Vector4& a, const Vector4& b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
    }
    static constexpr Vector4 Min(const Vector4& a, const Vector4& b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z),
                Mathf::Min(a.w, b.w)};
    }
    static constexpr Vector4 Max(const Vector4& a, const Vector4& b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z),
                Mathf::Max(a.w, b.w)};
    }
    static float Distance(const Vector4& a, const Vector4& b);
    static constexpr Vector4 LerpUnclamped(const Vector4& a, const Vector4& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                a.w + (b.w - a.w) * t};
    }
    static constexpr Vector4 Lerp(const Vector4& a, const Vector4& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static Vector4 MoveTowards(const Vector4& current, const Vector4& target,
                               float maxDistanceDelta);
};

inline constexpr Vector4 Vector4::zero{0, 0, 0, 0};
inline constexpr Vector4 Vector4::one{1, 1, 1, 1};

constexpr Vector4 operator+(const Vector4& a, const Vector4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
constexpr Vector4 operator-(const Vector4& a, const Vector4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
constexpr Vector4 operator-(const Vector4& a) {
    return {-a.x, -a.y, -a.z, -a.w};
}
constexpr Vector4 operator*(const Vector4& a, float s) {
    return {a.x * s, a.y * s, a.z * s, a.w * s};
}
constexpr Vector4 operator*(float s, const Vector4& a) {
    return a * s;
}
constexpr Vector4 operator/(const Vector4& a, float s) {
    return {a.x / s, a.y / s, a.z / s, a.w / s};
}
constexpr Vector4& operator+=(Vector4& a, const Vector4& b) {
    return a = a + b;
}
constexpr Vector4& operator-=(Vector4& a, const Vector4& b) {
    return a = a - b;
}
constexpr Vector4& operator*=(Vector4& a, float s) {
    return a = a * s;
}
constexpr Vector4& operator/=(Vector4& a, float s) {
    return a = a / s;
}
constexpr bool operator==(const Vector4& a, const Vector4& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
constexpr bool operator!=(const Vector4& a, const Vector4& b) {
    return !(a == b);
}

// ---------------------------------------------------------------------------------------------

// A rotation: (axis * sin(angle / 2), cos(angle / 2)). q1 * q2 applies q2 first, then q1.
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    static const Quaternion identity;

    // Degrees; applies z first, then x, then y (Qy * Qx * Qz).
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(const Vector3& degrees) {
        return Euler(degrees.x, degrees.y, degrees.z);
    }
    // Degrees, each in [0, 360); Euler(eulerAngles()) gives this rotation back. Pitch (x) is
    // reported in [0, 90] or [270, 360).
    Vector3 eulerAngles() const;
    // Right-handed turn about axis (any length; zero gives identity), degrees.
    static Quaternion AngleAxis(float angleDeg, const Vector3& axis);
    // angle in degrees [0, 360]; axis unit length ((1, 0, 0) for identity).
    void ToAngleAxis(float& angleDeg, Vector3& axis) const;
    // Rotation whose +z is forward and whose +y is as close to up as possible. A zero forward gives
    // identity; forward parallel to up still gives a valid rotation.
    static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::up);
    // Shortest rotation turning from's direction into to's.
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
    // Conjugate over squared norm (the conjugate for unit quaternions).
    static Quaternion Inverse(const Quaternion& q);
    static constexpr float Dot(const Quaternion& a, const Quaternion& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    // Angle of the rotation taking a to b, degrees in [0, 180].
    static float Angle(const Quaternion& a, const Quaternion& b);
    static Quaternion Normalize(const Quaternion& q);
    Quaternion normalized() const { return Normalize(*this); }
    void Normalize() { *this = Normalize(*this); }
    // Shortest path; t clamped.
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    // Normalised linear blend; faster than Slerp, not constant speed. Shortest path; t clamped.
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    // Turns from towards to by at most maxDegreesDelta.
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to,
                                    float maxDegreesDelta);
};

inline constexpr Quaternion Quaternion::identity{0, 0, 0, 1};

constexpr Quaternion operator*(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// Rotates v by q (q unit length).
constexpr Vector3 operator*(const Quaternion& q, const Vector3& v) {
    const Vector3 u{q.x, q.y, q.z};
    const Vector3 t = 2.0f * Vector3::Cross(u, v);
    return v + q.w * t + Vector3::Cross(u, t);
}
constexpr Quaternion& operator*=(Quaternion& a, const Quaternion& b) {
    return a = a * b;
}
// Component-wise (exact); use Quaternion::Angle to compare rotations.
constexpr bool operator==(const Quaternion& a, const Quaternion& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
constexpr bool operator!=(const Quaternion& a, const Quaternion& b) {
    return !(a == b);
}

// ---------------------------------------------------------------------------------------------

// Column-major: m[col * 4 + row]; points are column vectors (M * p). Default-constructed it is
// all zeros, like a cleared matrix; use Matrix4x4::identity for no transform.
struct Matrix4x4 {
    float m[16] = {};

    static const Matrix4x4 identity, zero;

    constexpr float& operator()(int row, int col) { return m[col * 4 + row]; }
    constexpr float operator()(int row, int col) const { return m[col * 4 + row]; }

    // Translation, then rotation, then scale applied to a point last-to-first: T * R * S.
    static Matrix4x4 TRS(const Vector3& pos, const Quaternion& rot, const Vector3& scale);
    static Matrix4x4 Translate(const Vector3& pos);
    static Matrix4x4 Rotate(const Quaternion& rot);
    static Matrix4x4 Scale(const Vector3& scale);
    // Clip from view, for a view space looking along +z (x right, y up). Clip space is
    // OpenGL's: after the divide x, y and depth are in [-1, 1], depth -1 at near, +1 at far.
    // fovYDeg is the full vertical field of view, degrees; aspect is width / height.
    static Matrix4x4 Perspective(float fovYDeg, float aspect, float zNear, float zFar);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear,
                           float zFar);
    // World from camera: a camera at eye whose +z points at target, +y towards up.
    static Matrix4x4 LookAt(const Vector3& eye, const Vector3& target, const Vector3& up);

    float determinant() const;
    // Zero matrix when singular (determinant 0 or not finite).
    Matrix4x4 inverse() const;
    Matrix4x4 transpose() const;
    // Full transform with the perspective divide (skipped when w is 0).
    Vector3 MultiplyPoint(const Vector3& p) const;
    // Affine transform: ignores the projective row.
    Vector3 MultiplyPoint3x4(const Vector3& p) const;
    // Upper 3x3 only: no translation.
    Vector3 MultiplyVector(const Vector3& v) const;

    constexpr Vector4 GetColumn(int col) const {
        return {m[col * 4], m[col * 4 + 1], m[col * 4 + 2], m[col * 4 + 3]};
    }
    constexpr void SetColumn(int col, const Vector4& v) {
        m[col * 4] = v.x, m[col * 4 + 1] = v.y, m[col * 4 + 2] = v.z, m[col * 4 + 3] = v.w;
    }
    constexpr Vector4 GetRow(int row) const {
        return {m[row], m[4 + row], m[8 + row], m[12 + row]};
    }
    constexpr void SetRow(int row, const Vector4& v) {
        m[row] = v.x, m[4 + row] = v.y, m[8 + row] = v.z, m[12 + row] = v.w;
    }
    // Translation column.
    constexpr Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }
    // Rotation of the upper 3x3 with scale divided out.
    Quaternion rotation() const;
    // Length of each basis column.
    Vector3 lossyScale() const;
};

inline constexpr Matrix4x4 Matrix4x4::identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
inline constexpr Matrix4x4 Matrix4x4::zero{};

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
Vector4 operator*(const Matrix4x4& a, const Vector4& v);
bool operator==(const Matrix4x4& a, const Matrix4x4& b);
inline bool operator!=(const Matrix4x4& a, const Matrix4x4& b) {
    return !(a == b);
}

// ---------------------------------------------------------------------------------------------

// A half-line. The constructor normalises direction.
struct Ray {
    Vector3 origin;     // world units
    Vector3 direction;  // unit length

    constexpr Ray() = default;
    Ray(const Vector3& origin, const Vector3& direction)
        : origin(origin), direction(direction.normalized()) {}
    constexpr Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Axis-aligned box.
struct Bounds {
    Vector3 center;   // world units
    Vector3 extents;  // half the size on each axis, world units

    constexpr Bounds() = default;
    // From the centre and the full size (not the half size).
    constexpr Bounds(const Vector3& center, const Vector3& size)
        : center(center), extents(size * 0.5f) {}
    static constexpr Bounds FromMinMax(const Vector3& min, const Vector3& max) {
        return Bounds((min + max) * 0.5f, max - min);
    }

    constexpr Vector3 size() const { return extents * 2.0f; }
    constexpr Vector3 min() const { return center - extents; }
    constexpr Vector3 max() const { return center + extents; }
    constexpr void SetSize(const Vector3& size) { extents = size * 0.5f; }
    constexpr void SetMinMax(const Vector3& min, const Vector3& max) {
        extents = (max - min) * 0.5f;
        center = min + extents;
    }
    // Grows to include point. A default Bounds is a point at the origin: start from the first
    // point (Bounds(p, zero)) rather than from Bounds() unless the origin belongs in the box.
    void Encapsulate(const Vector3& point);
    void Encapsulate(const Bounds& other);
    // Grows the size (not the extents) by amount on every axis.
    void Expand(float amount);
    void Expand(const Vector3& amount);
    // Faces count as inside.
    bool Contains(const Vector3& point) const;
    // Touching boxes intersect.
    bool Intersects(const Bounds& other) const;
    // Distance along the ray to where it enters the box; 0 when the origin is inside. False when
    // the ray misses (distance then 0).
    bool IntersectRay(const Ray& ray, float& distance) const;
    bool IntersectRay(const Ray& ray) const {
        float d;
        return IntersectRay(ray, d);
    }
    // The point in or on the box nearest to point (point itself when inside).
    Vector3 ClosestPoint(const Vector3& point) const;
    // Squared distance from point to the box; 0 inside.
    float SqrDistance(const Vector3& point) const;
};

constexpr bool operator==(const Bounds& a, const Bounds& b) {
    return a.center == b.center && a.extents == b.extents;
}
constexpr bool operator!=(const Bounds& a, const Bounds& b) {
    return !(a == b);
}

// The points p with Dot(normal, p) + distance == 0.
struct Plane {
    Vector3 normal;      // unit length, pointing to the positive side
    float distance = 0;  // signed distance from the plane to the origin along normal

    constexpr Plane() = default;
    // Through point; normal is normalised.
    Plane(const Vector3& normal, const Vector3& point);
    // normal is normalised; distance as the field.
    Plane(const Vector3& normal, float distance);
    // Through three points; the normal follows Cross(b - a, c - a). Collinear points give a zero
    // normal, which every query treats as a plane through nothing.
    Plane(const Vector3& a, const Vector3& b, const Vector3& c);

    // Signed: positive on the normal's side.
    float GetDistanceToPoint(const Vector3& point) const {
        return Vector3::Dot(normal, point) + distance;
    }
    // True on the normal's side.
    bool GetSide(const Vector3& point) const { return GetDistanceToPoint(point) > 0; }
    bool SameSide(const Vector3& a, const Vector3& b) const { return GetSide(a) == GetSide(b); }
    // enter: distance along the ray to the plane. True only when the plane is ahead; parallel
    // rays give false with enter 0; a plane behind gives false with enter negative.
    bool Raycast(const Ray& ray, float& enter) const;
    Vector3 ClosestPointOnPlane(const Vector3& point) const {
        return point - normal * GetDistanceToPoint(point);
    }
    Plane flipped() const {
        Plane p;
        p.normal = -normal;
        p.distance = -distance;
        return p;
    }
};

// ---------------------------------------------------------------------------------------------

// Linear RGB with alpha, each usually in [0, 1].
struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    static const Color white, black, red, green, blue, yellow, cyan, magenta, gray, grey, clear;

    // t clamped; all four channels.
    static constexpr Color Lerp(const Color& x, const Color& y, float t) {
        return LerpUnclamped(x, y, Mathf::Clamp01(t));
    }
    static constexpr Color LerpUnclamped(const Color& x, const Color& y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
                x.a + (y.a - x.a) * t};
    }
    // Hue, saturation and value, each in [0, 1] (hue 0 = red, 1/3 = green, 2/3 = blue).
    static void RGBToHSV(const Color& rgb, float& h, float& s, float& v);
    // Alpha 1. Hue wraps.
    static Color HSVToRGB(float h, float s, float v);
    constexpr float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    constexpr float maxColorComponent() const { return Mathf::Max(Mathf::Max(r, g), b); }
};

inline constexpr Color Color::white{1, 1, 1, 1};
inline constexpr Color Color::black{0, 0, 0, 1};
inline constexpr Color Color::red{1, 0, 0, 1};
inline constexpr Color Color::green{0, 1, 0, 1};
inline constexpr Color Color::blue{0, 0, 1, 1};
// A warm yellow: pure (1, 1, 0) looks greenish next to the other debug colours.
inline constexpr Color Color::yellow{1, 0.92f, 0.016f, 1};
inline constexpr Color Color::cyan{0, 1, 1, 1};
inline constexpr Color Color::magenta{1, 0, 1, 1};
inline constexpr Color Color::gray{0.5f, 0.5f, 0.5f, 1};
inline constexpr Color Color::grey{0.5f, 0.5f, 0.5f, 1};
inline constexpr Color Color::clear{0, 0, 0, 0};

constexpr Color operator+(const Color& x, const Color& y) {
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}
constexpr Color operator-(const Color& x, const Color& y) {
    return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
}
// Channel-wise product (tinting).
constexpr Color operator*(const Color& x, const Color& y) {
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}
constexpr Color operator*(const Color& x, float s) {
    return {x.r * s, x.g * s, x.b * s, x.a * s};
}
constexpr Color operator*(float s, const Color& x) {
    return x * s;
}
constexpr Color operator/(const Color& x, float s) {
    return {x.r / s, x.g / s, x.b / s, x.a / s};
}
constexpr Color& operator*=(Color& x, const Color& y) {
    return x = x * y;
}
constexpr Color& operator*=(Color& x, float s) {
    return x = x * s;
}
constexpr Color& operator+=(Color& x, const Color& y) {
    return x = x + y;
}
constexpr bool operator==(const Color& x, const Color& y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
constexpr bool operator!=(const Color& x, const Color& y) {
    return !(x == y);
}

// ---------------------------------------------------------------------------------------------

inline bool Mathf::IsFinite(const Vector2& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}
inline bool Mathf::IsFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool Mathf::IsFinite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

}  // namespace engine
