#pragma once
// A simulated rigid body. Its colliders are the enabled colliders on its object and on child
// objects that have no nearer body (a compound). The world mirrors the simulation's state here
// after every step, so reads are plain field reads; writes take effect at the next step.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class PhysicsWorld;
class WheelCollider;

// How AddForce and AddTorque interpret their argument.
enum class ForceMode {
    Force,           // N (N·m for torque), spread over the next step: Δv = F / m · dt
    Impulse,         // N·s (N·m·s): Δv = J / m
    Acceleration,    // m/s² (rad/s²), ignores mass: Δv = a · dt
    VelocityChange,  // m/s (rad/s), ignores mass: Δv = v
};

namespace detail {
// Runtime state that a clone must not inherit: copying gives a fresh value.
template <class T>
struct Fresh {
    T value{};
    Fresh() = default;
    Fresh(const Fresh&) {}
    Fresh& operator=(const Fresh&) { return *this; }
};
}  // namespace detail

class PhysicsBody : public Component {
public:
    // --- Serialised settings (also read back every step, so changing them at run time works) --
    float mass = 1;                // kg; values <= 0 or not finite are ignored (the old stays)
    float drag = 0;                // 1/s: each step v ← v·max(0, 1 − drag·dt)
    float angularDrag = 0.05f;     // 1/s: the same rule for the angular velocity
    bool useGravity = true;        // world gravity applies
    bool isKinematic = false;      // follows its transform, pushes dynamic bodies, feels nothing
    bool interpolate = false;      // the renderer may smooth the pose between steps
    bool freezeRotationX = false;  // the simulation never turns it about world x (code may)
    bool freezeRotationY = false;  // ... about world y
    bool freezeRotationZ = false;  // ... about world z
    bool freezePositionX = false;  // the simulation never moves it along world x (code may)
    bool freezePositionY = false;  // ... along world y
    bool freezePositionZ = false;  // ... along world z
    float maxAngularVelocity = 7;  // rad/s, the simulation clamps the angular speed to it

    // --- Velocities (world frame) ----------------------------------------------------------
    // m/s, of the centre of mass. Exactly zero while the body sleeps.
    Vector3 velocity() const { return state_.value.velocity; }
    void SetVelocity(const Vector3& v);
    // rad/s about the centre of mass.
    Vector3 angularVelocity() const { return state_.value.angularVelocity; }
    void SetAngularVelocity(const Vector3& w);
    // m/s of a world point moving with the body.
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;
    // m/s of a point given in the body's local frame.
    Vector3 GetRelativePointVelocity(const Vector3& localPoint) const;

    // --- Switches ----------------------------------------------------------------------------
    bool kinematic() const { return isKinematic; }
    void SetKinematic(bool on);
    bool gravity() const { return useGravity; }
    void SetGravity(bool on) { useGravity = on; }

    // --- Pose (world frame, of the object's origin) -----------------------------------------
    // The simulated pose as of the last step (or of the latest teleport through the transform).
    Vector3 position() const { return state_.value.position; }
    Quaternion rotation() const { return state_.value.rotation; }
    // Kinematic: moves there during the next step (pushing what is in the way). Dynamic: placed
    // there at the next step, keeping its velocity. Bypasses the rotation freeze.
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);
    // Where the next step will turn it: the pending MoveRotation, else rotation(). A turn that
    // adds to what code already asked for in this step starts from here.
    Quaternion targetRotation() const {
        return state_.value.moveRotationPending ? state_.value.moveRotation : state_.value.rotation;
    }

    // --- Forces (world frame unless "Relative": then the body's local frame) ---------------
    // Ignored on kinematic bodies; non-finite input is ignored. Forces wake the body.
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    // A force at a world point: also turns the body about its centre of mass.
    void AddForceAtPosition(const Vector3& force, const Vector3& position,
                            ForceMode mode = ForceMode::Force);

    // --- Mass distribution -------------------------------------------------------------------
    // Local frame, object units (m at scale 1). Computed from the colliders until set.
    Vector3 centerOfMass() const;
    // May be called many times per step; the inertia tensor is kept.
    void SetCenterOfMass(const Vector3& local);
    void ResetCenterOfMass();
    Vector3 worldCenterOfMass() const;
    // kg·m², diagonal in the body's local frame. Computed from the colliders until set.
    Vector3 inertiaTensor() const;
    void SetInertiaTensor(const Vector3& inertia);
    void ResetInertiaTensor();

    // --- Sleep -------------------------------------------------------------------------------
    bool IsSleeping() const { return state_.value.sleeping; }
    void WakeUp();
    // Stops it now (zero velocities) until something touches, pushes or wakes it.
    void Sleep();

    // Whether the world simulates it now (active object, registered).
    bool simulated() const { return state_.value.world != nullptr; }

    void OnEnable() override;
    void OnDisable() override;
    void DumpState(StateWriter& w) const override;

private:
    friend class PhysicsWorld;
    friend class WheelCollider;

    // Forces from a wheel: like AddForceAtPosition but never wakes a sleeping body.
    void AddWheelForce(const Vector3& force, const Vector3& position);

    struct State {
        PhysicsWorld* world = nullptr;
        uint32_t slot = UINT32_MAX;  // index into the world's body table
        // Mirrored from the simulation after each step.
        Vector3 position;
        Quaternion rotation;
        Vector3 velocity;
        Vector3 angularVelocity;
        bool sleeping = false;
        // Written by the setters, consumed at the next step.
        bool velocityDirty = false;
        bool angularDirty = false;
        bool wakeRequest = false;
        bool sleepRequest = false;
        bool movePositionPending = false;
        bool moveRotationPending = false;
        Vector3 movePosition;
        Quaternion moveRotation;
        Vector3 force;           // N, world, this step
        Vector3 torque;          // N·m, world, this step
        Vector3 linearImpulse;   // N·s
        Vector3 angularImpulse;  // N·m·s
        Vector3 acceleration;    // m/s²
        Vector3 angularAcceleration;
        Vector3 velocityChange;
        Vector3 angularVelocityChange;
        // Mass distribution: computed from the colliders unless set.
        bool customCenter = false;
        bool customInertia = false;
        Vector3 center;             // local
        Vector3 inertia{1, 1, 1};   // kg·m², local diagonal
        uint32_t massRevision = 1;  // bumped when the centre or the inertia changes
    };
    detail::Fresh<State> state_;
};

}  // namespace engine
