#pragma once
// The player's development scene, content/scenes/PlayerLab.json, loaded headless: the Player
// prefab at its spawn, the GameManager with the input handler, the main camera with the orbit
// camera and the camera manager, ground, a 20° slope, ledges and walls. Input goes through the
// engine's scripted input, as a player's would.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/io/SceneManager.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/ui/Input.h"
#include "game/camera/CameraManager.h"
#include "game/camera/OrbitCam.h"
#include "game/input/InputHandler.h"
#include "game/player/TPSCharacter.h"
#include "game/player/TPSUserControls.h"
#include "tests/support/World.h"

namespace game {

// Stands in for the components of later issues (health, vehicles, ragdoll, weapons).
struct PlayerTestAccess {
    static void SetDriving(TPSCharacter& c, bool on) { c.later_.driving = on; }
    static void SetRagdoll(TPSCharacter& c, bool on) { c.later_.ragdoll = on; }
    static void SetSelectedTier(TPSCharacter& c, int tier) { c.later_.selectedTier = tier; }
    static void SetHealth(TPSUserControls& u, int health) { u.later_.currentHealth = health; }
    static int Health(const TPSUserControls& u) { return u.later_.currentHealth; }
    static int MaxHealth(const TPSUserControls& u) { return u.later_.maxHealth; }
};

namespace testing {

inline constexpr float kFrame = 0.02f;  // s: one physics step per frame

struct PlayerLab {
    engine::testing::World world;
    engine::SceneObject* player = nullptr;
    TPSCharacter* character = nullptr;
    TPSUserControls* controls = nullptr;
    engine::PhysicsBody* body = nullptr;
    engine::Animator* animator = nullptr;
    InputHandler* input = nullptr;
    engine::SceneObject* camera = nullptr;
    CameraManager* cameras = nullptr;
    OrbitCam* orbit = nullptr;

    explicit PlayerLab(std::string_view scene = "PlayerLab") {
        engine::SceneManager& scenes = world.engine().GetSubsystem<engine::SceneManager>();
        std::string error;
        const std::string file =
            std::string(GAME_SOURCE_DIR) + "/content/scenes/" + std::string(scene) + ".json";
        if (!scenes.LoadSceneFileNow(file, &error)) {
            ADD_FAILURE() << error;
            return;
        }
        engine::Engine& e = world.engine();
        player = e.FindWithTag("Player");
        if (!player) {
            ADD_FAILURE() << scene << ": no object tagged Player";
            return;
        }
        character = player->GetComponent<TPSCharacter>();
        controls = player->GetComponent<TPSUserControls>();
        body = player->GetComponent<engine::PhysicsBody>();
        animator = player->GetComponent<engine::Animator>();
        input = InputHandler::Find();
        camera = e.FindWithTag("MainCamera");
        cameras = camera ? camera->GetComponent<CameraManager>() : nullptr;
        orbit = camera ? camera->GetComponent<OrbitCam>() : nullptr;
        EXPECT_TRUE(character && controls && body && animator && input && cameras && orbit);
    }
    ~PlayerLab() { engine::Input::ResetScripted(); }

    bool ok() const { return character && controls && body && animator && input && cameras; }

    // Puts the player at p facing yaw (degrees), at rest, as the runner's `place` does.
    void Place(const engine::Vector3& p, float yaw = 0) {
        player->transform().SetPositionAndRotation(p, engine::Quaternion::Euler(0, yaw, 0));
        body->SetVelocity(engine::Vector3::zero);
        body->SetAngularVelocity(engine::Vector3::zero);
    }
    // Holds a named axis, button or key at value until released (from the next frame on).
    static void Hold(std::string_view name, float value = 1) {
        ASSERT_TRUE(engine::Input::ScriptHold(name, value)) << name;
    }
    static void Release(std::string_view name) { engine::Input::ScriptRelease(name); }
    // Down in exactly one frame.
    static void Press(std::string_view name) {
        ASSERT_TRUE(engine::Input::ScriptPress(name)) << name;
    }

    int Step(int frames = 1) { return world.Step(frames, kFrame); }
    int StepSeconds(float s) { return world.StepSeconds(s, kFrame); }
    engine::Vector3 position() const { return player->transform().position(); }
    float yaw() const {
        const engine::Vector3 f = player->transform().forward();
        return engine::Mathf::Atan2(f.x, f.z) * engine::Mathf::Rad2Deg;
    }
    std::string BaseState() const { return StateName(0); }
    std::string StateName(int layer) const;
};

inline std::string PlayerLab::StateName(int layer) const {
    const engine::AnimatorStateInfo info = animator->GetCurrentStateInfo(layer);
    const engine::AnimatorController* c = animator->runtimeController();
    if (!c || !info.valid()) return "<none>";
    for (const engine::AnimatorState& s : c->layers[size_t(layer)].states)
        if (s.fullPathHash == info.fullPathHash) return s.fullPath;
    return "<unknown>";
}

}  // namespace testing
}  // namespace game
