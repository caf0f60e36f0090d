#include "game/camera/FollowTransform.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsBody.h"  // WheelCollider.h needs it first
#include "engine/physics/WheelCollider.h"

namespace game {

engine::Quaternion SteeredWheelRotation(const engine::Quaternion& colliderRotation,
                                        float steerAngle) {
    // Pure yaw: the collider's own pitch and roll already sit in its rotation.
    return colliderRotation * engine::Quaternion::Euler(0, steerAngle, 0);
}

void FollowTransform::Update() {
    engine::WheelCollider* wheel = wheelCollider.get();
    if (!wheel) return;
    transform().SetRotation(SteeredWheelRotation(wheel->transform().rotation(), wheel->steerAngle));
}

ENGINE_REGISTER_COMPONENT(FollowTransform) {
    t.Field("wheelCollider", &FollowTransform::wheelCollider);
}

}  // namespace game
