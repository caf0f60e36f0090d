#pragma once
// The measuring loop of the frame benchmarks: each benchmark iteration is one engine frame, and
// the heap allocations made inside the frames are counted.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/support/CountingAllocator.h"
#include "engine/core/Engine.h"

namespace bench {

struct FrameCounts {
    int64_t frames = 0;
    uint64_t allocations = 0;

    double allocationsPerFrame() const {
        return frames > 0 ? double(allocations) / double(frames) : 0.0;
    }
};

// Ticks `engine` once per iteration of `state`, dt s a frame.
inline FrameCounts TickFrames(benchmark::State& state, engine::Engine& engine, float dt) {
    FrameCounts c;
    for (auto _ : state) {
        AllocationScope scope;
        engine.Tick(dt);
        c.allocations += scope.count();
        ++c.frames;
    }
    return c;
}

// A counter that reads as the time per `units` (frames, or frames x updates per frame).
inline benchmark::Counter TimePer(double units) {
    return benchmark::Counter(units, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace bench
