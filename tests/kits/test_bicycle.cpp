// The bicycle on its two wheels: balance at speed and in turns, crashes, Restart, parking, and the
// rider, pedal and input companions.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/kits/BicycleInput.h"
#include "engine/kits/BicyclePedals.h"
#include "engine/kits/BicycleRider.h"
#include "engine/kits/DriveMath.h"
#include "tests/kits/KitRigs.h"

namespace kits_test {
namespace {

using namespace engine;
using World = engine::testing::World;

// Gives up silently after 1500 steps, 30 s at 0.02 s each, so callers that depend on the speed
// check it themselves. Full pedal is still applied on return, and a test that wants to coast has
// to clear it.
void PedalUpTo(World& world, BicycleRig& rig, float kmh) {
    rig.bike->SetInput(1, 0);
    for (int i = 0; i < 1500 && rig.bike->speed() < kmh; ++i)
        world.Step();
}

TEST(BicycleControllerTest, StaysUprightAtSpeedWithNoInput) {
    for (float kmh : {6.0f, 15.0f, 25.0f}) {
        SCOPED_TRACE(kmh);
        World world;
        MakeGround(world);
        BicycleRig rig = MakeBicycle(world);
        // Lets the bicycle settle on its suspension before it is ridden.
        world.StepSeconds(1);
        PedalUpTo(world, rig, kmh);
        ASSERT_GE(rig.bike->speed(), kmh);
        rig.bike->SetInput(0, 0);
        float worst = 0;
        for (int i = 0; i < 500; ++i) {  // 10 s coasting
            world.Step();
            // The largest lean over all steps is kept, so a wobble that has died down by the end
            // still fails the test.
            worst = std::max(worst, std::fabs(rig.bike->lean()));
        }
        EXPECT_FALSE(rig.bike->crashed);
        EXPECT_LT(worst, 3);
        EXPECT_GT(rig.bike->forwardSpeed(), 0.5f);
        EXPECT_LT(std::fabs(HeadingDegrees(rig.body->transform())), 3);
    }
}

TEST(BicycleControllerTest, LeansIntoATurnAsFarAsTheTurnNeeds) {
    // Balanced: tan(lean) = v · yaw rate / g.
    for (float steer : {0.5f, -0.8f}) {
        SCOPED_TRACE(steer);
        World world;
        MakeGround(world);
        BicycleRig rig = MakeBicycle(world);
        world.StepSeconds(1);
        PedalUpTo(world, rig, 15);
        // A little pedal keeps the speed up through the turn, so the lean and yaw rate read
        // afterwards belong to a steady state.
        rig.bike->SetInput(0.3f, steer);
        world.StepSeconds(2);
        const float v = rig.bike->forwardSpeed();
        const float yaw = rig.body->angularVelocity().y;
        // At 15 km/h, about 4.17 m/s, and a yaw rate of 1 rad/s this gives atan(0.425), a lean of
        // about 23 degrees.
        const float balanced = std::atan(v * yaw / 9.81f) * Mathf::Rad2Deg;
        // Multiplying by the steer input checks the side as well as the size: steering 0.5 needs a
        // lean above 4 degrees, steering -0.8 one below -2.5.
        EXPECT_GT(rig.bike->lean() * steer, 2);  // into the turn
        EXPECT_NEAR(rig.bike->lean(), balanced, 3);
        EXPECT_FALSE(rig.bike->crashed);
    }
}

TEST(BicycleControllerTest, CrashesWhenForcedOverOrThrownAndThenStopsDriving) {
    struct Case {
        const char* name;
        float push;  // rad/s² of roll forced on it for a second
        bool tip;    // set past the crash lean at once
        bool wall;   // ride into a wall
        bool crashes;
    };
    const Case cases[] = {
        {"pushed hard", 60, false, false, true},
        {"tipped past the limit", 0, true, false, true},
        {"into a wall", 0, false, true, true},
        {"nudged", 8, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        MakeGround(world);
        if (c.wall) {
            SceneObject& wall = world.Create("Wall");
            wall.transform().SetPosition({0, 1, 12});
            // The wall is 0.5 thick and centred at z = 12, so its near face is at 11.75, straight
            // ahead of a bicycle starting at the origin. If the crash comes before 25 km/h is
            // reached, PedalUpTo simply runs out its step limit.
            wall.AddComponent<BoxCollider>().size = {10, 2, 0.5f};
        }
        BicycleRig rig = MakeBicycle(world);
        world.StepSeconds(1);
        PedalUpTo(world, rig, c.wall ? 25.0f : 12.0f);
        if (c.tip) {
            // The tip is taken from the bicycle's own crash limit, so the case stays 5 degrees
            // past it if that limit is retuned.
            rig.body->transform().SetRotation(
                Quaternion::Euler(0, 0, -(rig.bike->crashLeanAngle + 5)));
            world.Step();
        }
        // The torque has to be applied again on each step to last the full second. The cases
        // without a push just ride on for the same time.
        for (int i = 0; i < 50; ++i) {
            if (c.push > 0)
                rig.body->AddTorque(-rig.body->transform().forward() * c.push,
                                    ForceMode::Acceleration);
            world.Step();
        }
        world.StepSeconds(2);
        EXPECT_EQ(rig.bike->crashed, c.crashes);
        if (c.crashes) {
            // Full pedal and steering are asked for on purpose: after a crash neither may reach
            // the wheels.
            rig.bike->SetInput(1, 1);
            world.Step();
            EXPECT_EQ(rig.rear->motorTorque, 0);
            EXPECT_EQ(rig.front->steerAngle, 0);
        } else {
            EXPECT_LT(std::fabs(rig.bike->lean()), 5);
        }
    }
}

TEST(BicycleControllerTest, RestartStandsItUpWhereItLies) {
    World world;
    MakeGround(world);
    BicycleRig rig = MakeBicycle(world);
    world.StepSeconds(1);
    rig.body->transform().SetRotation(Quaternion::Euler(0, 40, 80));
    world.StepSeconds(3);
    ASSERT_TRUE(rig.bike->crashed);
    ASSERT_GT(TiltDegrees(*rig.body), 60);
    // Heading and height are read only once the bicycle has come to rest on its side, because
    // Restart is measured against where it lies and not where it was tipped.
    const float heading = HeadingDegrees(rig.body->transform());
    const float lying = rig.body->transform().position().y;
    rig.bike->Restart();
    // No step is taken after Restart, so these checks show that the pose and the crashed flag
    // change within the call itself.
    EXPECT_FALSE(rig.bike->crashed);
    EXPECT_LT(TiltDegrees(*rig.body), 0.01f);
    EXPECT_NEAR(HeadingDegrees(rig.body->transform()), heading, 1);
    EXPECT_NEAR(rig.body->transform().position().y, lying + rig.bike->restartLift, 1e-4f);
    world.StepSeconds(3);
    EXPECT_FALSE(rig.bike->crashed);
    EXPECT_LT(std::fabs(rig.bike->lean()), 2);
    PedalUpTo(world, rig, 10);
    EXPECT_GE(rig.bike->speed(), 10);  // rides again
}

TEST(BicycleControllerTest, DisabledItIsParkedUprightAndRestartKeepsItParked) {
    World world;
    MakeGround(world);
    BicycleRig rig = MakeBicycle(world);
    world.StepSeconds(1);
    // Disabling the controller also stops the balancing, so the body is made kinematic and physics
    // cannot tip it over while it is parked.
    rig.bike->SetEnabled(false);
    EXPECT_TRUE(rig.body->kinematic());
    world.StepSeconds(3);
    EXPECT_LT(TiltDegrees(*rig.body), 0.5f);
    rig.bike->Restart();  // the game calls it while the player walks up
    // Restart must not hand the body back to physics while the controller is disabled. Only
    // enabling it does that.
    EXPECT_TRUE(rig.body->kinematic());
    rig.bike->SetEnabled(true);
    EXPECT_FALSE(rig.body->kinematic());
    PedalUpTo(world, rig, 8);
    EXPECT_GE(rig.bike->speed(), 8);
}

TEST(BicycleCompanionsTest, InputBridgePedalsAndSteersFromTheHandler) {
    World world;
    MakeGround(world);
    KitTestInput& input = MakeInput(world);
    BicycleRig rig = MakeBicycle(world);
    // The bridge is told nothing about the bicycle and has to find the controller on its own
    // object. The input type is set before the first step.
    auto& bridge = rig.bike->sceneObject().AddComponent<BicycleInput>();
    bridge.inputType = kTestInputType;
    world.StepSeconds(1);
    input.vertical = 1;
    input.horizontal = -0.5f;
    world.StepSeconds(3);
    EXPECT_EQ(rig.bike->pedal(), 1);
    EXPECT_EQ(rig.bike->steerInput(), -0.5f);
    EXPECT_GT(rig.bike->speed(), 5);
    EXPECT_LT(rig.bike->steerAngle(), 0);
}

TEST(BicycleCompanionsTest, CranksTurnWithTheRearWheelOnlyWhilePedalling) {
    World world;
    MakeGround(world);
    BicycleRig rig = MakeBicycle(world);
    SceneObject& crank = world.Create("Crank", &rig.bike->sceneObject());
    auto& pedals = rig.bike->sceneObject().AddComponent<BicyclePedals>();
    pedals.crank = &crank;
    world.StepSeconds(1);
    rig.bike->SetInput(1, 0);
    world.StepSeconds(2);
    // One crank turn per gearRatio wheel turns: integrate the wheel's spin frame by frame.
    float expected = pedals.crankAngle();
    for (int i = 0; i < 50; ++i) {
        world.Step();
        // rpm times 6 is degrees per second. At 60 rpm and a gear ratio of 2 the crank turns 180
        // degrees per second, or 3.6 in a step of 0.02 s.
        expected += rig.rear->rpm() * 6 / pedals.gearRatio * 0.02f;
    }
    // The sum grows without limit while the crank angle wraps, so it is wrapped first and then
    // compared the short way round: 359 against 1 counts as 2 degrees, not 358.
    EXPECT_NEAR(Mathf::DeltaAngle(Mathf::Repeat(expected, 360), pedals.crankAngle()), 0, 5);
    EXPECT_NEAR(crank.transform().localEulerAngles().x != 0 ? 1.0f : 0.0f, 1, 0);
    rig.bike->SetInput(0, 0);
    const float coasting = pedals.crankAngle();
    world.StepSeconds(1);
    // Exact equality is meant: without pedalling the crank must not move at all, although the
    // bicycle was at speed a moment before.
    EXPECT_EQ(pedals.crankAngle(), coasting);  // freewheel
}

TEST(BicycleCompanionsTest, RiderLeansFurtherIntoTheTurnAndComesBackWhenDisabled) {
    World world;
    MakeGround(world);
    BicycleRig rig = MakeBicycle(world);
    SceneObject& pivot = world.Create("RiderPivot", &rig.bike->sceneObject());
    auto& rider = rig.bike->sceneObject().AddComponent<BicycleRider>();
    rider.rider = &pivot;
    world.StepSeconds(1);
    PedalUpTo(world, rig, 15);
    rig.bike->SetInput(0.3f, 0.6f);
    world.StepSeconds(2);
    EXPECT_GT(rider.riderLean(), 2);
    // The rider's lean is a share of the bicycle's own lean plus a part that follows the steer
    // input, here 0.6.
    const float want = rig.bike->lean() * rider.leanShare + 0.6f * rider.steerLean;
    EXPECT_NEAR(rider.riderLean(), want, 1.5f);
    // The pivot is a child of the bicycle, so it is compared with the body's up and not the
    // world's. Otherwise the bicycle's own lean would pass for the rider's.
    EXPECT_GT(Vector3::Angle(pivot.transform().up(), rig.body->transform().up()), 2);
    rider.SetEnabled(false);
    // Checked without a step in between, so disabling must put the pivot back at once.
    EXPECT_EQ(pivot.transform().localRotation(), Quaternion::identity);
}

}  // namespace
}  // namespace kits_test
