// The frame loop's clock: fixed-step counts, time scale and its owners, routines.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "tests/support/World.h"

namespace engine {
namespace {

// A test world is stepped by frames of chosen length to check how many fixed steps run, what delta
// time the callbacks see and when routines resume. Time scale requests are kept under the name of
// their owner and the lowest one sets the scale. A routine is started for an owning component,
// suspends on a wait, and is resumed by later frames until it ends, is stopped, or its owner is
// deactivated or destroyed.
TEST(FrameLoop, FixedStepCountsFollowScaledTime) {
    struct Case {
        const char* name;
        float dt;
        float scale;  // < 0: no request
        int frames;
        int expectSteps;
    };
    // Step counts are totals over the run, because time short of a 0.02 s step carries into the
    // next frame: 0.05 s frames run two or three steps each, and 100 of them make 5 s, or 250
    // steps. In the clamped case three frames add up to 999,999 us, 1 us short of the 50th step.
    const Case cases[] = {
        {"0.01 s frames: one step every other frame", 0.01f, -1, 100, 50},
        {"0.02 s frames: one step each", 0.02f, -1, 100, 100},
        {"0.05 s frames: two and a half each", 0.05f, -1, 100, 250},
        {"0.04 s frames: exactly two each", 0.04f, -1, 30, 60},
        {"0.06 s frames: exactly three each", 0.06f, -1, 30, 90},
        {"1/60 s frames: five steps per six frames", 1.0f / 60, -1, 60, 50},
        {"1 s frames clamp to 1/3 s", 1.0f, -1, 3, 49},  // 3 x 333,333 us = 49 steps + 19,999 us
        {"scale 0 runs no steps", 0.02f, 0.0f, 100, 0},
        {"scale 0.5 halves them", 0.02f, 0.5f, 100, 50},
        {"scale 1 as unscaled", 0.02f, 1.0f, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own world, so no leftover time from the last one can add a step.
        testing::World world;
        if (c.scale >= 0) Time::RequestTimeScale("test", c.scale);
        EXPECT_EQ(world.Step(c.frames, c.dt), c.expectSteps);
    }
}

TEST(FrameLoop, DeltaTimeInsideAndOutsideFixedSteps) {
    struct Probe : Behaviour {
        float fixedDt = -1, frameDt = -1;
        // The same call gives a different value depending on the phase it is made in: the fixed
        // step here, the scaled frame time in Update.
        void FixedUpdate() override { fixedDt = Time::deltaTime(); }
        void Update() override { frameDt = Time::deltaTime(); }
    };
    testing::World world;
    auto& p = world.Add<Probe>();
    Time::RequestTimeScale("test", 0.5f);
    world.Step(4, 0.05f);
    // Time scale changes how many fixed steps run, not their size, so this stays at 0.02 while the
    // frame's 0.05 is halved to 0.025.
    EXPECT_FLOAT_EQ(p.fixedDt, 0.02f);
    EXPECT_FLOAT_EQ(p.frameDt, 0.025f);
    Time::RequestTimeScale("test", 0.0f);
    world.Step(1, 0.05f);
    EXPECT_FLOAT_EQ(p.frameDt, 0.0f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.05f);
}

TEST(FrameLoop, LowestTimeScaleRequestWinsAndOwnersClearTheirOwn) {
    testing::World world;
    // Other tests leave their requests uncleared, so a new world has to start back at scale 1.
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    Time::RequestTimeScale("death", 0.5f);
    Time::RequestTimeScale("pause", 0.0f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    Time::ClearTimeScale("pause");  // resuming does not undo the death look
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    Time::RequestTimeScale("wheel", 0.1f);
    Time::RequestTimeScale("wheel", 0.8f);  // replaces its own request
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    // NaN compares false with everything and could upset the search for the lowest request, so it
    // must leave the scale as it was.
    Time::RequestTimeScale("bad", std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    Time::ClearAllTimeScales();
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

// --- Routines --------------------------------------------------------------------------------

struct Waiter : Behaviour {
    float doneAt = -1;   // unscaled time when the wait ended
    int frames = 0;
    bool ended = false;
    // The end is noted in unscaled time, so a test can measure how long a scaled wait really took.
    // The parameter is passed by value, and the coroutine keeps its own copy while suspended.
    Routine WaitScaled(float s) {
        co_await WaitForSeconds{s};
        doneAt = Time::unscaledTime();
    }
    Routine WaitReal(float s) {
        co_await WaitForSecondsRealtime{s};
        doneAt = Time::unscaledTime();
    }
    Routine CountFrames(int n) {
        for (int i = 0; i < n; ++i) {
            co_await NextFrame{};
            ++frames;
        }
        ended = true;
    }
    Routine Child() {
        co_await WaitForSeconds{1};
        ++frames;
    }
    Routine Parent() {
        // Awaiting a child holds the parent until the child has finished, so the two waits of 1 s
        // run one after the other and ended is set after about 2 s.
        co_await Child();
        co_await Child();
        ended = true;
    }
};

TEST(Routines, ScaledWaitUnderHalfTimeTakesTwiceTheRealTime) {
    testing::World world;
    auto& w = world.Add<Waiter>();
    Time::RequestTimeScale("test", 0.5f);
    world.Step(1);
    const float start = Time::unscaledTime();
    world.engine().StartRoutine(w, w.WaitScaled(3));
    // 3 s at half scale take 6 s of real time: 5.9 s is just short of it, and the further 0.2 s
    // goes past.
    world.StepSeconds(5.9f);
    EXPECT_LT(w.doneAt, 0);
    world.StepSeconds(0.2f);
    EXPECT_NEAR(w.doneAt - start, 6.0f, 0.03f);
}

TEST(Routines, RealtimeWaitIgnoresTimeScale) {
    testing::World world;
    auto& w = world.Add<Waiter>();
    Time::RequestTimeScale("pause", 0.0f);
    world.engine().StartRoutine(w, w.WaitReal(1));
    // At scale 0 scaled time does not advance, so a scaled wait would still be pending here.
    world.StepSeconds(1.1f);
    EXPECT_GT(w.doneAt, 0);
}

TEST(Routines, NextFrameChildRoutinesAndStop) {
    testing::World world;
    auto& w = world.Add<Waiter>();
    world.engine().StartRoutine(w, w.CountFrames(3));
    world.Step(2);
    EXPECT_EQ(w.frames, 2);
    // The third resume finishes the loop and the routine in the same frame, so ended is set and
    // the engine no longer counts it.
    world.Step(1);
    EXPECT_TRUE(w.ended);
    EXPECT_EQ(world.engine().routineCount(), 0u);

    w.frames = 0;
    w.ended = false;
    world.engine().StartRoutine(w, w.Parent());
    world.StepSeconds(1.05f);
    EXPECT_EQ(w.frames, 1);
    world.StepSeconds(1.0f);
    EXPECT_EQ(w.frames, 2);
    EXPECT_TRUE(w.ended);

    RoutineId id = world.engine().StartRoutine(w, w.CountFrames(100));
    world.Step(1);
    world.engine().StopRoutine(id);
    // The count is read after the stop, so the three frames that follow would show up as a
    // difference if the routine still ran.
    const int at = w.frames;
    world.Step(3);
    EXPECT_EQ(w.frames, at);
}

TEST(Routines, EndWhenTheObjectIsDeactivatedOrDestroyed) {
    testing::World world;
    auto& w = world.Add<Waiter>();
    world.engine().StartRoutine(w, w.CountFrames(100));
    world.Step(1);
    w.sceneObject().SetActive(false);
    EXPECT_EQ(world.engine().routineCount(), 0u);
    // Activating the owner again does not bring its routine back: frames stays at the 1 it reached
    // before.
    w.sceneObject().SetActive(true);
    world.Step(3);
    EXPECT_EQ(w.frames, 1);

    world.engine().StartRoutine(w, w.CountFrames(100));
    world.engine().Destroy(&w.sceneObject());
    // Destruction is deferred to the end of the frame, so one step is needed before the count is
    // checked.
    world.Step(1);
    EXPECT_EQ(world.engine().routineCount(), 0u);
    world.Step(2);  // nothing resumes a destroyed owner's routine
}

TEST(Routines, InactiveOwnerCannotStartOne) {
    testing::World world;
    auto& w = world.Add<Waiter>();
    w.sceneObject().SetActive(false);
    // The refused start returns an id that tests false and logs the reason.
    EXPECT_FALSE(world.engine().StartRoutine(w, w.CountFrames(1)));
    EXPECT_TRUE(world.LogContains("inactive"));
}

}  // namespace
}  // namespace engine
