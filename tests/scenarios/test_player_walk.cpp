// The player walks, runs and jumps in the real content, headless, at the runner's 60 frames per
// second: from the scene's player spawn, holding "Vertical" for 5 s, and a jump that leaves the
// ground and lands again. Every check reads the player's dump (the runner's `--dump Player`).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/io/SceneManager.h"
#include "engine/io/StateDump.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/ui/Input.h"
#include "game/input/InputHandler.h"
#include "game/player/TPSCharacter.h"
#include "tests/support/World.h"

namespace {

using Json = nlohmann::json;
using engine::Vector3;

constexpr float kFrame = 1.0f / 60;  // the headless runner's frame
constexpr float kWalkSpeed = 1.5f;   // m/s, the walk clip at intensity 0.5
constexpr float kRunSpeed = 5.5f;    // m/s, the run clip at intensity 1
constexpr float kHold = 5;           // s

struct SceneCase {
    const char* scene;
    const char* spawn;  // the anchor the player starts at
};

class PlayerWalk : public ::testing::TestWithParam<SceneCase> {
protected:
    void SetUp() override {
        const SceneCase& c = GetParam();
        const std::filesystem::path file = std::filesystem::path(GAME_SOURCE_DIR) /
                                           "content/scenes" / (std::string(c.scene) + ".json");
        if (!std::filesystem::exists(file)) GTEST_SKIP() << file << " is not there yet";
        world_.emplace();
        std::string error;
        ASSERT_TRUE(
            world_->engine().GetSubsystem<engine::SceneManager>().LoadSceneFileNow(file, &error))
            << error;
        engine::Engine& e = world_->engine();
        player_ = e.FindWithTag("Player");
        spawn_ = engine::FindObjectByPath(e, c.spawn);
        if (!player_ || !player_->GetComponent<game::TPSCharacter>() ||
            !game::InputHandler::Find() || !spawn_)
            GTEST_SKIP() << c.scene << " has no player with its controls, no input handler or no \""
                         << c.spawn << "\" yet";
        // As `--spawn` places it: the anchor's pose, at rest.
        player_->transform().SetPositionAndRotation(spawn_->transform().position(),
                                                    spawn_->transform().rotation());
        if (auto* body = player_->GetComponent<engine::PhysicsBody>())
            body->SetVelocity(Vector3::zero);
        Frames(3);  // Start, then the first physics steps (frames are shorter than a step)
    }
    void TearDown() override { engine::Input::ResetScripted(); }

    void Frames(int n) { world_->Step(n, kFrame); }
    void Seconds(float s) { Frames(int(std::lround(s / kFrame))); }
    Json Dump() const { return Json::parse(engine::DumpObject(*player_)); }
    static Vector3 Position(const Json& dump) {
        const Json& p = dump["position"];
        return {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
    }
    static Json CharacterState(const Json& dump) {
        for (const Json& c : dump["components"])
            if (c["type"] == "TPSCharacter") return c["state"];
        ADD_FAILURE() << "no TPSCharacter in the dump";
        return Json::object();
    }
    // The move since `from` along the spawn's forward and across it, m.
    void Moved(const Json& from, const Json& to, float& ahead, float& aside) const {
        const Vector3 d = Position(to) - Position(from);
        const Vector3 f = spawn_->transform().forward();
        const Vector3 r = spawn_->transform().right();
        ahead = Vector3::Dot(d, f);
        aside = Vector3::Dot(d, r);
    }

    std::optional<engine::testing::World> world_;
    engine::SceneObject* player_ = nullptr;
    engine::SceneObject* spawn_ = nullptr;
};

TEST_P(PlayerWalk, HoldingVerticalFor5SecondsWalksAbout7Metres) {
    const Json start = Dump();
    ASSERT_TRUE(CharacterState(start)["m_IsGrounded"].get<bool>());
    engine::Input::ScriptHold("Vertical", 1);
    Seconds(kHold);
    float ahead, aside;
    Moved(start, Dump(), ahead, aside);
    // The walk clip's pace for all but the first moments of the 5 s: about 7 m.
    EXPECT_GT(ahead, kWalkSpeed * (kHold - 1));
    EXPECT_LT(ahead, kWalkSpeed * kHold);
    EXPECT_NEAR(ahead, 7, 0.75f);
    EXPECT_LT(std::abs(aside), 0.1f);
    RecordProperty("walked_m", std::to_string(ahead));
}

TEST_P(PlayerWalk, WithRunHeldItRunsAbout27Metres) {
    const Json start = Dump();
    // Keyboard play never writes `run` (the touch "Fire3" button does): set it as a scene would.
    game::InputHandler* input = game::InputHandler::Find();
    ASSERT_NE(input, nullptr);
    input->run = true;
    Seconds(kHold);
    float ahead, aside;
    Moved(start, Dump(), ahead, aside);
    EXPECT_GT(ahead, kRunSpeed * (kHold - 1));
    EXPECT_LT(ahead, kRunSpeed * kHold);
    EXPECT_LT(std::abs(aside), 0.1f);
    RecordProperty("ran_m", std::to_string(ahead));
}

TEST_P(PlayerWalk, AJumpLeavesTheGroundAndLandsAgain) {
    const Json start = Dump();
    const float ground = Position(start).y;
    engine::Input::ScriptPress("Space");
    Seconds(0.3f);
    const Json up = Dump();
    EXPECT_TRUE(CharacterState(up)["isJump"].get<bool>());
    EXPECT_FALSE(CharacterState(up)["m_IsGrounded"].get<bool>());
    EXPECT_GT(Position(up).y - ground, 1);
    Seconds(2);
    const Json down = Dump();
    EXPECT_FALSE(CharacterState(down)["isJump"].get<bool>());
    EXPECT_TRUE(CharacterState(down)["m_IsGrounded"].get<bool>());
    EXPECT_NEAR(Position(down).y, ground, 0.02f);
}

TEST_P(PlayerWalk, TheSameRunTwiceGivesTheSameState) {
    engine::Input::ScriptHold("Vertical", 1);
    Seconds(2);
    engine::Input::ScriptPress("Space");
    Seconds(2);
    const uint64_t first = engine::StateHash(world_->engine(), world_->prefs());
    const std::string firstDump = engine::DumpObject(*player_);
    engine::Input::ResetScripted();

    SetUp();
    engine::Input::ScriptHold("Vertical", 1);
    Seconds(2);
    engine::Input::ScriptPress("Space");
    Seconds(2);
    EXPECT_EQ(engine::DumpObject(*player_), firstDump);
    EXPECT_EQ(engine::StateHash(world_->engine(), world_->prefs()), first);
}

INSTANTIATE_TEST_SUITE_P(Scenes, PlayerWalk,
                         ::testing::Values(SceneCase{"PlayerLab", "Spawn/PlayerSpawn"},
                                           SceneCase{"World", "Spawn/PlayerSpawn"}),
                         [](const ::testing::TestParamInfo<SceneCase>& info) {
                             return std::string(info.param.scene);
                         });

}  // namespace
