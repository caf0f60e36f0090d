/*
 * Turns pedal, speed and wheel readings into throttle, brake, gear, steering and lean values, and
 * measures how hard tyres slide. The functions keep no state of their own: the reverse flag, gear
 * and engine flag belong to the caller and are handed in at each call. Both the slide amount and
 * the torque limit take their forward slip from MeasuredForwardSlip. The rest pose wheel models,
 * gather a vehicle's wheels and switch its engine sound.
 */
#include "engine/kits/DriveMath.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

PedalOutput PedalStep(bool& reversing, float vertical, float forwardSpeed, float stopSpeed) {
    PedalOutput out;
    if (vertical > 0) {
        // Forward while rolling backwards brakes first, then leaves reverse.
        if (reversing && forwardSpeed < -stopSpeed) {
            // `reversing` stays set while braking, so later steps land here again until the roll
            // falls within stopSpeed. With stopSpeed 0.3, a pedal of 0.6 gives brake 0.6 at -2
            // m/s, but throttle 0.6 at -0.2 m/s.
            out.brake = vertical;
        } else {
            reversing = false;
            out.throttle = vertical;
        }
    } else if (vertical < 0) {
        // Back while rolling forwards brakes; reverse engages only once stopped.
        if (!reversing && forwardSpeed > stopSpeed) {
            out.brake = -vertical;
        } else {
            reversing = true;
            out.throttle = vertical;
        }
    }
    return out;
}

float SpeedLimitedSteer(float speedKmh, float maxAngle, float highSpeedAngle, float highSpeed) {
    if (!(highSpeed > 0)) return highSpeedAngle;
    // The absolute speed narrows the steering in reverse too. Limits of 35 and 7 with highSpeed
    // 120 give 21 degrees at 60 km/h.
    return Mathf::Lerp(maxAngle, highSpeedAngle, std::fabs(speedKmh) / highSpeed);
}

float EngineRpmFromWheels(float wheelRpm, float totalRatio, float idleRpm) {
    return std::max(idleRpm, std::fabs(wheelRpm * totalRatio));
}

int ChooseGear(int gear, float engineRpm, float upRpm, float downRpm, int gearCount) {
    if (gearCount <= 0) return 0;
    gear = Mathf::Clamp(gear, 0, gearCount - 1);
    // Moves one gear at most per call. Going from ratio 3.3 to 2.1 at 5800 rpm drops the engine to
    // about 3690, so downRpm must lie below that or the gearbox would shift straight back.
    if (engineRpm > upRpm && gear < gearCount - 1) return gear + 1;
    if (engineRpm < downRpm && gear > 0) return gear - 1;
    return gear;
}

float SpeedCapFactor(float speed, float cap, float band) {
    if (!(band > 0)) return speed < cap ? 1.0f : 0.0f;
    return Mathf::Clamp01((cap - speed) / band);
}

float BalancedLean(float speed, float yawRate, float gravity, float maxLean) {
    if (!(gravity > 0)) return 0;
    // Balance needs tan(lean) = speed * yawRate / gravity: 10 m/s at 0.5 rad/s under 9.81 gives
    // about 0.47 rad.
    const float lean = std::atan(speed * yawRate / gravity);
    return std::isfinite(lean) ? Mathf::Clamp(lean, -maxLean, maxLean) : 0.0f;
}

float MeasuredForwardSlip(const WheelCollider& wheel, const WheelHit& hit) {
    const PhysicsBody* body = wheel.attachedBody();
    if (!body) return hit.forwardSlip;
    const float ground = Vector3::Dot(body->GetPointVelocity(hit.point), hit.forwardDir);
    const float tyre = wheel.rpm() * (2 * Mathf::PI / 60) * wheel.radius;
    // The 1 m/s floor avoids dividing by almost nothing near standstill. Ground speed 10 against
    // tyre speed 8 gives 0.2.
    return (ground - tyre) / std::max(std::fabs(ground), 1.0f);
}

float WheelSlipAmount(const WheelCollider& wheel) {
    WheelHit hit;
    if (!wheel.isActiveAndEnabled() || !wheel.GetGroundHit(hit)) return 0;
    const float fwdPeak = std::max(wheel.forwardFriction.extremumSlip, 1e-3f);
    const float sidePeak = std::max(wheel.sidewaysFriction.extremumSlip, 1e-3f);
    return std::max(std::fabs(MeasuredForwardSlip(wheel, hit)) / fwdPeak,
                    std::fabs(hit.sidewaysSlip) / sidePeak);
}

float TyreTorqueLimit(const WheelCollider& wheel, float share) {
    WheelHit hit;
    if (!wheel.isActiveAndEnabled() || !wheel.GetGroundHit(hit)) return 0;
    const WheelFrictionCurve& c = wheel.forwardFriction;
    const float slip = std::fabs(MeasuredForwardSlip(wheel, hit));
    // Past the peak, what the tyre is sure to give even fully sliding: the wheel comes back.
    const float mu =
        slip > c.extremumSlip ? c.Evaluate(c.asymptoteSlip + 1) : c.Evaluate(c.extremumSlip);
    // Torque is force times radius: share 0.9, mu 1, load 4000 N and radius 0.3 m give 1080 N·m.
    return std::max(0.0f, share * mu * hit.force * wheel.radius);
}

void PoseWheelModel(const WheelCollider& wheel, SceneObject* model) {
    if (!model) return;
    Vector3 p;
    Quaternion q;
    wheel.GetWorldPose(p, q);
    model->transform().SetPositionAndRotation(p, q);
}

void FindWheelsIfNone(SceneObject& root, std::vector<Ref<WheelCollider>>& wheels) {
    if (!wheels.empty()) return;
    std::vector<WheelCollider*> found;
    root.GetComponentsInChildren(found, true);
    for (WheelCollider* w : found)
        wheels.push_back(w);
}

float WheelOffsets(const Transform& vehicle, const std::vector<Ref<WheelCollider>>& wheels,
                   int axis, std::vector<float>& offsets, std::vector<float>& sideStiffness) {
    const size_t n = wheels.size();
    offsets.assign(n, 0);
    sideStiffness.assign(n, 1);
    float mean = 0;
    int count = 0;
    for (size_t i = 0; i < n; ++i) {
        const WheelCollider* w = wheels[i].get();
        // A missing wheel keeps its slot and defaults, so indices still match `wheels`, and it
        // does not pull the mean.
        if (!w) continue;
        offsets[i] = vehicle.InverseTransformPoint(w->transform().TransformPoint(w->center))[axis];
        mean += offsets[i];
        ++count;
        sideStiffness[i] = w->sidewaysFriction.stiffness;
    }
    return count > 0 ? mean / float(count) : 0.0f;
}

bool SwitchEngine(bool& running, bool on, AudioSource* engineSound) {
    if (running == on) return false;
    running = on;
    if (!engineSound) return true;
    if (on) {
        engineSound->loop = true;
        // A loop that is already playing carries on without a restart.
        if (!engineSound->isPlaying()) engineSound->Play();
    } else {
        engineSound->Stop();
    }
    return true;
}

}  // namespace engine
