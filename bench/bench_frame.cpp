// One steady 60 Hz frame of the development scenes, loaded headless the way the runner loads
// them: the player walking (PlayerLab), the orbit camera's lab (CameraLab) and the car driving
// (KitsLab), each with "Vertical" held. Reports ns per frame and heap allocations per steady
// frame; the target for the allocations is zero.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "bench/support/SteadyFrames.h"
#include "engine/anim/AnimationAssets.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/io/ContentPaths.h"
#include "engine/io/SceneManager.h"
#include "engine/services/Application.h"
#include "engine/services/Clock.h"
#include "engine/services/Preferences.h"
#include "engine/services/ServiceHooks.h"
#include "engine/ui/Input.h"
#include "engine/ui/UiSystem.h"

namespace {

using namespace engine;

constexpr float kFrame = 1.0f / 60;  // s: the runner's headless frame
constexpr int kWarmUpFrames = 120;   // 2 s: the walk and the drive are under way
// Measured frames per run: 5 s, short enough that the walker and the car stay on open ground.
constexpr int kMeasuredFrames = 300;
constexpr int kRuns = 5;  // each on a freshly loaded scene; the median is the figure to read

// The services the runner installs, then the scene from content/scenes/<name>.json.
class HeadlessScene {
public:
    explicit HeadlessScene(const std::string& scene) {
        SetContentRoot(std::string(GAME_SOURCE_DIR) + "/content");
        // Controllers are looked up under their own root (the working directory by default).
        previousAnimRoot_ = AnimationAssets::contentRoot();
        AnimationAssets::SetContentRoot(ContentRoot() / "anim");
        previousSink_ = Log::SetSink([](LogLevel, std::string_view) {});
        std::string clipError;
        if (!AudioClipTable::Current().Load(ContentRoot() / "audio" / "clips.json", clipError))
            error_ = clipError;
        Random::InitState(1);
        Application::Reset();
        Clock::Install(&clock_);
        Prefs::Install(&store_);
        engine_.emplace();
        InstallServiceHooks(*engine_);
        engine_->GetSubsystem<InputSystem>();
        engine_->GetSubsystem<UiSystem>();
        Screen::SetPlatformSize(1280, 720);
        if (error_.empty())
            engine_->GetSubsystem<SceneManager>().LoadSceneFileNow(ScenePath(scene), &error_);
    }
    ~HeadlessScene() {
        Input::ResetScripted();
        engine_.reset();
        Prefs::Install(nullptr);
        Clock::Install(nullptr);
        Application::Reset();
        SetContentRoot({});
        AnimationAssets::SetContentRoot(previousAnimRoot_);
        Log::SetSink(std::move(previousSink_));
    }

    Engine& engine() { return *engine_; }
    const std::string& error() const { return error_; }

private:
    FixedClock clock_;
    PreferencesStore store_;  // in memory: never loaded, never written
    std::optional<Engine> engine_;
    Log::Sink previousSink_;
    std::filesystem::path previousAnimRoot_;
    std::string error_;
};

void BM_SceneFrame(benchmark::State& state, const char* scene) {
    HeadlessScene lab(scene);
    if (!lab.error().empty()) {
        state.SkipWithError(lab.error().c_str());
        return;
    }
    Engine& engine = lab.engine();
    if (!Input::ScriptHold("Vertical", 1)) {
        state.SkipWithError("no input named Vertical");
        return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i)
        engine.Tick(kFrame);

    const bench::FrameCounts measured = bench::TickFrames(state, engine, kFrame);
    state.counters["ns_per_frame"] = bench::TimePer(double(measured.frames));
    state.counters["allocs_per_frame"] = measured.allocationsPerFrame();
}
BENCHMARK_CAPTURE(BM_SceneFrame, PlayerLab, "PlayerLab")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kMeasuredFrames)
    ->Repetitions(kRuns)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_SceneFrame, CameraLab, "CameraLab")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kMeasuredFrames)
    ->Repetitions(kRuns)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_SceneFrame, KitsLab, "KitsLab")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kMeasuredFrames)
    ->Repetitions(kRuns)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
