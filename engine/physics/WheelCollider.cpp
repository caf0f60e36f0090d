/*
 * Simulates a vehicle wheel as a downward ray with a spring and a friction model, not as a rolling
 * body. Enabling adds the wheel to the physics world, and StepWheel does the work of a step: find
 * the ground, work out the suspension load, derive both tyre forces from it, push the body and
 * update the spin. Load comes first because it caps the grip. The results stay in state_, where
 * GetGroundHit and GetWorldPose read them between steps.
 */
#include "engine/physics/WheelCollider.h"

#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
// Below this slip speed (m/s) a tyre holds with its peak friction: a parked or braked car on a
// gentle slope stays put instead of creeping, and then falls asleep.
constexpr float kHoldSpeed = 0.3f;
// Floor for the radius, so that a zero or negative setting still leaves a usable wheel.
constexpr float kMinRadius = 0.01f;  // m

// 1/kg: how much a unit impulse at a world point along dir changes that point's speed.
float InverseMassAlong(const PhysicsBody& body, const Vector3& point, const Vector3& dir) {
    // Adds the linear part, 1/mass, to the turning part, the squared lever arm over the inertia on
    // each body axis. Mass 1000 with an arm of 0.5 on an axis of inertia 500 gives 0.001 + 0.25 /
    // 500 = 0.0015. An inertia of zero adds nothing, as if the body could not turn about that
    // axis.
    const Vector3 arm = Vector3::Cross(point - body.worldCenterOfMass(), dir);
    const Vector3 local = Quaternion::Inverse(body.rotation()) * arm;
    const Vector3 inertia = body.inertiaTensor();
    float k = 1.0f / body.mass;
    if (inertia.x > 0) k += local.x * local.x / inertia.x;
    if (inertia.y > 0) k += local.y * local.y / inertia.y;
    if (inertia.z > 0) k += local.z * local.z / inertia.z;
    return k;
}

// Exact comparison on purpose: StepWheel uses it to notice edited settings, and even a tiny edit
// should count.
bool Same(const JointSpring& a, const JointSpring& b) {
    return a.spring == b.spring && a.damper == b.damper && a.targetPosition == b.targetPosition;
}

bool Same(const WheelFrictionCurve& a, const WheelFrictionCurve& b) {
    return a.extremumSlip == b.extremumSlip && a.extremumValue == b.extremumValue &&
           a.asymptoteSlip == b.asymptoteSlip && a.asymptoteValue == b.asymptoteValue &&
           a.stiffness == b.stiffness;
}
}  // namespace

// Grip for a slip of either sign, from straight pieces. With the peak 1 at slip 0.4 and the
// asymptote 0.5 at 0.8, slip 0.2 gives 0.5, 0.6 gives 0.75 and 1.0 gives 0.5, each times the
// stiffness. If asymptoteSlip is not beyond a positive extremumSlip, the value drops from the peak
// straight to the asymptote.
float WheelFrictionCurve::Evaluate(float slip) const {
    const float s = std::fabs(slip);
    const float k = std::isfinite(stiffness) ? std::max(0.0f, stiffness) : 0.0f;
    float v;
    if (extremumSlip > 0 && s <= extremumSlip) {
        v = extremumValue * (s / extremumSlip);  // rising to the peak
    } else if (s < asymptoteSlip && asymptoteSlip > extremumSlip) {
        const float t = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
        v = extremumValue + (asymptoteValue - extremumValue) * t;  // falling off the peak
    } else {
        v = s < asymptoteSlip ? extremumValue : asymptoteValue;
    }
    // Bad or negative curve settings end up as no grip, so they cannot feed NaN or a reversed
    // force into the body.
    return std::isfinite(v) ? std::max(0.0f, v) * k : 0.0f;
}

float WheelCollider::SpinStep(float omega, float inertia, float motor, float brake,
                              float dampingRate, float groundForce, float radius, float dt) {
    // A ground force that drives the body forward holds the wheel back, hence the minus. The
    // inertia must be above zero; StepWheel ensures that with a floor.
    float w = omega + (motor - groundForce * radius) / inertia * dt;
    // Damping and brakes slow the spin down to zero, never past it.
    const float slow =
        (std::max(0.0f, dampingRate) * std::fabs(w) + std::max(0.0f, brake)) / inertia * dt;
    // Spin 10 with inertia 1, brake 100, no damping and dt 0.02 loses 2 per step; a spin of 1.5
    // would change sign and stops at 0 instead.
    if (std::fabs(w) <= slow) return 0;
    return w - (w > 0 ? slow : -slow);
}

void WheelCollider::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->AddWheel(*this);
}

void WheelCollider::OnDisable() {
    State& s = state_.value;
    // Uses the world held in the state, not the current one, which may have changed since the
    // wheel was enabled.
    if (s.world) s.world->RemoveWheel(*this);
    s.grounded = false;
}

// Leaves hit untouched when the wheel is off the ground, so check the result before reading it.
bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    if (!state_.value.grounded) return false;
    hit = state_.value.hit;
    return true;
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    const Transform& t = transform();
    const Quaternion r = t.rotation();
    const Vector3 up = r * Vector3::up;
    const State& s = state_.value;
    // Without a world there is no simulated extension, and the wheel is shown hanging at full
    // travel.
    const float extension = s.world ? s.extension : std::max(0.0f, suspensionDistance);
    position = t.position() + r * center - up * extension;
    // Read from the right: the wheel spins about its axle first, then the steering turns the axle,
    // then the object's rotation applies. Another order would make a steered wheel wobble.
    rotation = r * Quaternion::Euler(0, steerAngle, 0) * Quaternion::Euler(s.spinAngle, 0, 0);
}

void WheelCollider::StepWheel(PhysicsWorld& world, float dt, int wheelsOnBody) {
    State& s = state_.value;
    const float r = std::isfinite(radius) ? std::max(radius, kMinRadius) : kMinRadius;
    const float travel = std::isfinite(suspensionDistance) ? std::max(0.0f, suspensionDistance) : 0;
    // Solid disc, half of mass times radius squared: 20 kg at 0.35 m gives 1.225. The floors keep
    // the later divisions finite.
    const float inertia = std::max(0.5f * std::max(mass, 0.01f) * r * r, 1e-4f);
    const float motor = std::isfinite(motorTorque) ? motorTorque : 0;
    const float brake = std::isfinite(brakeTorque) ? std::max(0.0f, brakeTorque) : 0;
    PhysicsBody* body = s.body;
    // Starts from an airborne wheel at full droop, so the early returns leave a consistent state.
    s.grounded = false;
    s.extension = travel;
    if (!body || !isActiveAndEnabled()) {
        s.omega = SpinStep(s.omega, inertia, motor, brake, wheelDampingRate, 0, r, dt);
        return;
    }
    s.sprungMass = body->mass / float(std::max(1, wheelsOnBody));

    const Transform& t = transform();
    const Quaternion rot = t.rotation();
    const Vector3 up = rot * Vector3::up;
    const Vector3 mount = t.position() + rot * center;
    // Reaches from the mount to the bottom of the tyre at full droop; ground further away cannot
    // carry the wheel.
    const float castLength = travel + r;
    const int layer = sceneObject().layer();
    uint32_t mask = kDefaultRaycastLayers;
    // Drops the layers that the wheel's own layer does not collide with, so the ray obeys the same
    // matrix as other contacts.
    for (int l = 0; l < Layers::Count; ++l)
        if (!world.LayersCollide(layer, l)) mask &= ~(1u << l);

    RaycastHit ground;
    bool hit = false;
    if (castGround) {
        hit = world.Raycast(mount, -up, ground, castLength, mask, QueryTriggers::Ignore, body);
    } else if (s.hasLastHit) {
        // Ride on the plane of the last contact.
        const float facing = Vector3::Dot(-up, s.hit.normal);
        if (facing < -1e-4f) {
            // Distance down to the contact plane. A mount 1 m above flat ground gives -1 / -1 = 1.
            // The check on facing rules out planes that are edge-on or face away.
            const float d = Vector3::Dot(s.hit.point - mount, s.hit.normal) / facing;
            if (d >= 0 && d <= castLength) {
                hit = true;
                ground.distance = d;
                ground.point = mount - up * d;
                ground.normal = s.hit.normal;
                ground.collider = s.hit.collider;
                // The remembered plane is treated as still ground: no velocity is subtracted and
                // no reaction force is applied.
                ground.body = nullptr;
            }
        }
    }

    // A sleeping body stays asleep unless the driver or a tuning asks for something new.
    if (body->IsSleeping()) {
        // Releasing the brake counts as a request, pressing it harder does not, since more braking
        // cannot set a resting car moving.
        const bool asked = motor != 0 || brake < s.lastBrake || steerAngle != s.lastSteer ||
                           radius != s.lastRadius || suspensionDistance != s.lastTravel ||
                           !Same(suspensionSpring, s.lastSpring) ||
                           !Same(forwardFriction, s.lastForward) ||
                           !Same(sidewaysFriction, s.lastSideways);
        if (!asked) {
            s.omega = 0;
            // Refreshes the contact and extension for readers of the pose; load, slips and
            // directions stay from the last awake step.
            if (hit) {
                s.grounded = true;
                s.extension = Mathf::Clamp(ground.distance - r, 0.0f, travel);
                s.hit.point = ground.point;
                s.hit.normal = ground.normal;
                s.hit.collider = ground.collider;
            }
            return;
        }
        body->WakeUp();
    }
    // Stored on awake steps only, so a sleeping wheel is compared with the settings it fell asleep
    // with.
    s.lastBrake = brake;
    s.lastSteer = steerAngle;
    s.lastRadius = radius;
    s.lastTravel = suspensionDistance;
    s.lastSpring = suspensionSpring;
    s.lastForward = forwardFriction;
    s.lastSideways = sidewaysFriction;

    if (!hit) {
        // Forgetting the contact means that with castGround off the wheel stays airborne until
        // casting is switched on again.
        s.hasLastHit = false;
        s.omega = SpinStep(s.omega, inertia, motor, brake, wheelDampingRate, 0, r, dt);
        s.spinAngle = Mathf::Repeat(s.spinAngle + s.omega * Mathf::Rad2Deg * dt, 360);
        return;
    }

    // Ray length less the radius: 0.55 m with a radius of 0.35 leaves 0.2 m of extension. Ground
    // closer than the radius counts as full compression.
    const float extension = Mathf::Clamp(ground.distance - r, 0.0f, travel);
    Vector3 contactVelocity = body->GetPointVelocity(ground.point);
    if (ground.body) contactVelocity -= ground.body->GetPointVelocity(ground.point);

    // Suspension: spring towards the rest point of the travel, damper against its speed.
    const JointSpring& sp = suspensionSpring;
    const float rest = Mathf::Clamp01(sp.targetPosition) * travel;
    // Travel 0.3 and target 0.5 put the rest point at 0.15. At extension 0.05 a spring of 35000
    // pushes with 3500 N.
    const float springForce = std::max(0.0f, sp.spring) * (rest - extension);
    const float damperForce = -std::max(0.0f, sp.damper) * Vector3::Dot(contactVelocity, up);
    float load = springForce + damperForce;
    // The suspension can push the body up but not pull it down to the ground.
    if (!std::isfinite(load) || load < 0) load = 0;

    // Tyre frame on the ground.
    const Vector3 n = ground.normal;
    const Vector3 heading = Quaternion::AngleAxis(steerAngle, up) * (rot * Vector3::forward);
    Vector3 fwd = Vector3::ProjectOnPlane(heading, n).normalized();
    // A heading straight along the normal leaves nothing after projection, so the unprojected one
    // is used.
    if (fwd == Vector3::zero) fwd = heading;
    const Vector3 side = Vector3::Cross(n, fwd).normalized();
    const float vLong = Vector3::Dot(contactVelocity, fwd);
    const float vLat = Vector3::Dot(contactVelocity, side);
    const Vector3 g = body->useGravity ? world.gravity() : Vector3::zero;
    const float share = s.sprungMass;
    // The wheels of a body push together: each takes its part of the correction, through the
    // body's mass and its turning about the contact (or the corrections overshoot).
    const float wheels = float(std::max(1, wheelsOnBody));
    const float kLong = wheels * InverseMassAlong(*body, ground.point, fwd);
    const float kLat = wheels * InverseMassAlong(*body, ground.point, side);

    // Longitudinal: either the brake holds the wheel still, or it rolls and slips.
    float fx;
    const float lockedSlip = vLong / std::max(std::fabs(vLong), 1.0f);
    float muLocked = forwardFriction.Evaluate(lockedSlip);
    if (std::fabs(vLong) < kHoldSpeed)
        muLocked = forwardFriction.extremumValue * std::max(0.0f, forwardFriction.stiffness);
    // Force that would stop the contact within one step and cancel the slope's pull, limited by
    // grip. For a 1200 kg body on four wheels, leaving out turning, kLong is 1/300; at 0.1 m/s and
    // dt 0.02 that asks for -1500 N.
    const float fxLocked = Mathf::Clamp(-vLong / (kLong * dt) - share * Vector3::Dot(g, fwd),
                                        -muLocked * load, muLocked * load);
    // Torque needed to bring the spin to zero in this step against motor and ground. A weaker
    // brake leaves the wheel turning.
    const float holdTorque = std::fabs(inertia * s.omega / dt + motor - fxLocked * r);
    float forwardSlip;
    if (brake > 0 && brake >= holdTorque) {
        fx = fxLocked;
        s.omega = 0;
        forwardSlip = lockedSlip;
    } else {
        const float omegaFree = s.omega + motor / inertia * dt;
        // Tyre surface speed minus ground speed. A free spin of 30 at radius 0.35 gives 10.5; at
        // 10 m/s the slip speed is 0.5 and forwardSlip -0.05, negative when driving.
        const float slipSpeed = omegaFree * r - vLong;
        forwardSlip = -slipSpeed / std::max(std::fabs(vLong), 1.0f);
        const float mu = forwardFriction.Evaluate(forwardSlip);
        // The force that evens out both speeds within the step. It speeds up the body and slows
        // the wheel, so both responses share the divisor; without the wheel's part the spin would
        // overshoot.
        fx = Mathf::Clamp(slipSpeed / ((kLong + r * r / inertia) * dt), -mu * load, mu * load);
        // Starts from s.omega, not omegaFree, because SpinStep adds the motor itself.
        s.omega = SpinStep(s.omega, inertia, motor, brake, wheelDampingRate, fx, r, dt);
    }

    // Sideways: cancel the sliding (and gravity's pull across the slope) within the grip.
    const float slipAngle = std::atan2(vLat, std::max(std::fabs(vLong), 1.0f));
    float muLat = sidewaysFriction.Evaluate(slipAngle);
    if (std::fabs(vLat) < kHoldSpeed)
        muLat = sidewaysFriction.extremumValue * std::max(0.0f, sidewaysFriction.stiffness);
    const float fy = Mathf::Clamp(-vLat / (kLat * dt) - share * Vector3::Dot(g, side),
                                  -muLat * load, muLat * load);

    // The load acts along the suspension, not the ground normal; only the tyre forces follow the
    // surface.
    const Vector3 force = up * load + fwd * fx + side * fy;
    body->AddWheelForce(force, ground.point);
    // The opposite push lets a movable body under the wheel feel its weight and traction.
    if (ground.body && !ground.body->isKinematic) ground.body->AddWheelForce(-force, ground.point);

    // Uses the spin just updated, and wraps the angle so it does not lose precision over a long
    // drive.
    s.spinAngle = Mathf::Repeat(s.spinAngle + s.omega * Mathf::Rad2Deg * dt, 360);
    s.grounded = true;
    s.extension = extension;
    s.hasLastHit = true;
    s.hit.point = ground.point;
    s.hit.normal = n;
    s.hit.forwardDir = fwd;
    s.hit.sidewaysDir = side;
    s.hit.force = load;
    s.hit.forwardSlip = forwardSlip;
    s.hit.sidewaysSlip = slipAngle;
    s.hit.collider = ground.collider;
}

void WheelCollider::DumpState(StateWriter& w) const {
    w.Number("rpm", rpm());
    w.Bool("grounded", isGrounded());
}

ENGINE_REGISTER_STRUCT(WheelFrictionCurve) {
    s.Field("extremumSlip", &WheelFrictionCurve::extremumSlip);
    s.Field("extremumValue", &WheelFrictionCurve::extremumValue);
    s.Field("asymptoteSlip", &WheelFrictionCurve::asymptoteSlip);
    s.Field("asymptoteValue", &WheelFrictionCurve::asymptoteValue);
    s.Field("stiffness", &WheelFrictionCurve::stiffness);
}

ENGINE_REGISTER_STRUCT(JointSpring) {
    s.Field("spring", &JointSpring::spring);
    s.Field("damper", &JointSpring::damper);
    s.Field("targetPosition", &JointSpring::targetPosition);
}

// Registers the tuning values and the driver's inputs; the running state, such as spin and last
// contact, is not among them.
ENGINE_REGISTER_COMPONENT(WheelCollider) {
    t.Field("radius", &WheelCollider::radius);
    t.Field("mass", &WheelCollider::mass);
    t.Field("wheelDampingRate", &WheelCollider::wheelDampingRate);
    t.Field("suspensionDistance", &WheelCollider::suspensionDistance);
    t.Field("center", &WheelCollider::center);
    t.Field("suspensionSpring", &WheelCollider::suspensionSpring);
    t.Field("forwardFriction", &WheelCollider::forwardFriction);
    t.Field("sidewaysFriction", &WheelCollider::sidewaysFriction);
    t.Field("motorTorque", &WheelCollider::motorTorque);
    t.Field("brakeTorque", &WheelCollider::brakeTorque);
    t.Field("steerAngle", &WheelCollider::steerAngle);
    t.Field("castGround", &WheelCollider::castGround);
}

}  // namespace engine
