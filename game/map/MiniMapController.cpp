/*
 * Shows either the world map panel or the minimap panel and keeps the two flags opposite. Start
 * applies the stored worldMap value, so a contradicting miniMap value is overwritten. A panel that
 * is not set is skipped.
 */
#include "game/map/MiniMapController.h"

#include "engine/core/SceneObject.h"

namespace game {

void MiniMapController::Start() {
    SwitchWorldMap(worldMap);
}

void MiniMapController::SwitchWorldMap(bool state) {
    miniMap = !state;
    worldMap = state;
    if (engine::SceneObject* panel = worldMapPanel.get()) panel->SetActive(state);
    if (engine::SceneObject* panel = miniMapPanel.get()) panel->SetActive(!state);
}

ENGINE_REGISTER_COMPONENT(MiniMapController) {
    t.Field("worldMapPanel", &MiniMapController::worldMapPanel);
    t.Field("miniMapPanel", &MiniMapController::miniMapPanel);
    t.Field("miniMap", &MiniMapController::miniMap);
    t.Field("worldMap", &MiniMapController::worldMap);
    t.Method("SwitchWorldMap", &MiniMapController::SwitchWorldMap);
}

}  // namespace game
