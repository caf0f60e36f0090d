/*
 * Drives a tracked vehicle by giving the wheels on each side different torques. Each physics step
 * turns player or AI input into throttle, brake and a wanted yaw rate, then into per-wheel motor
 * torque, brake torque and sideways grip. Setup is split in two: SetupWheels gathers the body,
 * wheels and rest stiffness, while Setup adds input and the optional engine start. The engine flag
 * gates drive and steering, but brakes work without it.
 */
#include "engine/kits/TankController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/kits/DriveMath.h"

namespace engine {

namespace {
constexpr float kTopSpeedBand = 3;  // km/h over which the drive fades out below a speed cap
}

// Called from FixedUpdate as well as Start, so the first physics step finds everything ready
// whichever runs first.
void TankController::Setup() {
    SetupWheels();
    Runtime& r = run_.value;
    if (r.setup) return;
    r.setup = true;
    if (inputMode == CarInputMode::Keyboard)
        r.input.Bind("TankController on \"" + name() + "\"", inputTag, inputType);
    if (startEngineOnStart) StartEngine();
}

// Has its own flag because OnDisable needs the wheels even when Setup has not run, without binding
// input or starting the engine.
void TankController::SetupWheels() {
    Runtime& r = run_.value;
    if (r.wheelsReady) return;
    r.wheelsReady = true;
    r.body = GetComponent<PhysicsBody>();
    if (!r.body)
        Log::Warning("TankController on \"" + name() + "\": no PhysicsBody; it drives nothing");
    FindWheelsIfNone(sceneObject(), wheels);
    const size_t n = wheels.size();
    r.left.assign(n, 0);
    std::vector<float> x;
    // Comparing with the mean instead of zero copes with an off-centre root: wheels at x = 0.5 and
    // 2.5 have a mean of 1.5, so the first is left. The call also records each wheel's rest
    // stiffness, the base for easing grip later.
    const float meanX = WheelOffsets(transform(), wheels, 0, x, r.sideStiffness);
    for (size_t i = 0; i < n; ++i)
        r.left[i] = x[i] < meanX;
    if (r.body && overrideCenterOfMass) r.body->SetCenterOfMass(centerOfMass);
}

void TankController::Start() {
    Setup();
}

// Touches just the engine flag and sound, so it may be called before Setup, as KitSwitcher may do.
void TankController::StartEngine() {
    SwitchEngine(run_.value.engineRunning, true, engineSound.get());
}

void TankController::KillEngine() {
    SwitchEngine(run_.value.engineRunning, false, engineSound.get());
}

void TankController::ToggleEngine() {
    if (engineRunning())
        KillEngine();
    else
        StartEngine();
}

// Each value is checked on its own, so one NaN does not discard the other two. The values hold
// until the next call.
void TankController::SetAIInput(float throttleIn, float brakeIn, float turn) {
    Runtime& r = run_.value;
    if (std::isfinite(throttleIn)) r.aiThrottle = Mathf::Clamp(throttleIn, -1.0f, 1.0f);
    if (std::isfinite(brakeIn)) r.aiBrake = Mathf::Clamp01(brakeIn);
    if (std::isfinite(turn)) r.aiTurn = Mathf::Clamp(turn, -1.0f, 1.0f);
}

// Falls back to a lookup so that the speed and yaw getters also work before SetupWheels has stored
// the body.
const PhysicsBody* TankController::FindBody() const {
    return run_.value.body ? run_.value.body.get() : GetComponent<PhysicsBody>();
}

float TankController::forwardSpeed() const {
    const PhysicsBody* b = FindBody();
    return b ? Vector3::Dot(b->velocity(), transform().forward()) : 0.0f;
}

float TankController::speed() const {
    const PhysicsBody* b = FindBody();
    return b ? b->velocity().magnitude() * kKmhPerMs : 0.0f;
}

float TankController::yawRate() const {
    const PhysicsBody* b = FindBody();
    return b ? b->angularVelocity().y * Mathf::Rad2Deg : 0.0f;
}

void TankController::FixedUpdate() {
    Setup();
    Runtime& r = run_.value;
    if (!r.body) return;
    const float fwd = forwardSpeed();

    float vertical, turn, extraBrake = 0;
    if (inputMode == CarInputMode::Keyboard) {
        const DriverInput in = r.input.Read();
        vertical = in.vertical;
        turn = in.horizontal;
    } else {
        vertical = r.aiThrottle;
        turn = r.aiTurn;
        extraBrake = r.aiBrake;
    }
    // `reversing` is carried from step to step. The threshold is converted because `fwd` is in
    // m/s: 1 km/h is about 0.28 m/s.
    const PedalOutput pedal = PedalStep(r.reversing, vertical, fwd, reverseEngageSpeed / kKmhPerMs);
    // The stronger brake wins, so an AI can brake while its throttle is held.
    const float brake = std::max(pedal.brake, extraBrake);
    float drive = 0, steer = 0;
    if (r.engineRunning) {
        // Speed measured in the direction of drive, so one cap formula serves both ways. Reversing
        // at 4 m/s gives 14.4 km/h against a cap of 15, inside the 3 km/h fade band.
        const float along = (pedal.throttle > 0 ? fwd : -fwd) * kKmhPerMs;
        const float cap = pedal.throttle > 0 ? topSpeed : reverseTopSpeed;
        drive = pedal.throttle * trackTorque * SpeedCapFactor(along, cap, kTopSpeedBand);
        // Reversing turns the other way round, as a driver expects from the stick.
        const float wanted = turn * maxTurnRate * (fwd < -0.5f ? -1.0f : 1.0f);
        // Proportional control on yaw rate: wanting 40 degrees/s while turning at 35 leaves an
        // error of 5, and a band of 10 makes that 0.5. With no turn input it opposes any drift.
        // The floor of 0.1 prevents division by zero.
        steer = Mathf::Clamp((wanted - yawRate()) / std::max(turnRateBand, 0.1f), -1.0f, 1.0f);
    }
    // Half turn input with turningGrip 0.3 gives a factor of 0.65.
    const float slew = Mathf::Lerp(1, turningGrip, std::fabs(turn));

    for (size_t i = 0; i < wheels.size(); ++i) {
        WheelCollider* w = wheels[i].get();
        if (!w) continue;
        const bool grounded = w->isGrounded();
        const float grip = TyreTorqueLimit(*w, 0.9f);
        // Positive steer pushes the left side forward and turns the tank right. At full throttle
        // and steer 0.5, the left wheels ask for 3000 + 4500 = 7500 N·m and the right for -1500,
        // before the grip clamp.
        const float motor = drive + (r.left[i] ? steer : -steer) * turnTorque;
        w->motorTorque = Mathf::Clamp(motor, -grip, grip);
        // The grip limit applies to braking on the ground; an airborne wheel takes the full brake
        // torque.
        w->brakeTorque = grounded ? std::min(brake * brakeTorque, grip) : brake * brakeTorque;
        w->steerAngle = 0;
        // Scaled from the stored rest value, since scaling the current one would shrink it further
        // each step.
        w->sidewaysFriction.stiffness = r.sideStiffness[i] * slew;
        if (i < wheelModels.size()) PoseWheelModel(*w, wheelModels[i].get());
    }
    if (AudioSource* s = engineSound.get(); s && r.engineRunning) {
        // Taking the larger of speed and steer lets the engine rev while the tank turns on the
        // spot. At half top speed with no steer, the pitch is midway, 1.0 by default.
        const float load =
            std::max(std::fabs(fwd) * kKmhPerMs / std::max(topSpeed, 1.0f), std::fabs(steer));
        s->pitch = Mathf::Lerp(idlePitch, fullPitch, load);
    }
}

void TankController::OnDisable() {
    SetupWheels();  // parked from the start, it holds its brakes too
    Runtime& r = run_.value;
    for (size_t i = 0; i < wheels.size(); ++i) {
        WheelCollider* w = wheels[i].get();
        if (!w) continue;
        w->motorTorque = 0;
        w->brakeTorque = holdBrakeTorque;
        // Undoes the easing from a turn in progress, so the parked tank has its full sideways
        // grip.
        if (i < r.sideStiffness.size()) w->sidewaysFriction.stiffness = r.sideStiffness[i];
    }
}

// Speed and yaw rate go through FindBody, so a dump taken before Setup still reports them.
void TankController::DumpState(StateWriter& w) const {
    w.Number("speed", speed());
    w.Bool("engineRunning", engineRunning());
    w.Number("yawRate", yawRate());
}

// SetAIInput is not registered here, unlike the engine methods.
ENGINE_REGISTER_COMPONENT(TankController) {
    t.Field("wheels", &TankController::wheels);
    t.Field("wheelModels", &TankController::wheelModels);
    t.Field("trackTorque", &TankController::trackTorque);
    t.Field("turnTorque", &TankController::turnTorque);
    t.Field("maxTurnRate", &TankController::maxTurnRate);
    t.Field("turnRateBand", &TankController::turnRateBand);
    t.Field("turningGrip", &TankController::turningGrip);
    t.Field("topSpeed", &TankController::topSpeed);
    t.Field("reverseTopSpeed", &TankController::reverseTopSpeed);
    t.Field("brakeTorque", &TankController::brakeTorque);
    t.Field("holdBrakeTorque", &TankController::holdBrakeTorque);
    t.Field("reverseEngageSpeed", &TankController::reverseEngageSpeed);
    t.Field("overrideCenterOfMass", &TankController::overrideCenterOfMass);
    t.Field("centerOfMass", &TankController::centerOfMass);
    t.Field("inputMode", &TankController::inputMode);
    t.Field("inputTag", &TankController::inputTag);
    t.Field("inputType", &TankController::inputType);
    t.Field("startEngineOnStart", &TankController::startEngineOnStart);
    t.Field("engineSound", &TankController::engineSound);
    t.Field("idlePitch", &TankController::idlePitch);
    t.Field("fullPitch", &TankController::fullPitch);
    t.Method("StartEngine", &TankController::StartEngine);
    t.Method("KillEngine", &TankController::KillEngine);
    t.Method("ToggleEngine", &TankController::ToggleEngine);
}

}  // namespace engine
