/*
 * Writes the saved balance behind a rupee sign into the money text. Enabling and starting both go
 * through Refresh, which is also registered by name and does nothing while the text reference is
 * unset.
 */
#include "game/shell/PauseMenuManager.h"

#include <string>

#include "engine/services/Preferences.h"
#include "engine/ui/Widgets.h"
#include "game/shell/Constants.h"

namespace game {

void PauseMenuManager::OnEnable() {
    Refresh();
}

void PauseMenuManager::Start() {
    Refresh();
}

void PauseMenuManager::Refresh() {
    if (engine::Text* text = totalMoney.get())
        text->SetText("₹" + std::to_string(engine::Prefs::GetInt(Constants::TotalMoneyPrefConst)));
}

ENGINE_REGISTER_COMPONENT(PauseMenuManager) {
    t.Field("totalMoney", &PauseMenuManager::totalMoney);
    t.Method("Refresh", &PauseMenuManager::Refresh);
}

}  // namespace game
