/*
 * Turns its object to face the target each frame; without a target the rotation stays.
 */
#include "game/camera/LookAt.h"

#include "engine/core/SceneObject.h"

namespace game {

void LookAt::Update() {
    if (engine::SceneObject* other = target.get()) transform().LookAt(other->transform());
}

ENGINE_REGISTER_COMPONENT(LookAt) {
    t.Field("target", &LookAt::target);
}

}  // namespace game
