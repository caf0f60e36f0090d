// The camera components in a headless scene: the orbit camera driven by the input handler, the
// camera types, state changes, the death look, look and key companions, shake and followers.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Random.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/render/PostEffects.h"
#include "engine/ui/Input.h"
#include "game/camera/CamLookAt.h"
#include "game/camera/CameraEffects.h"
#include "game/camera/FollowPlayer.h"
#include "game/camera/FollowTransform.h"
#include "game/camera/LookAt.h"
#include "game/camera/OrbitCamKeys.h"
#include "game/shell/Constants.h"
#include "tests/game/camera/CameraFixture.h"

namespace game {
namespace {

using engine::Input;
using engine::Quaternion;
using engine::Vector3;
using testing::CameraScene;

// Plays the camera components in a headless world with frames of 0.02 s. A test scripts input,
// sets fields or calls the manager, steps the world, then reads back poses, timers, zoom and time
// scale. Stored preferences and references are set before the first step, because components pick
// them up as they start; state changes and snapshots come after it. Scripted input and named time
// scale requests go through static calls rather than scene objects, so a test that continues after
// using them clears them first. The last test checks the registered defaults through reflection
// instead of a running scene.
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(OrbitCamScene, SettlesFourUnitsBehindAndAboveTheShoulder) {
    CameraScene s;
    s.world.StepSeconds(3);
    EXPECT_NEAR(s.CameraDistance(), 4, 1e-3f);
    ExpectNear(s.cam->LookPoint, {0.4f, 1.85f, 0}, 1e-3f);  // the shoulder of a standing player
    const Vector3 p = s.cameraObject->transform().position();
    // At 10 degrees of tilt the 4 units split into about 3.94 back and 0.69 up, so the camera
    // rests near z = -3.94 and y = 2.54.
    EXPECT_LT(p.z, -3.5f);  // behind
    EXPECT_GT(p.y, 1.85f);  // slightly above
    EXPECT_NEAR(s.camera->fieldOfView, 55, 1e-3f);
}

TEST(OrbitCamScene, HeldLookAxisTurnsTheCamera) {
    CameraScene s;
    s.world.StepSeconds(1);
    const float before = s.CameraYaw();
    Input::ScriptHold("Mouse X", 1);
    // Each frame is worth 200 * 0.02 = 4 degrees. The check below centres on 19 frames, 76
    // degrees, with 6 to spare, so 18 to 20 counted frames pass and input seen a frame late is no
    // failure.
    s.world.Step(20);
    Input::ScriptRelease("Mouse X");
    // The wanted yaw stops with the axis, but the camera eases after it and needs this time to
    // catch up.
    s.world.StepSeconds(2);
    // 1 look unit turns the wanted yaw by RotateSpeed degrees a second.
    EXPECT_NEAR(s.cam->Rotation, 200 * 0.02f * 19, 200 * 0.02f * 1.5f);
    EXPECT_GT(s.CameraYaw() - before, 60);
    EXPECT_NEAR(s.CameraDistance(), 4, 1e-2f);
}

TEST(OrbitCamScene, CinematicAndDisabledLeaveTheCameraAlone) {
    CameraScene s;
    s.world.Step(2);
    s.manager->camType = CamType::Cinematic;
    // The pose is set after the type, so an orbit update in any later frame would overwrite it.
    s.cameraObject->transform().SetPositionAndRotation({7, 8, 9}, Quaternion::Euler(0, 30, 0));
    s.world.StepSeconds(1);
    // A tolerance of 0 demands equality: the camera must not be written to at all, not even by a
    // small easing step.
    ExpectNear(s.cameraObject->transform().position(), {7, 8, 9}, 0);
    EXPECT_LT(
        Quaternion::Angle(s.cameraObject->transform().rotation(), Quaternion::Euler(0, 30, 0)),
        1e-3f);
    // A mission switches the orbit camera off: it stops, and resumes when switched on.
    s.manager->camType = CamType::Orbit;
    // With the type back at Orbit, being disabled is the one thing left that holds the camera
    // still.
    s.cam->SetEnabled(false);
    s.world.StepSeconds(1);
    ExpectNear(s.cameraObject->transform().position(), {7, 8, 9}, 0);
    s.cam->SetEnabled(true);
    // The camera has to come back from (7, 8, 9) by itself; no state change or reset is needed
    // after it is enabled.
    s.world.StepSeconds(3);
    EXPECT_NEAR(s.CameraDistance(), 4, 1e-2f);
}

TEST(OrbitCamScene, FirstPersonCopiesTheHeadAndLimitsThePitch) {
    CameraScene s;
    // Stored before the first step, when the orbit camera reads it.
    s.world.prefs().SetFloat(Constants::fpsSensivityPrefConst, 1);
    engine::SceneObject& head = s.world.Create("Head", s.player);
    head.transform().SetLocalPosition({0, 1.7f, 0.2f});
    // Also set before the first step, in which the camera adopts it as its current first-person
    // target.
    s.cam->fpsHeadTarget = &head;
    s.world.Step(1);
    EXPECT_FLOAT_EQ(s.cam->fpsSensivity, 1);
    EXPECT_EQ(s.cam->fpsTarget.get(), &head);
    s.manager->ChangeCamType();  // from the start the first press keeps the orbit view
    s.manager->ChangeCamType();
    ASSERT_EQ(s.manager->camType, CamType::FPS);
    s.world.Step(1);
    // The player stands unturned at the origin, so the head's local position is its world position
    // too.
    ExpectNear(s.cameraObject->transform().position(), {0, 1.7f, 0.2f});
    // Looking up: the pitch falls by half the input a frame until the limit.
    Input::ScriptHold("Mouse Y", 1);
    s.world.Step(4);
    // Four frames of 0.5 give a pitch of -2, which Euler angles may report as 358; WrapAngle makes
    // the two compare as the same.
    EXPECT_NEAR(WrapAngle(head.transform().eulerAngles().x), -4 * 0.5f, 1e-3f);
    // 200 more frames ask for another 100 degrees upwards, so the limit and not the input decides
    // where the pitch stops.
    s.world.StepSeconds(4);
    EXPECT_NEAR(WrapAngle(head.transform().eulerAngles().x), s.cam->minFpsTilt, 1e-3f);
    // The pitch is applied to the head, and the camera takes its whole rotation from there.
    EXPECT_LT(
        Quaternion::Angle(s.cameraObject->transform().rotation(), head.transform().rotation()),
        1e-3f);
}

TEST(CameraManager, SameStateChangesNothing) {
    CameraScene s;
    s.world.StepSeconds(1);
    // The timer must have run out to 1 first; otherwise a wrongful restart would go unnoticed
    // below.
    ASSERT_EQ(s.cam->t, 1);
    engine::SceneObject& car = s.world.Create("Car");
    s.manager->ChangeCamState(TPSCamStates::TPS);
    // Even a new target is ignored when the state is the current one, so neither the pivot nor the
    // next target moves to the car.
    s.manager->ChangeCamState(TPSCamStates::TPS, &car);
    EXPECT_EQ(s.cam->t, 1);
    EXPECT_EQ(s.pivot->transform().parent(), &s.player->transform());
    EXPECT_EQ(s.cam->nextTarget.get(), s.player);
    // The untargeted change to a new state restarts the timers and keeps the pivot.
    s.manager->ChangeCamState(TPSCamStates::AimView);
    EXPECT_EQ(s.manager->tpsCamState, TPSCamStates::AimView);
    // One sum covers the three timers. It is read before any step, since the next frame would
    // start them running again.
    EXPECT_EQ(s.cam->t + s.cam->pt + s.cam->offsett, 0);
    EXPECT_EQ(s.pivot->transform().parent(), &s.player->transform());
}

TEST(CameraManager, TargetedChangeKeepsThePivotWorldPose) {
    CameraScene s;
    // Away from the origin, the pivot's world position and local position differ, so keeping the
    // wrong one shows.
    s.player->transform().SetPosition({1, 0, 2});
    s.world.StepSeconds(1);
    engine::SceneObject& car = s.world.Create("Car");
    car.transform().SetPositionAndRotation({10, 0.5f, -3}, Quaternion::Euler(0, 70, 0));
    // Taken just before the change. The pivot must hang under the car yet stay where it was in the
    // world, or the view would jump instead of gliding over.
    const Vector3 pivotAt = s.pivot->transform().position();
    const Quaternion pivotTurn = s.pivot->transform().rotation();
    s.manager->ChangeCamState(TPSCamStates::Car, &car);
    EXPECT_EQ(s.manager->tpsCamState, TPSCamStates::Car);
    EXPECT_EQ(s.pivot->transform().parent(), &car.transform());
    ExpectNear(s.pivot->transform().position(), pivotAt);
    EXPECT_LT(Quaternion::Angle(s.pivot->transform().rotation(), pivotTurn), 1e-3f);
    EXPECT_EQ(s.cam->nextTarget.get(), &car);
    // The glide timer restarts, so the move to the new parent begins from the kept pose.
    EXPECT_EQ(s.cam->pt, 0);
    // ChangeCamState2 re-targets even with the state unchanged.
    s.world.Step(5);
    // The state is already Car, where ChangeCamState would do nothing. The frames stepped before
    // this gave pt time to move, so the zero below shows a restart.
    s.manager->ChangeCamState2(TPSCamStates::Car, s.player);
    EXPECT_EQ(s.pivot->transform().parent(), &s.player->transform());
    EXPECT_EQ(s.cam->pt, 0);
    // The pivot glides back to the player.
    s.manager->ChangeCamState(TPSCamStates::TPS, s.player);
    s.world.StepSeconds(2);
    // The pivot was created with no local offset, so the end of the glide is the player's own
    // position.
    ExpectNear(s.pivot->transform().position(), {1, 0, 2}, 1e-3f);
}

TEST(CameraManager, CameraSwitchButtonAlternatesWithNearPlanes) {
    // One press of the button: the index before it, then the index, type and near plane after it.
    struct Press {
        int startIndex;
        int index;
        CamType type;
        float nearPlane;
    };
    // Each row starts at the index the previous one ended on, so the rows depend on their order.
    // The nearer plane in first person keeps close objects from being cut away.
    const Press sequence[] = {
        {0, 1, CamType::Orbit, 0.3f},
        {1, 0, CamType::FPS, 0.12f},
        {0, 1, CamType::Orbit, 0.3f},
        {1, 0, CamType::FPS, 0.12f},
    };
    // One scene serves all rows, because every press builds on the one before.
    CameraScene s;
    s.world.Step(1);
    for (const Press& p : sequence) {
        SCOPED_TRACE(p.startIndex);
        EXPECT_EQ(s.manager->camTypeindex, p.startIndex);
        s.manager->ChangeCamType();
        EXPECT_EQ(s.manager->camTypeindex, p.index);
        EXPECT_EQ(s.manager->camType, p.type);
        EXPECT_FLOAT_EQ(s.camera->nearClipPlane, p.nearPlane);
    }
    // An index of -1 gives first person; below that it only counts up.
    s.manager->camTypeindex = -1;
    // From -1 the count reaches 0, the first-person index.
    s.manager->ChangeCamType();
    EXPECT_EQ(s.manager->camType, CamType::FPS);
    EXPECT_EQ(s.manager->camTypeindex, 0);
    // Set back to Orbit so that an unwanted switch to first person would be visible in the next
    // press.
    s.manager->camType = CamType::Orbit;
    s.manager->camTypeindex = -3;
    s.manager->ChangeCamType();
    // -3 counts up to -2, which stands for no camera type, so the type is left as it was.
    EXPECT_EQ(s.manager->camTypeindex, -2);
    EXPECT_EQ(s.manager->camType, CamType::Orbit);
}

TEST(CameraManager, DeathLookGradesShowsThePanelAndSlowsTime) {
    CameraScene s;
    // Nothing hands the grading to the manager; it only has to sit on the same camera object
    // before the first step.
    auto& grading = s.cameraObject->AddComponent<engine::ColorGrading>();
    engine::SceneObject& panel = s.world.Create("GameOver");
    s.manager->gameOverUI = &panel;
    // The texture name and the 0.8 are what the grading must carry during the death look; the main
    // filter's values must replace them afterwards.
    s.manager->deathFilter = {true, "DeathLUT", 0.8f};
    s.manager->mainFilter = {true, "MainLUT", 1};
    s.world.Step(1);
    EXPECT_FALSE(panel.activeSelf());  // hidden at start

    s.manager->isGameOverFilter(true);
    EXPECT_EQ(grading.lookupTexture, "DeathLUT");
    EXPECT_FLOAT_EQ(grading.contribution, 0.8f);
    EXPECT_TRUE(panel.activeSelf());
    // The death look asks for half speed. Time scale is requested by name, so this request can
    // stand beside the pause.
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.5f);

    // The pause opened during the death look is not undone when the look ends.
    engine::Time::RequestTimeScale("pause", 0);
    s.manager->isGameOverFilter(false);
    EXPECT_EQ(grading.lookupTexture, "MainLUT");
    EXPECT_FLOAT_EQ(grading.contribution, 1);
    EXPECT_FALSE(panel.activeSelf());
    // Ending the look withdraws its own request alone, so the pause still holds time at 0. Writing
    // a plain 1 here would have unpaused the game.
    EXPECT_EQ(engine::Time::timeScale(), 0);
    engine::Time::ClearTimeScale("pause");
    EXPECT_EQ(engine::Time::timeScale(), 1);

    // A camera destroyed during the death look leaves no slow motion behind.
    s.manager->isGameOverFilter(true);
    // Nobody ends the look this time, so the component must withdraw its request as it goes. The
    // step after this lets the destruction take effect.
    s.world.engine().Destroy(s.cameraObject);
    s.world.Step(1);
    EXPECT_EQ(engine::Time::timeScale(), 1);
}

TEST(OrbitCamMouse, SpeedsUseTheStoredSensitivities) {
    // Each case gives the change in wanted yaw and tilt expected from a single frame.
    struct Case {
        const char* name;
        bool touch;
        TPSCamStates state;
        float yawPerFrame, tiltPerFrame;  // with lookX 1 and lookY 0.5 over 0.02 s
    };
    // Stored orbit sensitivity 0.9, aiming 0 (reads as 0.6).
    const Case cases[] = {
        {"keyboard ignores the sensitivity", false, TPSCamStates::TPS, 200 * 0.02f,
         -0.5f * 100 * 0.02f},
        {"touch scales by the orbit sensitivity", true, TPSCamStates::TPS, 150 * 0.9f * 0.02f,
         -0.5f * 80 * 0.9f * 0.02f},
        {"touch while aiming uses the aim sensitivity", true, TPSCamStates::AimView,
         150 * 0.6f * 0.02f, -0.5f * 80 * 0.6f * 0.02f},
    };
    // Worked out, yaw and tilt change by 4 and -1 on the keyboard, 2.7 and -0.72 by touch, and 1.8
    // and -0.48 by touch while aiming. A positive lookY lowers the tilt.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraScene s;
        s.world.prefs().SetFloat(Constants::cameraSensivityPrefConst, 0.9f);
        // A stored 0 would leave aiming by touch unable to turn, so it is replaced by 0.6 on
        // loading.
        s.world.prefs().SetFloat(Constants::aimSensivityPrefConst, 0);
        s.mouse->mobileRotateSpeed = 150;
        s.mouse->mobileTiltSpeed = 80;
        s.world.Step(1);
        EXPECT_FLOAT_EQ(s.mouse->camSensivity, 0.9f);
        EXPECT_FLOAT_EQ(s.mouse->aimSensivity, 0.6f);
        s.manager->ChangeCamState(c.state);
        // The handler holds still so its values can be set by hand.
        s.input->SetEnabled(false);
        s.input->isMobileControl = c.touch;
        s.input->lookX = 1;
        s.input->lookY = 0.5f;
        // Read after the state change, so the differences below hold this one frame of input and
        // nothing else.
        const float yaw = s.cam->Rotation, tilt = s.cam->Tilt;
        s.world.Step(1);
        EXPECT_NEAR(s.cam->Rotation - yaw, c.yawPerFrame, 1e-4f);
        EXPECT_NEAR(s.cam->Tilt - tilt, c.tiltPerFrame, 1e-4f);
    }
}

TEST(OrbitCamMouse, ScrollZoomsTheWantedDistance) {
    CameraScene s;
    s.world.Step(1);
    s.manager->ChangeCamState(TPSCamStates::Bike);  // keeps the wanted distance as set
    // 10 leaves room on both sides of the default limits of 2 and 32, so clamping cannot hide the
    // result.
    s.cam->Distance = 10;
    Input::ScriptHold("Mouse ScrollWheel", 0.1f);
    s.world.Step(2);
    Input::ScriptRelease("Mouse ScrollWheel");
    // Steps once more after the release to show that two held frames count as two. Each takes off
    // 0.1 * 500 * 0.02 = 1, so 10 becomes 8.
    s.world.Step(1);
    EXPECT_NEAR(s.cam->Distance, 10 - 0.1f * 500 * 0.02f * 2, 1e-3f);
}

TEST(OrbitCamMouse, CursorIsCapturedOnlyWhileTheCameraIsThePlayers) {
    CameraScene s;
    s.world.Step(1);
    // One moment of play and whether the cursor should be captured in it.
    struct Stage {
        const char* name;
        float pause;  // time scale requested by the pause, < 0: none
        CamType type;
        bool allowRotate;
        bool locked;
    };
    const Stage stages[] = {
        {"playing", -1, CamType::Orbit, true, true},
        {"paused", 0, CamType::Orbit, true, false},
        {"resumed", -1, CamType::Orbit, true, true},
        {"first person", -1, CamType::FPS, true, true},
        {"browsing a shop", -1, CamType::Cinematic, true, false},
        {"rotation off", -1, CamType::Orbit, false, false},
    };
    // The stages run in order on one scene, so "resumed" checks that the cursor is captured again
    // after "paused" let it go.
    for (const Stage& st : stages) {
        SCOPED_TRACE(st.name);
        if (st.pause >= 0)
            engine::Time::RequestTimeScale("pause", st.pause);
        else
            engine::Time::ClearTimeScale("pause");
        s.manager->camType = st.type;
        s.mouse->AllowRotate = st.allowRotate;
        // Frames still run at time scale 0, and the cursor has to be freed in them or a pause menu
        // could not be clicked.
        s.world.Step(1);
        EXPECT_EQ(Input::cursorLockState() == engine::CursorLockMode::Locked, st.locked);
        // Visibility is the opposite of the lock: a free cursor must be seen, a captured one
        // hidden.
        EXPECT_EQ(Input::cursorVisible(), !st.locked);
    }
}

TEST(OrbitCamKeys, AxesTurnAndKeysZoom) {
    CameraScene s;
    auto& keys = s.cameraObject->AddComponent<OrbitCamKeys>();
    s.world.Step(1);
    // Uses the Bike state because it leaves the wanted distance as set, so the keys alone change
    // it.
    s.manager->ChangeCamState(TPSCamStates::Bike);
    s.cam->Distance = 4;
    const float yaw = s.cam->Rotation;
    Input::ScriptHold("Horizontal", 1);
    Input::ScriptHold("F", 1);
    s.world.Step(10);
    Input::ResetScripted();
    // A frame without input, to show that nothing is counted after the keys are let go.
    s.world.Step(1);
    // Ten frames at 100 degrees a second turn 20 degrees, and F at 10 units a second moves the
    // distance from 4 to 6.
    EXPECT_NEAR(s.cam->Rotation - yaw, keys.RotateSpeed * 0.02f * 10, 1e-3f);
    EXPECT_NEAR(s.cam->Distance, 4 + keys.ZoomSpeed * 0.02f * 10, 1e-3f);
    Input::ScriptHold("R", 1);
    s.world.Step(6);
    Input::ResetScripted();
    s.world.Step(1);
    // Six frames of R take back 1.2 of the 2 gained, leaving 4.8.
    EXPECT_NEAR(s.cam->Distance, 4 + keys.ZoomSpeed * 0.02f * (10 - 6), 1e-3f);
}

TEST(CameraEffects, ShakeJittersThenReturnsExactly) {
    CameraScene s;
    engine::SceneObject& rig = s.world.Create("ShakeRig", s.cameraObject);
    // A resting place other than zero, so returning to the origin instead of the original position
    // would fail.
    rig.transform().SetLocalPosition({0.25f, 0.5f, -1});
    auto& shake = rig.AddComponent<CameraEffects>();
    s.world.Step(1);
    EXPECT_EQ(shake.camTransform.get(), &rig);
    // The state of the simulation's random numbers, compared at the end: a shake that drew from
    // them would change the outcome of play.
    const auto simulation = engine::Random::state();
    shake.shakeDuration = 0.3f;
    s.world.Step(1);
    const Vector3 jitter = rig.transform().localPosition() - Vector3{0.25f, 0.5f, -1};
    EXPECT_GT(jitter.magnitude(), 0);
    // The offset stays within a sphere of radius shakeAmount; the small extra allows for rounding.
    EXPECT_LE(jitter.magnitude(), shake.shakeAmount + 1e-5f);
    // Longer than the 0.3 s of shake. The remaining time must then read exactly 0 and the position
    // be restored exactly, so repeated shakes cannot drift.
    s.world.StepSeconds(0.5f);
    EXPECT_EQ(shake.shakeDuration, 0);
    EXPECT_EQ(rig.transform().localPosition(), (Vector3{0.25f, 0.5f, -1}));
    EXPECT_EQ(engine::Random::state(), simulation);  // the shake draws cosmetic numbers only
}

TEST(CameraFollowers, FollowPlayerLookAtAndTheSteeredWheel) {
    engine::testing::World world;
    engine::SceneObject& player = world.Create("Player");
    // Turned about all three axes, so a follower that copied more than the yaw would be caught.
    player.transform().SetPositionAndRotation({3, 1, -4}, Quaternion::Euler(20, 75, 10));
    engine::SceneObject& marker = world.Create("Marker");
    marker.transform().SetPositionAndRotation({0, 50, 0}, Quaternion::Euler(60, 0, 5));
    marker.AddComponent<FollowPlayer>().player = &player;
    engine::SceneObject& looker = world.Create("Looker");
    looker.AddComponent<LookAt>().target = &player;
    engine::SceneObject& camLooker = world.Create("CamLooker");
    camLooker.transform().SetPosition({3, 1, 6});
    camLooker.AddComponent<CamLookAt>().target = &player;
    world.Step(1);
    // Over the player at its own height, with its own pitch and roll and the player's yaw.
    ExpectNear(marker.transform().position(), {3, 50, -4});
    // 60 and 5 are the marker's own angles and 75 is the player's yaw. The tolerance is wider
    // because the angles are converted back from a quaternion.
    ExpectNear(marker.transform().eulerAngles(), {60, 75, 5}, 1e-2f);
    // The looker stands at the origin, so the direction to the player is the player's position,
    // normalized.
    ExpectNear(looker.transform().forward(), Vector3{3, 1, -4}.normalized());
    // Both stand at x = 3 and y = 1, so looking from z = 6 to z = -4 is straight along -z.
    ExpectNear(camLooker.transform().forward(), {0, 0, -1});

    // The visual wheel: the collider's rotation turned by the steering angle about its up.
    struct Case {
        const char* name;
        Quaternion collider;
        float steer;
        Quaternion expect;
    };
    // Yaw angles about the same up axis add, 90 - 20 = 70. On the slope the order counts: the
    // steering is multiplied on the right, so the wheel turns about its own tilted up and not the
    // world's.
    const Case cases[] = {
        {"straight", Quaternion::identity, 0, Quaternion::identity},
        {"steered right", Quaternion::identity, 30, Quaternion::Euler(0, 30, 0)},
        {"on a car facing east", Quaternion::Euler(0, 90, 0), -20, Quaternion::Euler(0, 70, 0)},
        {"on a car pitched down a slope", Quaternion::Euler(10, 0, 0), 30,
         Quaternion::Euler(10, 0, 0) * Quaternion::Euler(0, 30, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(Quaternion::Angle(SteeredWheelRotation(c.collider, c.steer), c.expect), 1e-3f);
    }
}

// Scene files set tunables by these names: each type is registered with the defaults the game
// is tuned for.
TEST(CameraRegistration, TypesAndDefaults) {
    // A default is held as a double whatever the field's type, so true is written as 1 and an
    // enumeration as its number.
    struct Case {
        const char* type;
        const char* field;
        double value;
    };
    const Case cases[] = {
        {"OrbitCam", "Distance", 16},
        {"OrbitCam", "Rotation", 0},
        {"OrbitCam", "Tilt", 45},
        {"OrbitCam", "Smoothing", 1},
        {"OrbitCam", "ZoomDampening", 5},
        {"OrbitCam", "RotationDampening", 5},
        {"OrbitCam", "TiltDampening", 5},
        {"OrbitCam", "MinDistance", 2},
        {"OrbitCam", "MaxDistance", 32},
        {"OrbitCam", "MinRotation", -180},
        {"OrbitCam", "MaxRotation", 180},
        {"OrbitCam", "MinTilt", -15},
        {"OrbitCam", "MaxTilt", 85},
        {"OrbitCam", "CollisionDetection", 1},
        {"OrbitCam", "CameraRadius", 0.5},
        {"OrbitCam", "AutoSetIgnoreLayers", 0},
        {"OrbitCam", "CollisionIgnoreLayerMask", 0},
        {"OrbitCam", "FollowBehind", 0},
        {"OrbitCam", "FollowRotationOffset", 0},
        {"OrbitCam", "camState", 0},
        {"OrbitCam", "isCollision", 0},
        {"OrbitCam", "t", 0},
        {"OrbitCam", "pt", 0},
        {"OrbitCam", "offsett", 0},
        {"OrbitCamMouse", "LockCursorOnMouseDown", 1},
        {"OrbitCamMouse", "AllowRotate", 1},
        {"OrbitCamMouse", "RotateSpeed", 200},
        {"OrbitCamMouse", "AllowTilt", 1},
        {"OrbitCamMouse", "TiltSpeed", 100},
        {"OrbitCamMouse", "AllowZoom", 1},
        {"OrbitCamMouse", "ZoomSpeed", 500},
        {"OrbitCamKeys", "AllowRotate", 1},
        {"OrbitCamKeys", "RotateSpeed", 100},
        {"OrbitCamKeys", "AllowZoom", 1},
        {"OrbitCamKeys", "ZoomSpeed", 10},
        {"OrbitCamKeys", "ZoomUsesInputAxis", 0},
        {"OrbitCamKeys", "ZoomOutKey", double(engine::KeyCode::F)},
        {"OrbitCamKeys", "ZoomInKey", double(engine::KeyCode::R)},
        {"OrbitCamKeys", "AllowTilt", 1},
        {"OrbitCamKeys", "TiltSpeed", 50},
        {"CameraManager", "camType", 1},
        {"CameraManager", "tpsCamState", 0},
        {"CameraManager", "camTypeindex", 0},
        {"CameraEffects", "shakeDuration", 0},
        {"CameraEffects", "shakeAmount", 0.7},
        {"CameraEffects", "decreaseFactor", 1},
        {"AutoFocus", "threshold", 0.5},
        {"AutoFocus", "RayDistance", 45},
        {"AutoFocus", "damp", 5},
        {"AutoExposureHost", "Speed", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "." + c.field);
        const engine::TypeInfo* type = engine::TypeRegistry::Find(c.type);
        ASSERT_NE(type, nullptr);
        const engine::FieldInfo* field = type->FindField(c.field);
        ASSERT_NE(field, nullptr);
        // A newly created instance holds the defaults a scene object gets when its file leaves the
        // field out.
        auto instance = type->create();
        const void* at = field->Address(instance.get());
        double got = 0;
        // The address is untyped, so the registered kind decides how it is read; reading a bool as
        // a float would run past the field.
        switch (field->type->kind) {
            case engine::ValueKind::Float:
                got = *static_cast<const float*>(at);
                break;
            case engine::ValueKind::Bool:
                got = *static_cast<const bool*>(at);
                break;
            case engine::ValueKind::Int:
            case engine::ValueKind::Enum:
                got = double(engine::ReadInteger(*field->type, at));
                break;
            default:
                // FAIL leaves the test at once, so a field of another kind cannot be compared as 0
                // and pass by chance.
                FAIL() << "unexpected kind";
        }
        // Fields are floats, and 0.7 as a float is not quite 0.7 as a double, so equality would be
        // too strict.
        EXPECT_NEAR(got, c.value, 1e-6);
    }
    // Names the scene files use for the enumerations and keys.
    EXPECT_STREQ(engine::ValueTypeOf<TPSCamStates>().EnumName(3), "Car");
    EXPECT_STREQ(engine::ValueTypeOf<CamType>().EnumName(2), "Cinematic");
    EXPECT_STREQ(engine::ValueTypeOf<engine::KeyCode>().EnumName(int64_t(engine::KeyCode::F)), "F");
    // These types are checked for their names alone, as no default of theirs is listed above.
    for (const char* name : {"FollowPlayer", "FollowTransform", "LookAt", "CamLookAt"}) {
        EXPECT_NE(engine::TypeRegistry::Find(name), nullptr) << name;
    }
    const engine::TypeInfo* orbit = engine::TypeRegistry::Find("OrbitCam");
    auto instance = orbit->create();
    // The offsets are vectors and do not fit the table of numbers, so they are read from a real
    // object. The cast also proves that the registered name creates this class.
    const auto* cam = dynamic_cast<const OrbitCam*>(instance.get());
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->idleOffset, (Vector3{0.4f, 1.85f, 0}));
    EXPECT_EQ(cam->aimOffset, (Vector3{0.6f, 1.8f, 0}));
}

}  // namespace
}  // namespace game
