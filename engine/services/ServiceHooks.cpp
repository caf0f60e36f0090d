/*
 * Hooks ad delivery and preference saving into the engine's frame stages, and saves again after
 * the pause and quit broadcasts.
 */
#include "engine/services/ServiceHooks.h"

#include "engine/services/Ads.h"
#include "engine/services/Preferences.h"

namespace engine {

void InstallServiceHooks(Engine& engine) {
    engine.AddHook(
        Stage::FrameBegin, [&engine] { Ads::Current().Pump(engine.time().unscaledDeltaTime()); },
        -100);
    engine.AddHook(Stage::FrameEnd, [] { Prefs::Store().SaveIfDirty(); }, 100);
}

void ApplicationPaused(Engine& engine, bool paused) {
    // Broadcast first, so values that components store in response reach this save.
    engine.SendApplicationPause(paused);
    Prefs::Store().Save();
}

void ApplicationQuitting(Engine& engine) {
    engine.SendApplicationQuit();
    Prefs::Store().Save();
}

}  // namespace engine
