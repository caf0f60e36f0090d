/*
 * Rides a two-wheeled physics body by steering its wheel colliders and adding a balancing torque.
 * Setup does its work once, from whichever of OnEnable, Start, FixedUpdate or Restart comes first,
 * and the rest relies on the body and wheels it stored. SetInput only records the pedal and steer;
 * FixedUpdate later turns them into wheel torques and a steer angle. Crash sets the `crashed`
 * flag, which makes FixedUpdate return early until Restart clears it.
 */
#include "engine/kits/BicycleController.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/kits/DriveMath.h"
#include "engine/physics/Physics.h"

namespace engine {

namespace {
constexpr float kTopSpeedBand = 3;  // km/h over which pedalling fades out below the top speed

// The heading along the ground and the level right-hand side of a transform.
void LevelFrame(const Transform& t, Vector3& forward, Vector3& right) {
    // Both results are unit length and level. A transform pointing straight up or down has no
    // ground heading, so world forward stands in to keep the cross product from being zero.
    forward = Vector3::ProjectOnPlane(t.forward(), Vector3::up).normalized();
    if (forward == Vector3::zero) forward = Vector3::forward;
    right = Vector3::Cross(Vector3::up, forward);
}
}  // namespace

// Guarded by r.setup, so the wheel search, the handlebar rest and the mass overrides are applied
// once; changing those fields afterwards has no effect here. A missing body only logs a warning,
// and the wheels are still looked up.
void BicycleController::Setup() {
    Runtime& r = run_.value;
    if (r.setup) return;
    r.setup = true;
    r.body = GetComponent<PhysicsBody>();
    if (!r.body)
        Log::Warning("BicycleController on \"" + name() + "\": no PhysicsBody; it rides nothing");
    if (!frontWheel || !rearWheel) {
        std::vector<WheelCollider*> found;
        sceneObject().GetComponentsInChildren(found, true);
        WheelCollider* most = nullptr;
        WheelCollider* least = nullptr;
        for (WheelCollider* w : found) {
            // Measured in the bicycle's own frame, so the result does not depend on which way it
            // faces in the world.
            const float z = transform().InverseTransformPoint(w->transform().position()).z;
            if (!most || z > transform().InverseTransformPoint(most->transform().position()).z)
                most = w;
            // Ties go to the later wheel here but to the earlier one above, so two wheels at the
            // same z still give a different front and rear.
            if (!least || z <= transform().InverseTransformPoint(least->transform().position()).z)
                least = w;
        }
        if (!frontWheel) frontWheel = most;
        // With a single wheel found, it becomes the front and the rear stays null; the code below
        // copes with either being null.
        if (!rearWheel && least != frontWheel.get()) rearWheel = least;
    }
    // Kept because FixedUpdate composes the steer turn onto this rest each step, rather than onto
    // the last pose, so the turns do not add up.
    if (SceneObject* h = handlebar.get()) r.handlebarRest = h->transform().localRotation();
    if (r.body && overrideCenterOfMass) r.body->SetCenterOfMass(centerOfMass);
    if (r.body && overrideInertia) r.body->SetInertiaTensor(inertia);
}

void BicycleController::OnEnable() {
    Setup();
    if (PhysicsBody* b = run_.value.body.get()) b->SetKinematic(false);
}

void BicycleController::Start() {
    Setup();
}

// The inputs are cleared even when crashed, so an old pedal value does not drive the wheels when
// riding resumes. The velocities are zeroed before the body turns kinematic.
void BicycleController::OnDisable() {
    ReleaseWheels();
    run_.value.pedal = run_.value.steerIn = 0;
    // Parked: held where it stands. A fallen bicycle is left lying.
    if (PhysicsBody* b = run_.value.body.get(); b && !crashed) {
        b->SetVelocity(Vector3::zero);
        b->SetAngularVelocity(Vector3::zero);
        b->SetKinematic(true);
    }
}

// Each value is checked on its own: a NaN steer leaves the last steer in place while the pedal
// still updates. The values hold until the next call.
void BicycleController::SetInput(float pedalIn, float steer) {
    Runtime& r = run_.value;
    if (std::isfinite(pedalIn)) r.pedal = Mathf::Clamp(pedalIn, -1.0f, 1.0f);
    if (std::isfinite(steer)) r.steerIn = Mathf::Clamp(steer, -1.0f, 1.0f);
}

// Falls back to a component lookup so that the const getters and DumpState also work before Setup
// has stored the body.
const PhysicsBody* BicycleController::FindBody() const {
    return run_.value.body ? run_.value.body.get() : GetComponent<PhysicsBody>();
}

float BicycleController::speed() const {
    const PhysicsBody* b = FindBody();
    return b ? b->velocity().magnitude() * kKmhPerMs : 0.0f;
}

float BicycleController::forwardSpeed() const {
    const PhysicsBody* b = FindBody();
    return b ? Vector3::Dot(b->velocity(), transform().forward()) : 0.0f;
}

// The angle of the transform's up within the plane across the heading. Tilted 30 degrees right, up
// has 0.5 along right and 0.866 along world up, and atan2 gives 30; past horizontal it goes on
// beyond 90, up to 180.
float BicycleController::lean() const {
    Vector3 fwd, right;
    LevelFrame(transform(), fwd, right);
    const Vector3 up = transform().up();
    return std::atan2(Vector3::Dot(up, right), Vector3::Dot(up, Vector3::up)) * Mathf::Rad2Deg;
}

// The forward vector's height is the sine of the pitch: 0.5 gives 30 degrees.
float BicycleController::pitch() const {
    return Mathf::Asin(Vector3::Dot(transform().forward(), Vector3::up)) * Mathf::Rad2Deg;
}

// Wheel colliders keep the torques last written to them, so they have to be zeroed whenever
// FixedUpdate is about to stop writing them.
void BicycleController::ReleaseWheels() {
    for (WheelCollider* w : {frontWheel.get(), rearWheel.get()}) {
        if (!w) continue;
        w->motorTorque = 0;
        w->brakeTorque = 0;
        w->steerAngle = 0;
    }
    run_.value.steer = 0;
}

// The body is left dynamic, and without FixedUpdate's balancing torque it topples under gravity.
void BicycleController::Crash() {
    crashed = true;
    ReleaseWheels();
}

// Moves only a crashed bicycle; an upright one keeps its place and speed. The level heading is
// read before the rotation is overwritten, and the velocities are cleared so the fall does not
// carry on after standing up.
void BicycleController::Restart() {
    Setup();
    Runtime& r = run_.value;
    PhysicsBody* b = r.body.get();
    if (crashed) {
        Vector3 fwd, right;
        LevelFrame(transform(), fwd, right);
        const Vector3 at = transform().position() + Vector3::up * restartLift;
        transform().SetPositionAndRotation(at, Quaternion::LookRotation(fwd));
        if (b) {
            b->SetVelocity(Vector3::zero);
            b->SetAngularVelocity(Vector3::zero);
        }
        crashed = false;
        ReleaseWheels();
    }
    // OnDisable does not park a crashed bicycle, so one that was disabled while lying down is
    // parked here.
    if (b && !enabled()) b->SetKinematic(true);
}

// Only the speed along the first contact's normal counts, so scraping along a wall is milder than
// hitting it head-on: 10 m/s at 30 degrees to the wall closes at 5 m/s, below the default 6. With
// no contact points the full relative speed is used.
void BicycleController::OnCollisionEnter(const Collision& c) {
    if (crashed || !enabled()) return;
    float closing = c.relativeVelocity.magnitude();
    if (c.contactCount() > 0)
        closing = std::fabs(Vector3::Dot(c.relativeVelocity, c.GetContact(0).normal));
    if (closing > crashImpactSpeed) Crash();
}

void BicycleController::FixedUpdate() {
    Setup();
    Runtime& r = run_.value;
    PhysicsBody* b = r.body.get();
    if (!b || b->kinematic()) return;
    // Tested before any control is applied, so the step that detects a fall adds no balancing
    // torque.
    if (!crashed && (std::fabs(lean()) >= crashLeanAngle || std::fabs(pitch()) >= crashPitchAngle))
        Crash();
    if (crashed) return;

    const float dt = Time::deltaTime();
    Vector3 fwd, right;
    LevelFrame(transform(), fwd, right);
    const Vector3 vel = b->velocity();
    const float along = Vector3::Dot(vel, fwd);
    const float kmh = std::fabs(along) * kKmhPerMs;

    // Lean towards what the turn needs, within a limited effort.
    const Vector3 w = b->angularVelocity();
    // Gravity's y is negative when it pulls down; the sign is flipped to give a positive strength.
    const float g = -Physics::gravity().y;
    const float target = BalancedLean(along, w.y, g, maxLean * Mathf::Deg2Rad);
    const float leanRad = lean() * Mathf::Deg2Rad;
    // Leaning right is a negative turn about forward, hence the minus here and in the torque
    // below; both must keep the same sign or the damping would feed the fall.
    const float leanRate = -Vector3::Dot(w, fwd);
    // A spring and damper on the lean error. With the defaults, an error of 0.1 rad at no lean
    // rate asks for 4 rad/s², and the limit of 25 is reached at 0.625 rad, about 36 degrees.
    const float push = Mathf::Clamp(leanStiffness * (target - leanRad) - leanDamping * leanRate,
                                    -maxBalanceAcceleration, maxBalanceAcceleration);
    // Applied as an acceleration, so the response does not depend on the body's inertia.
    b->AddTorque(-fwd * push, ForceMode::Acceleration);

    // The wheel angle moves at a limited rate: at 90 degrees/s, a step of 0.02 s changes it by at
    // most 1.8 degrees.
    r.steer = Mathf::MoveTowards(
        r.steer,
        r.steerIn * SpeedLimitedSteer(kmh, maxSteerAngle, highSpeedSteerAngle, highSpeedSteerSpeed),
        steerSpeed * dt);
    WheelCollider* fw = frontWheel.get();
    WheelCollider* rw = rearWheel.get();
    // The signed speed is used for the cap, so rolling backwards does not count towards the top
    // speed.
    const float drive = r.pedal > 0 ? r.pedal * pedalTorque *
                                          SpeedCapFactor(along * kKmhPerMs, topSpeed, kTopSpeedBand)
                                    : 0.0f;
    // A pedal of -0.5 with the default brakeTorque asks for 250 N·m on each wheel.
    const float brake = r.pedal < 0 ? -r.pedal * brakeTorque : 0.0f;
    for (WheelCollider* wc : {fw, rw}) {
        if (!wc) continue;
        const bool grounded = wc->isGrounded();
        const float grip = TyreTorqueLimit(*wc, 0.9f);
        wc->motorTorque = wc == rw ? Mathf::Clamp(drive, -grip, grip) : 0.0f;
        // On the ground the brake is held under 0.9 of the tyre's limit; a wheel in the air gets
        // the full request.
        wc->brakeTorque = grounded ? std::min(brake, grip) : brake;
        wc->steerAngle = wc == fw ? r.steer : 0.0f;
    }
    if (fw) PoseWheelModel(*fw, frontWheelModel.get());
    if (rw) PoseWheelModel(*rw, rearWheelModel.get());
    if (SceneObject* h = handlebar.get())
        h->transform().SetLocalRotation(r.handlebarRest * Quaternion::Euler(0, r.steer, 0));
}

// `crashed` is reported here because it is not among the fields registered below.
void BicycleController::DumpState(StateWriter& w) const {
    w.Number("speed", speed());
    w.Number("lean", lean());
    w.Bool("crashed", crashed);
}

ENGINE_REGISTER_COMPONENT(BicycleController) {
    t.Field("frontWheel", &BicycleController::frontWheel);
    t.Field("rearWheel", &BicycleController::rearWheel);
    t.Field("frontWheelModel", &BicycleController::frontWheelModel);
    t.Field("rearWheelModel", &BicycleController::rearWheelModel);
    t.Field("handlebar", &BicycleController::handlebar);
    t.Field("pedalTorque", &BicycleController::pedalTorque);
    t.Field("topSpeed", &BicycleController::topSpeed);
    t.Field("brakeTorque", &BicycleController::brakeTorque);
    t.Field("maxSteerAngle", &BicycleController::maxSteerAngle);
    t.Field("highSpeedSteerAngle", &BicycleController::highSpeedSteerAngle);
    t.Field("highSpeedSteerSpeed", &BicycleController::highSpeedSteerSpeed);
    t.Field("steerSpeed", &BicycleController::steerSpeed);
    t.Field("maxLean", &BicycleController::maxLean);
    t.Field("leanStiffness", &BicycleController::leanStiffness);
    t.Field("leanDamping", &BicycleController::leanDamping);
    t.Field("maxBalanceAcceleration", &BicycleController::maxBalanceAcceleration);
    t.Field("crashLeanAngle", &BicycleController::crashLeanAngle);
    t.Field("crashPitchAngle", &BicycleController::crashPitchAngle);
    t.Field("crashImpactSpeed", &BicycleController::crashImpactSpeed);
    t.Field("restartLift", &BicycleController::restartLift);
    t.Field("overrideCenterOfMass", &BicycleController::overrideCenterOfMass);
    t.Field("centerOfMass", &BicycleController::centerOfMass);
    t.Field("overrideInertia", &BicycleController::overrideInertia);
    t.Field("inertia", &BicycleController::inertia);
    t.Method("Restart", &BicycleController::Restart);
}

}  // namespace engine
