// Cost of the animation pass: 20 and 200 animators on the sample controller
// (content/anim/Sample.json), each driven the way a character's code drives it: the speed
// swings between idle and run (1D blend and its transitions), a jump every few seconds (a state
// behaviour's messages and clip events) and a wave on the upper-body layer. Reports ns per
// animator update and heap allocations per steady frame (the target is zero).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/SteadyFrames.h"
#include "engine/anim/AnimationAssets.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace {

using namespace engine;

constexpr float kFrame = 1.0f / 60;  // s
constexpr int kWarmUpFrames = 600;   // 10 s: every state, transition and event has run once

constexpr int kSpeed = AnimatorHash("Speed");
constexpr int kJump = AnimatorHash("Jump");
constexpr int kWave = AnimatorHash("Wave");
constexpr int kUpperBody = 1;  // layer index

// Sets the parameters each frame; its own phase keeps the animators out of step.
class SampleDriver : public Behaviour {
public:
    Animator* animator = nullptr;
    float phase = 0;  // s
    int frame = 0;

    void Update() override {
        const float t = float(frame++) * kFrame + phase;
        // 0..1 every 4 s: idle below 0.1, walk at 0.5, run at 1.
        animator->SetFloat(kSpeed, 0.5f + 0.5f * std::sin(t * 1.57f));
        if (frame % 180 == 0) animator->SetTrigger(kJump);
        if (frame % 300 == 0) animator->SetTrigger(kWave);
    }
};

// Takes every message the controller's clips and state behaviours send.
class SampleListener : public Behaviour {
public:
    int received = 0;
    void FootStep(int) { ++received; }
    void JumpTakeOff() { ++received; }
    void JumpLand(float) { ++received; }
    void OnWave(std::string_view) { ++received; }
    void OnJumpStart(int) { ++received; }
    void OnJumpAir(int) { ++received; }
    void OnJumpEnd(int) { ++received; }
};

}  // namespace

ENGINE_REGISTER_COMPONENT(SampleDriver) {}
ENGINE_REGISTER_COMPONENT(SampleListener) {
    t.Method("FootStep", &SampleListener::FootStep);
    t.Method("JumpTakeOff", &SampleListener::JumpTakeOff);
    t.Method("JumpLand", &SampleListener::JumpLand);
    t.Method("OnWave", &SampleListener::OnWave);
    t.Method("OnJumpStart", &SampleListener::OnJumpStart);
    t.Method("OnJumpAir", &SampleListener::OnJumpAir);
    t.Method("OnJumpEnd", &SampleListener::OnJumpEnd);
}

namespace {

void BM_SampleAnimators(benchmark::State& state) {
    std::string error;
    if (!AnimationAssets::LoadFile(GAME_SOURCE_DIR "/content/anim/Sample.json", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Log::Sink previousSink = Log::SetSink([](LogLevel, std::string_view) {});
    {
        Engine engine;
        const int count = int(state.range(0));
        std::vector<SampleListener*> listeners;
        for (int i = 0; i < count; ++i) {
            SceneObject& o = engine.CreateObject("Character");
            o.transform().SetPosition({float(i % 20) * 2, 0, float(i / 20) * 2});
            Animator& a = o.AddComponent<Animator>();
            a.controller = "Sample";
            a.SetLayerWeight(kUpperBody, 1);
            SampleDriver& d = o.AddComponent<SampleDriver>();
            d.animator = &a;
            d.phase = float(i) * 0.37f;
            listeners.push_back(&o.AddComponent<SampleListener>());
        }
        for (int i = 0; i < kWarmUpFrames; ++i)
            engine.Tick(kFrame);

        int received = 0;
        for (const SampleListener* l : listeners)
            received -= l->received;
        const bench::FrameCounts measured = bench::TickFrames(state, engine, kFrame);
        for (const SampleListener* l : listeners)
            received += l->received;
        state.counters["ns_per_animator"] = bench::TimePer(double(measured.frames) * count);
        state.counters["allocs_per_frame"] = measured.allocationsPerFrame();
        // Shows that the clip events and state messages run: about a quarter per animator and
        // frame.
        state.counters["messages_per_animator_frame"] =
            double(received) / double(measured.frames) / double(count);
    }
    Log::SetSink(std::move(previousSink));
}
BENCHMARK(BM_SampleAnimators)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
