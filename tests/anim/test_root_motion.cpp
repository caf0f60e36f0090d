// Root motion without a physics body: the clip's displacement and turn move the transform, the
// same distance whatever the update rate; OnAnimatorMove takes it over when a component wants it.
#include <gtest/gtest.h>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "tests/anim/AnimTestSupport.h"

namespace engine {
namespace {

using testing::AddAnimator;

AnimationClip TurningWalk() {
    AnimationClip c;
    c.name = "TurningWalk";
    c.length = 1;
    c.loop = true;
    c.rootPosition.z = AnimationCurve::Linear(0, 0, 1, 1);        // 1 m a pass
    c.rootPosition.x = AnimationCurve::EaseInOut(0, 0, 1, 0.2f);  // and a sway
    c.rootYaw = AnimationCurve::Linear(0, 0, 1, 90);              // a quarter turn a pass
    return c;
}

TEST(ClipRootMotion, StepsComposeToTheWholeWhateverTheirCount) {
    const AnimationClip clip = TurningWalk();
    const RootDelta whole = clip.RootMotion(0.1f, 2.6f);
    for (int steps : {1, 3, 7, 50, 100, 250}) {
        SCOPED_TRACE(steps);
        RootDelta sum;
        for (int i = 0; i < steps; ++i) {
            const float a = 0.1f + 2.5f * float(i) / float(steps);
            const float b = 0.1f + 2.5f * float(i + 1) / float(steps);
            sum = sum.Then(clip.RootMotion(a, b));
        }
        EXPECT_NEAR(sum.position.x, whole.position.x, 1e-4f);
        EXPECT_NEAR(sum.position.z, whole.position.z, 1e-4f);
        EXPECT_NEAR(sum.yaw, whole.yaw, 1e-3f);
    }
    EXPECT_NEAR(whole.yaw, 225.0f, 1e-3f);
    // Played backwards it comes home.
    const RootDelta back = whole.Then(clip.RootMotion(2.6f, 0.1f));
    EXPECT_NEAR(back.position.magnitude(), 0.0f, 1e-4f);
    EXPECT_NEAR(back.yaw, 0.0f, 1e-3f);
}

TEST(ClipRootMotion, ALoopPassTurnsTheFollowingPasses) {
    const AnimationClip clip = TurningWalk();
    // Four quarter turns of 1 m (plus sway) close a square.
    const RootDelta square = clip.RootMotion(0, 4);
    EXPECT_NEAR(square.position.magnitude(), 0.0f, 1e-4f);
    EXPECT_NEAR(square.yaw, 360.0f, 1e-3f);
    // A clip that does not loop stands still past its end.
    AnimationClip once = clip;
    once.loop = false;
    const RootDelta tail = once.RootMotion(0.5f, 3.0f);
    const RootDelta toEnd = once.RootMotion(0.5f, 1.0f);
    EXPECT_EQ(tail.position, toEnd.position);
    EXPECT_EQ(tail.yaw, toEnd.yaw);
    EXPECT_EQ(once.RootMotion(1.5f, 2.5f).position, Vector3::zero);
}

class RootMotion : public ::testing::Test {
protected:
    void SetUp() override {
        testing::LoadSample();
        // One looping turn and nothing to leave it for.
        testing::LoadFixture("TurnFixture", R"({"clips": [{"name": "TurnWalk", "length": 1.2,
            "loop": true, "rootPosition": {"z": [[0, 0], [1, 0.8]], "x": [[0, 0], [0.5, 0.3], [1, 0]]},
            "rootYaw": [[0, 0], [1, 90]]}],
          "controllers": [{"name": "Turn", "layers": [{"name": "Base", "stateMachine": {"states": [
            {"name": "Turn", "clip": "TurnWalk"}]}}]}]})");
    }
    testing::World world;
};

TEST_F(RootMotion, MovesTheTransformAlongItsFacing) {
    Animator& a = AddAnimator(world, "Sample");
    a.transform().SetRotation(Quaternion::Euler(0, 90, 0));  // facing +x
    a.SetFloat("Speed", 0.5f);
    a.Play("Locomotion");
    world.StepSeconds(2.0f);
    const Vector3 p = a.transform().position();
    EXPECT_NEAR(p.x, 3.0f, 1e-3f);  // the walk is 1.5 m/s
    EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    EXPECT_NEAR(a.velocity().x, 1.5f, 1e-3f);
    EXPECT_NEAR(a.deltaPosition().x, 0.03f, 1e-5f);
    EXPECT_EQ(a.deltaRotation(), Quaternion::identity);
}

TEST_F(RootMotion, DistanceAndTurnAreTheSameAt50And100UpdatesPerSecond) {
    struct Case {
        const char* name;
        float dt;
        int frames;
        AnimatorUpdateMode mode;
    };
    const Case cases[] = {
        {"50 frames per second", 0.02f, 60, AnimatorUpdateMode::Normal},
        {"100 frames per second", 0.01f, 120, AnimatorUpdateMode::Normal},
        {"unscaled, 100 frames per second", 0.01f, 120, AnimatorUpdateMode::UnscaledTime},
        {"in the fixed step, frames of 0.05 s", 0.05f, 24, AnimatorUpdateMode::AnimatePhysics},
    };
    Vector3 firstPos;
    Quaternion firstRot;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        testing::World w;
        Animator& a = AddAnimator(w, "Turn");
        a.updateMode = c.mode;
        w.Step(c.frames, c.dt);  // 1.2 s: one pass, 0.8 m ahead while turning 90 degrees
        const Vector3 p = a.transform().position();
        const Quaternion q = a.transform().rotation();
        EXPECT_NEAR(q.eulerAngles().y, 90.0f, 0.5f);
        if (i == 0) {
            firstPos = p;
            firstRot = q;
            EXPECT_GT(p.magnitude(), 0.4f);
        } else {
            EXPECT_NEAR(Vector3::Distance(p, firstPos), 0.0f, 1e-4f);
            EXPECT_NEAR(Quaternion::Angle(q, firstRot), 0.0f, 0.05f);
        }
    }
}

TEST_F(RootMotion, TheSameRunTwiceEndsBitForBitTheSame) {
    auto run = [](Vector3& position, Quaternion& rotation, float& time) {
        testing::World w;
        Animator& a = AddAnimator(w, "Sample");
        for (int f = 0; f < 300; ++f) {
            a.SetFloat("Speed", float(f % 90) / 90.0f, 0.1f, 0.02f);
            a.SetFloat("WalkStartAngle", float(f % 7) * 15.0f);
            if (f % 60 == 0) a.SetTrigger("Jump");
            if (f == 100) a.SetBool("StartWalk", true);
            if (f == 130) a.SetBool("StartWalk", false);
            w.Step(1, f % 3 == 0 ? 0.016f : 0.021f);
        }
        position = a.transform().position();
        rotation = a.transform().rotation();
        time = a.GetCurrentStateInfo(0).normalizedTime;
    };
    Vector3 p1, p2;
    Quaternion q1, q2;
    float t1, t2;
    run(p1, q1, t1);
    run(p2, q2, t2);
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(q1, q2);
    EXPECT_EQ(t1, t2);
    EXPECT_GT(p1.magnitude(), 1.0f);  // it did go somewhere
}

TEST_F(RootMotion, OffKeepsThePlaceButStillReportsTheDelta) {
    Animator& a = AddAnimator(world, "Sample");
    a.applyRootMotion = false;
    a.SetFloat("Speed", 1.0f);
    a.Play("Locomotion");
    world.StepSeconds(1.0f);
    EXPECT_EQ(a.transform().position(), Vector3::zero);
    EXPECT_NEAR(a.deltaPosition().z, 4.0f * 0.02f, 1e-4f);  // the run: 3.2 m in 0.8 s
    // A vertical clip moves a transform up and down too.
    a.applyRootMotion = true;
    a.Play("Jump", 0, 0.0f);
    world.StepSeconds(0.5f);
    EXPECT_NEAR(a.transform().position().y, 1.0f, 0.02f);
}

// Takes the root motion and applies half of it.
struct HalfMover : Behaviour {
    Animator* animator = nullptr;
    int moves = 0;
    bool builtin = false;
    void OnAnimatorMove() override {
        ++moves;
        if (builtin) {
            animator->ApplyBuiltinRootMotion();
            return;
        }
        transform().SetPosition(transform().position() + animator->deltaPosition() * 0.5f);
    }
};

TEST_F(RootMotion, OnAnimatorMoveTakesItOver) {
    Animator& a = AddAnimator(world, "Sample");
    auto& mover = a.sceneObject().AddComponent<HalfMover>();
    mover.animator = &a;
    a.SetFloat("Speed", 0.5f);
    a.Play("Locomotion");
    world.StepSeconds(2.0f);
    EXPECT_EQ(mover.moves, 100);
    EXPECT_NEAR(a.transform().position().z, 1.5f, 1e-3f);  // half of 3 m
    // Off as well when applyRootMotion is off: the component decides.
    a.applyRootMotion = false;
    mover.builtin = true;
    world.StepSeconds(2.0f);
    EXPECT_NEAR(a.transform().position().z, 4.5f, 1e-3f);
    // A disabled component gives it back.
    a.applyRootMotion = true;
    mover.SetEnabled(false);
    world.StepSeconds(2.0f);
    EXPECT_NEAR(a.transform().position().z, 7.5f, 1e-3f);
}

// Children share the state's normalised time, so a blend moves at
// sum(weight * distance per pass) / sum(weight * pass length).
TEST_F(RootMotion, BlendTreesMixTheirChildrensMotion) {
    struct Case {
        const char* name;
        float h, v;
        Vector3 perSecond;  // expected velocity
    };
    const Case cases[] = {
        {"forward", 0, 1, {0, 0, 1.5f}},
        {"right", 1, 0, {1.2f, 0, 0}},
        {"left", -1, 0, {-1.2f, 0, 0}},
        {"back", 0, -1, {0, 0, -1.2f}},
        {"half right: idle (2 s) and right (1 s) half each", 0.5f, 0, {0.6f / 1.5f, 0, 0}},
        {"still", 0, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::World w;
        Animator& a = AddAnimator(w, "Sample");
        a.SetBool("Strafing", true);
        a.SetFloat("Horizontal", c.h);
        a.SetFloat("Vertical", c.v);
        a.Play("Strafe");
        w.Step(10);
        EXPECT_NEAR(a.velocity().x, c.perSecond.x, 1e-3f);
        EXPECT_NEAR(a.velocity().z, c.perSecond.z, 1e-3f);
    }
    // The 1D locomotion tree: half way between walk and run.
    testing::World w;
    Animator& a = AddAnimator(w, "Sample");
    a.SetFloat("Speed", 0.75f);
    a.Play("Locomotion");
    w.Step(10);
    const float perPass = 0.5f * 1.5f + 0.5f * 3.2f, length = 0.5f * 1.0f + 0.5f * 0.8f;
    EXPECT_NEAR(a.velocity().z, perPass / length, 1e-3f);
    EXPECT_NEAR(a.GetCurrentStateInfo(0).length, length, 1e-5f);
    a.SetFloat("MoveSpeed", 2.0f);  // the state's speed parameter
    w.Step(1);
    EXPECT_NEAR(a.velocity().z, 2.0f * perPass / length, 1e-3f);
    EXPECT_FLOAT_EQ(a.GetCurrentStateInfo(0).speedMultiplier, 2.0f);
}

}  // namespace
}  // namespace engine
