/*
 * Keeps the pause panel, the world map and game time in step, and leaves for the main menu.
 * paused_ records whether this component holds a time-scale request, which OnDestroy uses to
 * release one left over.
 */
#include "game/shell/GameUIManager.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/io/SceneManager.h"
#include "game/map/MiniMapController.h"

namespace game {

void GameUIManager::Start() {
    if (engine::SceneObject* panel = pausePanel.get()) panel->SetActive(false);
}

void GameUIManager::OnDestroy() {
    // A scene left while paused by any other way must not leave the next one frozen.
    if (paused_) engine::Time::ClearTimeScale(kPauseTimeScaleOwner);
    paused_ = false;
}

void GameUIManager::PauseMenuState(bool state) {
    if (engine::SceneObject* panel = pausePanel.get()) {
        panel->SetActive(state);
    } else if (!panelMissingLogged_) {
        // Logged once per component; a missing panel does not stop the pause, and the map and time
        // scale still change.
        panelMissingLogged_ = true;
        engine::Log::Warning("GameUIManager: no pause panel");
    }
    if (MiniMapController* map = mapController.get()) map->SwitchWorldMap(state);
    if (state)
        engine::Time::RequestTimeScale(kPauseTimeScaleOwner, 0);
    else
        engine::Time::ClearTimeScale(kPauseTimeScaleOwner);
    paused_ = state;
}

void GameUIManager::goToMainMenu() {
    // This drops every owner's request, the pause's included, so paused_ is reset too and
    // OnDestroy has nothing left to release.
    engine::Time::ClearAllTimeScales();
    paused_ = false;
    engine::LoadScene(kMainMenuScene);
}

ENGINE_REGISTER_COMPONENT(GameUIManager) {
    t.Field("pausePanel", &GameUIManager::pausePanel);
    t.Field("mapController", &GameUIManager::mapController);
    t.Method("PauseMenuState", &GameUIManager::PauseMenuState);
    t.Method("goToMainMenu", &GameUIManager::goToMainMenu);
}

}  // namespace game
