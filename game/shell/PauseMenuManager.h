#pragma once
// The money shown on the pause panel, read from the saved balance each time the panel opens.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Text;
}

namespace game {

class PauseMenuManager : public engine::Behaviour {
public:
    engine::Ref<engine::Text> totalMoney;  // shows "₹" and the saved balance in rupees

    void OnEnable() override;
    void Start() override;

    // Rereads the saved balance into the text.
    void Refresh();
};

}  // namespace game
