#pragma once
// A car on ray-cast wheels: engine with a torque curve and an automatic gearbox, speed-limited
// steering on the front axle, brakes with anti-lock, a handbrake that lets the rear slide, a top
// speed, engine start and stop, an auto-brake that holds the car still, an engine loop and a skid
// sound. It sits on the car's root object beside its PhysicsBody.
//
// Input: in Keyboard mode it reads the game's input handler (see DriverInput.h): `vertical` > 0
// is throttle, < 0 brakes and, once stopped, reverses; `horizontal` steers; `run` is the
// handbrake. In AI mode code sets the inputs (SetAIInput). Disabled, it drives nothing and holds
// every brake.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/AnimationCurve.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/kits/DriverInput.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

enum class DriveType { FrontWheelDrive, RearWheelDrive, AllWheelDrive };
enum class CarInputMode { Keyboard, AI };

class CarController : public Behaviour {
public:
    // --- Wheels ---------------------------------------------------------------------------
    // Empty: every wheel collider under the car (inactive ones too), found when it starts. A
    // wheel whose mount is ahead of the wheels' mean is a front wheel: it steers.
    std::vector<Ref<WheelCollider>> wheels;
    std::vector<Ref<SceneObject>> wheelModels;  // optional, one per wheel in the same order
    DriveType driveType = DriveType::RearWheelDrive;

    // --- Engine and gearbox ---------------------------------------------------------------
    float maxEngineTorque = 320;  // N·m at the crank at the torque curve's peak
    // Share 0..1 of maxEngineTorque over engine rpm / maxEngineRpm. Empty: a built-in curve.
    AnimationCurve torqueCurve;
    float idleRpm = 900;        // rpm
    float maxEngineRpm = 6500;  // rpm: the limiter cuts the drive above it
    std::vector<float> gearRatios{3.3f, 2.1f, 1.5f, 1.15f, 0.9f};  // forward gears, first first
    float reverseRatio = 3.2f;
    float finalDrive = 3.6f;
    float shiftUpRpm = 5800;     // rpm: the gearbox shifts up above it
    float shiftDownRpm = 2600;   // rpm: and down below it
    float topSpeed = 180;        // km/h: drive fades out over the last 5 km/h
    float reverseTopSpeed = 30;  // km/h
    float airDrag = 0.4f;        // N per (m/s)², against the velocity
    // Drive torque is kept within what each tyre can pass to the ground (no wheelspin).
    bool tractionControl = true;

    // --- Brakes -----------------------------------------------------------------------------
    float brakeTorque = 3000;      // N·m per wheel at full brake
    bool antiLock = true;          // brake torque kept within the tyre's grip (no locking)
    float handbrakeTorque = 5000;  // N·m on each rear wheel
    float handbrakeGrip = 0.45f;   // rear sideways stiffness factor while the handbrake is held
    float holdBrakeTorque = 8000;  // N·m per wheel while disabled or auto-braking
    float rollingResistance = 40;  // N·m per wheel of drag while not driven (a parked car stays)
    float reverseEngageSpeed = 1;  // km/h: holding back below this engages reverse

    // --- Steering ---------------------------------------------------------------------------
    float maxSteerAngle = 35;         // degrees at standstill
    float highSpeedSteerAngle = 7;    // degrees at highSpeedSteerSpeed and above
    float highSpeedSteerSpeed = 120;  // km/h
    float steerSpeed = 150;           // degrees/s the wheels turn towards the asked angle

    // --- Body -------------------------------------------------------------------------------
    bool overrideCenterOfMass = true;
    Vector3 centerOfMass{0, -0.3f, 0};  // body-local, m (a low centre keeps it on its wheels)

    // --- Input and state --------------------------------------------------------------------
    CarInputMode inputMode = CarInputMode::Keyboard;
    std::string inputTag = "GameManager";    // the object that carries the input handler
    std::string inputType = "InputHandler";  // its registered component type
    bool autoBrake = false;           // while set: no drive, every brake held (the car stays put)
    bool startEngineOnStart = false;  // the engine runs from the start

    // --- Sound ------------------------------------------------------------------------------
    Ref<AudioSource> engineSound;  // looped while the engine runs; pitch follows rpm
    float idlePitch = 0.8f;        // engine loop pitch at idle
    float maxRpmPitch = 2.2f;      // and at maxEngineRpm
    Ref<AudioSource> skidSound;    // plays while a tyre slides; volume grows with the slide
    float skidSlip = 1.6f;         // tyre slip (share of its friction peak) where skidding starts

    // --- Operations ---------------------------------------------------------------------------
    // Idempotent: starting a running engine (or killing a stopped one) changes nothing.
    void StartEngine();
    void KillEngine();
    // Starts a stopped engine, stops a running one.
    void ToggleEngine();
    bool engineRunning() const { return run_.value.engineRunning; }
    void SetAutoBrake(bool on) { autoBrake = on; }
    // AI mode inputs: throttle -1..1 (negative reverses once stopped), brake 0..1, steer -1..1.
    // A non-finite value keeps the old one.
    void SetAIInput(float throttle, float brake, float steer, bool handbrake = false);

    // --- Readings ---------------------------------------------------------------------------
    float speed() const;         // km/h, never negative
    float forwardSpeed() const;  // m/s along the heading, negative backwards
    float engineRpm() const { return run_.value.engineRpm; }  // 0 with the engine off
    int gear() const { return run_.value.gear; }              // 0 = first forward gear
    bool reversing() const { return run_.value.reversing; }
    float steerAngle() const { return run_.value.steer; }   // degrees, front wheels
    float throttle() const { return run_.value.throttle; }  // -1..1 applied last step
    float brake() const { return run_.value.brake; }        // 0..1 applied last step
    // The steering limit at a speed (km/h), degrees.
    float MaxSteerAngleAt(float speedKmh) const;
    PhysicsBody* body() const { return run_.value.body.get(); }

    void Start() override;
    void FixedUpdate() override;
    void OnDisable() override;
    void DumpState(StateWriter& w) const override;

private:
    struct Runtime {
        bool setup = false;
        bool wheelsReady = false;
        Ref<PhysicsBody> body;
        std::vector<uint8_t> front;        // per wheel: steers
        std::vector<uint8_t> driven;       // per wheel: gets motor torque
        std::vector<float> sideStiffness;  // per wheel: sideways stiffness from the scene
        InputHandlerReader input;
        bool engineRunning = false;
        bool reversing = false;
        int gear = 0;
        float engineRpm = 0;
        float steer = 0;
        float throttle = 0;
        float brake = 0;
        float aiThrottle = 0, aiBrake = 0, aiSteer = 0;
        bool aiHandbrake = false;
    };
    void Setup();
    void SetupWheels();
    void HoldBrakes();
    void UpdateSounds(float maxSlip);

    detail::Fresh<Runtime> run_;
};

}  // namespace engine
