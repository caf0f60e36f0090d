#pragma once
// The engine's physics world: one per engine (engine.GetSubsystem<PhysicsWorld>()). Each fixed
// step it brings moved transforms in (teleports), runs the wheels, steps the simulation, writes
// the poses back, and then sends the trigger and collision events. Everything is deterministic:
// tables are kept in registration order and pairs are reported sorted by registration.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/physics/Physics.h"

namespace engine {

class Collider;
class PhysicsBody;
class CharacterJoint;
class WheelCollider;

class PhysicsWorld : public Subsystem {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The current engine's world, or null when there is no engine.
    static PhysicsWorld* Current();

    Engine& engine() const { return *engine_; }

    Vector3 gravity() const { return gravity_; }
    void SetGravity(const Vector3& g);  // m/s²; non-finite ignored

    void IgnoreLayerCollision(int layerA, int layerB, bool ignore);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    bool LayersCollide(int layerA, int layerB) const;

    // Queries (see Physics). `ignore` leaves out the colliders of one body (a wheel's own car).
    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                 float maxDistance, uint32_t layerMask, QueryTriggers triggers,
                 const PhysicsBody* ignore = nullptr);
    int RaycastAll(const Vector3& origin, const Vector3& direction, std::vector<RaycastHit>& out,
                   float maxDistance, uint32_t layerMask, QueryTriggers triggers);
    bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                    float maxDistance, uint32_t layerMask, QueryTriggers triggers,
                    const PhysicsBody* ignore = nullptr);
    int OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& out,
                      uint32_t layerMask, QueryTriggers triggers);

    // Brings moved transforms, changed fields and new colliders into the simulation.
    void SyncTransforms();
    // One fixed step of dt seconds (the engine's hook calls it with the fixed step).
    void Step(float dt);
    // Sends the trigger and collision events of the last step.
    void DispatchEvents();

    // Counts, for tests and the benchmark.
    int bodyCount() const;
    int colliderCount() const;
    int touchingPairCount() const;

    // Internal: called by the components as they enter and leave the world.
    void AddBody(PhysicsBody& body);
    void RemoveBody(PhysicsBody& body);
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void AddJoint(CharacterJoint& joint);
    void RemoveJoint(CharacterJoint& joint);
    void AddWheel(WheelCollider& wheel);
    void RemoveWheel(WheelCollider& wheel);
    // A body's mass properties or freeze flags changed outside a step.
    void MarkBodyDirty(PhysicsBody& body);

    struct Impl;

private:
    Engine* engine_;
    Vector3 gravity_{0, -9.81f, 0};
    uint32_t collisionMatrix_[Layers::Count];
    std::unique_ptr<Impl> impl_;
    HookId stepHook_;
    HookId eventHook_;
};

}  // namespace engine
