#pragma once
// The minimap and the world map: which of the two is shown. The pause shows the world map.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class SceneObject;
}

namespace game {

class MiniMapController : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> worldMapPanel;  // shown in world-map mode
    engine::Ref<engine::SceneObject> miniMapPanel;   // shown in minimap mode
    bool miniMap = true;                             // minimap mode
    bool worldMap = false;                           // world-map mode

    // true: the world map instead of the minimap; false: the reverse.
    void SwitchWorldMap(bool state);

    void Start() override;
};

}  // namespace game
