// The player in its development scene, driven through the input service: standing on flat ground
// and slopes, jumping, falling, stopping, turning on the spot, aiming, first-person yaw, dying and
// respawning.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/anim/AnimationAssets.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/shell/Constants.h"
#include "tests/game/player/PlayerFixture.h"

namespace game::testing {
namespace {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

// Steps the loaded scene frame by frame and reads back what the character, controls, body,
// animator and cameras did. Each test, and each row of a table, builds its own PlayerLab, so
// nothing carries over, and it stops at once if ok() finds a part missing. A hold or press counts
// from the next frame, the input handler publishes it in that frame's update, and the physics step
// after that is the first to act on it, so many tests step twice before looking. Flags the handler
// would write over are set with the handler disabled.
constexpr float kSlope = 20;  // degrees, the lab's slope
// Has to match the player's place in the scene file: some tests never call Place and measure from
// here whether the player has moved.
const Vector3 kSpawn{0, 0, -20};

// A point on the lab's slope, s metres up along it from its foot at (10, 0, -10).
Vector3 OnSlope(float s) {
    // The slope rises towards +z. Two metres up it is y = 2 * sin 20° = 0.68 and z = -10 + 2 * cos
    // 20° = -8.12.
    const float a = kSlope * Mathf::Deg2Rad;
    return {10, s * std::sin(a), -10 + s * std::cos(a)};
}

TEST(PlayerWorld, AStandingPlayerIsGroundedOnFlatGroundAndOnTheSlope) {
    struct Case {
        const char* name;
        Vector3 at;
        Vector3 normal;
    };
    const float a = kSlope * Mathf::Deg2Rad;
    // The slope point is raised by 2 cm so the capsule does not start inside the surface. The
    // expected normal leans back towards the foot of the slope: about (0, 0.94, -0.34).
    const Case cases[] = {
        {"flat ground at the spawn", kSpawn, Vector3::up},
        {"the 20 degree slope", OnSlope(2) + Vector3{0, 0.02f, 0}, {0, std::cos(a), -std::sin(a)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerLab lab;
        ASSERT_TRUE(lab.ok());
        lab.Place(c.at);
        lab.Step(10);  // settle
        // Taken after settling, so the short drop onto the slope does not count as sliding.
        const Vector3 settled = lab.position();
        lab.StepSeconds(2);
        EXPECT_TRUE(lab.character->m_IsGrounded);
        EXPECT_FALSE(lab.character->isFalling);
        // Exactly 0, because the timer must not gather time while there is ground; otherwise a
        // long stand would end in a fall.
        EXPECT_EQ(lab.character->groundTimer, 0);
        EXPECT_TRUE(lab.animator->applyRootMotion);
        EXPECT_NEAR(lab.character->m_GroundNormal.y, c.normal.y, 1e-3f);
        EXPECT_NEAR(lab.character->m_GroundNormal.z, c.normal.z, 1e-3f);
        EXPECT_LT((lab.position() - settled).magnitude(), 0.01f);  // it stands, it does not slide
        EXPECT_EQ(lab.BaseState(), "Base Layer.No Weapon.Walking.Idle");
    }
}

TEST(PlayerWorld, TheGroundRayReachesSlopesUpToItsDerivedLimit) {
    // A capsule of radius r resting on a slope of angle t has its lowest axis point
    // r·(1/cos t − 1) above the surface; the ray reaches that far below the feet.
    const float r = 0.3f;
    // How far below the feet the ray ends: its whole length is the skin plus the check distance of
    // 0.1, and the lift is the part above the feet.
    const float reach = TPSCharacter::kGroundRaySkin + 0.1f - TPSCharacter::kGroundRayLift;
    for (float deg : {0.0f, 10.0f, 20.0f, 30.0f, 40.0f}) {
        SCOPED_TRACE(deg);
        PlayerLab lab;
        ASSERT_TRUE(lab.ok());
        engine::SceneObject& ramp = lab.world.Create("Ramp");
        // The negative pitch raises the +z end. The box is a unit cube before scaling, so the
        // local point (0, 0.5, 0) is the middle of its top face at any angle.
        ramp.transform().SetPositionAndRotation({20, 0, 15}, Quaternion::Euler(-deg, 0, 0));
        ramp.transform().SetLocalScale({4, 1, 8});
        ramp.AddComponent<engine::BoxCollider>();
        const Vector3 top = ramp.transform().TransformPoint({0, 0.5f, 0});
        // For a radius of 0.3 the gap is 0 on the flat, about 0.019 at 20 degrees, 0.046 at 30 and
        // 0.092 at 40.
        const float gap = r * (1 / std::cos(deg * Mathf::Deg2Rad) - 1);
        lab.Place(top + Vector3{0, gap + 0.005f, 0});
        lab.Step(3);
        // Compared with the computed reach and not a fixed angle, so the expectation follows if
        // the ray constants change.
        EXPECT_EQ(lab.character->m_IsGrounded, gap < reach) << "gap " << gap;
    }
}

// Checks the jump rule through the whole path from key to body velocity. As in the plain table,
// each refused row breaks one condition only.
TEST(PlayerWorld, JumpTable) {
    struct Case {
        const char* name;
        bool jump, crouch, action, swimming, canJump, grounded;
        bool jumps;
    };
    const Case cases[] = {
        {"Space on the ground", true, false, false, false, true, true, true},
        {"no Space", false, false, false, false, true, true, false},
        {"crouching with C", true, true, false, false, true, true, false},
        {"during a traversal action", true, false, true, false, true, true, false},
        {"swimming", true, false, false, true, true, true, false},
        {"inside a traversal volume (canJump false)", true, false, false, false, false, true,
         false},
        {"in the air", true, false, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerLab lab;
        ASSERT_TRUE(lab.ok());
        lab.Place(c.grounded ? kSpawn : kSpawn + Vector3{0, 3, 0});
        // The airborne row takes a single step, enough for the ground check to notice the missing
        // ground while the player is still nearly 3 m up.
        lab.Step(c.grounded ? 5 : 1);
        // Without this a row could pass for the wrong reason, such as a refused jump from a player
        // that never stood.
        ASSERT_EQ(lab.character->m_IsGrounded, c.grounded);
        lab.character->isAction = c.action;
        lab.character->isSwimming = c.swimming;
        lab.character->canJump = c.canJump;
        // Held a frame before Space is pressed, so crouching is already in force when the jump
        // request arrives.
        if (c.crouch) lab.Hold("C");
        lab.Step(1);  // C is held in the physics steps from the next frame on
        if (c.jump) lab.Press("Space");
        lab.Step(2);  // the press is sampled, then the fixed step sees it
        EXPECT_EQ(lab.character->isJump, c.jumps);
        if (c.jumps) {
            // The jump step set 12 m/s; one physics step of gravity has acted since.
            EXPECT_NEAR(lab.body->velocity().y, 12 - 9.81f * 0.02f, 0.5f);
            // With root motion off, the body's velocity carries the jump and the animation does
            // not.
            EXPECT_FALSE(lab.animator->applyRootMotion);
        } else if (c.grounded) {
            EXPECT_LT(std::abs(lab.body->velocity().y), 0.1f);
        }
    }
}

// Follows the ray length through one jump: 0.2 on the jump step, 0.01 while rising, and the
// original length again once the upward speed is down to kRisingSpeed. The short ray keeps the
// ground just left from counting as a landing.
TEST(PlayerWorld, TheGroundRayIsShortWhileRisingAndBackOnceDescending) {
    PlayerLab lab;
    ASSERT_TRUE(lab.ok());
    lab.Step(5);
    const float original = lab.character->m_OrigGroundCheckDistance;
    EXPECT_FLOAT_EQ(original, 0.1f);
    lab.input->jump = true;  // what Space held gives, for exactly one physics step
    // With the handler off its update cannot overwrite the flag, so the test alone decides which
    // step sees the request.
    lab.input->SetEnabled(false);
    lab.Step(1);
    lab.input->jump = false;
    EXPECT_TRUE(lab.character->isJump);
    EXPECT_FALSE(lab.character->m_IsGrounded);
    EXPECT_FLOAT_EQ(lab.character->m_GroundCheckDistance, 0.2f);  // the jump step
    bool sawRising = false, sawDescending = false, landed = false;
    float peak = 0;
    // The bound is 4 s, while the flight takes about 1.2 s: 12 m/s against 19.62 m/s² is 0.61 s up
    // and the same down.
    for (int i = 0; i < 200 && !landed; ++i) {
        // Must be read before the step: the character picks the ray length from the velocity it
        // finds at the start, and by the end of the step that has changed.
        const float vy = lab.body->velocity().y;  // as the next step's airborne handling sees it
        lab.Step(1);
        peak = Mathf::Max(peak, lab.position().y);
        if (lab.character->m_IsGrounded) {
            landed = true;
        } else if (vy <= TPSCharacter::kRisingSpeed) {
            sawDescending = true;
            EXPECT_FLOAT_EQ(lab.character->m_GroundCheckDistance, original);
        } else {
            sawRising = true;
            EXPECT_FLOAT_EQ(lab.character->m_GroundCheckDistance, 0.01f);
        }
    }
    EXPECT_TRUE(sawRising && sawDescending && landed);
    // Landing clears the flag; left set, it would keep the player in the jump.
    EXPECT_FALSE(lab.character->isJump);
    // 12 m/s against twice the world's gravity (the multiplier 2): v² / (2·2g) high.
    EXPECT_NEAR(peak, 12 * 12 / (2 * 2 * 9.81f), 0.3f);
}

TEST(PlayerWorld, FallingStartsAfterExactly0Point8SecondsWithoutGround) {
    PlayerLab lab;
    ASSERT_TRUE(lab.ok());
    // High enough to stay in the air for the 1.1 s checked below: even at twice the world's
    // gravity that is a drop of about 12 m.
    lab.Place(kSpawn + Vector3{0, 15, 0});
    // The step on which the timer's float sum first reaches 0.8.
    float timer = 0;
    int expected = 0;
    // Nominally 0.8 / 0.02 = 40 steps, but the float sum may reach the limit a step later, so the
    // count comes from the same additions.
    while (timer < TPSCharacter::kFallDelay) {
        timer += kFrame;
        ++expected;
    }
    int fellAt = 0;
    for (int step = 1; step <= 60 && !fellAt; ++step) {
        lab.Step(1);
        if (lab.character->isFalling) fellAt = step;
        if (!fellAt) {
            // Until the delay is over the player is not treated as falling, so a short gap
            // underfoot does not interrupt the animation's movement.
            EXPECT_TRUE(lab.animator->applyRootMotion) << step;
        }
    }
    EXPECT_EQ(fellAt, expected);
    EXPECT_FALSE(lab.animator->applyRootMotion);
    // 0.3 s gives the animator time to finish its transition into the fall state.
    lab.Step(15);
    EXPECT_EQ(lab.BaseState(), "Base Layer.Fall");
    // Landing ends it.
    lab.StepSeconds(3);
    EXPECT_TRUE(lab.character->m_IsGrounded);
    EXPECT_FALSE(lab.character->isFalling);
    EXPECT_TRUE(lab.animator->applyRootMotion);
}

TEST(PlayerWorld, NoFallingWhileAnActionLayerStatePlaysOrARagdollIsActive) {
    // The player's controller with a state other than "null" playing on layer 2.
    std::string error;
    // It needs three layers, since layer 2 is the one looked at, and Climb is its default state,
    // so the layer is busy from the start without a transition.
    ASSERT_TRUE(engine::AnimationAssets::LoadText(
        R"({"controllers": [{"name": "PlayerBusyActions", "layers": [
              {"name": "Base Layer", "stateMachine": {"states": [{"name": "Idle"}]}},
              {"name": "Upper Body", "stateMachine": {"states": [{"name": "null"}]}},
              {"name": "Actions", "stateMachine": {"defaultState": "Climb",
                  "states": [{"name": "null"}, {"name": "Climb"}]}}]}]})",
        "PlayerBusyActions.json", error))
        << error;
    struct Case {
        const char* name;
        bool busyLayer, ragdoll;
    };
    const Case cases[] = {{"layer 2 busy", true, false}, {"ragdoll", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerLab lab;
        ASSERT_TRUE(lab.ok());
        if (c.busyLayer)
            lab.animator->SetController(
                engine::AnimationAssets::FindController("PlayerBusyActions"));
        PlayerTestAccess::SetRagdoll(*lab.character, c.ragdoll);
        // From 40 m the player is still in the air after 1.5 s, so the missing fall cannot be put
        // down to a landing.
        lab.Place(kSpawn + Vector3{0, 40, 0});
        lab.StepSeconds(1.5f);
        EXPECT_FALSE(lab.character->m_IsGrounded);
        EXPECT_FALSE(lab.character->isFalling);
        // The timer must stay at 0, not merely fail to trigger: once the block ends, the full 0.8
        // s starts afresh.
        EXPECT_EQ(lab.character->groundTimer, 0);
    }
}

// The player has to be grounded before driving starts, because the test is about that old answer
// being kept while no ray is cast.
TEST(PlayerWorld, WhileDrivingTheGroundCheckIsSkippedAndTheLastStatePersists) {
    PlayerLab lab;
    ASSERT_TRUE(lab.ok());
    lab.Step(5);
    ASSERT_TRUE(lab.character->m_IsGrounded);
    PlayerTestAccess::SetDriving(*lab.character, true);
    // Also keeps the player hanging 5 m up. A falling body could land within the 1.5 s and be
    // grounded for real, which would prove nothing.
    lab.body->SetKinematic(true);  // as boarding makes it
    lab.Place(kSpawn + Vector3{0, 5, 0});
    lab.StepSeconds(1.5f);
    EXPECT_TRUE(lab.character->m_IsGrounded);
    EXPECT_FALSE(lab.character->isFalling);
}

// Walking comes from the held stick, running from the run flag with the stick at rest. The 2.5 s
// go past the 2 s the blend needs to reach 1, so the intensity has arrived and not just come
// close.
TEST(PlayerWorld, WalkingAndRunningIntensitySettle) {
    struct Case {
        const char* name;
        bool run;
        float intensity;
    };
    for (const Case& c : {Case{"walking", false, 0.5f}, Case{"running", true, 1.0f}}) {
        SCOPED_TRACE(c.name);
        PlayerLab lab;
        ASSERT_TRUE(lab.ok());
        lab.Step(1);
        if (c.run)
            lab.input->run = true;  // the keyboard never writes run: the scene (or touch) does
        else
            lab.Hold("Vertical", 1);
        lab.StepSeconds(2.5f);
        EXPECT_NEAR(lab.character->m_ForwardAmount, c.intensity, 1e-3f);
        EXPECT_NEAR(lab.animator->GetFloat("InputMagnitude"), c.intensity, 1e-3f);
        EXPECT_EQ(lab.BaseState(), "Base Layer.No Weapon.Walking.Locomotion");
    }
}

// Within one physics step the character writes the animator's axes and the intensity from the
// stored move vector, and stores the new one only afterwards. New input therefore reaches the
// controls one step before the animation.
TEST(PlayerWorld, TheAnimationAxesAndTheIntensityTargetLagOneStep) {
    PlayerLab lab;
    ASSERT_TRUE(lab.ok());
    lab.Step(5);
    lab.Hold("Vertical", 1);
    lab.Step(1);  // sampled; the handler publishes it in this frame's update
    lab.Step(1);  // the first physics step that sees it
    EXPECT_FLOAT_EQ(lab.controls->m_Move.z, 1);
    EXPECT_FLOAT_EQ(lab.character->moveVector.y, 1);         // stored after Move
    EXPECT_FLOAT_EQ(lab.animator->GetFloat("Vertical"), 0);  // written from the step before
    EXPECT_FLOAT_EQ(lab.character->m_ForwardAmount, 0);
    lab.Step(1);
    EXPECT_FLOAT_EQ(lab.animator->GetFloat("Vertical"), 1);
    // Only above 0, since the intensity approaches its 0.5 over several steps.
    EXPECT_GT(lab.character->m_ForwardAmount, 0);
}

// The run flag alone counts as a full push forward: the controls give a move of length 1 along the
// flattened camera forward although no axis is held.
TEST(PlayerWorld, RunWithTheStickAtRestRunsAlongTheCamerasForward) {
    PlayerLab lab;
    ASSERT_TRUE(lab.ok());
    lab.orbit->SnapTo(4, 90, 10);  // the camera looks along +x
    lab.Step(5);
    lab.input->run = true;
    lab.Step(2);
    EXPECT_NEAR(lab.controls->m_CamForward.x, 1, 1e-4f);
    EXPECT_NEAR(lab.controls->m_Move.x, 1, 1e-4f);
    // A tolerance of 0 makes this an exact comparison.
    EXPECT_NEAR(lab.character->moveVector.y, 1, 0);
    const Vector3 start = lab.position();
    lab.StepSeconds(3);
    const Vector3 moved = lab.position() - start;
    // Three seconds at 5.5 m/s would be 16.5 m; 8 m leaves room for the turn from yaw 0 and for
    // the build-up of the intensity.
    EXPECT_GT(moved.x, 8);
    EXPECT_LT(std::abs(moved.z), 1.5f);
    EXPECT_NEAR(lab.yaw(), 90, 3);
}

TEST(PlayerWorld, StoppingChoosesOneFootFromTheBaseLayersTime) {
    PlayerLab lab;
    ASSERT_TRUE(lab.ok());
    lab.Step(1);
    lab.Hold("Vertical", 1);
    lab.StepSeconds(2);
    // While walking neither flag may be set, or the check for one foot after the release would say
    // nothing.
    ASSERT_FALSE(lab.character->isStopLU || lab.character->isStopRU);
    lab.Release("Vertical");
    float timeBefore = 0;
    for (int i = 0; i < 100 && lab.character->m_ForwardAmount >= 0.2f; ++i) {
        // Stored before each step, so when the loop ends it holds the time that the step crossing
        // 0.2 worked with, not the later time left by that step's animation update.
        timeBefore = lab.animator->GetCurrentStateInfo(0).normalizedTime;
        lab.Step(1);
    }
    ASSERT_LT(lab.character->m_ForwardAmount, 0.2f);
    // The step read the time the last animation update left: the one seen before it.
    const StoppingFoot expect =
        StopFoot(lab.character->m_ForwardAmount, timeBefore, lab.character->m_RunCycleLegOffset);
    EXPECT_NE(lab.character->isStopLU, lab.character->isStopRU);
    EXPECT_EQ(lab.character->isStopLU, expect.isStopLU);
    EXPECT_EQ(lab.animator->GetBool("IsStopLU"), lab.character->isStopLU);
    EXPECT_EQ(lab.animator->GetBool("IsStopRU"), lab.character->isStopRU);
    lab.Step(8);  // past the cross-fade
    EXPECT_EQ(lab.BaseState(),
              std::string("Base Layer.No Weapon.Walking.Stop ") + (expect.isStopLU ? "LU" : "RU"));
    // Long enough for the stop clip to play out and hand over to Idle.
    lab.StepSeconds(1.5f);
    EXPECT_EQ(lab.BaseState(), "Base Layer.No Weapon.Walking.Idle");
    const Vector3 rest = lab.position();
    // After the stop nothing may creep: over half a second the player moves less than a
    // millimetre.
    lab.StepSeconds(0.5f);
    EXPECT_LT((lab.position() - rest).magnitude(), 1e-3f);
}

// The start-walking state turns the player by target matching. The test waits for matching to
// begin and end in that state and reads the yaw right there, before the walk that follows can
// change it.
TEST(PlayerWorld, TurningOnTheSpotEndsFacingTheRequestedDirection) {
    struct Case {
        const char* name;
        const char* axis;
        float value;
        float turn;  // degrees
    };
    const Case cases[] = {
        {"right", "Horizontal", 1, 90},
        {"left", "Horizontal", -1, -90},
        {"back", "Vertical", -1, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerLab lab;
        ASSERT_TRUE(lab.ok());
        lab.StepSeconds(1);
        lab.Hold(c.axis, c.value);
        bool entered = false, matched = false;
        float yawAtMatchEnd = 0, widest = 0;
        for (int i = 0; i < 100; ++i) {
            lab.Step(1);
            // Keeps the largest size seen, because the parameter is not at its full angle on every
            // step. The sign is dropped, as turning back may read as 180 or -180.
            widest = Mathf::Max(widest, std::abs(lab.animator->GetFloat("WalkStartAngle")));
            const engine::AnimatorStateInfo info = lab.animator->GetCurrentStateInfo(0);
            if (info.IsName("Base Layer.No Weapon.Walking.Start Walking Blend Tree")) {
                entered = true;
                if (lab.animator->isMatchingTarget()) matched = true;
            }
            // Matched stays true once set, so this is the first step on which matching has ended
            // after running.
            if (matched && !lab.animator->isMatchingTarget()) {
                yawAtMatchEnd = lab.yaw();
                break;
            }
        }
        ASSERT_TRUE(entered);
        // If matching never ran, the yaw below would still be its initial 0 and the message would
        // mislead.
        ASSERT_TRUE(matched);
        EXPECT_NEAR(widest, std::abs(c.turn), 0.01f);  // the whole turn, asked for at the start
        // The match ends at 0.9 of the state: exactly facing the direction asked for.
        EXPECT_NEAR(Mathf::DeltaAngle(yawAtMatchEnd, c.turn), 0, 0.1f);
    }
}

// The same decisions as in the plain table, but seen in the camera manager's state and the
// player's yaw. The player starts at yaw 0 and the camera at 90, so turning and not turning cannot
// be confused.
TEST(PlayerWorld, AimFacingAndCameraStates) {
    using S = TPSCamStates;
    struct Case {
        const char* name;
        int tier;
        bool aim, fire, inside, driving, canReset;
        S before;
        S after;
        bool turns;  // ends facing the camera (yaw 90)
    };
    // The last two rows differ in what is blocked: driving stops both the turn and the state
    // change, while canResetCamState false keeps Tank but still lets the player turn.
    const Case cases[] = {
        {"aim with bare hands: no aim view", 0, true, false, false, false, true, S::TPS, S::TPS,
         false},
        {"aim with a gun: aim view, facing the camera", 2, true, false, false, false, true, S::TPS,
         S::AimView, true},
        {"released: back to the third-person view", 2, false, false, false, false, true, S::AimView,
         S::TPS, false},
        {"released inside a gun shop: the aim view stays", 2, false, false, true, false, true,
         S::AimView, S::AimView, false},
        {"fire held: facing the camera, state kept", 0, false, true, false, false, true, S::TPS,
         S::TPS, true},
        {"driving a car: the car view stays, no turn", 2, true, false, false, true, true, S::Car,
         S::Car, false},
        {"a vehicle holds the camera: no state change", 2, true, false, false, false, false,
         S::Tank, S::Tank, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerLab lab;
        ASSERT_TRUE(lab.ok());
        lab.orbit->SnapTo(4, 90, 10);  // the camera looks along +x
        lab.Step(5);
        // The flags as the touch controls hold them (aim latched, fire held).
        lab.input->SetEnabled(false);
        lab.input->aim = c.aim;
        lab.input->fire = c.fire;
        // Set before the first step with the new flags, so that step decides from this state.
        lab.cameras->ChangeCamState(c.before);
        lab.character->isInsideBuilding = c.inside;
        lab.character->canResetCamState = c.canReset;
        PlayerTestAccess::SetSelectedTier(*lab.character, c.tier);
        PlayerTestAccess::SetDriving(*lab.character, c.driving);
        lab.Step(10);
        EXPECT_EQ(lab.cameras->tpsCamState, c.after);
        EXPECT_NEAR(lab.yaw(), c.turns ? 90 : 0, 0.5f);
    }
}

// A click is down for one frame only. The first step samples it, the second sees it and changes
// the view, and the third finds no aim and goes back. Tier 2 is needed, since bare hands give no
// aim view.
TEST(PlayerWorld, AKeyboardAimClickGivesTheAimViewForItsStepOnly) {
    PlayerLab lab;
    ASSERT_TRUE(lab.ok());
    lab.Step(5);
    PlayerTestAccess::SetSelectedTier(*lab.character, 2);
    lab.Press("Mouse1");
    lab.Step(2);  // sampled, then seen by the physics step through the press view
    EXPECT_EQ(lab.cameras->tpsCamState, TPSCamStates::AimView);
    lab.Step(1);
    EXPECT_EQ(lab.cameras->tpsCamState, TPSCamStates::TPS);
}

// Look deltas arrive once per frame but are used in physics steps, so they must be gathered and
// each spent once. Thirty frames of 2 at sensitivity 0.8 give 48 degrees; applying the current
// delta on every physics step would give about 24 at 100 frames/s and 96 at 25.
TEST(PlayerWorld, FirstPersonYawTakesEachLookDeltaOnceWhateverTheFrameRate) {
    struct Case {
        const char* name;
        float frame;  // s: 0, 1 or 2 physics steps per frame
    };
    const Case cases[] = {{"100 frames/s", 0.01f}, {"50 frames/s", 0.02f}, {"25 frames/s", 0.04f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerLab lab;
        ASSERT_TRUE(lab.ok());
        // Written before the first step, because the character takes the sensitivity from the
        // settings when it starts.
        lab.world.prefs().SetFloat(Constants::fpsSensivityPrefConst, 0.8f);
        lab.cameras->camType = CamType::FPS;
        lab.Step(5);
        ASSERT_FLOAT_EQ(lab.character->fpsSensivity, 0.8f);
        lab.Hold("Mouse X", 2);  // look delta 2 in every frame
        const int frames = 30;
        lab.world.Step(frames, c.frame);
        lab.Release("Mouse X");
        lab.world.Step(5, c.frame);              // the frames' last deltas reach a physics step
        const float expect = frames * 2 * 0.8f;  // each frame's delta once
        EXPECT_NEAR(Mathf::DeltaAngle(0, lab.yaw()), expect, 1e-2f);
    }
}

// Values of 0 or less fall back to 0.6 just like a missing one: 0 would stop the view from
// turning, and a negative one would reverse it.
TEST(PlayerWorld, FpsSensitivityComesFromTheSettingsWithAFallback) {
    struct Case {
        const char* name;
        bool stored;
        float value, expect;
    };
    const Case cases[] = {{"never saved", false, 0, 0.6f},
                          {"stored 0", true, 0, 0.6f},
                          {"stored negative", true, -1, 0.6f},
                          {"stored 0.35", true, 0.35f, 0.35f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerLab lab;
        ASSERT_TRUE(lab.ok());
        // The scene is already loaded here, yet the value still counts, as the character has not
        // read the settings before its first step.
        if (c.stored) lab.world.prefs().SetFloat(Constants::fpsSensivityPrefConst, c.value);
        lab.Step(1);
        EXPECT_FLOAT_EQ(lab.character->fpsSensivity, c.expect);
    }
}

TEST(PlayerWorld, SwimmingTurnsTowardsTheInputAndKeepsItsFacingWithout) {
    PlayerLab lab;
    ASSERT_TRUE(lab.ok());
    lab.Step(5);
    lab.animator->SetEnabled(false);  // the swim states come later: no walk turns meanwhile
    lab.character->isSwimming = true;
    lab.Hold("Horizontal", 1);  // camera right: +x
    lab.Step(5);
    EXPECT_NEAR(lab.yaw(), 90, 0.5f);
    lab.Release("Horizontal");
    // Without input there is no direction to face; the yaw must stay at 90 and not swing back to
    // 0.
    lab.Step(10);
    EXPECT_NEAR(lab.yaw(), 90, 0.5f);
}

// The pivot is a child of the player and sits at its origin, so the camera follows without code
// copying the position. The frozen body rotation keeps physics from tipping the pivot along with
// the player.
TEST(PlayerWorld, TheOrbitCamerasPivotRidesOnThePlayer) {
    PlayerLab lab;
    ASSERT_TRUE(lab.ok());
    lab.Step(1);
    engine::SceneObject* pivot = lab.orbit->Target.get();
    ASSERT_NE(pivot, nullptr);
    EXPECT_EQ(pivot->transform().parent(), &lab.player->transform());
    EXPECT_NEAR((pivot->transform().position() - lab.position()).magnitude(), 0, 1e-4f);
    EXPECT_TRUE(lab.body->freezeRotationX && lab.body->freezeRotationY &&
                lab.body->freezeRotationZ);
}

TEST(PlayerWorld, WithoutAMainCameraItWarnsAndMovesAlongTheWorldAxes) {
    PlayerLab lab;
    ASSERT_TRUE(lab.ok());
    // Done before the first step, so the controls find no tagged camera when they look for it.
    lab.camera->SetTag("Untagged");
    // Makes the two outcomes differ: with this camera, stick right would move along -z, while the
    // world axes give +x.
    lab.orbit->SnapTo(4, 90, 10);
    lab.Step(1);
    EXPECT_TRUE(lab.world.LogContains(TPSUserControls::kNoCameraWarning));
    lab.Hold("Horizontal", 1);
    lab.Step(3);
    EXPECT_NEAR(lab.controls->m_CamForward.z, 1, 1e-6f);
    EXPECT_NEAR(lab.controls->m_Move.x, 1, 1e-6f);
}

TEST(PlayerWorld, ADisabledCharacterDoesNotMoveThePlayer) {
    PlayerLab lab;
    ASSERT_TRUE(lab.ok());
    lab.Step(5);
    lab.character->SetEnabled(false);
    lab.Hold("Vertical", 1);
    lab.StepSeconds(1);
    // The stick is held for a second, yet the animator stays in Idle, so the disabled character
    // passes no input on to it either.
    EXPECT_EQ(lab.BaseState(), "Base Layer.No Weapon.Walking.Idle");
    EXPECT_LT((lab.position() - kSpawn).magnitude(), 1e-3f);
}

// Follows one death from zero health to walking again: the first step does the one-time work, the
// wait ignores input, and the respawn restores health, time scale, animator flag and position.
TEST(PlayerWorld, DeathLookOnceIsDeadAndRespawnWithFullHealthAfter2Point5Seconds) {
    PlayerLab lab;
    ASSERT_TRUE(lab.ok());
    lab.Step(5);
    engine::SceneObject* respawn = lab.controls->respawnPos.get();
    ASSERT_NE(respawn, nullptr);
    engine::SceneObject* gameOver = lab.cameras->gameOverUI.get();
    ASSERT_NE(gameOver, nullptr);
    EXPECT_FALSE(gameOver->activeSelf());

    PlayerTestAccess::SetHealth(*lab.controls, 0);
    lab.Hold("Vertical", 1);  // ignored while dead
    // Read before the step that begins the death, since that step already counts towards the wait.
    const double start = lab.world.engine().time().fixedTime();
    lab.Step(1);
    EXPECT_EQ(lab.controls->deathstate, 1);
    EXPECT_TRUE(lab.animator->GetBool("isDead"));
    EXPECT_TRUE(gameOver->activeSelf());
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.5f);
    // Turned on once: hiding the panel now is not undone by later steps.
    gameOver->SetActive(false);

    bool respawned = false;
    double respawnedAt = 0;
    // At half time scale a 0.02 s frame advances the game by 0.01 s, so the 2.5 s take about 250
    // frames; 400 leaves a margin and still ends the loop if no respawn comes.
    for (int frame = 0; frame < 400 && !respawned; ++frame) {
        lab.Step(1);
        if (lab.controls->deathstate == 0) {
            respawned = true;
            respawnedAt = lab.world.engine().time().fixedTime();
        } else {
            EXPECT_FALSE(gameOver->activeSelf());
            EXPECT_TRUE(lab.animator->GetBool("isDead"));
            EXPECT_LT((lab.position() - kSpawn).magnitude(), 1e-3f);  // input does not move it
        }
    }
    ASSERT_TRUE(respawned);
    EXPECT_NEAR(respawnedAt - start, 2.5, 0.021);  // game time: twice as long in real time
    // The flag is already cleared on the respawn step, but the animator has not yet left the death
    // state.
    EXPECT_EQ(lab.BaseState(), "Base Layer.Death");
    EXPECT_FALSE(lab.animator->GetBool("isDead"));
    EXPECT_EQ(PlayerTestAccess::Health(*lab.controls), PlayerTestAccess::MaxHealth(*lab.controls));
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
    EXPECT_FALSE(gameOver->activeSelf());
    // Only x and z are compared; the height is left open.
    EXPECT_NEAR(lab.position().x, respawn->transform().position().x, 1e-4f);
    EXPECT_NEAR(lab.position().z, respawn->transform().position().z, 1e-4f);
    EXPECT_EQ(lab.controls->respawnTimer, 0);
    // Alive again: the held stick walks.
    lab.StepSeconds(2);
    // Two seconds at 1.5 m/s would be 3 m at most; 1 m allows for leaving the death state and for
    // the intensity building up again.
    EXPECT_GT(lab.position().z - respawn->transform().position().z, 1);
}

// Sends the messages by name to the player; the returned 1 says that exactly one receiver took
// each.
TEST(PlayerWorld, HitBoxMessagesSwitchTheLimbColliders) {
    PlayerLab lab;
    ASSERT_TRUE(lab.ok());
    lab.Step(1);
    // The count is asserted first, because the loops below would pass without checking anything on
    // an empty list.
    ASSERT_EQ(lab.character->handsCollider.size(), 4u);
    std::vector<engine::BoxCollider*> boxes;
    for (auto& ref : lab.character->handsCollider) {
        ASSERT_TRUE(ref);
        auto* box = ref->GetComponent<engine::BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->enabled()) << ref->name();
        boxes.push_back(box);
    }
    // Without a HitBoxManager on the limbs no hit box is of the asked limb.
    EXPECT_EQ(lab.player->SendMessage("EnableHitBox", 1), 1);
    for (auto* box : boxes)
        EXPECT_FALSE(box->enabled());
    // Switched on by hand, since the message above left them off and ResetTriggers would otherwise
    // have nothing to change.
    for (auto* box : boxes)
        box->SetEnabled(true);
    EXPECT_EQ(lab.player->SendMessage("ResetTriggers", 2), 1);
    for (auto* box : boxes)
        EXPECT_FALSE(box->enabled());
}

}  // namespace
}  // namespace game::testing
