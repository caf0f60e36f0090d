#pragma once
// Keeps its object over the player: the player's x and z and yaw, its own height, pitch and
// roll (a minimap camera or a marker).
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class SceneObject;
}

namespace game {

// The follower's world position and euler angles (degrees) given its own and the player's.
void FollowPlayerPose(const engine::Vector3& ownPosition, const engine::Vector3& ownEuler,
                      const engine::Vector3& playerPosition, const engine::Vector3& playerEuler,
                      engine::Vector3& position, engine::Vector3& euler);

class FollowPlayer : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> player;  // the object followed

    void Update() override;
};

}  // namespace game
