// Particle systems simulated as data: emission rate, lifetime, stop, loop end, the particle cap.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PostEffects.h"
#include "tests/support/World.h"

namespace engine {
namespace {

// Runs particle systems and a depth of field effect without drawing, and checks counts and
// distances. The fixture builds an emitter of 10 particles per second that live 0.5 s in a 1 s
// cycle; tests adjust it and step the world at this fixed frame time, so frame counts convert
// directly to seconds: 50 frames are 1 s.
constexpr float kDt = 0.02f;  // s per frame

class ParticleTest : public ::testing::Test {
protected:
    ParticleSystem& Emitter() {
        SceneObject& o = world.Create("Sparks");
        // Kept inactive while the fields are set, because the system starts playing when its
        // object wakes.
        o.SetActive(false);
        ParticleSystem& ps = o.AddComponent<ParticleSystem>();
        ps.emissionRate = 10;
        ps.startLifetime = 0.5f;
        ps.duration = 1;
        o.SetActive(true);
        return ps;
    }
    testing::World world;
};

TEST_F(ParticleTest, EmitsAtItsRateAndParticlesDieAtTheirLifetime) {
    ParticleSystem& ps = Emitter();
    ps.startLifetime = 10;
    EXPECT_TRUE(ps.isPlaying());  // play on awake
    world.Step(50, kDt);          // one second: ten particles
    EXPECT_EQ(ps.particleCount(), 10);
    ps.startLifetime = 0.5f;
    ps.Clear();
    world.Step(50, kDt);
    // Only the last half second's particles are alive: 5 (one may be on the edge).
    EXPECT_GE(ps.particleCount(), 4);
    EXPECT_LE(ps.particleCount(), 5);
}

TEST_F(ParticleTest, StopEndsEmissionAndTheRestFadeOut) {
    ParticleSystem& ps = Emitter();
    world.Step(25, kDt);
    ps.Stop();
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_FALSE(ps.isStopped());  // particles still alive
    const int alive = ps.particleCount();
    EXPECT_GT(alive, 0);
    // 30 frames are 0.6 s, longer than the 0.5 s that even the newest particle has left.
    world.Step(30, kDt);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_TRUE(ps.isStopped());

    ps.Play();
    world.Step(10, kDt);
    ps.Stop(true);
    EXPECT_EQ(ps.particleCount(), 0);
}

TEST_F(ParticleTest, ANonLoopingSystemStopsAfterOneCycleAndTheCapHolds) {
    ParticleSystem& ps = Emitter();
    ps.loop = false;
    // 1.2 s, just past the 1 s cycle.
    world.Step(60, kDt);
    EXPECT_FALSE(ps.isPlaying());
    ps.maxParticles = 3;
    ps.Emit(10);
    EXPECT_LE(ps.particleCount(), 3);
    // Paused: nothing moves or ages.
    ps.Play();
    ps.Pause();
    const int n = ps.particleCount();
    world.Step(100, kDt);
    EXPECT_EQ(ps.particleCount(), n);
}

TEST_F(ParticleTest, DepthOfFieldFocusesOnItsFocalPointAlongTheView) {
    Camera& cam = world.Add<Camera>("Cam");
    DepthOfField& dof = cam.sceneObject().AddComponent<DepthOfField>();
    EXPECT_FLOAT_EQ(dof.FocusDistance(cam), dof.focalDistance);
    SceneObject& target = world.Create("Target");
    target.transform().SetPosition({3, 0, 12});
    dof.focalPoint = &target;
    // The depth along the view, not the straight distance, which would be about 12.37.
    EXPECT_FLOAT_EQ(dof.FocusDistance(cam), 12);
    // The effect still points at the destroyed object here and must fall back to its fixed
    // distance.
    world.engine().DestroyImmediate(&target);
    EXPECT_FLOAT_EQ(dof.FocusDistance(cam), dof.focalDistance);
}

}  // namespace
}  // namespace engine
