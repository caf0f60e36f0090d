/*
 * Drives a car through its wheel colliders. Each FixedUpdate turns player or AI input into
 * throttle, brake and steer, derives the engine speed from the ground speed, picks a gear and
 * writes motor torque, brake torque, steer angle and side grip to each wheel, then updates drag
 * and sounds. SetupWheels must run first, because it fills the per-wheel arrays that share their
 * index with `wheels`. Disabling the car leaves its wheels braked.
 */
#include "engine/kits/CarController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/kits/DriveMath.h"

namespace engine {

namespace {
constexpr float kTopSpeedBand = 5;  // km/h over which the drive fades out below a speed cap
// Of a tyre's grip that traction control and anti-lock leave to the motor and the brake.
constexpr float kGripShare = 0.9f;
constexpr float kAntiLockMinSpeed = 3;  // m/s

// Used when torqueCurve has no keys. The input is engine speed as a share of maxEngineRpm and the
// output a share of maxEngineTorque, with full torque at 0.6: 3600 rpm for an engine that revs to
// 6000.
const AnimationCurve& DefaultTorqueCurve() {
    static const AnimationCurve curve(
        {{0, 0.55f, 0, 1.2f}, {0.25f, 0.8f, 0.9f, 0.9f}, {0.6f, 1, 0, 0}, {1, 0.8f, -0.6f, 0}});
    return curve;
}

}  // namespace

// The wheel part has its own guard because OnDisable needs the wheels ready without binding the
// input or starting the engine.
void CarController::Setup() {
    SetupWheels();
    Runtime& r = run_.value;
    if (r.setup) return;
    r.setup = true;
    if (inputMode == CarInputMode::Keyboard)
        r.input.Bind("CarController on \"" + name() + "\"", inputTag, inputType);
    if (startEngineOnStart) StartEngine();
}

// Runs once and sizes the per-wheel arrays to `wheels`. FixedUpdate indexes them by wheel, so the
// list must not grow afterwards. Null entries keep their slot, which keeps the indices aligned.
void CarController::SetupWheels() {
    Runtime& r = run_.value;
    if (r.wheelsReady) return;
    r.wheelsReady = true;
    r.body = GetComponent<PhysicsBody>();
    if (!r.body)
        Log::Warning("CarController on \"" + name() + "\": no PhysicsBody; it drives nothing");
    FindWheelsIfNone(sceneObject(), wheels);
    const size_t n = wheels.size();
    r.front.assign(n, 0);
    r.driven.assign(n, 0);
    std::vector<float> z;
    const float meanZ = WheelOffsets(transform(), wheels, 2, z, r.sideStiffness);
    int driven = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!wheels[i]) continue;
        // A wheel counts as front when it lies more than a millimetre ahead of the reference
        // offset; the margin keeps rounding from splitting wheels on one axle.
        r.front[i] = z[i] > meanZ + 1e-3f;
        // For front-wheel drive the comparison is true on front wheels; for rear-wheel drive its
        // left side is false, so it is true on rear ones.
        const bool d = driveType == DriveType::AllWheelDrive ||
                       (driveType == DriveType::FrontWheelDrive) == bool(r.front[i]);
        r.driven[i] = d;
        driven += d;
    }
    // Wheels all on one axle: every one drives.
    if (driven == 0)
        for (size_t i = 0; i < n; ++i)
            r.driven[i] = wheels[i].get() != nullptr;
    if (r.body && overrideCenterOfMass) r.body->SetCenterOfMass(centerOfMass);
}

void CarController::Start() {
    Setup();
}

// The engine speed is set to idle only when SwitchEngine returns true.
void CarController::StartEngine() {
    Runtime& r = run_.value;
    if (SwitchEngine(r.engineRunning, true, engineSound.get())) r.engineRpm = idleRpm;
}

void CarController::KillEngine() {
    Runtime& r = run_.value;
    if (SwitchEngine(r.engineRunning, false, engineSound.get())) r.engineRpm = 0;
}

void CarController::ToggleEngine() {
    if (engineRunning())
        KillEngine();
    else
        StartEngine();
}

// Each number is checked alone, so a NaN throttle keeps the last one while the steer still
// updates. The values persist until the next call, and FixedUpdate ignores them in Keyboard mode.
void CarController::SetAIInput(float throttleIn, float brakeIn, float steer, bool handbrake) {
    Runtime& r = run_.value;
    if (std::isfinite(throttleIn)) r.aiThrottle = Mathf::Clamp(throttleIn, -1.0f, 1.0f);
    if (std::isfinite(brakeIn)) r.aiBrake = Mathf::Clamp01(brakeIn);
    if (std::isfinite(steer)) r.aiSteer = Mathf::Clamp(steer, -1.0f, 1.0f);
    r.aiHandbrake = handbrake;
}

// Looks the body up when SetupWheels has not stored it yet, so the getter also works before the
// first step.
float CarController::forwardSpeed() const {
    const PhysicsBody* b = run_.value.body ? run_.value.body.get() : GetComponent<PhysicsBody>();
    return b ? Vector3::Dot(b->velocity(), transform().forward()) : 0.0f;
}

float CarController::speed() const {
    const PhysicsBody* b = run_.value.body ? run_.value.body.get() : GetComponent<PhysicsBody>();
    return b ? b->velocity().magnitude() * kKmhPerMs : 0.0f;
}

float CarController::MaxSteerAngleAt(float speedKmh) const {
    return SpeedLimitedSteer(speedKmh, maxSteerAngle, highSpeedSteerAngle, highSpeedSteerSpeed);
}

void CarController::FixedUpdate() {
    Setup();
    Runtime& r = run_.value;
    PhysicsBody* b = r.body.get();
    if (!b) return;
    const float dt = Time::deltaTime();
    const float fwd = forwardSpeed();
    const float kmh = std::fabs(fwd) * kKmhPerMs;

    // A separate brake exists only for AI input, which can therefore brake without asking for
    // reverse; the player brakes through the vertical axis.
    float vertical, steerIn, extraBrake = 0;
    bool handbrake;
    if (inputMode == CarInputMode::Keyboard) {
        const DriverInput in = r.input.Read();
        vertical = in.vertical;
        steerIn = in.horizontal;
        handbrake = in.run;
    } else {
        vertical = r.aiThrottle;
        steerIn = r.aiSteer;
        extraBrake = r.aiBrake;
        handbrake = r.aiHandbrake;
    }
    // The engage speed is converted from km/h to m/s to match fwd.
    const PedalOutput pedal = PedalStep(r.reversing, vertical, fwd, reverseEngageSpeed / kKmhPerMs);
    float throttleOut = r.engineRunning && !autoBrake ? pedal.throttle : 0.0f;
    // The stronger of the two brake requests wins; they are not added.
    const float brakeOut = std::max(pedal.brake, extraBrake);

    r.steer = Mathf::MoveTowards(r.steer, steerIn * MaxSteerAngleAt(kmh), steerSpeed * dt);

    // Engine speed follows the driven wheels through the gear in use.
    const int gearCount = int(gearRatios.size());
    // Leaving reverse therefore starts in the first gear. With no forward gears listed,
    // reverseRatio serves both directions, and the sign of the throttle decides which way the
    // torque acts.
    if (r.reversing || gearCount == 0) r.gear = 0;
    // Uses the gear chosen in the previous step; a shift made further down changes the torque from
    // the next step on.
    const float ratio =
        (r.reversing || gearCount == 0 ? reverseRatio : gearRatios[size_t(r.gear)]) * finalDrive;
    // From the ground speed rather than the wheels' spin, so a spinning or locked wheel does not
    // throw the gearbox about.
    float radius = 0;
    int drivenCount = 0;
    for (size_t i = 0; i < wheels.size(); ++i) {
        const WheelCollider* w = wheels[i].get();
        if (!w || !r.driven[i]) continue;
        radius += w->radius;
        ++drivenCount;
    }
    // Ground speed over the mean circumference of the driven wheels, times 60: at 10 m/s with a
    // 0.3 m radius that is about 5.3 turns a second, or 318 rpm.
    const float wheelRpm =
        drivenCount > 0 ? std::fabs(fwd) / (2 * Mathf::PI * radius / float(drivenCount)) * 60 : 0;
    if (r.engineRunning) {
        // The engine may read up to 5% over its maximum, but the torque block below gives nothing
        // from maxEngineRpm upwards, which acts as a rev limiter.
        r.engineRpm = std::min(EngineRpmFromWheels(wheelRpm, ratio, idleRpm), maxEngineRpm * 1.05f);
        if (!r.reversing)
            r.gear = ChooseGear(r.gear, r.engineRpm, shiftUpRpm, shiftDownRpm, gearCount);
    } else {
        r.engineRpm = 0;
    }

    float perWheel = 0;
    if (throttleOut != 0 && drivenCount > 0 && r.engineRpm < maxEngineRpm) {
        const AnimationCurve& curve = torqueCurve.length() > 0 ? torqueCurve : DefaultTorqueCurve();
        const float share = Mathf::Clamp01(curve.Evaluate(r.engineRpm / maxEngineRpm));
        // Speed in the direction being pushed: at -5 m/s in reverse this is 18 km/h, compared with
        // reverseTopSpeed. Moving against the push gives a negative value.
        const float along = (throttleOut > 0 ? fwd : -fwd) * kKmhPerMs;
        const float cap = throttleOut > 0 ? topSpeed : reverseTopSpeed;
        // Split evenly over the driven wheels: 300 N·m at full share and throttle through a total
        // ratio of 12 gives 1800 N·m on each of two wheels, before the fade near the speed cap.
        perWheel = maxEngineTorque * share * throttleOut * ratio *
                   SpeedCapFactor(along, cap, kTopSpeedBand) / float(drivenCount);
    }
    // The stored throttle then shows 0 whenever no torque reaches the wheels, such as at the rev
    // limit.
    if (perWheel == 0) throttleOut = 0;

    float maxSlip = 0;
    for (size_t i = 0; i < wheels.size(); ++i) {
        WheelCollider* w = wheels[i].get();
        if (!w) continue;
        const bool grounded = w->isGrounded();
        const float grip = TyreTorqueLimit(*w, kGripShare);
        float motor = r.driven[i] ? perWheel : 0.0f;
        // Clamped on both sides, so the limit works in reverse too.
        if (tractionControl) motor = Mathf::Clamp(motor, -grip, grip);
        float bt = brakeOut * std::max(0.0f, brakeTorque);
        // Below a walking pace the wheels may lock: that is what finally stops the car.
        if (antiLock && grounded && std::fabs(fwd) > kAntiLockMinSpeed) bt = std::min(bt, grip);
        // Lets a coasting car slow down. Under power the resistance is left out.
        if (motor == 0) bt = std::max(bt, rollingResistance);
        const bool rear = !r.front[i];
        float side = r.sideStiffness[i];
        // Placed after the anti-lock limit so that the handbrake can lock the rear wheels. The
        // side grip is scaled from the stored stiffness, not the current one, so it does not
        // shrink further each step and returns once the handbrake is released.
        if (handbrake && rear) {
            bt = std::max(bt, handbrakeTorque);
            motor = 0;
            side *= handbrakeGrip;
        }
        // Last in the sequence because it must override the motor and every brake value worked out
        // above.
        if (autoBrake) {
            motor = 0;
            bt = holdBrakeTorque;
        }
        w->motorTorque = motor;
        w->brakeTorque = bt;
        w->steerAngle = r.front[i] ? r.steer : 0.0f;
        w->sidewaysFriction.stiffness = side;
        maxSlip = std::max(maxSlip, WheelSlipAmount(*w));
        // The model list may be shorter than the wheel list; the extra wheels simply have no
        // visual.
        if (i < wheelModels.size()) PoseWheelModel(*w, wheelModels[i].get());
    }

    const Vector3 v = b->velocity();
    // Drag grows with the square of the speed: with airDrag 0.4, 20 m/s gives 160 N against the
    // motion.
    if (airDrag > 0) b->AddForce(-v * (v.magnitude() * airDrag));
    r.throttle = throttleOut;
    r.brake = autoBrake ? 1.0f : brakeOut;
    UpdateSounds(maxSlip);
}

// Engine pitch follows the engine speed between idle and maximum: with 800 and 6000, 3400 rpm is
// halfway between the two pitches. Skid volume climbs from 0 at skidSlip, and the loop is started
// only when it is not already playing.
void CarController::UpdateSounds(float maxSlip) {
    const Runtime& r = run_.value;
    if (AudioSource* s = engineSound.get(); s && r.engineRunning) {
        const float t = Mathf::InverseLerp(idleRpm, maxEngineRpm, r.engineRpm);
        s->pitch = Mathf::Lerp(idlePitch, maxRpmPitch, t);
    }
    if (AudioSource* s = skidSound.get()) {
        if (maxSlip > skidSlip) {
            s->volume = Mathf::Clamp01((maxSlip - skidSlip) / std::max(skidSlip, 0.1f));
            if (!s->isPlaying()) {
                s->loop = true;
                s->Play();
            }
        } else if (s->isPlaying()) {
            s->Stop();
        }
    }
}

// Puts back the stored side stiffness, since a handbrake held in the last step would otherwise
// leave the rear grip scaled. The steer angle is not touched, so the wheels stay turned as they
// were.
void CarController::HoldBrakes() {
    Runtime& r = run_.value;
    for (size_t i = 0; i < wheels.size(); ++i) {
        WheelCollider* w = wheels[i].get();
        if (!w) continue;
        w->motorTorque = 0;
        w->brakeTorque = holdBrakeTorque;
        if (i < r.sideStiffness.size()) w->sidewaysFriction.stiffness = r.sideStiffness[i];
    }
    r.throttle = 0;
    r.brake = 1;
    if (r.engineRunning) r.engineRpm = idleRpm;  // nothing drives it while held
}

// The engine is not switched off: if it was running it stays so at idle speed, and only the skid
// sound is stopped.
void CarController::OnDisable() {
    SetupWheels();  // parked from the start, it holds its brakes too
    HoldBrakes();
    if (AudioSource* s = skidSound.get()) s->Stop();
}

void CarController::DumpState(StateWriter& w) const {
    w.Number("speed", speed());
    w.Bool("engineRunning", engineRunning());
    w.Number("gear", gear());
    w.Number("engineRpm", engineRpm());
    w.Bool("reversing", reversing());
    w.Number("steerAngle", steerAngle());
}

// Gear, engine speed and the other running values are not registered as fields; DumpState reports
// them instead.
ENGINE_REGISTER_COMPONENT(CarController) {
    RegisterEnum<DriveType>("DriveType", {{"FrontWheelDrive", DriveType::FrontWheelDrive},
                                          {"RearWheelDrive", DriveType::RearWheelDrive},
                                          {"AllWheelDrive", DriveType::AllWheelDrive}});
    RegisterEnum<CarInputMode>("CarInputMode",
                               {{"Keyboard", CarInputMode::Keyboard}, {"AI", CarInputMode::AI}});
    t.Field("wheels", &CarController::wheels);
    t.Field("wheelModels", &CarController::wheelModels);
    t.Field("driveType", &CarController::driveType);
    t.Field("maxEngineTorque", &CarController::maxEngineTorque);
    t.Field("torqueCurve", &CarController::torqueCurve);
    t.Field("idleRpm", &CarController::idleRpm);
    t.Field("maxEngineRpm", &CarController::maxEngineRpm);
    t.Field("gearRatios", &CarController::gearRatios);
    t.Field("reverseRatio", &CarController::reverseRatio);
    t.Field("finalDrive", &CarController::finalDrive);
    t.Field("shiftUpRpm", &CarController::shiftUpRpm);
    t.Field("shiftDownRpm", &CarController::shiftDownRpm);
    t.Field("topSpeed", &CarController::topSpeed);
    t.Field("reverseTopSpeed", &CarController::reverseTopSpeed);
    t.Field("airDrag", &CarController::airDrag);
    t.Field("tractionControl", &CarController::tractionControl);
    t.Field("brakeTorque", &CarController::brakeTorque);
    t.Field("antiLock", &CarController::antiLock);
    t.Field("handbrakeTorque", &CarController::handbrakeTorque);
    t.Field("handbrakeGrip", &CarController::handbrakeGrip);
    t.Field("holdBrakeTorque", &CarController::holdBrakeTorque);
    t.Field("rollingResistance", &CarController::rollingResistance);
    t.Field("reverseEngageSpeed", &CarController::reverseEngageSpeed);
    t.Field("maxSteerAngle", &CarController::maxSteerAngle);
    t.Field("highSpeedSteerAngle", &CarController::highSpeedSteerAngle);
    t.Field("highSpeedSteerSpeed", &CarController::highSpeedSteerSpeed);
    t.Field("steerSpeed", &CarController::steerSpeed);
    t.Field("overrideCenterOfMass", &CarController::overrideCenterOfMass);
    t.Field("centerOfMass", &CarController::centerOfMass);
    t.Field("inputMode", &CarController::inputMode);
    t.Field("inputTag", &CarController::inputTag);
    t.Field("inputType", &CarController::inputType);
    t.Field("autoBrake", &CarController::autoBrake);
    t.Field("startEngineOnStart", &CarController::startEngineOnStart);
    t.Field("engineSound", &CarController::engineSound);
    t.Field("idlePitch", &CarController::idlePitch);
    t.Field("maxRpmPitch", &CarController::maxRpmPitch);
    t.Field("skidSound", &CarController::skidSound);
    t.Field("skidSlip", &CarController::skidSlip);
    t.Method("StartEngine", &CarController::StartEngine);
    t.Method("KillEngine", &CarController::KillEngine);
    t.Method("ToggleEngine", &CarController::ToggleEngine);
    t.Method("SetAutoBrake", &CarController::SetAutoBrake);
}

}  // namespace engine
