#pragma once
// The splash scene: fades the splash picture in, then out, then asks for the next scene once.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Image;
}

namespace game {

// One frame of the splash fade, as plain state so it can be checked without a scene.
struct SplashFade {
    float fadeInT = 0;       // progress of the current fade: 0 at its start, 1 or more at its end
    bool isFadein = true;    // fading in (true) or out (false)
    bool sceneLoad = false;  // the next scene has been requested

    struct Result {
        float alpha = 0;            // the picture's opacity this frame, 0..1
        bool requestScene = false;  // ask for the next scene now (at most once per run)
    };
    // Advances by dt seconds at `speed` fades per second.
    Result Step(float dt, float speed);
};

class SplashManager : public engine::Behaviour {
public:
    engine::Ref<engine::Image> splash;  // the splash picture, tinted white with the fade's alpha
    float speed = 1;                    // fades per second: 1 gives 1 s in and 1 s out
    std::string nextSceneName;          // loaded (at once, not in the background) after the fade
    float fadeInT = 0;       // progress of the current fade: 0 at its start, 1 at its end
    bool isFadein = true;    // fading in (true) or out (false)
    bool sceneLoad = false;  // the next scene has been requested

    void Update() override;
};

}  // namespace game
