// The tank on its road wheels and its gun: turning on the spot, driving straight, engine,
// enabled state, the turret following the camera, reload and damage.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/kits/DriveMath.h"
#include "engine/kits/TankGunController.h"
#include "tests/kits/KitRigs.h"

namespace kits_test {
namespace {

using namespace engine;
using World = engine::testing::World;

// Both directions run in a new world, so the second turn starts from rest and from the same
// heading.
TEST(TankControllerTest, TurnsOnTheSpotEitherWay) {
    for (float turn : {1.0f, -1.0f}) {
        SCOPED_TRACE(turn);
        World world;
        MakeGround(world);
        TankRig rig = MakeTank(world);
        rig.tank->StartEngine();
        world.StepSeconds(1);
        const Vector3 start = rig.body->position();
        rig.tank->SetAIInput(0, 0, turn);
        // Sums the small signed change of each step, because the heading wraps and the difference
        // between start and end would lose whole turns. Multiplied by turn, the sum is positive
        // for the right direction either way. At a rate of 40 degrees per second, for example, 120
        // degrees would be needed in the 4 s.
        float turned = 0;
        float heading = HeadingDegrees(rig.body->transform());
        for (int i = 0; i < 200; ++i) {  // 4 s
            world.Step();
            const float h = HeadingDegrees(rig.body->transform());
            turned += Mathf::DeltaAngle(heading, h);
            heading = h;
        }
        // Most of the way to the asked rate for most of the time, and the right way round.
        EXPECT_GT(turned * turn, 0.75f * rig.tank->maxTurnRate * 4);
        EXPECT_NEAR(rig.tank->yawRate(), turn * rig.tank->maxTurnRate,
                    0.2f * rig.tank->maxTurnRate);
        Vector3 moved = rig.body->position() - start;
        // Height is dropped so that movement on the suspension does not count as drifting off the
        // spot.
        moved.y = 0;
        EXPECT_LT(moved.magnitude(), 0.5f);
        EXPECT_LT(TiltDegrees(*rig.body), 3);
    }
}

// Drives forward and back in one run, so the reverse part starts from top speed and also covers
// the change of gear.
TEST(TankControllerTest, DrivesStraightUpToItsTopSpeedAndBackSlower) {
    World world;
    MakeGround(world);
    TankRig rig = MakeTank(world);
    rig.tank->StartEngine();
    world.StepSeconds(1);
    rig.tank->SetAIInput(1, 0, 0);
    world.StepSeconds(20);
    EXPECT_GT(rig.tank->speed(), rig.tank->topSpeed - 3);
    EXPECT_LE(rig.tank->speed(), rig.tank->topSpeed + 0.5f);
    EXPECT_LT(std::fabs(HeadingDegrees(rig.body->transform())), 2);
    // Back: brakes to a stop first, then reverses.
    rig.tank->SetAIInput(-1, 0, 0);
    // The time has to cover braking from top speed as well as picking up speed backwards.
    world.StepSeconds(25);
    EXPECT_TRUE(rig.tank->reversing());
    EXPECT_LT(rig.tank->forwardSpeed(), -1);
    EXPECT_LE(rig.tank->speed(), rig.tank->reverseTopSpeed + 0.5f);
}

// The throttle given before the engine starts stays in force: no further input is sent, yet the
// tank drives off after StartEngine. Starting or killing twice must leave the same state as doing
// it once.
TEST(TankControllerTest, EngineStartsOnceAndDisabledItHoldsStill) {
    World world;
    MakeGround(world);
    TankRig rig = MakeTank(world);
    world.StepSeconds(1);
    rig.tank->SetAIInput(1, 0, 0);
    world.StepSeconds(1);
    EXPECT_LT(rig.tank->speed(), 0.1f);  // no engine, no drive
    rig.tank->StartEngine();
    rig.tank->StartEngine();
    EXPECT_TRUE(rig.tank->engineRunning());
    world.StepSeconds(3);
    EXPECT_GT(rig.tank->speed(), 5);
    // The throttle input is still 1 here, so the tank stops because it is disabled and not because
    // the driver let go.
    rig.tank->SetEnabled(false);
    world.StepSeconds(5);
    EXPECT_LT(rig.tank->speed(), 0.05f);
    // Checks the wheels themselves: leftover motor torque would keep pushing, and without the
    // holding brake the tank could roll.
    for (WheelCollider* w : rig.wheels) {
        EXPECT_EQ(w->motorTorque, 0);
        EXPECT_EQ(w->brakeTorque, rig.tank->holdBrakeTorque);
    }
    rig.tank->KillEngine();
    rig.tank->KillEngine();
    EXPECT_FALSE(rig.tank->engineRunning());
}

// The handler's vertical axis becomes drive and its horizontal axis becomes turning. They are
// tested one after the other, so a swapped pair would fail.
TEST(TankControllerTest, KeyboardModeTakesTheHandlersAxes) {
    World world;
    MakeGround(world);
    KitTestInput& input = MakeInput(world);
    TankRig rig = MakeTank(world);
    rig.tank->inputMode = CarInputMode::Keyboard;
    rig.tank->StartEngine();
    world.StepSeconds(1);
    input.vertical = 1;
    world.StepSeconds(3);
    EXPECT_GT(rig.tank->forwardSpeed(), 2);
    input.vertical = 0;
    input.horizontal = 1;
    world.StepSeconds(2);
    EXPECT_GT(rig.tank->yawRate(), 10);
}

// A parked tank with a turret, a barrel and a gun that follows `camera`.
struct GunRig {
    // The pointers refer to objects created in the World given to MakeGun. The rig deletes none of
    // them, so use it only while that World exists.
    TankRig tank;
    TankGunController* gun = nullptr;
    SceneObject* turret = nullptr;
    SceneObject* barrel = nullptr;
    SceneObject* camera = nullptr;
};

// Builds the chain body, turret, barrel, muzzle, so yaw on the turret carries the barrel and the
// muzzle along. With all angles at zero the muzzle is 1.2 above and 4 ahead of the body's origin.
// The camera has no parent, so turning the turret does not turn the view that it follows.
GunRig MakeGun(World& world) {
    GunRig g;
    g.tank = MakeTank(world);
    SceneObject& root = g.tank.tank->sceneObject();
    g.turret = &world.Create("Turret", &root);
    g.turret->transform().SetLocalPosition({0, 1, 0});
    g.barrel = &world.Create("Barrel", g.turret);
    g.barrel->transform().SetLocalPosition({0, 0.2f, 1});
    SceneObject& muzzle = world.Create("Muzzle", g.barrel);
    muzzle.transform().SetLocalPosition({0, 0, 3});
    g.camera = &world.Create("Camera");
    g.gun = &root.AddComponent<TankGunController>();
    g.gun->turret = g.turret;
    g.gun->barrel = g.barrel;
    g.gun->muzzle = &muzzle;
    g.gun->inputType = kTestInputType;
    g.gun->SetCamera(g.camera);
    return g;
}

// Puts the camera above the turret looking along yaw and pitch (degrees, pitch up positive).
void Look(GunRig& g, float yaw, float pitchUp) {
    // Uses the turret's position at the time of the call, so the tests let the tank settle before
    // they call Look.
    const Vector3 at = g.turret->transform().position() + Vector3{0, 1.5f, 0};
    g.camera->transform().SetPositionAndRotation(at, Quaternion::Euler(-pitchUp, yaw, 0));
}

// Yaw is expected to be reached in full, while pitch stops at the limits: looking up 45 degrees
// gives an elevation of 20, and looking down 35 gives -8.
TEST(TankGunControllerTest, TurretAndBarrelFollowTheCameraWithinTheirLimits) {
    struct Case {
        const char* name;
        float yaw, pitchUp;
        float expectYaw, expectElevation;
    };
    // Level views give a small elevation from the camera's height; steep ones hit the limits.
    const Case cases[] = {
        {"right", 60, 0, 60, 0}, {"left", -100, 0, -100, 0},  {"behind", 170, 0, 170, 0},
        {"sky", 0, 45, 0, 20},   {"ground", 30, -35, 30, -8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        MakeGround(world);
        GunRig g = MakeGun(world);
        world.StepSeconds(0.5f);
        Look(g, c.yaw, c.pitchUp);
        // Waits as long as the turret needs for the angle at its turn speed, plus 1.5 s for
        // speeding up and settling.
        world.StepSeconds(std::fabs(c.expectYaw) / g.gun->turretTurnSpeed + 1.5f);
        EXPECT_NEAR(g.gun->turretYaw(), c.expectYaw, 1);
        // The angle the gun reports and the turret's real heading are checked separately, since
        // the first could be right without the object having turned.
        EXPECT_NEAR(HeadingDegrees(g.turret->transform()), c.expectYaw, 1.5f);
        // An expected elevation of 0 marks a level view, which is allowed up to 3 degrees because
        // the camera sits above the turret.
        if (c.expectElevation != 0) {
            EXPECT_NEAR(g.gun->barrelElevation(), c.expectElevation, 0.5f);
        } else {
            EXPECT_LT(std::fabs(g.gun->barrelElevation()), 3);
        }
        EXPECT_GE(g.gun->barrelElevation(), g.gun->minElevation);
        EXPECT_LE(g.gun->barrelElevation(), g.gun->maxElevation);
    }
}

TEST(TankGunControllerTest, FireHeldShootsOncePerReloadAndEachHitCallsTheGame) {
    World world;
    MakeGround(world);
    KitTestInput& input = MakeInput(world);
    GunRig g = MakeGun(world);
    SceneObject& target = world.Create("Target");
    // The box is 1 thick, so its near face is at z = 59.5, where the hits are expected. It reaches
    // from 0.2 to 4.2 in height, which leaves room for a shell to drop on the way.
    target.transform().SetPosition({0, 2.2f, 60});
    target.AddComponent<BoxCollider>().size = {6, 4, 1};
    std::vector<ShellHit> hits;
    g.gun->onShellHit = [&](const ShellHit& h) { hits.push_back(h); };
    world.StepSeconds(0.5f);
    Look(g, 0, 0);
    world.StepSeconds(1);
    input.fire = true;
    const float held = 7;  // shots at 0, 3 and 6 s
    int most = 0;
    for (int i = 0; i < int(held / 0.02f); ++i) {
        world.Step();
        most = std::max(most, g.gun->shellsInFlight());
    }
    input.fire = false;
    // Gives the last shell time to land before hits are counted.
    world.StepSeconds(1);
    // The first shot needs no reload, hence the 1 added: 7 s with a reload of 3 s gives 2 + 1 = 3
    // shots.
    const int expected = int(std::floor(held / g.gun->reloadTime)) + 1;
    EXPECT_EQ(g.gun->shotsFired(), expected);
    ASSERT_EQ(int(hits.size()), expected);
    for (const ShellHit& h : hits) {
        EXPECT_EQ(h.target, &target);
        EXPECT_EQ(h.damage, g.gun->damage);
        EXPECT_NEAR(h.point.z, 59.5f, 0.6f);
    }
    EXPECT_LE(most, g.gun->maxShells);
    EXPECT_EQ(g.gun->shellsInFlight(), 0);
}

// A refused Fire must not start a reload: straight after enabling, with no step between, the first
// call succeeds and the second does not.
TEST(TankGunControllerTest, DisabledItNeitherAimsNorFires) {
    World world;
    MakeGround(world);
    GunRig g = MakeGun(world);
    world.StepSeconds(0.5f);
    g.gun->SetEnabled(false);
    Look(g, 90, 0);
    world.StepSeconds(3);
    EXPECT_EQ(g.gun->turretYaw(), 0);
    EXPECT_FALSE(g.gun->Fire());
    g.gun->SetEnabled(true);
    EXPECT_TRUE(g.gun->Fire());
    EXPECT_FALSE(g.gun->Fire());  // reloading
}

}  // namespace
}  // namespace kits_test
