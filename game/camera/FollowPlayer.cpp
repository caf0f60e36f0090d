/*
 * Follows the player across the ground plane and copies its heading, while height, pitch and roll
 * stay this object's own. The pose is worked out by a function without side effects and then
 * applied in world space each frame.
 */
#include "game/camera/FollowPlayer.h"

#include "engine/core/SceneObject.h"

namespace game {

// Own position (1, 20, 3) and player (5, 0, 7) give (5, 20, 7); own angles (90, 0, 0) and player
// yaw 30 give (90, 30, 0).
void FollowPlayerPose(const engine::Vector3& ownPosition, const engine::Vector3& ownEuler,
                      const engine::Vector3& playerPosition, const engine::Vector3& playerEuler,
                      engine::Vector3& position, engine::Vector3& euler) {
    position = {playerPosition.x, ownPosition.y, playerPosition.z};
    euler = {ownEuler.x, playerEuler.y, ownEuler.z};
}

void FollowPlayer::Update() {
    engine::SceneObject* target = player.get();
    if (!target) return;
    engine::Transform& self = transform();
    const engine::Transform& other = target->transform();
    engine::Vector3 position, euler;
    FollowPlayerPose(self.position(), self.eulerAngles(), other.position(), other.eulerAngles(),
                     position, euler);
    self.SetPositionAndRotation(position, engine::Quaternion::Euler(euler));
}

ENGINE_REGISTER_COMPONENT(FollowPlayer) {
    t.Field("player", &FollowPlayer::player);
}

}  // namespace game
