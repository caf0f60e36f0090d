/*
 * Puts collision shapes into the physics world and answers geometric questions about them.
 * Enabling and disabling a collider add it to the world and take it out, while bounds() and
 * ClosestPoint() work from the current transform and need no world. Both build the same pose and
 * pass boxes, spheres and capsules to the shapes helpers. Meshes get their geometry from
 * GetTriangles(), which supplies either the checked user lists or a named primitive.
 */
#include "engine/physics/Collider.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/ShapeQueries.h"

namespace engine {

Transform* Collision::transform() const {
    // The body comes first because its colliders may sit on child objects. A Collision with
    // neither body nor object gives null.
    if (body) return &body->transform();
    return sceneObject ? &sceneObject->transform() : nullptr;
}

void Collider::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // Stored before the engine is told, so enabled() already gives the new value when OnEnable or
    // OnDisable runs. Without an engine only the flag changes.
    enabled_ = enabled;
    // Same path as a behaviour: OnEnable/OnDisable run when the object is active.
    if (Engine* e = Engine::CurrentOrNull()) e->OnBehaviourEnabledChanged(*this);
}

int Collider::layer() const {
    return sceneObject().layer();
}

void Collider::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->AddCollider(*this);
}

void Collider::OnDisable() {
    if (slot_.value.world) slot_.value.world->RemoveCollider(*this);
}

Bounds Collider::bounds() const {
    const Transform& t = transform();
    const Vector3 s = t.lossyScale();
    const Quaternion r = t.rotation();
    // The centre is scaled before it is rotated, as it is in local units: center (1, 0, 0) under a
    // uniform scale of 2 ends up 2 m from the object's position, whatever the rotation.
    const Vector3 p = t.position() + r * Vector3::Scale(s, center);
    if (shape() != ColliderShape::Mesh)
        return shapes::ShapeBounds(shapes::ScaledDims(*this, s), p, r);
    std::vector<Vector3> verts;
    std::vector<int> indices;
    if (!static_cast<const MeshCollider&>(*this).GetTriangles(verts, indices)) return Bounds(p, {});
    // Starts the box at a vertex in use, since starting at the origin would stretch it to a point
    // outside the mesh. indices[0] exists because GetTriangles() returned true. Vertices that no
    // triangle uses don't count.
    Vector3 lo = p + r * Vector3::Scale(s, verts[size_t(indices[0])]);
    Bounds b(lo, Vector3::zero);
    for (int i : indices)
        b.Encapsulate(p + r * Vector3::Scale(s, verts[size_t(i)]));
    return b;
}

Vector3 Collider::ClosestPoint(const Vector3& worldPoint) const {
    if (shape() == ColliderShape::Mesh) return bounds().ClosestPoint(worldPoint);
    const Transform& t = transform();
    const Vector3 s = t.lossyScale();
    const Quaternion r = t.rotation();
    const Vector3 p = t.position() + r * Vector3::Scale(s, center);
    return shapes::ClosestPointOnShape(shapes::ScaledDims(*this, s), p, r, worldPoint);
}

bool MeshCollider::GetTriangles(std::vector<Vector3>& outVertices,
                                std::vector<int>& outIndices) const {
    outVertices.clear();
    outIndices.clear();
    if (!vertices.empty()) {
        outVertices = vertices;
        // Triangles that point outside the vertex list are dropped.
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            const int a = indices[i], b = indices[i + 1], c = indices[i + 2];
            const int n = int(vertices.size());
            // With 4 vertices, (0, 2, 3) is kept and (0, 1, 4) is dropped. The output is packed,
            // so a triangle's number there can differ from its place in indices.
            if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
            outIndices.insert(outIndices.end(), {a, b, c});
        }
        // outVertices stays filled even when this is false, so callers must test the result before
        // using indices. The primitive is not tried as a fallback.
        return !outIndices.empty();
    }
    if (primitive == "Plane") {
        outVertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
        outIndices = {0, 2, 1, 0, 3, 2};
    } else if (primitive == "Quad") {
        outVertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
        outIndices = {0, 2, 1, 0, 3, 2};
    } else if (primitive == "Cube") {
        const float h = 0.5f;
        outVertices = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                       {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
        // Two triangles per face, wound so that the cross product of the first two edges points
        // outwards. For 0, 2, 1 it is (1, 1, 0) × (1, 0, 0) = (0, 0, -1), out of the -z face.
        outIndices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                      3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
    } else {
        return false;
    }
    return true;
}

ENGINE_REGISTER_COMPONENT(Collider) {
    t.Field("enabled", Collider::kEnabledField);
    t.Field("isTrigger", &Collider::isTrigger);
    t.Field("center", &Collider::center);
    t.Field("friction", &Collider::friction);
    t.Field("bounciness", &Collider::bounciness);
}

ENGINE_REGISTER_COMPONENT(BoxCollider) {
    t.Inherits<Collider>();
    t.Field("size", &BoxCollider::size);
}

ENGINE_REGISTER_COMPONENT(SphereCollider) {
    t.Inherits<Collider>();
    t.Field("radius", &SphereCollider::radius);
}

ENGINE_REGISTER_COMPONENT(CapsuleCollider) {
    t.Inherits<Collider>();
    t.Field("radius", &CapsuleCollider::radius);
    t.Field("height", &CapsuleCollider::height);
    t.Field("direction", &CapsuleCollider::direction);
}

ENGINE_REGISTER_COMPONENT(MeshCollider) {
    t.Inherits<Collider>();
    t.Field("vertices", &MeshCollider::vertices);
    t.Field("indices", &MeshCollider::indices);
    t.Field("primitive", &MeshCollider::primitive);
    t.Field("convex", &MeshCollider::convex);
}

}  // namespace engine
