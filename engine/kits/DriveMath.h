#pragma once
// Pure steps shared by the vehicle kits: pedal logic with reverse, speed-limited steering, the
// automatic gearbox, engine speed, the bicycle's lean target and tyre slip. Components gather
// what the world says, call these, and apply the result. Also the wheel set-up the kits share.
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class SceneObject;
class Transform;
class WheelCollider;
struct WheelHit;

constexpr float kKmhPerMs = 3.6f;  // km/h in one m/s

struct PedalOutput {
    float throttle = 0;  // -1..1: negative drives backwards
    float brake = 0;     // 0..1
};

// One step of "forward pedal drives, back pedal brakes, then reverses once stopped". vertical is
// the pedal (-1..1), forwardSpeed the speed along the vehicle's heading (m/s, negative while
// rolling backwards) and stopSpeed (m/s) what counts as stopped. `reversing` is the gear state
// kept between steps.
PedalOutput PedalStep(bool& reversing, float vertical, float forwardSpeed, float stopSpeed);

// The steering limit at a speed: maxAngle at standstill falling linearly to highSpeedAngle at
// highSpeed (km/h) and beyond. Degrees.
float SpeedLimitedSteer(float speedKmh, float maxAngle, float highSpeedAngle, float highSpeed);

// Engine speed from the driven wheels' mean spin (rpm) through a total ratio, never below idle.
float EngineRpmFromWheels(float wheelRpm, float totalRatio, float idleRpm);

// The automatic gearbox: up one gear above upRpm, down one below downRpm, within 0..gearCount-1.
int ChooseGear(int gear, float engineRpm, float upRpm, float downRpm, int gearCount);

// Drive left near a speed cap: 1 well below it, falling linearly to 0 at the cap over `band`
// (same unit as the speeds).
float SpeedCapFactor(float speed, float cap, float band);

// Lean (radians, positive to the right) a two-wheeler needs to balance a turn taken at `speed`
// (m/s) with yaw rate `yawRate` (rad/s, positive turning right), within ±maxLean.
float BalancedLean(float speed, float yawRate, float gravity, float maxLean);

// Longitudinal slip of a grounded wheel measured after the step, from its spin against the ground
// speed at the contact: (ground − tyre speed) / max(|ground speed|, 1 m/s), positive braking.
// (The hit's own forwardSlip includes the step's motor impulse before the ground answers, so it
// reads high under torque even when the tyre rolls true.)
float MeasuredForwardSlip(const WheelCollider& wheel, const WheelHit& hit);

// How hard a grounded wheel slides: its larger slip as a share of the slip at its friction peak
// (1 = at the peak). 0 in the air.
float WheelSlipAmount(const WheelCollider& wheel);

// The most motor or brake torque (N·m) a grounded tyre passes to the ground without running away
// into a spin or a lock: `share` of its peak grip, and of its sliding grip once it slips past the
// peak so that it comes back. 0 in the air.
float TyreTorqueLimit(const WheelCollider& wheel, float share);

// Places a wheel's model at the wheel's world pose; nothing when the model is null.
void PoseWheelModel(const WheelCollider& wheel, SceneObject* model);

// A vehicle's wheel list as the scene gave it, or, when it gave none, every wheel collider under
// `root` (inactive ones too) in hierarchy order.
void FindWheelsIfNone(SceneObject& root, std::vector<Ref<WheelCollider>>& wheels);

// Where the wheels sit across or along a vehicle, read once at set-up: each wheel centre's
// coordinate on local axis `axis` (0 x, 1 y, 2 z) of `vehicle`, m, into `offsets` (0 for a
// missing wheel), and each wheel's sideways friction stiffness as the scene set it into
// `sideStiffness` (1 for a missing wheel). Returns the mean offset of the wheels present (0 when
// none).
float WheelOffsets(const Transform& vehicle, const std::vector<Ref<WheelCollider>>& wheels,
                   int axis, std::vector<float>& offsets, std::vector<float>& sideStiffness);

class AudioSource;

// Switches a vehicle's engine on or off with its looped engine sound (which may be absent).
// Idempotent: returns false, changing nothing, when the engine already is in that state.
bool SwitchEngine(bool& running, bool on, AudioSource* engineSound);

}  // namespace engine
