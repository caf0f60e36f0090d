/*
 * Runs the splash as two fades over one progress value, in and then out. Each Update copies the
 * component's fields into a SplashFade, steps it, copies them back and applies the returned
 * opacity and scene request.
 */
#include "game/shell/SplashManager.h"

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/io/SceneManager.h"
#include "engine/ui/Widgets.h"

namespace game {

SplashFade::Result SplashFade::Step(float dt, float speed) {
    Result r;
    fadeInT += dt * speed;
    const float p = engine::Mathf::Clamp01(fadeInT);
    if (isFadein) {
        r.alpha = p;
        if (fadeInT >= 1) {
            // Restarts from 0, dropping any overshoot: 0.9 plus a 0.2 step shows alpha 1 this
            // frame, and the fade out begins at 0, not 0.1.
            fadeInT = 0;
            isFadein = false;
        }
    } else {
        r.alpha = 1 - p;
        // Progress keeps growing past 1 here, so sceneLoad is what stops a second request.
        if (fadeInT >= 1 && !sceneLoad) {
            sceneLoad = true;
            r.requestScene = true;
        }
    }
    return r;
}

void SplashManager::Update() {
    SplashFade fade{fadeInT, isFadein, sceneLoad};
    const SplashFade::Result r = fade.Step(engine::Time::deltaTime(), speed);
    fadeInT = fade.fadeInT;
    isFadein = fade.isFadein;
    sceneLoad = fade.sceneLoad;
    if (engine::Image* image = splash.get()) image->color = engine::Color{1, 1, 1, r.alpha};
    // A failed request is logged by the scene manager; it is not retried every frame.
    if (r.requestScene) engine::LoadScene(nextSceneName);
}

ENGINE_REGISTER_COMPONENT(SplashManager) {
    t.Field("splash", &SplashManager::splash);
    t.Field("speed", &SplashManager::speed);
    t.Field("nextSceneName", &SplashManager::nextSceneName);
    t.Field("fadeInT", &SplashManager::fadeInT);
    t.Field("isFadein", &SplashManager::isFadein);
    t.Field("sceneLoad", &SplashManager::sceneLoad);
}

}  // namespace game
