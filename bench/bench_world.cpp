// The bundled world (content/scenes/World.json): loading it headless, and one frame of the empty
// world (no player, traffic or pedestrians yet: the city's static colliders and renderers, the
// camera's visibility pass). Targets: a load under a second, a frame under 1 ms.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "bench/support/CountingAllocator.h"
#include "engine/core/Engine.h"
#include "engine/io/ContentPaths.h"
#include "engine/io/SceneFile.h"
#include "engine/io/SceneManager.h"

namespace {

using namespace engine;

void UseRepositoryContent() {
    SetContentRoot(std::string(GAME_SOURCE_DIR) + "/content");
}

// Reading, checking and building the whole scene into a fresh engine, as the game's scene
// switch does (the asynchronous load spreads the same work over frames).
void BM_WorldLoad(benchmark::State& state) {
    UseRepositoryContent();
    int64_t objects = 0;
    for (auto _ : state) {
        state.PauseTiming();  // making and tearing down the engine is not part of the load
        std::optional<Engine> engine;
        engine.emplace();
        state.ResumeTiming();
        std::string error;
        if (!engine->GetSubsystem<SceneManager>().LoadSceneNow("World", &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        objects = int64_t(engine->objectCount());
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = double(objects);
}
BENCHMARK(BM_WorldLoad)->Unit(benchmark::kMillisecond)->Iterations(10);

// Only the parse and check of the file (no objects made).
void BM_WorldPlan(benchmark::State& state) {
    UseRepositoryContent();
    const auto file = ScenePath("World");
    for (auto _ : state) {
        std::string error;
        auto plan = PlanSceneFile(file, error);
        if (!plan) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(plan);
    }
}
BENCHMARK(BM_WorldPlan)->Unit(benchmark::kMillisecond)->Iterations(10);

// One 60 Hz frame of the loaded world: a fixed step most frames, the visibility pass for the
// main camera, and nothing else to do.
void BM_WorldFrame(benchmark::State& state) {
    UseRepositoryContent();
    Engine engine;
    std::string error;
    if (!engine.GetSubsystem<SceneManager>().LoadSceneNow("World", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int i = 0; i < 30; ++i)
        engine.Tick(1.0f / 60);  // reach the steady state
    uint64_t allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        bench::AllocationScope scope;
        engine.Tick(1.0f / 60);
        allocations += scope.count();
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(allocations) / double(frames);
}
BENCHMARK(BM_WorldFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
