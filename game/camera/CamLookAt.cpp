/*
 * Turns its own transform towards the target each frame; without a target the rotation stays
 * untouched.
 */
#include "game/camera/CamLookAt.h"

#include "engine/core/SceneObject.h"

namespace game {

void CamLookAt::Update() {
    if (engine::SceneObject* other = target.get()) transform().LookAt(other->transform());
}

ENGINE_REGISTER_COMPONENT(CamLookAt) {
    t.Field("target", &CamLookAt::target);
}

}  // namespace game
