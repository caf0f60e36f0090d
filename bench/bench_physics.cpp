// Cost of a physics step in a busy town: 300 dynamic crates, 650 kinematic pedestrians walking in
// circles and 300 four-wheel cars driving, on one ground plane.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/support/CountingAllocator.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/WheelCollider.h"

namespace {

using namespace engine;

// Walks a kinematic capsule round a circle, the way the pedestrian controller moves its body.
class Walker : public Behaviour {
public:
    // Lies on the ground plane; the walking height is added in FixedUpdate.
    Vector3 centre;
    float radius = 3, angle = 0;
    // Dividing the speed by the radius turns 1.4 units per second along the path into radians.
    // With radius 3 and a 0.02 s step the angle grows by about 0.0093, an arc of 0.028. The 0.9 is
    // half the capsule's 1.8 height, so its foot touches y = 0.
    void FixedUpdate() override {
        angle += 1.4f / radius * Time::fixedDeltaTime();
        body->MovePosition(centre +
                           Vector3{radius * std::cos(angle), 0.9f, radius * std::sin(angle)});
        // The angle is in radians and Euler takes degrees. At angle 0 the path runs along +z with
        // a yaw of 0.
        body->MoveRotation(Quaternion::Euler(0, -angle * Mathf::Rad2Deg, 0));
    }
    // Not owned. Must be set before the first fixed step, since FixedUpdate uses it at once.
    PhysicsBody* body = nullptr;
};

ENGINE_REGISTER_COMPONENT(Walker) {}

void BuildTown(Engine& engine, int crates, int walkers, int cars) {
    SceneObject& ground = engine.CreateObject("Ground");
    // The box is 1 high and centred half a unit down, which puts its top face at y = 0.
    ground.transform().SetPosition({0, -0.5f, 0});
    ground.AddComponent<BoxCollider>().size = {3000, 1, 3000};
    for (int i = 0; i < crates; ++i) {
        SceneObject& o = engine.CreateObject("Crate");
        // Layers of 100 crates, 20 along x by 5 along z. Crate 250 lands in column 10, row 12 % 5
        // = 2, layer 2: (-270, 2.9, -294).
        o.transform().SetPosition({-300 + float(i % 20) * 3, 0.5f + float(i / 100) * 1.2f,
                                   -300 + float((i / 20) % 5) * 3});
        o.AddComponent<BoxCollider>();
        o.AddComponent<PhysicsBody>().mass = 20;
    }
    for (int i = 0; i < walkers; ++i) {
        SceneObject& o = engine.CreateObject("Pedestrian");
        o.SetLayer(11);
        auto& capsule = o.AddComponent<CapsuleCollider>();
        capsule.radius = 0.3f;
        capsule.height = 1.8f;
        auto& body = o.AddComponent<PhysicsBody>();
        body.isKinematic = true;
        auto& walker = o.AddComponent<Walker>();
        walker.body = &body;
        // Rows of 26 circles, 8 apart. A circle is 6 across and a capsule adds 0.3 on either side,
        // so neighbouring walkers can't meet.
        walker.centre = {float(i % 26) * 8, 0, 100 + float(i / 26) * 8};
        // Radians, one apart from walker to walker, so they don't move in step.
        walker.angle = float(i);
        o.transform().SetPosition(walker.centre + Vector3{walker.radius, 0.9f, 0});
    }
    for (int i = 0; i < cars; ++i) {
        SceneObject& root = engine.CreateObject("Car");
        root.SetLayer(10);
        root.transform().SetPosition({-700 + float(i % 18) * 45, 0.6f, -700 + float(i / 18) * 45});
        root.AddComponent<BoxCollider>().size = {1.8f, 0.5f, 4};
        root.AddComponent<PhysicsBody>().mass = 1200;
        const Vector3 mounts[4] = {
            {-0.8f, -0.1f, 1.4f}, {0.8f, -0.1f, 1.4f}, {-0.8f, -0.1f, -1.4f}, {0.8f, -0.1f, -1.4f}};
        for (int w = 0; w < 4; ++w) {
            SceneObject& wheel = engine.CreateObject("Wheel", &root.transform());
            // Relative to the car, which was passed as parent: mounts sit at 0.6 - 0.1 = 0.5 above
            // the ground for a wheel of radius 0.35.
            wheel.transform().SetLocalPosition(mounts[w]);
            auto& wc = wheel.AddComponent<WheelCollider>();
            wc.radius = 0.35f;
            // Depends on the order of the mounts: 0 and 1 are the pair at +z and steer, 2 and 3
            // the pair at -z and drive.
            if (w < 2)
                wc.steerAngle = 10;
            else
                wc.motorTorque = 150;
        }
    }
}

void BM_PhysicsTownStep(benchmark::State& state) {
    Engine engine;
    const int crates = 300, walkers = 650, cars = 300;
    BuildTown(engine, crates, walkers, cars);
    for (int i = 0; i < 150; ++i)
        engine.Tick(0.02f);  // settle: crates asleep, cars rolling

    uint64_t allocations = 0;
    int64_t steps = 0;
    for (auto _ : state) {
        bench::AllocationScope scope;
        engine.Tick(0.02f);  // exactly one fixed step
        allocations += scope.count();
        ++steps;
    }
    // 1,250 moving bodies; the ground and the wheels are not counted. A step of 5 ms would thus
    // read as 4,000 ns per body.
    const int bodies = crates + walkers + cars;
    state.counters["steps_per_s"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
    state.counters["ns_per_body"] = benchmark::Counter(
        double(steps) * bodies, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_step"] = double(allocations) / double(steps);
    // Read once after the loop, so it describes the last step and is not an average.
    state.counters["touching_pairs"] = engine.GetSubsystem<PhysicsWorld>().touchingPairCount();
}
BENCHMARK(BM_PhysicsTownStep)->Unit(benchmark::kMillisecond);

// The same town asked 1,000 ground rays per step, as the game's characters and cameras do.
void BM_PhysicsGroundRays(benchmark::State& state) {
    Engine engine;
    BuildTown(engine, 300, 650, 300);
    // The world is ticked only here. The measured loop casts into a world that stands still, so no
    // step cost enters the figure.
    for (int i = 0; i < 50; ++i)
        engine.Tick(0.02f);
    PhysicsWorld& world = engine.GetSubsystem<PhysicsWorld>();
    uint64_t allocations = 0;
    int64_t rays = 0;
    for (auto _ : state) {
        bench::AllocationScope scope;
        for (int i = 0; i < 1000; ++i) {
            RaycastHit hit;
            // A grid of 40 by 25 points, 5 apart: ray 57 starts at x = 17 * 5 - 100 = -15, z = 1 *
            // 5 - 100 = -95. From y = 2 a reach of 3 passes the ground's top at 0.
            const Vector3 from{float(i % 40) * 5 - 100, 2, float(i / 40) * 5 - 100};
            // Keeps the compiler from dropping a query whose result is not used.
            benchmark::DoNotOptimize(world.Raycast(from, Vector3::down, hit, 3,
                                                   kDefaultRaycastLayers, QueryTriggers::Ignore));
        }
        allocations += scope.count();
        // One iteration is a batch of 1,000 rays, so both counters divide by rays and not by
        // iterations.
        rays += 1000;
    }
    state.counters["ns_per_ray"] =
        benchmark::Counter(double(rays), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_ray"] = double(allocations) / double(rays);
}
BENCHMARK(BM_PhysicsGroundRays)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
