// The lab scene: each kit is driven through the game's own input handler, one at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/io/SceneFile.h"
#include "engine/kits/KitSwitcher.h"
#include "engine/ui/Input.h"
#include "tests/support/World.h"

namespace kits_test {
namespace {

using namespace engine;

TEST(KitsLabSceneTest, EachKitDrivesOnTheHeldAxisWhileTheOthersStayParked) {
    engine::testing::World world;
    std::string error;
    const std::string file = std::string(GAME_SOURCE_DIR) + "/content/scenes/KitsLab.json";
    ASSERT_TRUE(LoadSceneFile(world.engine(), file, world.engine().activeScene(), error)) << error;
    world.Step();
    auto* lab = world.engine().FindFirstOfType<KitSwitcher>();
    ASSERT_NE(lab, nullptr);
    ASSERT_EQ(lab->kits.size(), 3u);
    world.StepSeconds(1);  // everything settles on its wheels
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(lab->kits[size_t(i)]->name());
        lab->Select(i);
        world.StepSeconds(3);  // the one driven before brakes to a stop
        std::vector<Vector3> before;
        for (auto& k : lab->kits)
            before.push_back(k->transform().position());
        Input::ScriptHold("Vertical", 1);
        world.StepSeconds(4);
        Input::ScriptRelease("Vertical");
        world.Step();
        for (int k = 0; k < 3; ++k) {
            const Transform& t = lab->kits[size_t(k)]->transform();
            const float moved = Vector3::Dot(t.position() - before[size_t(k)], t.forward());
            if (k == i)
                EXPECT_GT(moved, 3) << lab->kits[size_t(k)]->name();
            else
                EXPECT_LT(std::fabs(moved), 0.2f) << lab->kits[size_t(k)]->name();
        }
    }
    EXPECT_TRUE(world.LogContains("KitSwitcher: driving Bicycle"));
}

}  // namespace
}  // namespace kits_test
