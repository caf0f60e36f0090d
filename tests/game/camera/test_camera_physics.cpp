// The camera components against the physics world: walls pull the orbit camera in, a driven
// body swings it behind, the focus ray and the exposure areas.
#include <gtest/gtest.h>

#include "engine/core/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/PostEffects.h"
#include "game/camera/AutoExposureHost.h"
#include "game/camera/AutoFocus.h"
#include "tests/game/camera/CameraFixture.h"

namespace game {
namespace {

using engine::Quaternion;
using engine::Vector3;
using testing::CameraScene;

// Steps camera components through physics frames and judges them by where things end up: camera
// distance and heading, focal distance, contrast and logged lines. Each test builds its own world,
// lets it run, then changes something and steps again, so the difference can be put down to that
// change. AddBox supplies the walls and trigger zones; sizes are full widths, so a face lies half
// a size from the centre. The type registry is reached through static calls and is therefore
// shared between tests.
engine::BoxCollider& AddBox(engine::testing::World& world, const char* name, const Vector3& at,
                            const Vector3& size) {
    engine::SceneObject& o = world.Create(name);
    o.transform().SetPosition(at);
    auto& box = o.AddComponent<engine::BoxCollider>();
    box.size = size;
    return box;
}

TEST(OrbitCamPhysics, WallBehindThePlayerPullsTheCameraIn) {
    CameraScene s(true);
    // Settling in the open first gives the baseline, so the flag and the shorter distance below
    // come from the wall.
    s.world.StepSeconds(2);
    ASSERT_NEAR(s.CameraDistance(), 4, 1e-2f);
    ASSERT_FALSE(s.cam->isCollision);
    // A wall 2.5 m behind the player, between it and the camera.
    AddBox(s.world, "Wall", {0, 2, -2.6f}, {10, 6, 0.2f});
    // The wall's faces lie at z = -2.5 and -2.7, while the camera already sits near z = -3.9 on
    // the far side. The flag has to react within one frame; the distance gets two seconds to ease
    // in.
    s.world.Step(1);
    EXPECT_TRUE(s.cam->isCollision);
    s.world.StepSeconds(2);
    // The camera stays in front of the wall, closer than the open 4 m, with a wider view.
    const float pulled = s.CameraDistance();
    EXPECT_LT(pulled, 2.5f);
    EXPECT_GT(pulled, 1.5f);
    EXPECT_GT(s.cameraObject->transform().position().z, -2.5f);
    // The wanted distance itself is brought down to the pulled-in one instead of staying at the 4
    // the fixture set.
    EXPECT_NEAR(s.cam->Distance, pulled, 1e-2f);
    EXPECT_GT(s.camera->fieldOfView, 57);
}

TEST(OrbitCamPhysics, IgnoredLayersDoNotPullTheCameraIn) {
    CameraScene s(true);
    // The wall is the same as in the test above and only its layer differs. The mask comes from
    // the orbit target, which is this pivot, and holds one bit per layer: 1 shifted by the layer
    // index, not the index itself.
    s.pivot->SetLayer(engine::Layers::Player);
    s.cam->AutoSetIgnoreLayers = true;
    engine::BoxCollider& wall = AddBox(s.world, "PlayerWall", {0, 2, -2.6f}, {10, 6, 0.2f});
    wall.sceneObject().SetLayer(engine::Layers::Player);
    s.world.StepSeconds(2);
    EXPECT_EQ(s.cam->CollisionIgnoreLayerMask, 1u << engine::Layers::Player);
    EXPECT_FALSE(s.cam->isCollision);
    EXPECT_NEAR(s.CameraDistance(), 4, 1e-2f);
}

// Runs without camera collision, so the car's own box cannot pull the camera in and disturb the
// heading under test.
struct DrivingScene : CameraScene {
    engine::SceneObject* car = nullptr;
    engine::PhysicsBody* body = nullptr;

    // A car facing +x driving along its forward axis at `speed` m/s.
    explicit DrivingScene(float speed) : CameraScene(false) {
        car = &world.Create("Car");
        car->transform().SetPositionAndRotation({0, 0.5f, 0}, Quaternion::Euler(0, 90, 0));
        car->AddComponent<engine::BoxCollider>().size = {2, 1, 4};
        body = &car->AddComponent<engine::PhysicsBody>();
        // There is no ground in the scene; without gravity the car keeps its height and its set
        // velocity.
        body->useGravity = false;
        body->mass = 1000;
        world.Step(1);
        manager->ChangeCamState(TPSCamStates::Car, car);
        cam->camState = 1;
        // Yaw 90 makes forward +x, so 20 gives (20, 0, 0) and -4 gives (-4, 0, 0): the car still
        // faces +x while it backs away.
        body->SetVelocity(car->transform().forward() * speed);
    }
};

TEST(OrbitCamPhysics, DrivenBodySwingsTheCameraBehind) {
    struct Case {
        const char* name;
        float speed;
        float yaw;  // camera heading reached
    };
    const Case cases[] = {
        {"driving forward at 20 m/s ends behind the car", 20, 90},
        {"reversing at 4 m/s ends facing the way it backs", -4, -90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrivingScene s(c.speed);
        s.world.StepSeconds(0.1f);
        // The target speed keeps the sign of the motion along the car: 20 gives 60, and -4 gives
        // -12.
        EXPECT_NEAR(s.cam->targetSpeed, 3 * c.speed, 1e-2f);
        s.world.StepSeconds(8);
        // DeltaAngle takes the short way round, so a heading that differs by a full turn still
        // compares as equal.
        EXPECT_NEAR(engine::Mathf::DeltaAngle(s.CameraYaw(), c.yaw), 0, 1);
    }
    // At rest the camera stays where it was.
    DrivingScene still(0);
    // The car faces +x here too, so a camera that followed the car's facing rather than its motion
    // would turn and fail.
    const float before = still.CameraYaw();
    still.world.StepSeconds(3);
    EXPECT_NEAR(still.CameraYaw(), before, 1e-3f);
}

TEST(AutoFocusPhysics, FocusesBehindWhatIsAheadOrAtTheFarClip) {
    engine::testing::World world;
    engine::SceneObject& eye = world.Create("Eye");
    auto& camera = eye.AddComponent<engine::Camera>();
    camera.farClipPlane = 300;
    auto& dof = eye.AddComponent<engine::DepthOfField>();
    // Starts well short of the wall, so the focus has to move to reach it.
    dof.focalDistance = 2;
    auto& focus = eye.AddComponent<AutoFocus>();
    focus.mainCam = &camera;
    focus.dof = &dof;
    // Front face 10 m ahead.
    engine::BoxCollider& wall = AddBox(world, "Wall", {0, 0, 10.5f}, {4, 4, 1});
    world.StepSeconds(3);
    // The ray meets the face at 10 m and the focus settles 0.5 beyond it, the registered default
    // of threshold.
    EXPECT_NEAR(dof.focalDistance, 10.5f, 1e-2f);
    EXPECT_TRUE(world.LogContains("Ray hit at- 10"));
    // An inactive wall leaves the ray nothing to hit, and the focus then goes to the far clip
    // plane at 300, not to the end of the ray.
    wall.sceneObject().SetActive(false);
    world.StepSeconds(3);
    EXPECT_NEAR(dof.focalDistance, 300, 0.5f);
    EXPECT_TRUE(world.LogContains("Ray Doesnt hit"));
}

// The exposure-area component belongs to the graphics settings; a stand-in with the same
// name and field serves until it is registered.
class StandInExposureArea : public engine::Behaviour {
public:
    float exposure = 0;
};

engine::Component& AddExposureArea(engine::SceneObject& o, float exposure) {
    const engine::TypeInfo* type = engine::TypeRegistry::Find("PostFxVolume");
    if (!type) {
        engine::TypeBuilder<StandInExposureArea>::Register(
            "PostFxVolume", [](engine::TypeBuilder<StandInExposureArea>& t) {
                t.Field("exposure", &StandInExposureArea::exposure);
            });
        type = engine::TypeRegistry::Find("PostFxVolume");
    }
    // The component is created from its type record because its C++ type may not be known here.
    // The write that follows goes through a raw address, so the registered field must be a float.
    engine::Component* area = o.AddComponent(*type);
    *static_cast<float*>(type->FindField("exposure")->Address(area)) = exposure;
    return *area;
}

TEST(AutoExposurePhysics, AreaEnteredAndLeftWithinFourSeconds) {
    engine::testing::World world;
    engine::SceneObject& cameraObject = world.Create("Camera");
    auto& grading = cameraObject.AddComponent<engine::ColorGrading>();
    grading.contrast = 1;

    engine::SceneObject& walker = world.Create("Walker");
    walker.AddComponent<engine::SphereCollider>().radius = 0.4f;
    auto& body = walker.AddComponent<engine::PhysicsBody>();
    // A kinematic body goes where its transform is put and does not fall or get pushed, yet still
    // sets off triggers.
    body.isKinematic = true;
    auto& host = walker.AddComponent<AutoExposureHost>();
    host.postfx = &grading;

    engine::BoxCollider& area = AddBox(world, "Area", {10, 0, 0}, {4, 4, 4});
    area.isTrigger = true;
    AddExposureArea(area.sceneObject(), 2);
    engine::BoxCollider& plain = AddBox(world, "ShopZone", {-10, 0, 0}, {4, 4, 4});
    // A trigger without an exposure component: entering it must be logged but start no blend.
    plain.isTrigger = true;

    world.Step(2);
    walker.transform().SetPosition({-10, 0, 0});
    world.Step(2);
    EXPECT_TRUE(world.LogContains("Not Detected Exposure Enter"));
    EXPECT_FALSE(host.blend().isAutoExposuring);

    walker.transform().SetPosition({10, 0, 0});
    world.Step(2);
    // The trailing 1 matters: the text without it also occurs inside the "Not Detected" line
    // logged for the plain zone.
    ASSERT_TRUE(world.LogContains("Detected Exposure Enter 1"));
    EXPECT_TRUE(host.blend().isAutoExposuring);
    world.StepSeconds(2);
    const float reached = grading.contrast;
    // Two of four seconds from contrast 1 towards 2 is about halfway, near 1.5.
    EXPECT_GT(reached, 1.3f);
    EXPECT_LT(reached, 1.7f);

    // Drops the lines of earlier moves, such as leaving the plain zone, so the exit checks see
    // this exit alone.
    world.ClearLog();
    walker.transform().SetPosition({0, 0, 0});
    world.Step(2);
    ASSERT_TRUE(world.LogContains("Detected Exposure Exit"));
    EXPECT_FALSE(world.LogContains("Not Detected Exposure Exit"));
    // The way back starts from the contrast reached, with no jump.
    EXPECT_NEAR(grading.contrast, reached, 0.05f);
    EXPECT_TRUE(world.LogContains("Change Exposure"));
    // Slightly longer than the four-second blend, so it has finished and the contrast is back at
    // exactly its starting value.
    world.StepSeconds(4.2f);
    EXPECT_FALSE(host.blend().isAutoExposuring);
    EXPECT_FLOAT_EQ(grading.contrast, 1);
}

}  // namespace
}  // namespace game
