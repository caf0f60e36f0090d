/*
 * Gathers what callers ask of a body in its State, for the physics world to act on. State holds a
 * mirror of pose and velocity, sums of forces and torques, pending moves, and flags that mark what
 * changed. Point velocities and the centre of mass are read from this mirror, not from the
 * transform. Setters drop input that is not finite, so one bad value can't spoil a sum or the
 * mirror. Changes that need the world's attention at once go through MarkBodyDirty() if the body
 * is in a world.
 */
#include "engine/physics/PhysicsBody.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
bool Finite(const Vector3& v) {
    return Mathf::IsFinite(v);
}

// The one of a body's four accumulators (the linear or the angular set) that a mode adds to;
// null for a value outside the enum.
Vector3* Accumulator(ForceMode mode, Vector3& force, Vector3& impulse, Vector3& acceleration,
                     Vector3& velocityChange) {
    // The sums stay apart because mass and time enter each differently: a force needs both to
    // become a velocity change, an impulse only mass, an acceleration only time, and a velocity
    // change neither.
    switch (mode) {
        case ForceMode::Force:
            return &force;
        case ForceMode::Impulse:
            return &impulse;
        case ForceMode::Acceleration:
            return &acceleration;
        case ForceMode::VelocityChange:
            return &velocityChange;
    }
    return nullptr;
}
}  // namespace

void PhysicsBody::OnEnable() {
    State& s = state_.value;
    // Until the first step the mirror shows the transform.
    s.position = transform().position();
    s.rotation = transform().rotation();
    // Comes after the pose is copied, so the world receives a body whose mirror is already filled
    // in.
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->AddBody(*this);
}

void PhysicsBody::OnDisable() {
    if (state_.value.world) state_.value.world->RemoveBody(*this);
}

void PhysicsBody::SetVelocity(const Vector3& v) {
    if (!Finite(v)) return;
    State& s = state_.value;
    s.velocity = v;
    s.velocityDirty = true;
    // A zero velocity is stored and marked but wakes nothing, so code that keeps setting zero
    // doesn't keep a resting body awake.
    if (v != Vector3::zero) {
        s.wakeRequest = true;
        s.sleeping = false;
    }
}

void PhysicsBody::SetAngularVelocity(const Vector3& w) {
    if (!Finite(w)) return;
    State& s = state_.value;
    // A frozen axis keeps no spin, whoever asks.
    s.angularVelocity = {freezeRotationX ? 0 : w.x, freezeRotationY ? 0 : w.y,
                         freezeRotationZ ? 0 : w.z};
    // With freezeRotationY set, a request of (1, 2, 3) has been stored as (1, 0, 3). The flag
    // marks the spin as set from outside.
    s.angularDirty = true;
    if (w != Vector3::zero) {
        s.wakeRequest = true;
        s.sleeping = false;
    }
}

Vector3 PhysicsBody::worldCenterOfMass() const {
    const State& s = state_.value;
    // The local centre is rotated and moved but not scaled. With position (0, 2, 0), no rotation
    // and centre (0, -0.5, 0), the result is (0, 1.5, 0).
    return s.position + s.rotation * s.center;
}

Vector3 PhysicsBody::GetPointVelocity(const Vector3& worldPoint) const {
    const State& s = state_.value;
    // Adds the spin's share, which grows with distance from the centre of mass, not from the
    // object's origin. A body turning at (0, 2, 0) rad/s moves a point 3 m along +x from that
    // centre at (0, 0, -6) m/s.
    return s.velocity + Vector3::Cross(s.angularVelocity, worldPoint - worldCenterOfMass());
}

Vector3 PhysicsBody::GetRelativePointVelocity(const Vector3& localPoint) const {
    const State& s = state_.value;
    return GetPointVelocity(s.position + s.rotation * localPoint);
}

void PhysicsBody::SetKinematic(bool on) {
    if (isKinematic == on) return;
    isKinematic = on;
    if (state_.value.world) state_.value.world->MarkBodyDirty(*this);
}

void PhysicsBody::MovePosition(const Vector3& position) {
    if (!Finite(position)) return;
    State& s = state_.value;
    // Only records a target: s.position is unchanged, so reads right after this still use the old
    // pose. A second call before the target is taken up replaces the first.
    s.movePosition = position;
    s.movePositionPending = true;
    s.wakeRequest = true;
}

void PhysicsBody::MoveRotation(const Quaternion& rotation) {
    if (!Mathf::IsFinite(rotation)) return;
    const Quaternion q = rotation.normalized();
    // Checked again because normalising can itself produce values that are not finite, as when
    // dividing by a zero length.
    if (!Mathf::IsFinite(q)) return;
    State& s = state_.value;
    s.moveRotation = q;
    s.moveRotationPending = true;
    s.wakeRequest = true;
}

void PhysicsBody::AddForce(const Vector3& force, ForceMode mode) {
    // Kinematic bodies collect nothing, so no stored push is waiting if the body is later made
    // dynamic.
    if (isKinematic || !Finite(force)) return;
    State& s = state_.value;
    // Calls add up: two forces of (0, 5, 0) leave (0, 10, 0) in the sum. The arguments must follow
    // Accumulator's parameter order, since all are vectors and a swap would still compile.
    if (Vector3* a = Accumulator(mode, s.force, s.linearImpulse, s.acceleration, s.velocityChange))
        *a += force;
    if (force != Vector3::zero) {
        s.wakeRequest = true;
        s.sleeping = false;
    }
}

void PhysicsBody::AddRelativeForce(const Vector3& force, ForceMode mode) {
    // Turns the vector from the body's axes into world axes using the mirrored rotation;
    // AddForce() then does the checks.
    AddForce(state_.value.rotation * force, mode);
}

void PhysicsBody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (isKinematic || !Finite(torque)) return;
    State& s = state_.value;
    if (Vector3* a = Accumulator(mode, s.torque, s.angularImpulse, s.angularAcceleration,
                                 s.angularVelocityChange))
        *a += torque;
    if (torque != Vector3::zero) {
        s.wakeRequest = true;
        s.sleeping = false;
    }
}

void PhysicsBody::AddRelativeTorque(const Vector3& torque, ForceMode mode) {
    AddTorque(state_.value.rotation * torque, mode);
}

void PhysicsBody::AddForceAtPosition(const Vector3& force, const Vector3& position,
                                     ForceMode mode) {
    // Both vectors are checked up front. Otherwise a bad position would let the force through and
    // lose only its torque.
    if (isKinematic || !Finite(force) || !Finite(position)) return;
    AddForce(force, mode);
    // The lever arm runs from the centre of mass: a force of (0, 10, 0) applied 2 m along +x gives
    // a torque of (0, 0, 20). A force whose line passes through the centre gives none.
    AddTorque(Vector3::Cross(position - worldCenterOfMass(), force), mode);
}

void PhysicsBody::AddWheelForce(const Vector3& force, const Vector3& position) {
    if (isKinematic || !Finite(force) || !Finite(position)) return;
    State& s = state_.value;
    // Adds to the same sums as ForceMode::Force but leaves wakeRequest and sleeping alone, so
    // wheel forces applied every step don't wake a resting vehicle.
    s.force += force;
    s.torque += Vector3::Cross(position - worldCenterOfMass(), force);
}

Vector3 PhysicsBody::centerOfMass() const {
    return state_.value.center;
}

void PhysicsBody::SetCenterOfMass(const Vector3& local) {
    if (!Finite(local)) return;
    State& s = state_.value;
    // An equal centre returns early only if it is already custom; a computed centre with the same
    // value must still be marked as custom.
    if (s.customCenter && s.center == local) return;
    s.customCenter = true;
    s.center = local;
    ++s.massRevision;
}

void PhysicsBody::ResetCenterOfMass() {
    State& s = state_.value;
    s.customCenter = false;
    ++s.massRevision;
    // Clears the custom mark but computes no new centre itself; a body in a world is handed over
    // for that.
    if (s.world) s.world->MarkBodyDirty(*this);
}

Vector3 PhysicsBody::inertiaTensor() const {
    return state_.value.inertia;
}

void PhysicsBody::SetInertiaTensor(const Vector3& inertia) {
    // Zero is accepted on an axis, negative values are not. Rejected input leaves the earlier
    // tensor and its revision untouched.
    if (!Finite(inertia) || inertia.x < 0 || inertia.y < 0 || inertia.z < 0) return;
    State& s = state_.value;
    s.customInertia = true;
    s.inertia = inertia;
    ++s.massRevision;
}

void PhysicsBody::ResetInertiaTensor() {
    State& s = state_.value;
    s.customInertia = false;
    ++s.massRevision;
    if (s.world) s.world->MarkBodyDirty(*this);
}

void PhysicsBody::WakeUp() {
    State& s = state_.value;
    s.wakeRequest = true;
    // WakeUp() and Sleep() each withdraw the other's request, so between these two the later call
    // wins.
    s.sleepRequest = false;
    s.sleeping = false;
}

void PhysicsBody::Sleep() {
    if (isKinematic) return;
    State& s = state_.value;
    s.sleepRequest = true;
    s.wakeRequest = false;
    s.sleeping = true;
    // The mirror reads as at rest straight away, and the dirty flags mark the zeros as values to
    // take over, so old motion doesn't return.
    s.velocity = Vector3::zero;
    s.angularVelocity = Vector3::zero;
    s.velocityDirty = s.angularDirty = true;
}

void PhysicsBody::DumpState(StateWriter& w) const {
    const State& s = state_.value;
    // Writes motion and sleep only; pose, force sums and pending moves are not part of this dump.
    w.Vec3("velocity", s.velocity.x, s.velocity.y, s.velocity.z);
    w.Vec3("angularVelocity", s.angularVelocity.x, s.angularVelocity.y, s.angularVelocity.z);
    w.Bool("sleeping", s.sleeping);
}

// Settings are registered as fields, while velocity and the rest of state_ are not.
ENGINE_REGISTER_COMPONENT(PhysicsBody) {
    t.Field("mass", &PhysicsBody::mass);
    t.Field("drag", &PhysicsBody::drag);
    t.Field("angularDrag", &PhysicsBody::angularDrag);
    t.Field("useGravity", &PhysicsBody::useGravity);
    t.Field("isKinematic", &PhysicsBody::isKinematic);
    t.Field("interpolate", &PhysicsBody::interpolate);
    t.Field("freezeRotationX", &PhysicsBody::freezeRotationX);
    t.Field("freezeRotationY", &PhysicsBody::freezeRotationY);
    t.Field("freezeRotationZ", &PhysicsBody::freezeRotationZ);
    t.Field("freezePositionX", &PhysicsBody::freezePositionX);
    t.Field("freezePositionY", &PhysicsBody::freezePositionY);
    t.Field("freezePositionZ", &PhysicsBody::freezePositionZ);
    t.Field("maxAngularVelocity", &PhysicsBody::maxAngularVelocity);
    t.Method("WakeUp", &PhysicsBody::WakeUp);
    t.Method("Sleep", &PhysicsBody::Sleep);
}

}  // namespace engine
