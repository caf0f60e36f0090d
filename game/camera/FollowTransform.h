#pragma once
// A visual wheel that shows the steering: takes its wheel collider's rotation turned by the
// collider's steering angle.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class WheelCollider;
}

namespace game {

// The collider's rotation turned about its own up by the steering angle (degrees, positive
// right).
engine::Quaternion SteeredWheelRotation(const engine::Quaternion& colliderRotation,
                                        float steerAngle);

class FollowTransform : public engine::Behaviour {
public:
    engine::Ref<engine::WheelCollider> wheelCollider;  // the wheel shown

    void Update() override;
};

}  // namespace game
