/*
 * Gives callers a static way into the current physics world. Queries are forwarded to the world,
 * with the shorter overloads leading into the full ones, and without a world they report nothing
 * found. Setting gravity or the layer matrix goes through the engine's physics subsystem instead,
 * and does nothing when there is no engine. Layer names come from a constant table and need
 * neither.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
// The project's layer names; one table for the look-ups both ways.
constexpr std::string_view kLayerNames[Layers::Count] = {
    "Default", "TransparentFX", "Ignore Raycast", "",        "Water", "UI",      "",
    "",        "Player",        "Ragdoll",        "Vehicle", "NPC",   "Minimap",
};

// Looked up anew on each call, so no pointer outlives its world here. Callers must handle null.
PhysicsWorld* World() {
    return PhysicsWorld::Current();
}
}  // namespace

SceneObject* RaycastHit::sceneObject() const {
    // A hit that was never filled in has no collider, so this gives null instead of dereferencing
    // it.
    return collider ? &collider->sceneObject() : nullptr;
}

Transform* RaycastHit::transform() const {
    return collider ? &collider->transform() : nullptr;
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
    PhysicsWorld* w = World();
    // Without a world, hit keeps whatever the caller had in it, so it means something only when
    // this returns true.
    return w && w->Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                      uint32_t layerMask, QueryTriggers triggers) {
    // The hit is thrown away; this overload saves the caller a variable, not any work.
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                      QueryTriggers triggers) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const Ray& ray, float maxDistance, uint32_t layerMask,
                      QueryTriggers triggers) {
    RaycastHit hit;
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit,
                       uint32_t layerMask, QueryTriggers triggers) {
    // The unnormalised difference serves as direction and its length as the limit: from (0, 0, 0)
    // to (0, 0, 5) the ray stops after 5 m. Equal points give a zero direction, which hits
    // nothing.
    const Vector3 d = end - start;
    return Raycast(start, d, hit, d.magnitude(), layerMask, triggers);
}

int Physics::RaycastAll(const Vector3& origin, const Vector3& direction,
                        std::vector<RaycastHit>& out, float maxDistance, uint32_t layerMask,
                        QueryTriggers triggers) {
    // Cleared before the world is checked, so a reused list holds no old hits when there is no
    // world.
    out.clear();
    PhysicsWorld* w = World();
    return w ? w->RaycastAll(origin, direction, out, maxDistance, layerMask, triggers) : 0;
}

int Physics::RaycastAll(const Ray& ray, std::vector<RaycastHit>& out, float maxDistance,
                        uint32_t layerMask, QueryTriggers triggers) {
    return RaycastAll(ray.origin, ray.direction, out, maxDistance, layerMask, triggers);
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                         RaycastHit& hit, float maxDistance, uint32_t layerMask,
                         QueryTriggers triggers) {
    PhysicsWorld* w = World();
    return w && w->SphereCast(origin, radius, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance,
                         uint32_t layerMask, QueryTriggers triggers) {
    return SphereCast(ray.origin, radius, ray.direction, hit, maxDistance, layerMask, triggers);
}

int Physics::OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& out,
                           uint32_t layerMask, QueryTriggers triggers) {
    out.clear();
    PhysicsWorld* w = World();
    return w ? w->OverlapSphere(center, radius, out, layerMask, triggers) : 0;
}

bool Physics::CheckSphere(const Vector3& center, float radius, uint32_t layerMask,
                          QueryTriggers triggers) {
    // Rarely called per frame; a small reused list keeps it allocation-free once warm.
    static thread_local std::vector<Collider*> found;
    // OverlapSphere() clears the list first, so results of an earlier call can't be counted. Being
    // thread_local, the list is not shared between threads.
    return OverlapSphere(center, radius, found, layerMask, triggers) > 0;
}

Vector3 Physics::gravity() {
    PhysicsWorld* w = World();
    // Without a world this answers with the default gravity, so callers always get a usable
    // vector.
    return w ? w->gravity() : Vector3{0, -9.81f, 0};
}

void Physics::SetGravity(const Vector3& g) {
    if (Engine* e = Engine::CurrentOrNull()) e->GetSubsystem<PhysicsWorld>().SetGravity(g);
}

std::string_view Physics::LayerToName(int layer) {
    // The range check guards the array access. Layers 13 to 31 have no initialiser in the table
    // and so give an empty name, as unnamed layers do.
    return layer >= 0 && layer < Layers::Count ? kLayerNames[layer] : std::string_view{};
}

int Physics::NameToLayer(std::string_view name) {
    // Unnamed layers are stored as empty strings, so without this test an empty name would match
    // layer 3, the first of them.
    if (name.empty()) return -1;
    for (int i = 0; i < Layers::Count; ++i)
        if (kLayerNames[i] == name) return i;
    return -1;
}

uint32_t Physics::GetMask(std::initializer_list<std::string_view> layerNames) {
    uint32_t mask = 0;
    // Each known name sets the bit of its layer: "Player" (8) and "Ragdoll" (9) give 256 + 512 =
    // 768. The test for l >= 0 also keeps -1 out of the shift, which would be undefined. No names
    // give mask 0.
    for (std::string_view n : layerNames)
        if (int l = NameToLayer(n); l >= 0) mask |= 1u << l;
    return mask;
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (Engine* e = Engine::CurrentOrNull())
        e->GetSubsystem<PhysicsWorld>().IgnoreLayerCollision(layerA, layerB, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
    PhysicsWorld* w = World();
    // Without a world no pair counts as ignored, which matches the default matrix.
    return w && w->GetIgnoreLayerCollision(layerA, layerB);
}

void Physics::SyncTransforms() {
    if (PhysicsWorld* w = World()) w->SyncTransforms();
}

}  // namespace engine
