#pragma once
// A small camera scene: the GameManager with the input handler, a player with the camera pivot
// under it, and the main camera with the orbit camera, its mouse companion and the manager.
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "game/camera/CameraManager.h"
#include "game/camera/OrbitCam.h"
#include "game/camera/OrbitCamMouse.h"
#include "game/input/InputHandler.h"
#include "tests/support/World.h"

namespace game::testing {

struct CameraScene {
    engine::testing::World world;
    InputHandler* input = nullptr;
    engine::SceneObject* player = nullptr;
    engine::SceneObject* pivot = nullptr;
    engine::SceneObject* cameraObject = nullptr;
    engine::Camera* camera = nullptr;
    OrbitCam* cam = nullptr;
    OrbitCamMouse* mouse = nullptr;
    CameraManager* manager = nullptr;

    // collision: whether the orbit camera casts against the physics world.
    explicit CameraScene(bool collision = false) {
        engine::SceneObject& gm = world.Create("GameManager");
        gm.SetTag("GameManager");
        input = &gm.AddComponent<InputHandler>();
        player = &world.Create("Player");
        player->SetTag("Player");
        pivot = &world.Create("CamTarget", player);
        cameraObject = &world.Create("Main Camera");
        cameraObject->SetTag("MainCamera");
        cameraObject->transform().SetPosition({0, 2, -6});
        camera = &cameraObject->AddComponent<engine::Camera>();
        cam = &cameraObject->AddComponent<OrbitCam>();
        mouse = &cameraObject->AddComponent<OrbitCamMouse>();
        manager = &cameraObject->AddComponent<CameraManager>();
        cam->Target = pivot;
        cam->nextTarget = player;
        cam->Distance = 4;
        cam->Tilt = 10;
        cam->offset = cam->idleOffset;  // as a scene sets it: the on-foot offset eases in slowly
        cam->CollisionDetection = collision;
    }

    // Distance from the look point to the camera, m.
    float CameraDistance() const {
        return (cameraObject->transform().position() - cam->LookPoint).magnitude();
    }
    // Heading of the camera's view, degrees clockwise from world forward.
    float CameraYaw() const {
        const engine::Vector3 f = cameraObject->transform().forward();
        return engine::Mathf::Atan2(f.x, f.z) * engine::Mathf::Rad2Deg;
    }
};

}  // namespace game::testing
