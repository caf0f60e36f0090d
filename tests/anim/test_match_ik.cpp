// Target matching steers a body part onto a target over a window of the clip; the IK pass hands
// goals to OnAnimatorIK and bends the rig's limbs and head towards them.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/IKSolver.h"
#include "tests/anim/AnimTestSupport.h"

namespace engine {
namespace {

using testing::AddAnimator;

class Matching : public ::testing::Test {
protected:
    void SetUp() override { testing::LoadSample(); }
    testing::World world;
};

// Steps frames of dt while they stay short of `until`, then one update to exactly `until`.
void PlayTo(testing::World& w, Animator& a, float until, float dt) {
    for (int i = 0; i < 10000; ++i) {
        const AnimatorStateInfo s = a.GetCurrentStateInfo(0);
        if (s.normalizedTime + dt * s.speed / s.length >= until) break;
        w.Step(1, dt);
    }
    const AnimatorStateInfo s = a.GetCurrentStateInfo(0);
    a.Advance((until - s.normalizedTime) * s.length / s.speed);
}

// Where the climb puts the left hand when the object's pose is the clip's at time t.
Vector3 ClimbHand(const Animator& a, float t) {
    Vector3 offset;
    Quaternion q;
    EXPECT_TRUE(
        AnimationAssets::FindClip("ClimbUp")->SampleBodyPart(BodyPart::LeftHand, t, offset, q));
    return a.transform().position() + a.transform().rotation() * offset;
}

TEST_F(Matching, TheHandLandsOnTheTargetAtTheWindowsEnd) {
    struct Case {
        const char* name;
        float start, end;
        float dt;
    };
    const Case cases[] = {
        {"the climb's grab, 0..0.2", 0.0f, 0.2f, 0.02f},
        {"a later window", 0.1f, 0.5f, 0.02f},
        {"at 30 frames per second", 0.25f, 0.9f, 1.0f / 30},
        {"a window ending at the clip's end", 0.5f, 1.0f, 0.02f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::World w;
        Animator& a = AddAnimator(w, "Sample");
        a.transform().SetPosition({2, 0, 5});
        a.transform().SetRotation(Quaternion::Euler(0, 30, 0));
        a.Play("ClimbUp");
        w.Step(1, c.dt);
        // A ledge edge up and ahead of where the clip would put the hand.
        const Vector3 target = a.transform().position() + Vector3{0.4f, 1.9f, 1.1f};
        const MatchTargetWeightMask mask{{0, 1, 1}, 0};
        ASSERT_TRUE(
            a.MatchTarget(target, Quaternion::identity, BodyPart::LeftHand, mask, c.start, c.end));
        EXPECT_TRUE(a.isMatchingTarget());
        const Vector3 unmatched =
            ClimbHand(a, 0) + a.transform().rotation() * (Vector3{0, 1.5f, 0.5f} * c.end);
        PlayTo(w, a, c.end, c.dt);
        // At the end of the clip it has already handed over to Idle: the pose is still the
        // clip's last.
        const Vector3 hand = ClimbHand(a, c.end);
        EXPECT_FALSE(a.isMatchingTarget());
        EXPECT_GT(Vector3::Distance(unmatched, target), 0.1f);  // there was something to correct
        EXPECT_NEAR(hand.y, target.y, 0.01f);
        EXPECT_NEAR(hand.z, target.z, 0.01f);
    }
}

TEST_F(Matching, TheCorrectionIsSpreadOverTheWindow) {
    Animator& a = AddAnimator(world, "Sample");
    a.Play("ClimbUp");
    world.Step(1);
    const Vector3 start = a.transform().position();
    // The clip never moves sideways: a target 1 m to the side is all correction.
    ASSERT_TRUE(a.MatchTarget(start + Vector3{1, 0, 0}, Quaternion::identity, BodyPart::Root,
                              {{1, 0, 0}, 0}, 0.0f, 0.5f));
    float last = start.x;
    int moves = 0;
    while (a.GetCurrentStateInfo(0).normalizedTime < 0.5f) {
        world.Step(1);
        const float x = a.transform().position().x;
        EXPECT_GE(x, last - 1e-6f);
        EXPECT_LT(x - last, 0.1f);  // no jump: 1 m over 50 updates is 2 cm each
        moves += x > last + 1e-6f;
        last = x;
    }
    EXPECT_GT(moves, 40);
    EXPECT_NEAR(a.transform().position().x, 1.0f, 1e-3f);
}

TEST_F(Matching, ASecondRequestMidMatchAndAPassedWindowAreIgnored) {
    Animator& a = AddAnimator(world, "Sample");
    a.Play("ClimbUp");
    world.Step(1);
    const Vector3 first = a.transform().position() + Vector3{0, 1.8f, 0.9f};
    ASSERT_TRUE(
        a.MatchTarget(first, Quaternion::identity, BodyPart::LeftHand, {{0, 1, 1}, 0}, 0.0f, 0.2f));
    world.Step(3);
    // Called every frame, as a game does: later calls change nothing.
    const Vector3 other = first + Vector3{0, 1, 1};
    EXPECT_FALSE(
        a.MatchTarget(other, Quaternion::identity, BodyPart::LeftHand, {{0, 1, 1}, 0}, 0.0f, 0.2f));
    PlayTo(world, a, 0.2f, 0.02f);
    const Vector3 hand = ClimbHand(a, 0.2f);
    EXPECT_NEAR(hand.y, first.y, 0.01f);
    EXPECT_NEAR(hand.z, first.z, 0.01f);
    // The window is behind us now.
    EXPECT_FALSE(
        a.MatchTarget(other, Quaternion::identity, BodyPart::LeftHand, {{0, 1, 1}, 0}, 0.0f, 0.2f));
    EXPECT_FALSE(a.isMatchingTarget());
    // Nonsense is refused too.
    EXPECT_FALSE(
        a.MatchTarget(other, Quaternion::identity, BodyPart::LeftHand, {{0, 1, 1}, 0}, 0.9f, 0.8f));
    EXPECT_FALSE(a.MatchTarget({NAN, 0, 0}, Quaternion::identity, BodyPart::LeftHand,
                               {{0, 1, 1}, 0}, 0.5f, 0.9f));
}

TEST_F(Matching, AStateChangeCancelsIt) {
    Animator& a = AddAnimator(world, "Sample");
    a.Play("ClimbUp");
    world.Step(1);
    ASSERT_TRUE(a.MatchTarget({0, 3, 3}, Quaternion::identity, BodyPart::LeftHand, {{0, 1, 1}, 0},
                              0.0f, 0.5f));
    world.Step(5);
    a.Play("Idle");
    EXPECT_FALSE(a.isMatchingTarget());
    const Vector3 p = a.transform().position();
    world.Step(20);
    EXPECT_EQ(a.transform().position(), p);  // idle has no root motion and nothing is matched
    // During a cross-fade a request is refused: its state is about to end.
    a.SetFloat("Speed", 0.6f);
    world.Step(1);
    ASSERT_TRUE(a.IsInTransition(0));
    EXPECT_FALSE(a.MatchTarget({0, 3, 3}, Quaternion::identity, BodyPart::Root, {}, 0.0f, 1.0f));
}

TEST_F(Matching, RootRotationLandsOnTheTargetFacing) {
    // The start-walk turn: 90 degrees in the clip, matched to 45 by the window's end.
    Animator& a = AddAnimator(world, "Sample");
    a.SetFloat("WalkStartAngle", 90);
    a.Play("Start Walking Blend Tree");
    world.Step(1);
    const Quaternion want = Quaternion::Euler(0, 45, 0);
    const float now = a.GetCurrentStateInfo(0).normalizedTime;
    ASSERT_TRUE(a.MatchTarget(Vector3::zero, want, BodyPart::Root, {{0, 0, 0}, 1}, now, 0.9f));
    PlayTo(world, a, 0.9f, 0.02f);
    EXPECT_LT(Quaternion::Angle(a.transform().rotation(), want), 0.05f);
    // Completing on interrupt snaps the rest of the correction at once; the clip then plays
    // on untouched and still ends on the target.
    a.Play("Start Walking Blend Tree", 0, 0.0f);
    world.Step(1);
    const Vector3 target = a.transform().position() + Vector3{1, 0, 0};
    ASSERT_TRUE(
        a.MatchTarget(target, Quaternion::identity, BodyPart::Root, {{1, 0, 1}, 0}, 0.0f, 0.5f));
    world.Step(3);
    a.InterruptMatchTarget(true);
    EXPECT_FALSE(a.isMatchingTarget());
    PlayTo(world, a, 0.5f, 0.02f);
    const Vector3 p = a.transform().position();
    EXPECT_NEAR(p.x, target.x, 1e-3f);
    EXPECT_NEAR(p.z, target.z, 1e-3f);
}

// --- IK --------------------------------------------------------------------------------------

TEST(IKSolver, TwoBoneLimbReachesEveryReachableTarget) {
    const Vector3 a{0, 0, 0}, b{0.3f, 0, 0}, c{0.6f, 0, 0};  // a straight arm along +x
    struct Case {
        const char* name;
        Vector3 target;
    };
    const Case cases[] = {
        {"ahead and down", {0.3f, -0.3f, 0.2f}},
        {"close to the shoulder", {0.05f, 0.05f, 0.05f}},
        {"nearly straight", {0.59f, 0.0f, 0.05f}},
        {"behind", {-0.2f, 0.1f, -0.3f}},
        {"straight up", {0, 0.5f, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Quaternion upper, lower;
        ASSERT_TRUE(SolveTwoBone(a, b, c, k.target, Vector3::back, upper, lower));
        // Apply the way the rig does: lower about the joint, then the whole limb about a.
        const Vector3 c1 = b + lower * (c - b);
        const Vector3 b2 = a + upper * (b - a);
        const Vector3 c2 = a + upper * (c1 - a);
        EXPECT_NEAR(Vector3::Distance(c2, k.target), 0.0f, 1e-3f);
        EXPECT_NEAR(Vector3::Distance(a, b2), 0.3f, 1e-4f);
        EXPECT_NEAR(Vector3::Distance(b2, c2), 0.3f, 1e-4f);
    }
    // A straight limb bends its joint towards the hint.
    for (const Vector3& hint : {Vector3::back, Vector3::forward, Vector3::up}) {
        Quaternion upper, lower;
        ASSERT_TRUE(SolveTwoBone(a, b, c, {0.4f, 0, 0}, hint, upper, lower));
        const Vector3 joint = a + upper * (b - a);
        EXPECT_GT(Vector3::Dot(joint, hint), 0.1f) << hint.x << " " << hint.y << " " << hint.z;
    }
    // Out of reach: the limb points at the target at full stretch.
    Quaternion upper, lower;
    ASSERT_TRUE(SolveTwoBone(a, b, c, {0, 2, 0}, Vector3::back, upper, lower));
    const Vector3 end = a + upper * (b + lower * (c - b) - a);
    EXPECT_NEAR(end.x, 0.0f, 1e-3f);
    EXPECT_NEAR(end.y, 0.6f, 1e-3f);
    EXPECT_FALSE(SolveTwoBone(a, a, c, {0, 1, 0}, Vector3::back, upper, lower));
}

// A small rig: hips, spine, chest, neck, head, arms out to the sides (T pose), legs down.
struct Rig {
    SceneObject* root;
    SceneObject* bone[kHumanBoneCount] = {};
};

Rig BuildRig(testing::World& w, SceneObject& root) {
    Rig r{&root, {}};
    auto add = [&](HumanBone b, SceneObject& parent, Vector3 local) -> SceneObject& {
        SceneObject& o = w.Create(HumanBoneName(b), &parent);
        o.transform().SetLocalPosition(local);
        r.bone[int(b)] = &o;
        return o;
    };
    SceneObject& hips = add(HumanBone::Hips, root, {0, 1, 0});
    SceneObject& spine = add(HumanBone::Spine, hips, {0, 0.2f, 0});
    SceneObject& chest = add(HumanBone::Chest, spine, {0, 0.2f, 0});
    SceneObject& neck = add(HumanBone::Neck, chest, {0, 0.2f, 0});
    add(HumanBone::Head, neck, {0, 0.1f, 0});
    SceneObject& lua = add(HumanBone::LeftUpperArm, chest, {-0.2f, 0.15f, 0});
    SceneObject& lla = add(HumanBone::LeftLowerArm, lua, {-0.28f, 0, 0});
    add(HumanBone::LeftHand, lla, {-0.26f, 0, 0});
    SceneObject& rua = add(HumanBone::RightUpperArm, chest, {0.2f, 0.15f, 0});
    SceneObject& rla = add(HumanBone::RightLowerArm, rua, {0.28f, 0, 0});
    add(HumanBone::RightHand, rla, {0.26f, 0, 0});
    SceneObject& lul = add(HumanBone::LeftUpperLeg, hips, {-0.1f, 0, 0});
    SceneObject& lll = add(HumanBone::LeftLowerLeg, lul, {0, -0.45f, 0});
    add(HumanBone::LeftFoot, lll, {0, -0.45f, 0});
    SceneObject& rul = add(HumanBone::RightUpperLeg, hips, {0.1f, 0, 0});
    SceneObject& rll = add(HumanBone::RightLowerLeg, rul, {0, -0.45f, 0});
    add(HumanBone::RightFoot, rll, {0, -0.45f, 0});
    return r;
}

// Sets goals on chosen passes and records what each pass started with.
struct IKDriver : Behaviour {
    Animator* animator = nullptr;
    bool setGoals = true;
    Vector3 handTarget, footTarget, lookTarget;
    Quaternion handRotation = Quaternion::identity;
    float lookWeight = 0, lookClamp = 0.5f;
    int passes = 0;
    int lastLayer = -1;
    float weightAtStart = -1;
    Vector3 goalAtStart;
    void OnAnimatorIK(int layer) override {
        ++passes;
        lastLayer = layer;
        weightAtStart = animator->GetIKPositionWeight(IKGoal::LeftHand) +
                        animator->GetIKRotationWeight(IKGoal::LeftHand) +
                        animator->GetIKPositionWeight(IKGoal::RightFoot) +
                        animator->GetLookAtWeight();
        goalAtStart = animator->GetIKPosition(IKGoal::LeftHand);
        if (!setGoals) return;
        animator->SetIKPosition(IKGoal::LeftHand, handTarget);
        animator->SetIKPositionWeight(IKGoal::LeftHand, 1);
        animator->SetIKRotation(IKGoal::LeftHand, handRotation);
        animator->SetIKRotationWeight(IKGoal::LeftHand, 1);
        animator->SetIKPosition(IKGoal::RightFoot, footTarget);
        animator->SetIKPositionWeight(IKGoal::RightFoot, 1);
        animator->SetLookAtPosition(lookTarget);
        animator->SetLookAtWeight(lookWeight, 0, 1, 0, lookClamp);
    }
};

class IKPass : public ::testing::Test {
protected:
    void SetUp() override {
        testing::LoadSample();
        animator = &AddAnimator(world, "Sample");
        animator->applyRootMotion = false;
        rig = BuildRig(world, animator->sceneObject());
        animator->Rebind();
        driver = &animator->sceneObject().AddComponent<IKDriver>();
        driver->animator = animator;
        Transform& shoulder = rig.bone[int(HumanBone::LeftUpperArm)]->transform();
        driver->handTarget = shoulder.position() + Vector3{-0.2f, -0.3f, 0.25f};
        driver->handRotation = Quaternion::Euler(0, 0, 40);
        Transform& hip = rig.bone[int(HumanBone::RightUpperLeg)]->transform();
        driver->footTarget = hip.position() + Vector3{0, -0.7f, 0.3f};
    }
    Transform& Bone(HumanBone b) { return rig.bone[int(b)]->transform(); }
    testing::World world;
    Animator* animator = nullptr;
    IKDriver* driver = nullptr;
    Rig rig;
};

TEST_F(IKPass, GoalsReachTheCallbackAndResetNextPass) {
    for (int b = 0; b < kHumanBoneCount; ++b)
        EXPECT_EQ(animator->GetBoneTransform(HumanBone(b)), &rig.bone[b]->transform())
            << HumanBoneName(HumanBone(b));
    const Vector3 handAtRest = Bone(HumanBone::LeftHand).position();
    world.Step(1);
    EXPECT_EQ(driver->passes, 1);
    EXPECT_EQ(driver->lastLayer, 0);  // only the base layer asks for the IK pass
    EXPECT_NEAR(Vector3::Distance(Bone(HumanBone::LeftHand).position(), driver->handTarget), 0.0f,
                1e-3f);
    EXPECT_LT(Quaternion::Angle(Bone(HumanBone::LeftHand).rotation(), driver->handRotation), 0.1f);
    EXPECT_NEAR(Vector3::Distance(Bone(HumanBone::RightFoot).position(), driver->footTarget), 0.0f,
                1e-3f);
    // The next pass starts from nothing: weights 0, the goal at the current pose.
    world.Step(1);
    EXPECT_EQ(driver->weightAtStart, 0.0f);
    EXPECT_NEAR(Vector3::Distance(driver->goalAtStart, handAtRest), 0.0f, 1e-4f);
    // Without goals the limbs go back to the rig's pose.
    driver->setGoals = false;
    world.Step(1);
    EXPECT_NEAR(Vector3::Distance(Bone(HumanBone::LeftHand).position(), handAtRest), 0.0f, 1e-5f);
    EXPECT_EQ(Bone(HumanBone::LeftUpperArm).localRotation(), Quaternion::identity);
}

TEST_F(IKPass, HeadTurnsTowardsTheLookAtWithinItsClamp) {
    struct Case {
        const char* name;
        float weight, clamp;
        float expectAngle;  // degrees the head turns towards a target 90 degrees to its right
    };
    const Case cases[] = {
        {"full weight, unclamped", 1, 0, 90},
        {"half weight", 0.5f, 0, 45},
        {"clamped to 45 degrees", 1, 0.75f, 45},
        {"fully clamped", 1, 1, 0},
        {"no weight", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        driver->lookWeight = c.weight;
        driver->lookClamp = c.clamp;
        driver->lookTarget = Bone(HumanBone::Head).position() + Vector3{5, 0, 0};
        world.Step(1);
        const Vector3 f = Bone(HumanBone::Head).forward();
        EXPECT_NEAR(Vector3::Angle(Vector3::forward, f), c.expectAngle, 0.5f);
        EXPECT_GE(f.x, -1e-4f);  // towards the target, not away
    }
}

TEST_F(IKPass, AMissingBoneIsReportedOnceAndNothingBreaks) {
    world.engine().DestroyImmediate(rig.bone[int(HumanBone::LeftLowerArm)]);
    animator->Rebind();
    world.ClearLog();
    world.Step(5);
    int reports = 0;
    for (const std::string& l : world.logLines())
        reports += l.find("IK") != std::string::npos;
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(animator->GetBoneTransform(HumanBone::LeftLowerArm), nullptr);
    EXPECT_EQ(animator->GetBoneTransform(HumanBone::LeftHand), nullptr);  // went with its parent
    // The other limb still works.
    EXPECT_NEAR(Vector3::Distance(Bone(HumanBone::RightFoot).position(), driver->footTarget), 0.0f,
                1e-3f);
}

}  // namespace
}  // namespace engine
