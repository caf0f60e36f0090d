/*
 * Answers ray, sweep, overlap and nearest-point queries by solving for the contact directly
 * instead of stepping along the path. ScaledDims boils a collider and its scale down to a Dims;
 * the whole-shape functions take that with a pose, turn box queries into the box's own frame and
 * leave spheres and capsules in world space. A sphere sweep becomes a ray against the shape grown
 * by the sphere's radius, so the rounded edges of boxes and triangles end up in RayCapsule, and
 * its caps in RaySphere. Nothing is kept between calls: results go out through Hit and the
 * start-inside flag.
 */
#include "engine/physics/ShapeQueries.h"

#include <cmath>

#include "engine/physics/Collider.h"

namespace engine::shapes {

namespace {
// Compared with the squared length of the part of a unit direction that lies across a capsule's
// axis, so it stands for a sine of about 1e-6 between the two.
constexpr float kParallel = 1e-12f;

float Axis(const Vector3& v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

// The factor s carries the sign as well as the length: +1 or -1 gives a face normal, a half height
// gives half of a capsule's segment. An index other than 0 or 1 means z, as in Axis.
Vector3 AxisVector(int i, float s) {
    return i == 0 ? Vector3{s, 0, 0} : (i == 1 ? Vector3{0, s, 0} : Vector3{0, 0, s});
}

float MaxAbs(float a, float b) {
    return std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b);
}
}  // namespace

// Works on absolute scales, so a mirrored object gets the same positive sizes. Fields that the
// kind does not use keep their defaults.
Dims ScaledDims(const Collider& collider, const Vector3& s) {
    Dims d;
    const Vector3 a{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    switch (collider.shape()) {
        case ColliderShape::Box: {
            const auto& box = static_cast<const BoxCollider&>(collider);
            d.kind = Kind::Box;
            d.halfExtents = {std::fabs(box.size.x * a.x) * 0.5f, std::fabs(box.size.y * a.y) * 0.5f,
                             std::fabs(box.size.z * a.z) * 0.5f};
            break;
        }
        case ColliderShape::Sphere: {
            const auto& sphere = static_cast<const SphereCollider&>(collider);
            d.kind = Kind::Sphere;
            // The shape stays a true sphere under uneven scale by taking the largest factor:
            // radius 0.5 at scale (1, 2, 3) gives 1.5.
            d.radius = std::fabs(sphere.radius) * Mathf::Max(a.x, Mathf::Max(a.y, a.z));
            break;
        }
        case ColliderShape::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(collider);
            d.kind = Kind::Capsule;
            // An out-of-range direction falls back to y, which keeps the index valid for the code
            // that reads it later.
            d.axis = cap.direction >= 0 && cap.direction <= 2 ? cap.direction : 1;
            const float across = d.axis == 0   ? MaxAbs(a.y, a.z)
                                 : d.axis == 1 ? MaxAbs(a.x, a.z)
                                               : MaxAbs(a.x, a.y);
            d.radius = std::fabs(cap.radius) * across;
            const float length = std::fabs(cap.height) * Axis(a, d.axis);
            // The height includes the caps, so the radius comes off each end. Height 2 and radius
            // 0.5 along y at scale (1, 3, 2): radius 0.5 * 2 = 1, length 2 * 3 = 6, half height 3
            // - 1 = 2. If the caps use up the whole length, zero remains and the capsule behaves
            // as a sphere.
            d.halfHeight = Mathf::Max(0.0f, length * 0.5f - d.radius);
            break;
        }
        case ColliderShape::Mesh:
            d.kind = Kind::Mesh;
            break;
    }
    return d;
}

// --- Rays ------------------------------------------------------------------------------------

// Where the ray enters the box's slabs (negative when the origin is already inside them);
// false when it misses or the box is behind.
static bool SlabEnter(const Vector3& o, const Vector3& d, float maxDistance, const Vector3& h,
                      float& tEnter, int& enterAxis, float& enterSign) {
    // Each axis gives the interval of t during which the ray is between two opposite faces. The
    // latest entry and the earliest exit bound the stretch inside the box; if they cross, the ray
    // misses.
    tEnter = -Mathf::Infinity;
    float tExit = Mathf::Infinity;
    enterAxis = -1;
    enterSign = 0;
    for (int i = 0; i < 3; ++i) {
        const float oi = Axis(o, i), di = Axis(d, i), hi = Axis(h, i);
        // Running parallel to this pair of faces: dividing would blow up, and the slab either
        // contains the whole ray or none of it.
        if (std::fabs(di) < 1e-20f) {
            if (oi < -hi || oi > hi) return false;
            continue;
        }
        // With oi = -5, di = 1 and hi = 1 this gives t0 = 4 and t1 = 6, entering through the
        // negative face. With di = -1 and oi = 5 the two come out as 6 and 4 and are swapped, so
        // the positive face is the entry.
        float t0 = (-hi - oi) / di, t1 = (hi - oi) / di;
        float sign = -1;  // entering through the -h face
        if (t0 > t1) {
            std::swap(t0, t1);
            sign = 1;
        }
        // The comparison is strict, so when two faces are reached at the same t the lower axis
        // supplies the normal.
        if (t0 > tEnter) {
            tEnter = t0;
            enterAxis = i;
            enterSign = sign;
        }
        if (t1 < tExit) tExit = t1;
        if (tEnter > tExit) return false;
    }
    // No entry axis means every component of the direction was about zero. A negative exit puts
    // the whole box behind the origin.
    return enterAxis >= 0 && tExit >= 0 && tEnter <= maxDistance;
}

// A negative entry means the origin is already past the entry face, so there is no entry ahead to
// report. SphereCastAabb calls SlabEnter itself because it has to accept that case.
bool RayAabb(const Vector3& o, const Vector3& d, float maxDistance, const Vector3& h, Hit& hit) {
    float tEnter, sign;
    int axis;
    if (!SlabEnter(o, d, maxDistance, h, tEnter, axis, sign) || tEnter < 0) return false;
    hit.distance = tEnter;
    hit.normal = AxisVector(axis, sign);
    hit.point = o + d * tEnter;
    return true;
}

// Solves t*t + 2*b*t + cc = 0, which holds for a unit d only. From (-5, 0, 0) along +x at a unit
// sphere on the origin: b = -5, cc = 24, disc = 1, t = 5 - 1 = 4.
bool RaySphere(const Vector3& o, const Vector3& d, float maxDistance, const Vector3& c, float r,
               Hit& hit) {
    const Vector3 oc = o - c;
    const float b = Vector3::Dot(oc, d);
    const float cc = Vector3::Dot(oc, oc) - r * r;
    if (cc > 0 && b > 0) return false;  // outside and moving away
    const float disc = b * b - cc;
    if (disc < 0) return false;
    // The smaller root is the entry. From inside the sphere it is negative, so such a ray reports
    // no hit rather than its exit.
    const float t = -b - std::sqrt(disc);
    if (t < 0 || t > maxDistance) return false;
    hit.distance = t;
    hit.point = o + d * t;
    hit.normal = (hit.point - c).normalized();
    // A zero radius puts the hit point on the centre and leaves no direction to normalize.
    if (hit.normal == Vector3::zero) hit.normal = -d;
    return true;
}

// Treats the capsule as a cylinder side plus a sphere at each end and keeps the nearest entry. The
// origin must be outside the capsule: from within the cylinder part, the entry into an end sphere
// would be reported although it lies inside the shape.
bool RayCapsule(const Vector3& o, const Vector3& d, float maxDistance, const Vector3& a,
                const Vector3& b, float r, Hit& hit) {
    bool found = false;
    Hit h;
    const Vector3 ba = b - a;
    const float len = ba.magnitude();
    // A segment this short has no usable axis, so the end spheres alone stand for the shape.
    if (len > 1e-7f) {
        const Vector3 u = ba / len;
        const Vector3 oa = o - a;
        // Removing the parts along the axis turns the side into a circle test in the plane across
        // it. The remaining direction is no longer of unit length, hence qa in the quadratic.
        const Vector3 dp = d - u * Vector3::Dot(d, u);
        const Vector3 op = oa - u * Vector3::Dot(oa, u);
        const float qa = Vector3::Dot(dp, dp);
        // Along the axis the side cannot be entered from outside; the caps below take over.
        if (qa > kParallel) {
            const float qb = Vector3::Dot(op, dp);
            const float qc = Vector3::Dot(op, op) - r * r;
            const float disc = qb * qb - qa * qc;
            if (disc >= 0) {
                const float t = (-qb - std::sqrt(disc)) / qa;
                // Position of the hit along the axis, measured from a. Outside 0..len the infinite
                // cylinder was hit beyond the segment, where a cap decides.
                const float y = Vector3::Dot(oa + d * t, u);
                if (t >= 0 && t <= maxDistance && y >= 0 && y <= len) {
                    h.distance = t;
                    h.point = o + d * t;
                    h.normal = (h.point - (a + u * y)).normalized();
                    hit = h;
                    found = true;
                }
            }
        }
    }
    // The best distance so far is passed as the limit, so a cap replaces an earlier hit only when
    // it is nearer.
    for (const Vector3& end : {a, b}) {
        if (RaySphere(o, d, found ? hit.distance : maxDistance, end, r, h) &&
            (!found || h.distance < hit.distance)) {
            hit = h;
            found = true;
        }
    }
    return found;
}

bool RayTriangle(const Vector3& o, const Vector3& d, float maxDistance, const Vector3& v0,
                 const Vector3& v1, const Vector3& v2, Hit& hit) {
    // Solves o + d * t = v0 + e1 * u + e2 * v for t, u and v, sharing the cross products and
    // leaving as soon as one value is out of range.
    const Vector3 e1 = v1 - v0, e2 = v2 - v0;
    const Vector3 p = Vector3::Cross(d, e2);
    const float det = Vector3::Dot(e1, p);
    // The determinant vanishes when the ray runs in the triangle's plane and when the triangle has
    // no area; both count as a miss and avoid the division.
    if (std::fabs(det) < 1e-12f) return false;
    const float inv = 1.0f / det;
    const Vector3 s = o - v0;
    const float u = Vector3::Dot(s, p) * inv;
    if (u < 0 || u > 1) return false;
    const Vector3 q = Vector3::Cross(s, e1);
    const float v = Vector3::Dot(d, q) * inv;
    // u and v are the weights of v1 and v2, and v0 gets the rest, so their sum may not pass 1. u =
    // 0.7 with v = 0.5 lies beyond the edge from v1 to v2.
    if (v < 0 || u + v > 1) return false;
    const float t = Vector3::Dot(e2, q) * inv;
    if (t < 0 || t > maxDistance) return false;
    Vector3 n = Vector3::Cross(e1, e2).normalized();
    if (Vector3::Dot(n, d) > 0) n = -n;
    hit.distance = t;
    hit.point = o + d * t;
    hit.normal = n;
    return true;
}

// --- Swept spheres ---------------------------------------------------------------------------

bool SphereCastAabb(const Vector3& o, const Vector3& d, float maxDistance, float r,
                    const Vector3& h, Hit& hit) {
    // Sweeps the centre against the box padded by r on each side. That padded box has sharp
    // corners where the true swept shape is rounded, so an entry near an edge or a corner needs
    // the finer test below.
    float tEnter, sign;
    int axis;
    if (!SlabEnter(o, d, maxDistance, h + Vector3{r, r, r}, tEnter, axis, sign)) return false;
    tEnter = Mathf::Max(tEnter, 0.0f);  // starting inside the padded box, near an edge
    const Vector3 faceNormal = AxisVector(axis, sign);
    const Vector3 p = o + d * tEnter;
    // Counts the axes on which the entry point lies beyond the unpadded box: up to one means a
    // face, two an edge, three a corner.
    int outside = 0;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(Axis(p, i)) > Axis(h, i)) ++outside;
    bool found = false;
    if (outside <= 1) {
        hit.distance = tEnter;
        found = true;
    } else {
        // Near an edge or a corner of the rounded box: the edges' capsules decide.
        const Vector3 corner{p.x < 0 ? -h.x : h.x, p.y < 0 ? -h.y : h.y, p.z < 0 ? -h.z : h.z};
        // With h = (1, 1, 1) and p = (1.3, 1.4, 0.2), x and y are out, so the edge along z is
        // tested, from (1, 1, 1) to (1, 1, -1). At a corner, the three edges that meet there are
        // tested.
        for (int i = 0; i < 3; ++i) {
            if (outside == 2 && std::fabs(Axis(p, i)) > Axis(h, i)) continue;  // edge along i only
            Vector3 other = corner;
            other[i] = -corner[i];
            Hit c;
            if (RayCapsule(o, d, found ? hit.distance : maxDistance, corner, other, r, c) &&
                (!found || c.distance < hit.distance)) {
                hit.distance = c.distance;
                found = true;
            }
        }
    }
    if (!found) return false;
    // The branches above settle just the distance; contact point and normal both follow from where
    // the centre stops.
    const Vector3 centre = o + d * hit.distance;
    hit.point = ClosestPointOnAabb(centre, h);
    hit.normal = (centre - hit.point).normalized();
    // The centre can lie on or in the box itself, for instance with a zero radius, and then the
    // entered face gives the normal.
    if (hit.normal == Vector3::zero) hit.normal = faceNormal;
    return true;
}

bool SphereCastTriangle(const Vector3& o, const Vector3& d, float maxDistance, float r,
                        const Vector3& v0, const Vector3& v1, const Vector3& v2, Hit& hit) {
    // A triangle without area has no plane normal and is reported as a miss.
    Vector3 n = Vector3::Cross(v1 - v0, v2 - v0).normalized();
    if (n == Vector3::zero) return false;
    float dist0 = Vector3::Dot(o - v0, n);
    // Flips the normal to the side the sphere starts on, which makes both faces solid and dist0
    // non-negative.
    if (dist0 < 0) {
        n = -n;
        dist0 = -dist0;
    }
    bool found = false;
    const float approach = -Vector3::Dot(d, n);
    // The face can be touched first only when the sphere starts clear of the plane and moves
    // towards it. A sphere already cutting the plane goes straight to the edges.
    if (approach > 1e-9f && dist0 >= r) {
        // Time for the remaining gap at the closing speed: dist0 = 5, r = 1 and approach = 0.5
        // give t = 8. The point q below is where the sphere then touches the plane.
        const float t = (dist0 - r) / approach;
        if (t <= maxDistance) {
            const Vector3 q = o + d * t - n * r;
            // Inside the triangle: the face is hit before any edge.
            const Vector3 c = ClosestPointOnTriangle(q, v0, v1, v2);
            // The nearest triangle point coincides with q when q is on the triangle; the
            // tolerance, 1e-5 in distance, absorbs rounding.
            if ((c - q).sqrMagnitude() < 1e-10f) {
                hit.distance = t;
                found = true;
            }
        }
    }
    if (!found) {
        const Vector3* verts[3] = {&v0, &v1, &v2};
        for (int i = 0; i < 3; ++i) {
            Hit c;
            if (RayCapsule(o, d, found ? hit.distance : maxDistance, *verts[i], *verts[(i + 1) % 3],
                           r, c) &&
                (!found || c.distance < hit.distance)) {
                hit.distance = c.distance;
                found = true;
            }
        }
    }
    if (!found) return false;
    const Vector3 centre = o + d * hit.distance;
    hit.point = ClosestPointOnTriangle(centre, v0, v1, v2);
    hit.normal = (centre - hit.point).normalized();
    if (hit.normal == Vector3::zero) hit.normal = n;
    return true;
}

// --- Closest points --------------------------------------------------------------------------

Vector3 ClosestPointOnAabb(const Vector3& p, const Vector3& h) {
    return {Mathf::Clamp(p.x, -h.x, h.x), Mathf::Clamp(p.y, -h.y, h.y),
            Mathf::Clamp(p.z, -h.z, h.z)};
}

Vector3 ClosestPointOnSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
    const Vector3 ab = b - a;
    const float l2 = ab.sqrMagnitude();
    // A segment of zero length, as in a capsule that is all caps, would otherwise divide zero by
    // zero.
    if (l2 <= 0) return a;
    return a + ab * Mathf::Clamp01(Vector3::Dot(p - a, ab) / l2);
}

// Real-Time Collision Detection's Voronoi-region walk.
Vector3 ClosestPointOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b,
                               const Vector3& c) {
    const Vector3 ab = b - a, ac = c - a, ap = p - a;
    // The dot products place p relative to the corners and edges. Corner and edge regions are
    // ruled out one after another, so what is left at the end projects inside the triangle.
    const float d1 = Vector3::Dot(ab, ap), d2 = Vector3::Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const Vector3 bp = p - b;
    const float d3 = Vector3::Dot(ab, bp), d4 = Vector3::Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    // d1 and -d3 are the distances from the two ends, both scaled by the edge length. For a = (0,
    // 0, 0), b = (4, 0, 0) and p = (1, -1, 0): d1 = 4, d3 = -12, so the fraction is 4 / 16 and the
    // result (1, 0, 0).
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const Vector3 cp = p - c;
    const float d5 = Vector3::Dot(ab, cp), d6 = Vector3::Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // va, vb and vc are proportional to the weights of a, b and c; dividing by their sum makes the
    // weights add up to 1.
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// --- Whole shapes ----------------------------------------------------------------------------

void CapsuleSegment(const Dims& dims, const Vector3& position, const Quaternion& rotation,
                    Vector3& a, Vector3& b) {
    const Vector3 axis = rotation * AxisVector(dims.axis, dims.halfHeight);
    a = position - axis;
    b = position + axis;
}

bool RayShape(const Dims& dims, const Vector3& position, const Quaternion& rotation,
              const Vector3& o, const Vector3& d, float maxDistance, Hit& hit, bool& inside) {
    inside = false;
    switch (dims.kind) {
        case Kind::Box: {
            const Quaternion inv = Quaternion::Inverse(rotation);
            const Vector3 lo = inv * (o - position);
            const Vector3& h = dims.halfExtents;
            // Strict comparisons leave an origin exactly on the surface outside, so a ray going in
            // from there can still hit at distance 0.
            if (std::fabs(lo.x) < h.x && std::fabs(lo.y) < h.y && std::fabs(lo.z) < h.z) {
                inside = true;
                return false;
            }
            // Rotation keeps lengths, so the distance found in the box's frame holds in the world
            // too. The normal has to be turned back.
            if (!RayAabb(lo, inv * d, maxDistance, h, hit)) return false;
            hit.normal = rotation * hit.normal;
            hit.point = o + d * hit.distance;
            return true;
        }
        case Kind::Sphere:
            if ((o - position).sqrMagnitude() < dims.radius * dims.radius) {
                inside = true;
                return false;
            }
            return RaySphere(o, d, maxDistance, position, dims.radius, hit);
        case Kind::Capsule: {
            Vector3 a, b;
            CapsuleSegment(dims, position, rotation, a, b);
            if ((o - ClosestPointOnSegment(o, a, b)).sqrMagnitude() < dims.radius * dims.radius) {
                inside = true;
                return false;
            }
            return RayCapsule(o, d, maxDistance, a, b, dims.radius, hit);
        }
        case Kind::Mesh:
            return false;
    }
    return false;
}

bool SphereCastShape(const Dims& dims, const Vector3& position, const Quaternion& rotation,
                     const Vector3& o, const Vector3& d, float maxDistance, float radius, Hit& hit,
                     bool& overlapping) {
    overlapping = false;
    switch (dims.kind) {
        case Kind::Box: {
            const Quaternion inv = Quaternion::Inverse(rotation);
            const Vector3 lo = inv * (o - position);
            // Tests the rounded shape, not the padded box: near a corner a centre can be inside
            // the padding and still be clear of the box.
            if ((lo - ClosestPointOnAabb(lo, dims.halfExtents)).sqrMagnitude() < radius * radius) {
                overlapping = true;
                return false;
            }
            if (!SphereCastAabb(lo, inv * d, maxDistance, radius, dims.halfExtents, hit))
                return false;
            hit.normal = rotation * hit.normal;
            // The contact lies off the centre's path, so it is carried back from the box's frame
            // instead of being computed from the distance.
            hit.point = position + rotation * hit.point;
            return true;
        }
        case Kind::Sphere: {
            // Two spheres touch when their centres are the sum of the radii apart. Radii 1 and 0.5
            // give 1.5; the contact then goes back to 1 from the shape's centre.
            const float r = dims.radius + radius;
            if ((o - position).sqrMagnitude() < r * r) {
                overlapping = true;
                return false;
            }
            if (!RaySphere(o, d, maxDistance, position, r, hit)) return false;
            hit.point = position + hit.normal * dims.radius;
            return true;
        }
        case Kind::Capsule: {
            Vector3 a, b;
            CapsuleSegment(dims, position, rotation, a, b);
            const float r = dims.radius + radius;
            if ((o - ClosestPointOnSegment(o, a, b)).sqrMagnitude() < r * r) {
                overlapping = true;
                return false;
            }
            if (!RayCapsule(o, d, maxDistance, a, b, r, hit)) return false;
            // RayCapsule puts the point on the grown surface; stepping back by the swept radius
            // brings it to the real one.
            hit.point -= hit.normal * radius;
            return true;
        }
        // Dims holds no triangles, so a mesh gives neither a hit nor an overlap here.
        case Kind::Mesh:
            return false;
    }
    return false;
}

bool SphereOverlapsShape(const Dims& dims, const Vector3& position, const Quaternion& rotation,
                         const Vector3& center, float radius) {
    const Vector3 p = ClosestPointOnShape(dims, position, rotation, center);
    // A centre inside the shape is its own nearest point, so the distance is zero and the test
    // passes even for a zero radius.
    return (p - center).sqrMagnitude() <= radius * radius;
}

Vector3 ClosestPointOnShape(const Dims& dims, const Vector3& position, const Quaternion& rotation,
                            const Vector3& p) {
    switch (dims.kind) {
        case Kind::Box: {
            const Vector3 lo = Quaternion::Inverse(rotation) * (p - position);
            return position + rotation * ClosestPointOnAabb(lo, dims.halfExtents);
        }
        case Kind::Sphere: {
            const Vector3 v = p - position;
            if (v.sqrMagnitude() <= dims.radius * dims.radius) return p;
            return position + v.normalized() * dims.radius;
        }
        case Kind::Capsule: {
            Vector3 a, b;
            CapsuleSegment(dims, position, rotation, a, b);
            const Vector3 s = ClosestPointOnSegment(p, a, b);
            const Vector3 v = p - s;
            if (v.sqrMagnitude() <= dims.radius * dims.radius) return p;
            return s + v.normalized() * dims.radius;
        }
        // p comes back unchanged, the same answer as for a point inside, so check the kind before
        // reading this as a distance.
        case Kind::Mesh:
            return p;
    }
    return p;
}

Bounds ShapeBounds(const Dims& dims, const Vector3& position, const Quaternion& rotation) {
    switch (dims.kind) {
        case Kind::Box: {
            // Each rotated half axis adds its absolute reach along x, y and z. Half extents (2, 1,
            // 1) turned 90 degrees about z give ax = (0, 2, 0) and ay = (-1, 0, 0), so e = (1, 2,
            // 1).
            const Vector3 ax = rotation * Vector3{dims.halfExtents.x, 0, 0};
            const Vector3 ay = rotation * Vector3{0, dims.halfExtents.y, 0};
            const Vector3 az = rotation * Vector3{0, 0, dims.halfExtents.z};
            const Vector3 e{std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x),
                            std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
                            std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z)};
            return Bounds(position, e * 2.0f);
        }
        case Kind::Sphere:
            return Bounds(position, Vector3::one * (2 * dims.radius));
        case Kind::Capsule: {
            Vector3 a, b;
            CapsuleSegment(dims, position, rotation, a, b);
            const Vector3 r{dims.radius, dims.radius, dims.radius};
            // The caps are spheres at the segment's ends, so growing the segment's box by the
            // radius encloses the capsule tightly.
            return Bounds::FromMinMax(Vector3::Min(a, b) - r, Vector3::Max(a, b) + r);
        }
        case Kind::Mesh:
            return Bounds(position, Vector3::zero);
    }
    return Bounds(position, Vector3::zero);
}

}  // namespace engine::shapes
