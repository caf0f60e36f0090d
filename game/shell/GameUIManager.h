#pragma once
// The game scene's pause: shows the pause panel with the world map and stops game time, and
// goes back to the main menu.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class SceneObject;
}

namespace game {

class MiniMapController;

class GameUIManager : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> pausePanel;  // the pause panel, hidden when the scene starts
    engine::Ref<MiniMapController>
        mapController;  // switched to the world map while paused; optional

    // Time-scale owner of the pause: the lowest request wins, so resuming never undoes another
    // owner's slow motion.
    static constexpr const char* kPauseTimeScaleOwner = "GameUIManager.pause";
    // Fixed in the code: the menu the pause panel returns to.
    static constexpr const char* kMainMenuScene = "MainMenu";

    // Pause (true) or resume (false): the panel, the world map and game time together.
    void PauseMenuState(bool state);
    // Every time-scale request cleared (time scale 1), then the main menu is loaded.
    void goToMainMenu();

    void Start() override;
    void OnDestroy() override;

    bool paused() const { return paused_; }

private:
    bool paused_ = false;  // our time-scale request is active
    bool panelMissingLogged_ = false;
};

}  // namespace game
