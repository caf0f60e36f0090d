// Root motion on physics bodies: a dynamic body gets the clip's motion as velocity (the vertical
// only when gravity is off or the clip climbs), turns past its rotation freeze, and covers the
// same distance at 50 and 100 steps per second; a kinematic body is moved through its transform.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/anim/AnimTestSupport.h"

namespace engine {
namespace {

using testing::AddAnimator;

class BodyRootMotion : public ::testing::Test {
protected:
    void SetUp() override {
        testing::LoadSample();
        testing::LoadFixture("BodyTurnFixture", R"({"clips": [{"name": "BodyTurnWalk",
            "length": 1.2, "loop": true,
            "rootPosition": {"x": [[0, 0], [1, 0.5]], "z": [[0, 0], [1, 0.8]]},
            "rootYaw": [[0, 0], [1, 90]]}],
          "controllers": [{"name": "BodyTurn", "layers": [{"name": "Base", "stateMachine": {
            "states": [{"name": "Turn", "clip": "BodyTurnWalk"}]}}]}]})");
    }

    // A character: capsule, body (rotation frozen on every axis, as a walker's is) and animator
    // updating in the physics step.
    static Animator& Character(testing::World& w, const std::string& controller) {
        Animator& a = AddAnimator(w, controller);
        a.updateMode = AnimatorUpdateMode::AnimatePhysics;
        auto& capsule = a.sceneObject().AddComponent<CapsuleCollider>();
        capsule.radius = 0.3f;
        capsule.height = 1.8f;
        PhysicsBody& body = a.sceneObject().AddComponent<PhysicsBody>();
        body.mass = 70;
        body.freezeRotationX = body.freezeRotationY = body.freezeRotationZ = true;
        return a;
    }

    // The engine's fixed step, run by hand at any rate: animators, then physics.
    static void RunSteps(testing::World& w, Animator& a, int steps, float dt) {
        PhysicsWorld& physics = w.engine().GetSubsystem<PhysicsWorld>();
        for (int i = 0; i < steps; ++i) {
            a.Advance(dt);
            physics.Step(dt);
        }
    }
};

TEST_F(BodyRootMotion, ADynamicBodyCoversTheClipsDistanceAt50And100Steps) {
    struct Case {
        const char* name;
        const char* controller;
        float dt;
        int steps;
    };
    const Case cases[] = {
        {"walk, 50 steps per second", "Sample", 0.02f, 60},
        {"walk, 100 steps per second", "Sample", 0.01f, 120},
        {"turning walk, 50 steps per second", "BodyTurn", 0.02f, 60},
        {"turning walk, 100 steps per second", "BodyTurn", 0.01f, 120},
    };
    Vector3 reference[2];
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        testing::World w;
        Animator& a = Character(w, c.controller);
        a.transform().SetPosition({0, 10, 0});
        if (std::string(c.controller) == "Sample") {
            a.SetFloat("Speed", 0.5f);
            a.Play("Locomotion");
        }
        RunSteps(w, a, c.steps, c.dt);  // 1.2 s
        const Vector3 p = a.transform().position();
        if (i % 2 == 0) {
            reference[i / 2] = p;
        } else {
            EXPECT_NEAR(p.x, reference[i / 2].x, 1e-3f);
            EXPECT_NEAR(p.z, reference[i / 2].z, 1e-3f);
        }
        // Gravity keeps the vertical: the body falls while it walks.
        EXPECT_LT(p.y, 10 - 0.5f * 9.81f * 1.2f * 1.2f + 0.2f);
        if (i < 2) {
            EXPECT_NEAR(p.z, 1.8f, 1e-2f);  // 1.5 m/s for 1.2 s
        } else {
            // The turn went past the frozen rotation: a quarter turn, ending facing +x, along
            // the clip's path (given in the frame faced at its start).
            EXPECT_NEAR(a.transform().eulerAngles().y, 90.0f, 0.5f);
            EXPECT_NEAR(p.x, 0.5f, 1e-2f);
            EXPECT_NEAR(p.z, 0.8f, 1e-2f);
        }
    }
}

TEST_F(BodyRootMotion, VerticalMotionWhenGravityIsOffOrTheClipClimbs) {
    struct Case {
        const char* name;
        bool gravity;
        const char* state;
        float seconds;
        float expectY;  // change of height
        float tolerance;
    };
    const Case cases[] = {
        {"walk with gravity off: stays level", false, "Locomotion", 0.5f, 0.0f, 1e-3f},
        {"climbing clip with gravity on: rises with the clip", true, "Jump", 0.5f, 1.0f, 0.02f},
        {"climbing clip with gravity off", false, "Jump", 0.5f, 1.0f, 0.02f},
        {"climb over its whole length", true, "ClimbUp", 1.6f, 1.2f, 0.03f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::World w;
        Animator& a = Character(w, "Sample");
        a.GetComponent<PhysicsBody>()->SetGravity(c.gravity);
        a.transform().SetPosition({0, 5, 0});
        a.SetFloat("Speed", 0.5f);
        a.Play(c.state);
        w.StepSeconds(c.seconds);
        EXPECT_NEAR(a.transform().position().y - 5, c.expectY, c.tolerance);
    }
}

TEST_F(BodyRootMotion, AKinematicBodyIsMovedThroughItsTransform) {
    testing::World w;
    Animator& a = Character(w, "Sample");
    PhysicsBody& body = *a.GetComponent<PhysicsBody>();
    body.SetKinematic(true);
    a.SetFloat("Speed", 0.5f);
    a.Play("Locomotion");
    w.StepSeconds(1.0f);
    EXPECT_NEAR(a.transform().position().z, 1.5f, 1e-3f);
    EXPECT_NEAR(body.position().z, 1.5f, 0.04f);  // and it follows, a step behind at most
}

TEST_F(BodyRootMotion, TheEnginesFixedStepRunsTheAnimatorBeforePhysics) {
    testing::World w;
    Animator& a = Character(w, "Sample");
    a.GetComponent<PhysicsBody>()->SetGravity(false);
    a.SetFloat("Speed", 0.5f);
    a.Play("Locomotion");
    const int steps = w.Step(50, 0.02f);
    ASSERT_EQ(steps, 50);
    EXPECT_NEAR(a.transform().position().z, 1.5f, 1e-3f);
    EXPECT_NEAR(a.GetComponent<PhysicsBody>()->velocity().z, 1.5f, 1e-3f);
    // Root motion off: the body keeps whatever velocity it has; the animator sets none.
    a.applyRootMotion = false;
    a.GetComponent<PhysicsBody>()->SetVelocity(Vector3::zero);
    w.Step(10);
    EXPECT_NEAR(a.transform().position().z, 1.5f, 1e-3f);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A facing turn asked for by code in a step and the clip's root yaw of the same step add up.
TEST_F(BodyRootMotion, RootYawAddsToATurnCodeAskedForInTheSameStep) {
    testing::World w;
    Animator& a = Character(w, "BodyTurn");
    PhysicsBody& body = *a.GetComponent<PhysicsBody>();
    w.Step(1);
    const float dt = 0.02f;
    PhysicsWorld& physics = w.engine().GetSubsystem<PhysicsWorld>();
    const float yawBefore = body.rotation().eulerAngles().y;
    body.MoveRotation(Quaternion::Euler(0, 30, 0) * body.rotation());  // code turns 30 degrees
    a.Advance(dt);                                                     // the clip turns a little
    physics.Step(dt);
    const float clipYaw = 90.0f * dt / 1.2f;  // degrees of root yaw in one step
    EXPECT_NEAR(Mathf::DeltaAngle(yawBefore, body.rotation().eulerAngles().y), 30 + clipYaw, 0.05f);
}

}  // namespace
}  // namespace engine
