#pragma once
// Ties the services into an engine's frame loop: ads events are delivered at the start of each
// frame, and the preferences store is written at the end of a frame in which something changed,
// and at once when the application pauses or quits.
#include "engine/core/Engine.h"

namespace engine {

void InstallServiceHooks(Engine& engine);

// Broadcasts the pause to every active component, then persists the preferences.
void ApplicationPaused(Engine& engine, bool paused);
// Broadcasts the quit to every active component, then persists the preferences.
void ApplicationQuitting(Engine& engine);

}  // namespace engine
