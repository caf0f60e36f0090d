#pragma once
// The loading scene: loads the game scene in the background behind a progress bar, shows one
// random tip and turns a spinner. The engine switches to the game scene once it is loaded.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/io/SceneManager.h"

namespace engine {
class Image;
class Slider;
class Text;
}  // namespace engine

namespace game {

class LoadingManager : public engine::Behaviour {
public:
    std::string GameScene;                      // the scene loaded in the background
    engine::Ref<engine::Slider> loadingSlider;  // shows the load's progress, 0..1
    engine::Ref<engine::Text> tipText;          // shows one tip; left as it is when tips is empty
    std::vector<std::string> tips;              // the tips to choose from (UTF-8)
    engine::Ref<engine::Image> SpinnerImg;      // turned about the screen normal
    float spinSpeed = 1;                        // spinner speed, degrees per second
    float t = 0;                                // spinner angle, degrees

    void Start() override;
    void Update() override;

    // The background load begun at start (invalid before).
    const engine::AsyncOperation& operation() const { return op_; }

private:
    engine::AsyncOperation op_;
    bool failureLogged_ = false;
};

}  // namespace game
