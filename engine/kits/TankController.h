#pragma once
// A tracked vehicle on ray-cast wheels (the road wheels of both tracks). Throttle drives both
// tracks; turning drives one track forward and the other back, so it turns on the spot when
// standing, while a yaw-rate controller keeps it straight when not asked to turn. The wheels'
// sideways grip is eased while turning, as tracks slew round. It sits on the tank's root object
// beside its PhysicsBody; the gun is a separate TankGunController.
//
// Input: Keyboard mode reads the game's input handler (DriverInput.h): `vertical` throttle, and
// brake then reverse once stopped; `horizontal` turns. AI mode takes SetAIInput. Disabled, it
// drives nothing and holds every brake.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/kits/CarController.h"
#include "engine/kits/DriverInput.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

class TankController : public Behaviour {
public:
    // Empty: every wheel collider under the tank (inactive ones too), found when it starts. A
    // wheel left of the wheels' mean (local x) belongs to the left track.
    std::vector<Ref<WheelCollider>> wheels;
    std::vector<Ref<SceneObject>> wheelModels;  // optional, one per wheel in the same order

    float trackTorque = 3000;    // N·m per wheel at full throttle
    float turnTorque = 9000;     // N·m per wheel at full turn (forward one side, back the other)
    float maxTurnRate = 40;      // degrees/s of yaw at full turn input
    float turnRateBand = 10;     // degrees/s of yaw-rate error that calls for full turn torque
    float turningGrip = 0.3f;    // sideways stiffness factor at full turn input
    float topSpeed = 45;         // km/h forward
    float reverseTopSpeed = 15;  // km/h
    float brakeTorque = 20000;   // N·m per wheel at full brake (kept within the grip)
    float holdBrakeTorque = 40000;  // N·m per wheel while disabled
    float reverseEngageSpeed = 1;   // km/h: holding back below this engages reverse
    bool overrideCenterOfMass = true;
    Vector3 centerOfMass{0, -0.4f, 0};  // body-local, m

    CarInputMode inputMode = CarInputMode::Keyboard;
    std::string inputTag = "GameManager";
    std::string inputType = "InputHandler";
    bool startEngineOnStart = false;

    Ref<AudioSource> engineSound;  // looped while the engine runs
    float idlePitch = 0.6f;        // pitch standing still
    float fullPitch = 1.4f;        // pitch at top speed or full turn

    // Idempotent: starting a running engine (or killing a stopped one) changes nothing.
    void StartEngine();
    void KillEngine();
    void ToggleEngine();
    bool engineRunning() const { return run_.value.engineRunning; }
    // AI mode: throttle -1..1 (negative reverses once stopped), brake 0..1, turn -1..1 (right
    // positive). A non-finite value keeps the old one.
    void SetAIInput(float throttle, float brake, float turn);

    float speed() const;         // km/h, never negative
    float forwardSpeed() const;  // m/s along the heading
    float yawRate() const;       // degrees/s about world up, positive turning right
    bool reversing() const { return run_.value.reversing; }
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
        std::vector<uint8_t> left;
        std::vector<float> sideStiffness;
        InputHandlerReader input;
        bool engineRunning = false;
        bool reversing = false;
        float aiThrottle = 0, aiBrake = 0, aiTurn = 0;
    };
    void Setup();
    void SetupWheels();
    const PhysicsBody* FindBody() const;

    detail::Fresh<Runtime> run_;
};

}  // namespace engine
