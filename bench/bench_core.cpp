// Frame cost of the object model: 1,000 objects with one updating component each.
#include <benchmark/benchmark.h>

#include "bench/support/CountingAllocator.h"
#include "engine/core/Engine.h"

namespace {

class Spinner : public engine::Behaviour {
public:
    float angle = 0;
    void Update() override {
        // Degrees: 90 per second of frame time, so a 1/60 s tick adds 1.5.
        angle += 90.0f * engine::Time::deltaTime();
        transform().SetLocalRotation(engine::Quaternion::Euler(0, angle, 0));
    }
};

void BM_UpdateThousandComponents(benchmark::State& state) {
    engine::Engine engine;
    const int count = int(state.range(0));
    for (int i = 0; i < count; ++i) engine.CreateObject("spinner").AddComponent<Spinner>();
    for (int i = 0; i < 10; ++i) engine.Tick(1.0f / 60);  // reach the steady state

    uint64_t allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        // Built anew each iteration right before the tick, so the count covers that tick alone.
        bench::AllocationScope scope;
        engine.Tick(1.0f / 60);
        allocations += scope.count();
        ++frames;
    }
    // A rate divides the value by the elapsed time and kInvert flips it, giving seconds per
    // update: 600 frames of 1,000 objects in 6 ms is 0.006 / 600,000, or 10 ns.
    state.counters["ns_per_update"] = benchmark::Counter(
        double(frames) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = double(allocations) / double(frames);
}
BENCHMARK(BM_UpdateThousandComponents)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
