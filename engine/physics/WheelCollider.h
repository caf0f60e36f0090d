#pragma once
// A ray-cast wheel on a child object of a vehicle body. Each step, before the simulation, it
// casts from its suspension mount along the object's −y, and pushes the body at the contact point
// with the suspension force and the tyre's forward and sideways friction. The settings below are
// read every step, so they can be rewritten at any time.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsBody.h"

namespace engine {

class Collider;
class PhysicsBody;
class PhysicsWorld;

// A tyre's friction coefficient as a function of slip: rises from 0 to the extremum, falls to
// the asymptote, stays there. The result is multiplied by stiffness.
struct WheelFrictionCurve {
    float extremumSlip = 0.4f;    // slip at the peak (forward: ratio; sideways: radians)
    float extremumValue = 1;      // friction coefficient at the peak
    float asymptoteSlip = 0.8f;   // slip from which the coefficient is flat
    float asymptoteValue = 0.5f;  // coefficient when sliding
    float stiffness = 1;          // multiplies the coefficient: lower it to make the tyre slide

    // Friction coefficient at |slip|, stiffness included.
    float Evaluate(float slip) const;
};

// Suspension spring: force = spring · (rest extension − extension) − damper · extension speed.
struct JointSpring {
    float spring = 35000;         // N/m
    float damper = 4500;          // N·s/m
    float targetPosition = 0.5f;  // rest point along the travel: 1 = fully extended, 0 = compressed
};

struct WheelHit {
    Vector3 point;        // world contact point, m
    Vector3 normal;       // world ground normal, unit
    Vector3 forwardDir;   // world rolling direction along the ground, unit
    Vector3 sidewaysDir;  // world sideways direction (to the right), unit
    float force = 0;      // N, suspension force pressing the tyre on the ground
    // Positive while braking (ground faster than the tyre), negative while spinning up:
    // (ground speed − tyre speed) / max(|ground speed|, 1 m/s).
    float forwardSlip = 0;
    float sidewaysSlip = 0;        // slip angle, radians, positive when sliding to the right
    Collider* collider = nullptr;  // the ground
};

class WheelCollider : public Behaviour {
public:
    float radius = 0.5f;              // m
    float mass = 20;                  // kg (its spin inertia is mass · radius² / 2)
    float wheelDampingRate = 0.25f;   // N·m·s: spin damping torque per rad/s
    float suspensionDistance = 0.3f;  // m of travel below the mount
    Vector3 center;                   // mount point in the object's local frame, m
    JointSpring suspensionSpring;
    WheelFrictionCurve forwardFriction;
    WheelFrictionCurve sidewaysFriction{0.2f, 1, 0.5f, 0.75f, 1};
    float motorTorque = 0;  // N·m; positive drives forward
    float brakeTorque = 0;  // N·m, >= 0
    float steerAngle = 0;   // degrees about the object's up; positive turns right
    // Off: no ground cast; the wheel rides on the plane of its last ground hit (cheap distant
    // traffic).
    bool castGround = true;

    // Spin, revolutions per minute; positive when rolling forward.
    float rpm() const { return state_.value.omega * 60.0f / (2 * Mathf::PI); }
    bool isGrounded() const { return state_.value.grounded; }
    // The last step's contact; false (and hit untouched) when not grounded.
    bool GetGroundHit(WheelHit& hit) const;
    // Centre and orientation of the wheel (steer and spin included), world.
    void GetWorldPose(Vector3& position, Quaternion& rotation) const;
    // kg: the part of the body's weight this wheel carries at rest (mass / wheels on the body).
    float sprungMass() const { return state_.value.sprungMass; }
    PhysicsBody* attachedBody() const { return state_.value.body; }

    void OnEnable() override;
    void OnDisable() override;
    void DumpState(StateWriter& w) const override;

    // Internal: the world runs this before each simulation step. wheelsOnBody is how many
    // enabled wheels share the body.
    void StepWheel(PhysicsWorld& world, float dt, int wheelsOnBody);

    // The wheel's spin update alone: a pure step used by StepWheel, exposed for tests.
    // Returns the new angular speed (rad/s) given the torques (N·m) and ground reaction force
    // (N, along the rolling direction, positive pushing the car forward).
    static float SpinStep(float omega, float inertia, float motorTorque, float brakeTorque,
                          float dampingRate, float groundForce, float radius, float dt);

private:
    struct State {
        PhysicsWorld* world = nullptr;
        uint32_t slot = UINT32_MAX;
        PhysicsBody* body = nullptr;
        float omega = 0;       // rad/s
        float spinAngle = 0;   // degrees, kept in [0, 360)
        float extension = 0;   // m below the mount of the wheel centre
        float sprungMass = 0;  // kg
        bool grounded = false;
        bool hasLastHit = false;
        WheelHit hit;
        // Settings at the last awake step: a change wakes a sleeping body.
        float lastBrake = 0, lastSteer = 0, lastRadius = 0, lastTravel = 0;
        JointSpring lastSpring;
        WheelFrictionCurve lastForward, lastSideways;
    };
    detail::Fresh<State> state_;
    friend class PhysicsWorld;
};

}  // namespace engine
