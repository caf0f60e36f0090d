#pragma once
// Collision shapes. A collider belongs to the nearest body on its object or an ancestor (a
// compound of all such colliders); with no body it is static. Shapes scale with the object.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsBody.h"

namespace engine {

class Collider;
class PhysicsWorld;

// One point of contact, seen from the side receiving the callback.
struct ContactPoint {
    Vector3 point;         // world, m
    Vector3 normal;        // world, unit, pointing from the other collider towards this one
    float separation = 0;  // m; negative while penetrating
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What OnCollisionEnter/Stay/Exit receive: everything is about the other side, except contacts.
struct Collision {
    Collider* collider = nullptr;        // the other collider
    PhysicsBody* body = nullptr;         // the other collider's body (null when static)
    SceneObject* sceneObject = nullptr;  // the other collider's object
    // m/s: the other side's velocity minus this side's, just before the step that touched.
    Vector3 relativeVelocity;
    // N·s: total impulse the contact applied to this side during the step (zero on exit and
    // for contacts with a kinematic or static pair that needed none).
    Vector3 impulse;
    std::vector<ContactPoint> contacts;  // empty on exit

    int contactCount() const { return int(contacts.size()); }
    const ContactPoint& GetContact(int i) const { return contacts[size_t(i)]; }
    // The other side's body object when it has a body, else its collider's object.
    Transform* transform() const;
};

enum class ColliderShape { Box, Sphere, Capsule, Mesh };

namespace detail {
struct ColliderSlot {
    PhysicsWorld* world = nullptr;
    uint32_t slot = UINT32_MAX;   // index into the world's collider table
    PhysicsBody* body = nullptr;  // resolved owner body, null when static
};
}  // namespace detail

class Collider : public Component {
public:
    bool isTrigger = false;  // detects overlaps (OnTrigger*) instead of colliding
    Vector3 center;          // shape centre in the object's local frame, object units
    float friction = 0.6f;   // Coulomb coefficient, combined with the other side by product sqrt
    float bounciness = 0;    // restitution 0..1, the larger of the pair wins

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // The body it moves with, or null for a static collider (or one not in the world).
    PhysicsBody* attachedBody() const { return slot_.value.body; }
    int layer() const;
    bool simulated() const { return slot_.value.world != nullptr; }

    virtual ColliderShape shape() const = 0;
    // World-space box around the shape at the object's current pose.
    Bounds bounds() const;
    // The point of the shape nearest to a world point (the point itself when inside). Meshes
    // answer with their bounds.
    Vector3 ClosestPoint(const Vector3& worldPoint) const;

    void OnEnable() override;
    void OnDisable() override;

    static constexpr bool Component::*kEnabledField = &Collider::enabled_;

protected:
    Collider() = default;
    Collider(const Collider&) = default;

private:
    friend class PhysicsWorld;
    detail::Fresh<detail::ColliderSlot> slot_;
};

class BoxCollider : public Collider {
public:
    Vector3 size{1, 1, 1};  // full edge lengths on local x, y, z, object units
    ColliderShape shape() const override { return ColliderShape::Box; }
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;  // object units, scaled by the largest axis scale
    ColliderShape shape() const override { return ColliderShape::Sphere; }
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;  // object units
    float height = 2;     // end to end including both caps, object units (at least 2·radius)
    int direction = 1;    // the long axis: 0 = local x, 1 = y, 2 = z
    ColliderShape shape() const override { return ColliderShape::Capsule; }
};

// A static triangle mesh: give vertices and indices (three per triangle, wound either way), or
// name a primitive. On a dynamic body it acts as the convex hull of its vertices. The world
// watches the list sizes; to change vertices in place, disable and enable the collider.
class MeshCollider : public Collider {
public:
    std::vector<Vector3> vertices;  // object units
    std::vector<int> indices;       // triangles into vertices
    // Used when vertices is empty: "Plane" (10 × 10 on local x/z, facing +y), "Quad" (1 × 1 on
    // local x/y, facing −z), "Cube" (1 × 1 × 1).
    std::string primitive;
    bool convex = false;  // collide as the convex hull (also what a dynamic body needs)

    ColliderShape shape() const override { return ColliderShape::Mesh; }
    // The triangles in use (the primitive's when vertices is empty); false when there is none.
    bool GetTriangles(std::vector<Vector3>& outVertices, std::vector<int>& outIndices) const;
};

}  // namespace engine
