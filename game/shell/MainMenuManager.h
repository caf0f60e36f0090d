#pragma once
// The main menu. For now only its continue button: the settings, the reward packs and the
// first-launch defaults come with the menu itself.
#include <string>

#include "engine/core/Component.h"

namespace game {

class MainMenuManager : public engine::Behaviour {
public:
    std::string LoadingSceneName;  // the loading scene the continue button opens

    // Loads the loading scene.
    void ContinueBtn();
};

}  // namespace game
