// Visibility: 2,000 renderers scattered around one camera spinning at 360°/s, so every frame some
// renderers enter and leave the view and their objects hear the edges.
#include <benchmark/benchmark.h>

#include "bench/support/CountingAllocator.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"

namespace {

// Listens to both edges, so entering and leaving the view each cost a call into a component.
class EdgeCounter : public engine::Behaviour {
public:
    int edges = 0;
    void OnBecameVisible() override { ++edges; }
    void OnBecameInvisible() override { ++edges; }
};

void BM_VisibilitySpinningCamera(benchmark::State& state) {
    using namespace engine;
    Engine engine;
    const int count = int(state.range(0));
    // A fixed seed keeps the layout the same from run to run, so timings can be compared.
    RandomStream rng(7);
    for (int i = 0; i < count; ++i) {
        SceneObject& o = engine.CreateObject("prop");
        const Vector2 p = rng.insideUnitCircle() * 200.0f;
        o.transform().SetPosition({p.x, rng.Range(0.0f, 5.0f), p.y});
        o.transform().SetEulerAngles({0, rng.Range(0.0f, 360.0f), 0});
        o.AddComponent<MeshRenderer>();
        if (i % 4 == 0) o.AddComponent<EdgeCounter>();  // a quarter of them listen
    }
    SceneObject& camObject = engine.CreateObject("camera");
    camObject.transform().SetPosition({0, 2, 0});
    // Shorter than the 200 radius of the scattered disc, so distance as well as direction decides
    // what is in view.
    camObject.AddComponent<Camera>().farClipPlane = 150;
    RenderSystem& rs = engine.GetSubsystem<RenderSystem>();

    constexpr float kDt = 1.0f / 60;
    float yaw = 0;
    // Turns the camera 360 / 60 = 6 degrees, then runs the pass. The yaw must change first, or the
    // pass would find the same view and no edges.
    auto frame = [&] {
        yaw += 360.0f * kDt;
        camObject.transform().SetEulerAngles({0, yaw, 0});
        // Called directly instead of through Engine::Tick, which leaves the rest of a frame out of
        // the timing.
        rs.RunVisibility();
    };
    for (int i = 0; i < 120; ++i)
        frame();  // two full turns: the steady state

    uint64_t allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        bench::AllocationScope scope;
        frame();
        allocations += scope.count();
        ++frames;
    }
    // Divides by every renderer in the scene, in view or not, since count is the number created.
    state.counters["ns_per_renderer"] = benchmark::Counter(
        double(frames) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = double(allocations) / double(frames);
}
BENCHMARK(BM_VisibilitySpinningCamera)->Arg(2000);

}  // namespace

BENCHMARK_MAIN();
