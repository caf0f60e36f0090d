#pragma once
// Turns a camera object to look at a target every frame.
#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

class CamLookAt : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> target;  // what to look at

    void Update() override;
};

}  // namespace game
