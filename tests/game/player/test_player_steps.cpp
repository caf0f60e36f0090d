// The player's decisions as plain steps, without a scene: the movement basis per camera type, the
// walk/run intensity, the jump rule, the stopping foot, the combat facing and the death cycle.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Math.h"
#include "game/player/TPSCharacter.h"
#include "game/player/TPSUserControls.h"

namespace game {
namespace {

using engine::Quaternion;
using engine::Vector3;

// Feeds the player's decision functions with tables of cases and compares the results, with no
// world, input or animator behind them. Most of the functions are plain mappings from arguments to
// result. StepIntensity and StepDeathCycle instead keep their state in variables that the caller
// owns and passes in again on the next call, so their tests call them in a loop with the 0.02 s
// step. Expected values are written out in the tables, and where float rounding decides the step,
// the test repeats the same sum.
void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// False for NaN and for infinity, the two results that dividing a vector by a zero length could
// give.
bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The basis forward is the camera's forward laid flat: pitched 30 degrees down and yawed 90 it is
// about (0.87, -0.5, 0), which becomes (1, 0, 0). The right vector is expected just as the camera
// has it, since a camera without roll already has a level one.
TEST(PlayerSteps, MovementBasisPerCameraType) {
    // A camera yawed 90° (looking along +x) and pitched 30° down; a player yawed -90 (along -x).
    const Quaternion camYaw90 = Quaternion::Euler(30, 90, 0);
    // Its forward is (0, -1, 0), so nothing is left once the height is dropped. The result must be
    // zero, not NaN, while sideways movement still works.
    const Quaternion camDown = Quaternion::Euler(90, 0, 0);  // straight down
    const Quaternion player = Quaternion::Euler(0, -90, 0);
    struct Case {
        const char* name;
        CamType type;
        bool hasCamera;
        Quaternion camera;
        Vector3 forward, right;
    };
    // The row without a camera still passes the yawed camera's vectors, to show that hasCamera
    // alone decides and the vectors are then ignored.
    const Case cases[] = {
        {"orbit, camera yaw 90",
         CamType::Orbit,
         true,
         camYaw90,
         {1, 0, 0},
         camYaw90 * Vector3::right},
        {"orbit, camera straight down: no forward", CamType::Orbit, true, camDown, Vector3::zero,
         camDown * Vector3::right},
        {"orbit without a camera: world axes",
         CamType::Orbit,
         false,
         camYaw90,
         {0, 0, 1},
         {1, 0, 0}},
        {"cinematic: world axes", CamType::Cinematic, true, camYaw90, {0, 0, 1}, {1, 0, 0}},
        {"first person: the player's own axes",
         CamType::FPS,
         true,
         camYaw90,
         {-1, 0, 0},
         {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MoveBasis b = ComputeMoveBasis(c.type, c.hasCamera, c.camera * Vector3::forward,
                                             c.camera * Vector3::right, player * Vector3::forward,
                                             player * Vector3::right);
        ExpectNear(b.forward, c.forward);
        ExpectNear(b.right, c.right);
        // Pushing the stick forward moves along the basis, never by NaN.
        const Vector3 move = 1.0f * b.forward + 0.0f * b.right;
        EXPECT_TRUE(Finite(move));
        ExpectNear(move, c.forward);
    }
}

// The height is dropped before normalising, so a steep vector still gives full length: (0, -5, 2)
// becomes (0, 0, 1), not the 0.37 that normalising first would leave. The limit itself counts as
// too short: a length of 1e-5 gives zero, 2e-5 a unit vector.
TEST(PlayerSteps, FlatDirectionDropsHeightAndGivesZeroForVerticalOrTinyVectors) {
    struct Case {
        const char* name;
        Vector3 in, out;
    };
    const Case cases[] = {
        {"level", {3, 0, 4}, {0.6f, 0, 0.8f}},
        {"pitched", {0, -5, 2}, {0, 0, 1}},
        {"straight down", {0, -1, 0}, Vector3::zero},
        {"length 1e-5 exactly", {1e-5f, 0, 0}, Vector3::zero},
        {"just above 1e-5", {2e-5f, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(FlatDirection(c.in), c.out);
    }
}

// The input length is capped at 1 before walking halves it, so a keyboard diagonal of 1.41 settles
// at 0.5 and not at 0.71. Running uses the whole length.
TEST(PlayerSteps, IntensitySettlesAtHalfWalkingAndFullRunning) {
    struct Case {
        const char* name;
        float magnitude;  // length of the previous step's raw input
        bool run;
        float settles;
    };
    const Case cases[] = {
        {"walking, full stick", 1, false, 0.5f},
        {"walking, keyboard diagonal (1, 1)", std::sqrt(2.0f), false, 0.5f},
        {"walking, half stick", 0.5f, false, 0.25f},
        {"running", 1, true, 1},
        {"at rest", 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The blend used while walking is runT and the one used while running is walkT; the names
        // are crossed. Both start at 0 here, and 500 steps are 10 s, far beyond the 2 s a blend
        // needs to reach 1.
        float f = 0, runT = 0, walkT = 0;
        for (int i = 0; i < 500; ++i)
            StepIntensity(f, runT, walkT, c.magnitude, c.run, 0.02f);
        EXPECT_NEAR(f, c.settles, 1e-5f);
    }
}

TEST(PlayerSteps, TheApproachStiffensOverTwoSecondsAfterASwitch) {
    // Walking for a long time: runT is 1, so the walk target is reached in one step.
    float f = 0, runT = 1, walkT = 0;
    // With the blend already at 1 a single step lands on the target: full stick while walking
    // gives 0.5.
    StepIntensity(f, runT, walkT, 1, false, 0.02f);
    EXPECT_FLOAT_EQ(f, 0.5f);
    // Switching to run: walkT restarts at 0 and grows 0.5/s, the blend with it.
    f = 0.5f;
    // One step after the switch the new blend is 0.5 * 0.02 = 0.01 and is applied at once, so the
    // intensity covers 1% of the remaining 0.5 and reaches 0.505. The other blend drops to 0,
    // ready for switching back.
    StepIntensity(f, runT, walkT, 1, true, 0.02f);
    EXPECT_FLOAT_EQ(runT, 0);
    EXPECT_FLOAT_EQ(walkT, 0.01f);
    EXPECT_FLOAT_EQ(f, 0.5f + 0.5f * 0.01f);
    // Together with the step above these make 100 steps of 0.01, which brings the blend to 1 apart
    // from rounding.
    for (int i = 0; i < 99; ++i)
        StepIntensity(f, runT, walkT, 1, true, 0.02f);
    EXPECT_NEAR(walkT, 1.0f, 1e-5f);  // 2 s after the switch
    EXPECT_NEAR(f, 1.0f, 1e-4f);
    // It is capped at 1.
    StepIntensity(f, runT, walkT, 1, true, 0.02f);
    // Without the cap this step would give 1.01, and the blend would carry the intensity past its
    // target.
    EXPECT_FLOAT_EQ(walkT, 1);
}

// The first row meets all the conditions, and each later row breaks exactly one of them, so a
// failing row names the condition that was lost.
TEST(PlayerSteps, JumpTable) {
    struct Case {
        const char* name;
        // Filled by position with six bools: reordering the members of JumpRequest would still
        // compile and quietly change what the rows mean.
        JumpRequest r;
        bool jumps;
    };
    // jump, crouch, action, swimming, canJump, grounded
    const Case cases[] = {
        {"on the ground", {true, false, false, false, true, true}, true},
        {"no request", {false, false, false, false, true, true}, false},
        {"crouching (C held)", {true, true, false, false, true, true}, false},
        {"during an action", {true, false, true, false, true, true}, false},
        {"swimming", {true, false, false, true, true, true}, false},
        {"in a traversal volume (canJump false)", {true, false, false, false, false, true}, false},
        {"in the air", {true, false, false, false, true, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JumpAllowed(c.r), c.jumps);
    }
}

// A foot is chosen only below a forward amount of 0.2; at exactly 0.2 the player still counts as
// moving and both flags stay false. The animation time keeps counting over loops, so only its
// fraction matters: 2.3 + 0.4 = 2.7 gives phase 0.7, the left foot.
TEST(PlayerSteps, StoppingFootFromTheOffsetCycle) {
    struct Case {
        const char* name;
        float forwardAmount, normalizedTime;
        bool lu, ru;
    };
    // With the default offset 0.4: phase = frac(time + 0.4); left foot from 0.5 on.
    const Case cases[] = {
        {"early in the cycle", 0.1f, 0.0f, false, true},    // 0.4
        {"phase exactly 0.5", 0.1f, 0.1f, true, false},     // 0.5
        {"late in the cycle", 0.1f, 0.55f, true, false},    // 0.95
        {"wrapped past the end", 0.1f, 0.7f, false, true},  // 0.1
        {"third pass", 0.1f, 2.3f, true, false},            // 0.7
        {"still moving", 0.2f, 0.3f, false, false},        {"walking", 0.5f, 0.3f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StoppingFoot f = StopFoot(c.forwardAmount, c.normalizedTime, 0.4f);
        // The phase is worked out again here as well as listed in the table, so both the rule and
        // the hand-computed rows are checked.
        if (c.forwardAmount < 0.2f) {
            // Exactly one foot leads, as the phase says.
            const float phase = engine::Mathf::Repeat(c.normalizedTime + 0.4f, 1);
            EXPECT_NE(f.isStopLU, f.isStopRU);
            EXPECT_EQ(f.isStopLU, phase >= 0.5f);
        } else {
            EXPECT_FALSE(f.isStopLU);
            EXPECT_FALSE(f.isStopRU);
        }
        EXPECT_EQ(f.isStopLU, c.lu);
        EXPECT_EQ(f.isStopRU, c.ru);
    }
}

// The turn and the camera state are separate answers. Firing turns the player but leaves the state
// alone; aiming does both, and needs a selected tier above 0. Driving or first person stops both,
// while canResetCamState false stops only the state change.
TEST(PlayerSteps, CombatFacingAndCameraStates) {
    using S = TPSCamStates;
    struct Case {
        const char* name;
        CombatFacingInput in;
        bool faceCamera, change;
        S state;
    };
    // Sets the members by name, so the rows depend on this parameter order and not on the layout
    // of CombatFacingInput.
    auto in = [](bool fire, bool aim, int tier, CamType type, S state, bool inside, bool driving,
                 bool canReset) {
        CombatFacingInput i;
        i.fire = fire;
        i.aim = aim;
        i.selectedTier = tier;
        i.camType = type;
        i.camState = state;
        i.isInsideBuilding = inside;
        i.driving = driving;
        i.canResetCamState = canReset;
        return i;
    };
    const CamType O = CamType::Orbit, F = CamType::FPS;
    const Case cases[] = {
        {"aim with bare hands (tier 0): nothing", in(false, true, 0, O, S::TPS, false, false, true),
         false, false, S::TPS},
        {"aim with a gun: face the camera, aim view",
         in(false, true, 2, O, S::TPS, false, false, true), true, true, S::AimView},
        {"aim released: back to the third-person view",
         in(false, false, 2, O, S::AimView, false, false, true), false, true, S::TPS},
        {"released inside a gun shop: the aim view stays",
         in(false, false, 2, O, S::AimView, true, false, true), false, false, S::TPS},
        {"fire held: face the camera, state untouched",
         in(true, false, 0, O, S::TPS, false, false, true), true, false, S::TPS},
        {"fire held in first person: no turn", in(true, false, 2, F, S::TPS, false, false, true),
         false, false, S::TPS},
        {"aim with a gun in first person: nothing",
         in(false, true, 2, F, S::TPS, false, false, true), false, false, S::TPS},
        {"driving a car with a latched aim: the car view stays",
         in(false, true, 2, O, S::Car, false, true, true), false, false, S::TPS},
        {"driving, fire held: no turn", in(true, false, 2, O, S::Car, false, true, true), false,
         false, S::TPS},
        {"vehicle holds the camera (canResetCamState false): turn only",
         in(false, true, 2, O, S::TPS, false, false, false), true, false, S::TPS},
        {"vehicle holds the camera, aim view left alone",
         in(false, false, 2, O, S::AimView, false, false, false), false, false, S::TPS},
        {"nothing held in the third-person view",
         in(false, false, 0, O, S::TPS, false, false, true), false, false, S::TPS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CombatFacing f = DecideCombatFacing(c.in);
        EXPECT_EQ(f.faceCamera, c.faceCamera);
        EXPECT_EQ(f.changeCamState, c.change);
        // The state means something only when a change is asked for; the rows without one carry
        // TPS merely to fill the column.
        if (c.change) {
            EXPECT_EQ(f.camState, c.state);
        }
    }
}

// The caller's timer and state drive the cycle: state 0 begins a death, state 1 waits, and the
// respawn puts both back to 0.
TEST(PlayerSteps, DeathCycleBeginsOnceAndRespawnsAfterTwoAndAHalfSeconds) {
    float timer = 0;
    int state = 0;
    int begins = 0, respawnStep = -1;
    float expectTimer = 0;  // the same float sum, to find the step the timer reaches 1
    int expectStep = -1;
    for (int step = 1; step <= 200 && respawnStep < 0; ++step) {
        // Adds the same amount in the same order as the function under test, the first step
        // included, so rounding falls the same way. A respawn after 2.5 s means about 0.008 a
        // step, nominally 125 steps, but the float sum may need one more.
        expectTimer += kDeathTimerRate * 0.02f;
        if (expectStep < 0 && expectTimer >= 1) expectStep = step;
        switch (StepDeathCycle(timer, state, 0.02f)) {
            case DeathStep::Begin:
                ++begins;
                EXPECT_EQ(step, 1);
                EXPECT_EQ(state, 1);
                break;
            case DeathStep::Respawn:
                respawnStep = step;
                break;
            case DeathStep::None:
                EXPECT_EQ(state, 1);
                break;
        }
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(respawnStep, expectStep);
    // The tolerance is one 0.02 s step and a little for rounding.
    EXPECT_NEAR(respawnStep * 0.02f, 2.5f, 0.021f);
    EXPECT_EQ(state, 0);
    // Exactly 0, since anything left over would shorten the wait of the next death.
    EXPECT_EQ(timer, 0);
    // A new death starts over.
    EXPECT_EQ(StepDeathCycle(timer, state, 0.02f), DeathStep::Begin);
}

}  // namespace
}  // namespace game
