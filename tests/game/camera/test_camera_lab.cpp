// The camera development scene, loaded from content as the game loads it: the camera starts
// behind the player's shoulder, a held look axis orbits it, and the wall pulls it in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/Engine.h"
#include "engine/io/SceneFile.h"
#include "engine/render/Camera.h"
#include "engine/ui/Input.h"
#include "game/camera/CameraManager.h"
#include "game/camera/OrbitCam.h"
#include "tests/support/World.h"

namespace game {
namespace {

using engine::Vector3;

class CameraLab : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        const auto file = std::filesystem::path(GAME_SOURCE_DIR) / "content/scenes/CameraLab.json";
        auto plan = engine::PlanSceneFile(file, error);
        ASSERT_TRUE(plan) << error;
        engine::SceneBuild build(world.engine(), plan, world.engine().NewSceneId());
        while (!build.built())
            ASSERT_TRUE(build.Step(1000, error)) << error;
        build.Activate();
        camera = engine::Camera::main();
        ASSERT_NE(camera, nullptr);
        cam = camera->GetComponent<OrbitCam>();
        ASSERT_NE(cam, nullptr);
    }

    float CameraDistance() const {
        return (camera->transform().position() - cam->LookPoint).magnitude();
    }

    engine::testing::World world;
    engine::Camera* camera = nullptr;
    OrbitCam* cam = nullptr;
};

TEST_F(CameraLab, StartsBehindTheShoulderAndOrbitsIntoTheWall) {
    world.StepSeconds(2);
    EXPECT_FALSE(cam->isCollision);
    EXPECT_NEAR(CameraDistance(), 4, 1e-2f);
    const Vector3 start = camera->transform().position();
    EXPECT_NEAR(start.z, -3.94f, 0.05f);
    EXPECT_GT(start.y, 1.85f);
    EXPECT_NEAR(camera->fieldOfView, 55, 1e-2f);
    EXPECT_EQ(cam->CollisionIgnoreLayerMask, 1u << 8);  // the player's own layer

    // Turn left until the camera faces +x: it sits over the wall at x = -3, so it is pulled in.
    engine::Input::ScriptHold("Mouse X", 1);
    world.Step(23);
    engine::Input::ScriptRelease("Mouse X");
    world.StepSeconds(2);
    EXPECT_NEAR(cam->Rotation, 92, 1);
    const float pulled = CameraDistance();
    EXPECT_LT(pulled, 3);
    EXPECT_GT(camera->transform().position().x, -2.8f);  // in front of the wall's face
    EXPECT_GT(camera->fieldOfView, 57);
}

TEST_F(CameraLab, TheBallRollsAndTheDeathLookHasItsPanel) {
    engine::SceneObject* ball = world.engine().Find("Ball");
    ASSERT_NE(ball, nullptr);
    const Vector3 before = ball->transform().position();
    world.StepSeconds(3);
    EXPECT_LT(ball->transform().position().z, before.z - 2);  // down the ramp towards -z

    auto* manager = camera->GetComponent<CameraManager>();
    engine::SceneObject* panel = manager->gameOverUI.get();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->name(), "GameOver");
    EXPECT_FALSE(panel->activeSelf());  // hidden from the start
    manager->isGameOverFilter(true);
    EXPECT_TRUE(panel->activeSelf());
    manager->isGameOverFilter(false);
    EXPECT_FALSE(panel->activeSelf());
}

}  // namespace
}  // namespace game
