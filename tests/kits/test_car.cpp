// The car on the real wheels: top speed, brakes, reverse, steering by speed, engine, enabled.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/kits/DriveMath.h"
#include "tests/kits/KitRigs.h"

namespace kits_test {
namespace {

using namespace engine;
using World = engine::testing::World;

// The stopping distances worked out from this hold only while the physics runs with the same
// gravity.
constexpr float kG = 9.81f;

// Full throttle in AI mode until the car reaches `kmh` (or `seconds` pass).
void DriveUpTo(World& world, CarRig& rig, float kmh, float seconds = 30) {
    rig.car->SetAIInput(1, 0, 0);
    for (int i = 0; i < int(seconds / 0.02f) && rig.car->speed() < kmh; ++i)
        world.Step();
}

TEST(CarControllerTest, FullThrottleSettlesJustUnderTheTopSpeed) {
    for (float top : {60.0f, 110.0f, 160.0f}) {
        SCOPED_TRACE(top);
        World world;
        MakeGround(world);
        CarRig rig = MakeCar(world);
        rig.car->topSpeed = top;
        rig.car->StartEngine();
        world.StepSeconds(1);
        rig.car->SetAIInput(1, 0, 0);
        world.StepSeconds(40);
        // The drive fades out over the last 5 km/h below the cap.
        EXPECT_GT(rig.car->speed(), top - 5);
        // For a top speed of 60 the car must end above 55 and no higher than 60.5.
        EXPECT_LE(rig.car->speed(), top + 0.5f);
        EXPECT_NEAR(rig.body->position().x, 0, 0.5f);  // straight ahead
        EXPECT_GT(rig.car->engineRpm(), rig.car->idleRpm);
        EXPECT_LT(rig.car->engineRpm(), rig.car->maxEngineRpm);
        EXPECT_LT(TiltDegrees(*rig.body), 2);
    }
}

TEST(CarControllerTest, GearsGoUpWithSpeed) {
    World world;
    MakeGround(world);
    CarRig rig = MakeCar(world);
    rig.car->StartEngine();
    world.StepSeconds(1);
    EXPECT_EQ(rig.car->gear(), 0);
    rig.car->SetAIInput(1, 0, 0);
    int last = 0;
    for (int i = 0; i < 1000; ++i) {
        world.Step();
        // Checked on each of the 1000 steps, 20 s in all, since a brief shift down and up again
        // would not show in the final gear.
        ASSERT_GE(rig.car->gear(), last);  // full throttle never shifts down
        last = rig.car->gear();
    }
    EXPECT_GE(last, 2);
}

TEST(CarControllerTest, BrakesStopItWithinWhatTheTyresAllow) {
    // No tyre stops a car in less than v² / (2 µpeak g); anti-lock must beat locked wheels, which
    // slide at the friction curve's asymptote: v² / (2 µslide g).
    for (float kmh : {40.0f, 80.0f, 120.0f}) {
        SCOPED_TRACE(kmh);
        World world;
        MakeGround(world);
        CarRig rig = MakeCar(world);
        rig.car->StartEngine();
        world.StepSeconds(1);
        DriveUpTo(world, rig, kmh);
        // The bounds use the speed actually reached, because DriveUpTo stops on the first step at
        // or above the target or when its time is up.
        const float v = rig.car->forwardSpeed();
        const float start = rig.body->position().z;
        rig.car->SetAIInput(0, 1, 0);
        int steps = 0;
        while (rig.car->speed() > 0.05f && steps < 1000) {
            world.Step();
            ++steps;
        }
        const float distance = rig.body->position().z - start;
        const WheelFrictionCurve& tyre = rig.wheels[0]->forwardFriction;
        // At 80 km/h, 22.2 m/s, a friction value of 1 would give 25.2 m. The higher peak value
        // gives the shorter bound and the lower sliding value the longer one, and the measured
        // distance must fall between them.
        EXPECT_GT(distance, v * v / (2 * tyre.extremumValue * kG));
        EXPECT_LT(distance, v * v / (2 * tyre.asymptoteValue * kG));
        const Vector3 parked = rig.body->position();
        world.StepSeconds(2);
        // Once stopped, the car must stay put under the brakes and creep less than 2 cm in two
        // seconds.
        EXPECT_LT(Vector3::Distance(rig.body->position(), parked), 0.02f);
    }
}

TEST(CarControllerTest, ReverseEngagesOnlyOnceStopped) {
    World world;
    MakeGround(world);
    KitTestInput& input = MakeInput(world);
    CarRig rig = MakeCar(world, {0, 0.7f, 0}, CarInputMode::Keyboard);
    rig.car->StartEngine();
    world.StepSeconds(1);
    input.vertical = 1;
    world.StepSeconds(4);
    ASSERT_GT(rig.car->forwardSpeed(), 8);
    input.vertical = -1;
    // reverseEngageSpeed is in km/h while forwardSpeed is in m/s, hence the division.
    const float stopped = rig.car->reverseEngageSpeed / kKmhPerMs;
    int braking = 0;
    while (!rig.car->reversing() && braking < 1000) {
        world.Step();
        ++braking;
        // Asked again after the step, because that step may have been the one that engaged
        // reverse, and then the braking rules no longer apply.
        if (!rig.car->reversing()) {
            // Still rolling forwards: the pedal brakes and nothing drives.
            EXPECT_EQ(rig.car->throttle(), 0);
            EXPECT_EQ(rig.car->brake(), 1);
            for (WheelCollider* w : rig.wheels)
                EXPECT_GE(w->motorTorque, 0);
        }
    }
    ASSERT_TRUE(rig.car->reversing());
    EXPECT_LE(rig.car->forwardSpeed(), stopped + 0.2f);
    world.StepSeconds(10);
    EXPECT_LT(rig.car->forwardSpeed(), -3);
    EXPECT_LT(rig.car->speed(), rig.car->reverseTopSpeed + 0.5f);
    // Forward again while rolling back brakes first, then leaves reverse.
    input.vertical = 1;
    // One step is enough to see that the pedal now brakes while reverse is still engaged. Five
    // seconds later the car must be driving forwards.
    world.Step();
    EXPECT_TRUE(rig.car->reversing());
    EXPECT_EQ(rig.car->brake(), 1);
    world.StepSeconds(5);
    EXPECT_FALSE(rig.car->reversing());
    EXPECT_GT(rig.car->forwardSpeed(), 1);
}

TEST(CarControllerTest, SteeringAngleShrinksWithSpeed) {
    // Larger than any steering angle, so the first speed passes the comparison and each later one
    // is held against the speed before it.
    float last = 1e9f;
    for (float kmh : {0.0f, 30.0f, 60.0f, 90.0f, 120.0f, 150.0f}) {
        SCOPED_TRACE(kmh);
        World world;
        MakeGround(world);
        CarRig rig = MakeCar(world);
        rig.car->StartEngine();
        world.StepSeconds(1);
        if (kmh > 0) DriveUpTo(world, rig, kmh);
        rig.car->SetAIInput(0, 0, 1);
        // Long enough for the wheels to reach the limit at steerSpeed.
        world.StepSeconds(rig.car->maxSteerAngle / rig.car->steerSpeed + 0.1f);
        // The limit is worked out from the speed after the wait, because the car has been coasting
        // without throttle while the wheels turned.
        const float limit =
            rig.car->MaxSteerAngleAt(std::fabs(rig.car->forwardSpeed()) * kKmhPerMs);
        EXPECT_NEAR(rig.wheels[0]->steerAngle, limit, 1.0f);
        EXPECT_EQ(rig.wheels[0]->steerAngle, rig.wheels[1]->steerAngle);
        EXPECT_EQ(rig.wheels[2]->steerAngle, 0);  // the rear axle does not steer
        EXPECT_LT(rig.wheels[0]->steerAngle, last);
        last = rig.wheels[0]->steerAngle;
    }
}

TEST(CarControllerTest, SteeringRightTurnsRight) {
    World world;
    MakeGround(world);
    CarRig rig = MakeCar(world);
    rig.car->StartEngine();
    world.StepSeconds(1);
    DriveUpTo(world, rig, 30);
    // Part throttle keeps the car moving through the turn.
    rig.car->SetAIInput(0.3f, 0, 1);
    world.StepSeconds(2);
    EXPECT_GT(HeadingDegrees(rig.body->transform()), 20);
    EXPECT_GT(rig.body->position().x, 1);
}

// Holds plain copies, because the world that produced them is destroyed when RunWithStarts
// returns.
struct EngineRun {
    Vector3 position;
    float soundTime = 0;
    bool running = false;
};

// Drives one car from a standstill in a world of its own. The kills come before any start, so they
// act on an engine that is not running and must not keep it from starting later.
EngineRun RunWithStarts(int starts, int kills) {
    World world;
    // The clip is registered under its name before the source refers to it by that name.
    AudioClipTable::Current().Add({"KitEngineLoop", 5, {}});
    MakeGround(world);
    CarRig rig = MakeCar(world);
    auto& sound = rig.car->sceneObject().AddComponent<AudioSource>();
    sound.clip = "KitEngineLoop";
    sound.playOnAwake = false;
    rig.car->engineSound = &sound;
    world.StepSeconds(1);
    for (int i = 0; i < kills; ++i)
        rig.car->KillEngine();
    for (int i = 0; i < starts; ++i) {
        rig.car->StartEngine();
        world.Step();
    }
    rig.car->SetAIInput(1, 0, 0);
    world.StepSeconds(3);
    return {rig.body->position(), sound.time(), rig.car->engineRunning()};
}

TEST(CarControllerTest, StartingTwiceIsStartingOnce) {
    const EngineRun once = RunWithStarts(1, 0);
    const EngineRun twice = RunWithStarts(2, 2);
    EXPECT_TRUE(once.running);
    EXPECT_TRUE(twice.running);
    // The second start changed nothing: the loop was not restarted.
    EXPECT_GT(twice.soundTime, once.soundTime - 0.021f);
    // The run with two starts takes one step more before the throttle opens, so the positions are
    // compared with some slack.
    EXPECT_NEAR(twice.position.z, once.position.z, 0.5f);
    EXPECT_GT(once.position.z, 5);
}

TEST(CarControllerTest, ToggleStartsAStoppedEngineAndStopsARunningOne) {
    World world;
    MakeGround(world);
    CarRig rig = MakeCar(world);
    world.StepSeconds(1);
    EXPECT_FALSE(rig.car->engineRunning());
    rig.car->ToggleEngine();
    EXPECT_TRUE(rig.car->engineRunning());
    rig.car->ToggleEngine();
    EXPECT_FALSE(rig.car->engineRunning());
    // With the engine off, the throttle drives nothing.
    rig.car->SetAIInput(1, 0, 0);
    world.StepSeconds(3);
    EXPECT_LT(rig.car->speed(), 0.1f);
    // A stopped engine must read exactly zero, not idle.
    EXPECT_EQ(rig.car->engineRpm(), 0);
}

TEST(CarControllerTest, DisabledOrAutoBrakedItDrivesNothingAndHoldsTheBrakes) {
    struct Case {
        const char* name;
        bool disable;
        bool autoBrake;
    };
    const Case cases[] = {{"disabled", true, false}, {"auto-brake", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        MakeGround(world);
        CarRig rig = MakeCar(world);
        rig.car->StartEngine();
        world.StepSeconds(1);
        DriveUpTo(world, rig, 40);
        if (c.disable) rig.car->SetEnabled(false);
        // Called in both cases, with false for the disabled one, so each case tests a single way
        // of holding the car.
        rig.car->SetAutoBrake(c.autoBrake);
        rig.car->SetAIInput(1, 0, 0);  // still asking for throttle
        world.StepSeconds(5);
        EXPECT_LT(rig.car->speed(), 0.05f);
        for (WheelCollider* w : rig.wheels) {
            // Exact values are expected: no torque at all, and the holding brake on all four
            // wheels and not just one axle.
            EXPECT_EQ(w->motorTorque, 0);
            EXPECT_EQ(w->brakeTorque, rig.car->holdBrakeTorque);
        }
        EXPECT_TRUE(rig.car->engineRunning());  // holding is not stopping the engine
        // Released, it drives again.
        rig.car->SetEnabled(true);
        rig.car->SetAutoBrake(false);
        world.StepSeconds(2);
        EXPECT_GT(rig.car->speed(), 5);
    }
}

TEST(CarControllerTest, ACarParkedFromTheStartHoldsItsBrakes) {
    World world;
    MakeGround(world);
    CarRig rig = MakeCar(world);
    // Disabled before its first step, so the brakes must be applied even though the controller
    // never drove.
    rig.car->SetEnabled(false);  // as a traffic car's controller waits for the player
    world.StepSeconds(1);
    for (WheelCollider* w : rig.wheels)
        EXPECT_EQ(w->brakeTorque, rig.car->holdBrakeTorque);
}

TEST(CarControllerTest, HandbrakeLocksTheRearAndLetsItSlide) {
    World world;
    MakeGround(world);
    CarRig rig = MakeCar(world);
    rig.car->StartEngine();
    world.StepSeconds(1);
    DriveUpTo(world, rig, 60);
    rig.car->SetAIInput(0, 0, 1, true);
    // Half a second is 25 steps. By then the rear wheels must stand completely still while the car
    // is still moving, which is what makes them slip.
    world.StepSeconds(0.5f);
    EXPECT_EQ(rig.wheels[2]->rpm(), 0);
    EXPECT_EQ(rig.wheels[3]->rpm(), 0);
    EXPECT_NE(rig.wheels[0]->rpm(), 0);  // the front still rolls
    EXPECT_GT(WheelSlipAmount(*rig.wheels[2]), 1);
    // Let go: the rear grips again as the scene set it.
    rig.car->SetAIInput(0, 0, 0, false);
    world.Step();
    // One step after the release the sideways grip must be back at 1, or the rear would go on
    // sliding in later turns.
    EXPECT_EQ(rig.wheels[2]->sidewaysFriction.stiffness, 1);
}

TEST(CarControllerTest, TheSameDriveTwiceEndsInTheSamePlace) {
    // Each run builds its own world, so nothing may carry over from the first to the second. The
    // handbrake turn and the steered stop take the tyres through sliding as well as rolling.
    auto drive = [] {
        World world;
        MakeGround(world);
        CarRig rig = MakeCar(world);
        rig.car->StartEngine();
        world.StepSeconds(1);
        DriveUpTo(world, rig, 70);
        rig.car->SetAIInput(0.2f, 0, -1, true);
        world.StepSeconds(2);
        rig.car->SetAIInput(0, 1, 0.5f);
        world.StepSeconds(3);
        return std::make_pair(rig.body->position(), rig.body->rotation());
    };
    const auto a = drive();
    const auto b = drive();
    // Compared exactly, without a tolerance: the simulation must repeat to the last bit.
    EXPECT_EQ(a.first, b.first);
    EXPECT_EQ(a.second, b.second);
}

TEST(CarControllerTest, AIInputRejectsValuesThatAreNotNumbers) {
    World world;
    MakeGround(world);
    CarRig rig = MakeCar(world);
    rig.car->StartEngine();
    world.StepSeconds(1);
    rig.car->SetAIInput(1, 0, 0);
    // One bad value for each input. Clamping alone would not be enough, since it would turn the
    // infinities into full brake and full left lock, so the inputs must keep their earlier values
    // of 1, 0 and 0.
    rig.car->SetAIInput(std::nanf(""), INFINITY, -INFINITY);
    world.StepSeconds(2);
    EXPECT_GT(rig.car->forwardSpeed(), 3);  // the old throttle stayed
    EXPECT_EQ(rig.car->brake(), 0);
    EXPECT_EQ(rig.car->steerAngle(), 0);
}

TEST(CarControllerTest, KeyboardModeWithoutAHandlerDrivesNothingAndSaysSoOnce) {
    World world;
    MakeGround(world);
    // MakeInput is left out, so the keyboard mode finds no handler to read.
    CarRig rig = MakeCar(world, {0, 0.7f, 0}, CarInputMode::Keyboard);
    rig.car->StartEngine();
    world.StepSeconds(3);
    EXPECT_LT(rig.car->speed(), 0.1f);
    int lines = 0;
    // Each matching line adds one. Three seconds are 150 steps, so a message written on every step
    // would show up as far more than one line.
    for (const std::string& l : world.logLines())
        lines += l.find("no driver input") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace kits_test
