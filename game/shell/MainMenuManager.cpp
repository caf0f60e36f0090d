/*
 * Opens the scene named by LoadingSceneName when the menu's continue button calls ContinueBtn,
 * both bound by name at registration.
 */
#include "game/shell/MainMenuManager.h"

#include "engine/io/SceneManager.h"

namespace game {

void MainMenuManager::ContinueBtn() {
    engine::LoadScene(LoadingSceneName);
}

ENGINE_REGISTER_COMPONENT(MainMenuManager) {
    t.Field("LoadingSceneName", &MainMenuManager::LoadingSceneName);
    t.Method("ContinueBtn", &MainMenuManager::ContinueBtn);
}

}  // namespace game
