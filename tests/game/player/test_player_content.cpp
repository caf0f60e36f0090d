// The player's content: the animation controller carries every parameter and state the code
// reads or writes, its clips walk at 1.5 m/s and run at 5.5 m/s, and the prefab is the body,
// capsule, rig and hit boxes the code relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/anim/AnimationAssets.h"
#include "engine/anim/Animator.h"
#include "engine/io/PrefabLibrary.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "game/player/TPSCharacter.h"
#include "game/player/TPSUserControls.h"
#include "tests/support/World.h"

namespace game {
namespace {

using engine::AnimatorParameterType;
using engine::Vector3;

// Holds the animation file and the prefab to what the C++ expects of them. The controller is
// loaded from its JSON file and then found by name; one test looks up parameters and states by
// hash, another plays the locomotion state on a bare animator and measures the root motion it
// gives. The prefab test checks an instance rather than the prefab itself, so references inside it
// must also lead to the instance's own children.
const std::string kControllerFile = std::string(GAME_SOURCE_DIR) + "/content/anim/Player.json";

// Loads the file on each call, so a test that needs the controller does not depend on another
// having run before it. A failed load is only an EXPECT here, because ASSERT cannot be used in a
// function that returns a value; callers assert the returned pointer instead.
std::shared_ptr<const engine::AnimatorController> Controller() {
    std::string error;
    EXPECT_TRUE(engine::AnimationAssets::LoadFile(kControllerFile, error)) << error;
    return engine::AnimationAssets::FindController("Player");
}

TEST(PlayerContent, TheControllerHasEveryParameterAndStateTheCodeUses) {
    std::string error;
    ASSERT_TRUE(engine::ValidateAnimationFile(kControllerFile, error)) << error;
    auto c = Controller();
    ASSERT_TRUE(c);
    struct Param {
        const char* name;
        AnimatorParameterType type;
    };
    const Param params[] = {
        {"IsJump", AnimatorParameterType::Bool},
        {"IsFalling", AnimatorParameterType::Bool},
        {"Horizontal", AnimatorParameterType::Float},
        {"Vertical", AnimatorParameterType::Float},
        {"InputAngle", AnimatorParameterType::Float},
        {"InputMagnitude", AnimatorParameterType::Float},
        {"IsStopLU", AnimatorParameterType::Bool},
        {"IsStopRU", AnimatorParameterType::Bool},
        {"WalkStartAngle", AnimatorParameterType::Float},
        {"isDead", AnimatorParameterType::Bool},
    };
    for (const Param& p : params) {
        SCOPED_TRACE(p.name);
        const int i = c->FindParameter(engine::AnimatorHash(p.name));
        // Must be an ASSERT: a negative index cast to size_t would read far outside the parameter
        // list on the next line.
        ASSERT_GE(i, 0);
        EXPECT_EQ(c->parameters[size_t(i)].type, p.type);
    }
    // The exact count also guards the read of layers[2] below.
    ASSERT_EQ(c->layers.size(), 3u);
    EXPECT_GE(c->FindState(
                  0, engine::AnimatorHash("Base Layer.No Weapon.Walking.Start Walking Blend Tree")),
              0);
    for (const char* s :
         {"Base Layer.Jump", "Base Layer.Fall", "Base Layer.Death",
          "Base Layer.No Weapon.Walking.Idle", "Base Layer.No Weapon.Walking.Locomotion",
          "Base Layer.No Weapon.Walking.Stop LU", "Base Layer.No Weapon.Walking.Stop RU"}) {
        // States are found by full path, layer name first, so moving one into another sub-machine
        // breaks the lookup even if its own name stays the same.
        EXPECT_GE(c->FindState(0, engine::AnimatorHash(s)), 0) << s;
    }
    // Layer 2 has to rest in "null": a different state playing there keeps the fall timer from
    // running, so another default would leave the player unable to start falling.
    const engine::AnimatorLayer& actions = c->layers[2];
    ASSERT_GE(actions.defaultState, 0);
    EXPECT_EQ(actions.states[size_t(actions.defaultState)].name, "null");
}

TEST(PlayerContent, LocomotionWalksAt1Point5AndRunsAt5Point5MetresPerSecond) {
    ASSERT_TRUE(Controller());
    struct Case {
        const char* name;
        float intensity, angle;
        float speed;     // m/s along the path
        float turnRate;  // degrees per second
    };
    const Case cases[] = {
        {"walking at intensity 0.5", 0.5f, 0, 1.5f, 0},
        {"running at intensity 1", 1, 0, 5.5f, 0},
        {"walking, turning right at the full angle", 0.5f, 35, 1.5f, 120},
        {"running, turning left at the full angle", 1, -35, 5.5f, -120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::testing::World w;
        auto& a = w.Add<engine::Animator>("Walker");
        a.controller = "Player";
        a.SetFloat("InputMagnitude", c.intensity);
        a.SetFloat("InputAngle", c.angle);
        a.Play("Base Layer.No Weapon.Walking.Locomotion", 0, 0);
        // Sums the small steps instead of measuring start to end, because the turning cases walk
        // an arc. At 1.5 m/s and 120 degrees per second, half a second covers 0.75 m of path but
        // only about 0.716 m in a straight line, which would miss the 1% tolerance.
        float path = 0;
        Vector3 last = a.transform().position();
        for (int i = 0; i < 50; ++i) {  // 0.5 s
            a.Advance(0.01f);
            path += (a.transform().position() - last).magnitude();
            last = a.transform().position();
        }
        EXPECT_NEAR(path / 0.5f, c.speed, 0.01f * c.speed);
        // DeltaAngle gives a signed turn: a left turn that reads as 300 degrees becomes -60, and
        // over 0.5 s that is -120 degrees per second.
        const float yaw = engine::Mathf::DeltaAngle(0, a.transform().eulerAngles().y);
        EXPECT_NEAR(yaw / 0.5f, c.turnRate, 0.5f);
    }
}

TEST(PlayerContent, ThePrefabIsABodyOnACapsuleWithARigAndFourHitBoxes) {
    engine::testing::World w;
    std::string error;
    engine::SceneObject* prefab =
        w.engine().GetSubsystem<engine::PrefabLibrary>().Get("Player", &error);
    ASSERT_NE(prefab, nullptr) << error;
    engine::SceneObject& player = w.engine().Instantiate(*prefab);
    EXPECT_EQ(player.tag(), "Player");

    auto* body = player.GetComponent<engine::PhysicsBody>();
    ASSERT_NE(body, nullptr);
    EXPECT_NEAR(body->mass, 70, 5);
    EXPECT_TRUE(body->interpolate);
    EXPECT_FALSE(body->isKinematic);
    // With all three axes frozen, contacts cannot tip or spin the capsule; the player turns only
    // where animation or code turns it.
    EXPECT_TRUE(body->freezeRotationX && body->freezeRotationY && body->freezeRotationZ);

    auto* capsule = player.GetComponent<engine::CapsuleCollider>();
    ASSERT_NE(capsule, nullptr);
    EXPECT_FLOAT_EQ(capsule->height, 1.8f);
    EXPECT_FLOAT_EQ(capsule->radius, 0.3f);
    EXPECT_NEAR(capsule->center.y - capsule->height / 2, 0, 1e-6f);  // bottom at the origin

    auto* character = player.GetComponent<TPSCharacter>();
    ASSERT_NE(character, nullptr);
    EXPECT_TRUE(character->canJump);
    ASSERT_NE(player.GetComponent<TPSUserControls>(), nullptr);

    auto* animator = player.GetComponent<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->controller, "Player");
    EXPECT_EQ(animator->updateMode, engine::AnimatorUpdateMode::AnimatePhysics);
    ASSERT_TRUE(animator->isInitialized() || animator->runtimeController());
    // Goes through the whole human bone list, so a rig with a single unmapped bone fails, and the
    // trace names that bone.
    for (int b = 0; b < engine::kHumanBoneCount; ++b) {
        SCOPED_TRACE(engine::HumanBoneName(engine::HumanBone(b)));
        EXPECT_NE(animator->GetBoneTransform(engine::HumanBone(b)), nullptr);
    }

    ASSERT_EQ(character->handsCollider.size(), 4u);
    for (auto& ref : character->handsCollider) {
        ASSERT_TRUE(ref);
        SCOPED_TRACE(ref->name());
        // Catches a reference that still points at the prefab's own limb, which would switch a
        // collider the spawned player does not have.
        EXPECT_TRUE(ref->transform().IsChildOf(player.transform()));
        auto* box = ref->GetComponent<engine::BoxCollider>();
        ASSERT_NE(box, nullptr);
        // Hit boxes start switched off and as triggers, so the limbs neither hit nor push anything
        // until a box is enabled.
        EXPECT_FALSE(box->enabled());
        EXPECT_TRUE(box->isTrigger);
    }
}

}  // namespace
}  // namespace game
