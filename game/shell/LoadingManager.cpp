/*
 * Starts loading GameScene in the background, then keeps the loading screen alive each frame until
 * the load finishes. Start stores the operation in op_ and picks a tip; Update polls op_ to move
 * the slider or report a failure, and turns the spinner in either case.
 */
#include "game/shell/LoadingManager.h"

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Widgets.h"

namespace game {

void LoadingManager::Start() {
    op_ = engine::LoadSceneAsync(GameScene);
    // The tip changes nothing in the game: the cosmetic stream keeps seeded runs unchanged.
    if (engine::Text* text = tipText.get(); text && !tips.empty())
        text->SetText(tips[size_t(engine::Random::Cosmetic().Range(0, int(tips.size())))]);
}

void LoadingManager::Update() {
    if (!op_.isDone()) {
        if (engine::Slider* slider = loadingSlider.get())
            slider->SetValueWithoutNotify(op_.progress());
    } else if (op_.valid() && !op_.succeeded() && !failureLogged_) {
        // The screen stays up; say once why the game never arrives.
        failureLogged_ = true;
        // failureLogged_ is needed because a failed operation stays done, so this branch would
        // otherwise log on every frame.
        engine::Log::Error("LoadingManager: cannot load \"" + GameScene + "\": " + op_.error());
    }
    // The angle adds up over frames, in degrees: spinSpeed 90 and a 0.02 s frame add 1.8.
    t += engine::Time::deltaTime() * spinSpeed;
    if (engine::Image* spinner = SpinnerImg.get())
        spinner->transform().SetLocalEulerAngles({0, 0, t});
}

ENGINE_REGISTER_COMPONENT(LoadingManager) {
    t.Field("GameScene", &LoadingManager::GameScene);
    t.Field("loadingSlider", &LoadingManager::loadingSlider);
    t.Field("tipText", &LoadingManager::tipText);
    t.Field("tips", &LoadingManager::tips);
    t.Field("SpinnerImg", &LoadingManager::SpinnerImg);
    t.Field("spinSpeed", &LoadingManager::spinSpeed);
    t.Field("t", &LoadingManager::t);
}

}  // namespace game
