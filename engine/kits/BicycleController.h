#pragma once
// A pedal bicycle on two ray-cast wheels that a lean controller keeps upright until it crashes:
// it leans into turns as far as the turn needs and pushes back towards that lean within a limited
// effort, so a hard enough shove still throws it over. Too steep a lean or pitch, or a hard
// impact, is a crash: the controller lets go and the bicycle falls; Restart stands it up.
//
// Enabled it rides (the body is dynamic); disabled it is parked, held upright as a kinematic
// body, unless it lies crashed. Inputs come from BicycleInput or code (SetInput).
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

class BicycleController : public Behaviour {
public:
    // Null: the wheel colliders under the bicycle, the one further forward being the front.
    Ref<WheelCollider> frontWheel;
    Ref<WheelCollider> rearWheel;
    Ref<SceneObject> frontWheelModel;  // optional visuals posed from the wheels
    Ref<SceneObject> rearWheelModel;
    Ref<SceneObject> handlebar;  // optional: turned about its local up by the steer angle

    float pedalTorque = 110;         // N·m on the rear wheel at full pedal
    float topSpeed = 28;             // km/h: pedalling adds nothing beyond
    float brakeTorque = 500;         // N·m per wheel at full brake (kept within the tyre's grip)
    float maxSteerAngle = 30;        // degrees at standstill
    float highSpeedSteerAngle = 6;   // degrees at highSpeedSteerSpeed and above
    float highSpeedSteerSpeed = 30;  // km/h
    float steerSpeed = 90;           // degrees/s the front wheel turns towards the asked angle

    float maxLean = 35;                 // degrees: the steepest lean it chooses for a turn
    float leanStiffness = 40;           // rad/s² of correction per radian of lean error
    float leanDamping = 10;             // rad/s² of correction per rad/s of lean rate
    float maxBalanceAcceleration = 25;  // rad/s²: the most it can push back
    float crashLeanAngle = 60;          // degrees of lean from upright that is a fall
    float crashPitchAngle = 50;         // degrees of pitch (nose up or down) that is a fall
    float crashImpactSpeed = 6;         // m/s closing speed of a collision that throws it
    float restartLift = 0.2f;           // m the bicycle is raised when stood up again
    bool overrideCenterOfMass = true;
    Vector3 centerOfMass{0, 0.55f, 0};  // body-local, m (bicycle and rider together)
    // The rider's body makes the pair far harder to roll than the frame's collider alone says;
    // without it the lean would be faster than any rider could hold.
    bool overrideInertia = true;
    Vector3 inertia{30, 12, 60};  // kg·m² about the body's x (pitch), y (yaw), z (roll)

    // The bicycle has fallen; read by the game, cleared by Restart.
    bool crashed = false;

    // Stands a crashed bicycle up where it lies (heading kept, raised by restartLift, still) and
    // clears the crash. Disabled, the bicycle is then parked (kinematic).
    void Restart();
    // Pedal -1..1 (negative brakes; a bicycle has no reverse) and steer -1..1. Non-finite values
    // keep the old ones.
    void SetInput(float pedal, float steer);

    float pedal() const { return run_.value.pedal; }
    float steerInput() const { return run_.value.steerIn; }
    float steerAngle() const { return run_.value.steer; }  // degrees, front wheel
    float speed() const;                                   // km/h, never negative
    float forwardSpeed() const;                            // m/s along the heading
    float lean() const;                                    // degrees, positive leaning right
    float pitch() const;                                   // degrees, positive nose up
    WheelCollider* front() const { return frontWheel.get(); }
    WheelCollider* rear() const { return rearWheel.get(); }
    PhysicsBody* body() const { return run_.value.body.get(); }

    void OnEnable() override;
    void Start() override;
    void FixedUpdate() override;
    void OnDisable() override;
    void OnCollisionEnter(const Collision& c) override;
    void DumpState(StateWriter& w) const override;

private:
    struct Runtime {
        bool setup = false;
        Ref<PhysicsBody> body;
        Quaternion handlebarRest;
        float pedal = 0;
        float steerIn = 0;
        float steer = 0;
    };
    void Setup();
    void Crash();
    void ReleaseWheels();
    const PhysicsBody* FindBody() const;

    detail::Fresh<Runtime> run_;
};

}  // namespace engine
