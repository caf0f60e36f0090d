#pragma once
// Exact ray, swept-sphere and overlap tests against the primitive shapes and triangles, used by
// the scene queries (so a ray resting on a surface reports the true distance). Directions are
// unit length; every hit is an entry: callers skip shapes the query starts inside.
#include "engine/core/Math.h"

namespace engine {

class Collider;

namespace shapes {

enum class Kind { Box, Sphere, Capsule, Mesh };

// A collider's shape in metres (its object's scale applied), about the shape's own frame: the
// box and the capsule are centred at the frame origin; the capsule lies along `axis`.
struct Dims {
    Kind kind = Kind::Box;
    Vector3 halfExtents;   // box
    float radius = 0;      // sphere, capsule
    float halfHeight = 0;  // capsule: half the length of its inner segment (without the caps)
    int axis = 1;          // capsule: 0 = x, 1 = y, 2 = z
};

// The shape of a collider at a given lossy scale (object scale in the world).
Dims ScaledDims(const Collider& collider, const Vector3& lossyScale);

// A hit along a ray: distance, surface normal (unit) and the point on the surface.
struct Hit {
    float distance = 0;
    Vector3 normal;
    Vector3 point;
};

// --- Rays (origin o, unit direction d, distances up to maxDistance) -----------------------
bool RayAabb(const Vector3& o, const Vector3& d, float maxDistance, const Vector3& halfExtents,
             Hit& hit);
bool RaySphere(const Vector3& o, const Vector3& d, float maxDistance, const Vector3& center,
               float radius, Hit& hit);
bool RayCapsule(const Vector3& o, const Vector3& d, float maxDistance, const Vector3& a,
                const Vector3& b, float radius, Hit& hit);
// Both faces count; the normal faces the ray.
bool RayTriangle(const Vector3& o, const Vector3& d, float maxDistance, const Vector3& v0,
                 const Vector3& v1, const Vector3& v2, Hit& hit);

// --- Swept spheres (hit.point is on the shape's surface) -----------------------------------
bool SphereCastAabb(const Vector3& o, const Vector3& d, float maxDistance, float radius,
                    const Vector3& halfExtents, Hit& hit);
bool SphereCastTriangle(const Vector3& o, const Vector3& d, float maxDistance, float radius,
                        const Vector3& v0, const Vector3& v1, const Vector3& v2, Hit& hit);

// --- Closest points ------------------------------------------------------------------------
Vector3 ClosestPointOnAabb(const Vector3& p, const Vector3& halfExtents);
Vector3 ClosestPointOnSegment(const Vector3& p, const Vector3& a, const Vector3& b);
Vector3 ClosestPointOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b,
                               const Vector3& c);

// --- Whole shapes at a pose --------------------------------------------------------------
// The capsule's inner segment in world space.
void CapsuleSegment(const Dims& dims, const Vector3& position, const Quaternion& rotation,
                    Vector3& a, Vector3& b);
// Ray against a primitive (not Mesh) at a pose. `inside` tells that the origin is inside (then
// there is no hit).
bool RayShape(const Dims& dims, const Vector3& position, const Quaternion& rotation,
              const Vector3& o, const Vector3& d, float maxDistance, Hit& hit, bool& inside);
// Swept sphere against a primitive at a pose; `overlapping` when it overlaps at the start.
bool SphereCastShape(const Dims& dims, const Vector3& position, const Quaternion& rotation,
                     const Vector3& o, const Vector3& d, float maxDistance, float radius, Hit& hit,
                     bool& overlapping);
// Sphere against a primitive at a pose (touching counts).
bool SphereOverlapsShape(const Dims& dims, const Vector3& position, const Quaternion& rotation,
                         const Vector3& center, float radius);
// Nearest point of a primitive at a pose (the point itself when inside).
Vector3 ClosestPointOnShape(const Dims& dims, const Vector3& position, const Quaternion& rotation,
                            const Vector3& p);
// World box around a primitive at a pose.
Bounds ShapeBounds(const Dims& dims, const Vector3& position, const Quaternion& rotation);

}  // namespace shapes
}  // namespace engine
