// The shipped scenes played headless: splash, main menu, loading screen, world, pause and back
// to the menu; and the game still starts from a damaged saved-state file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/io/ContentPaths.h"
#include "engine/io/SceneManager.h"
#include "engine/services/Preferences.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "game/shell/Constants.h"
#include "tests/support/World.h"

namespace {

namespace fs = std::filesystem;
using engine::SceneManager;
using game::Constants;

constexpr float kFrame = 1.0f / 60;  // s, the headless runner's frame

class SceneFlowTest : public ::testing::Test {
protected:
    void SetUp() override { engine::SetContentRoot(fs::path(GAME_SOURCE_DIR) / "content"); }
    void TearDown() override { engine::SetContentRoot({}); }

    SceneManager& scenes() { return world.engine().GetSubsystem<SceneManager>(); }
    engine::SceneObject* Find(const char* path) { return world.engine().Find(path); }
    bool Shown(const char* path) {
        engine::SceneObject* o = Find(path);
        return o && o->activeInHierarchy();
    }
    // Steps until `scene` is active; the simulated seconds it took, or -1 after `limit`.
    float RunUntil(const std::string& scene, float limit) {
        for (int frame = 0; frame * kFrame <= limit; ++frame) {
            if (scenes().activeSceneName() == scene) return frame * kFrame;
            world.Step(1, kFrame);
        }
        return -1;
    }
    void Click(const char* path) {
        const engine::WidgetResult r = engine::ClickWidget(path);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.receiver, path);
    }
    // Splash, menu, loading screen, world; the loading screen's tip is kept for checks.
    void PlayToTheWorld() {
        std::string error;
        ASSERT_TRUE(scenes().LoadSceneNow(scenes().SceneAt(0)->name, &error)) << error;
        ASSERT_EQ(scenes().activeSceneName(), "Splash");
        const float splash = RunUntil("MainMenu", 5);
        // 1 s in and 1 s out at the default speed.
        EXPECT_GE(splash, 2.0f);
        EXPECT_LE(splash, 2.0f + 3 * kFrame);
        world.Step(1, kFrame);
        Click("Canvas/Continue");
        world.Step(1, kFrame);
        ASSERT_EQ(scenes().activeSceneName(), "Loading");
        world.Step(1, kFrame);  // the screen's first frame: the load begins, a tip is chosen
        ASSERT_EQ(scenes().activeSceneName(), "Loading");
        tipShown = Find("Canvas/Tip")->GetComponent<engine::Text>()->text;
        ASSERT_GE(RunUntil("World", 10), 0) << "the world never loaded";
        world.Step(1, kFrame);
    }

    engine::testing::World world;
    std::string tipShown;
};

TEST_F(SceneFlowTest, FromTheSplashThroughTheMenuAndLoadingToTheWorldAndBack) {
    engine::Prefs::SetInt(Constants::TotalMoneyPrefConst, 12500);
    PlayToTheWorld();
    EXPECT_FALSE(tipShown.empty());

    // The world starts unpaused with the minimap; the pause shows the money and the world map.
    EXPECT_FALSE(Shown("Canvas/PausePanel"));
    EXPECT_TRUE(Shown("Canvas/MiniMap/Frame"));
    Click("Canvas/PauseButton");
    world.Step(1, kFrame);
    EXPECT_EQ(engine::Time::timeScale(), 0);
    EXPECT_TRUE(Shown("Canvas/PausePanel/WorldMap"));
    EXPECT_FALSE(Shown("Canvas/MiniMap/Frame"));
    EXPECT_EQ(Find("Canvas/PausePanel/Money")->GetComponent<engine::Text>()->text, "₹12500");
    Click("Canvas/PausePanel/Resume");
    EXPECT_EQ(engine::Time::timeScale(), 1);

    Click("Canvas/PauseButton");
    Click("Canvas/PausePanel/MainMenu");
    EXPECT_GE(RunUntil("MainMenu", 1), 0);
    EXPECT_EQ(engine::Time::timeScale(), 1);
    // And into the world again.
    world.Step(1, kFrame);
    Click("Canvas/Continue");
    EXPECT_GE(RunUntil("World", 10), 0);
}

TEST_F(SceneFlowTest, ADamagedSavedStateFallsBackAndTheGameStillStarts) {
    const fs::path dir = fs::path(::testing::TempDir()) / "shell_damaged_prefs";
    const fs::path file = dir / "prefs.json", backup = dir / "prefs.json.bak";
    auto write = [](const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    };
    engine::PrefEntries saved;
    saved[Constants::TotalMoneyPrefConst].value = 4200;
    const std::string good = engine::SerializePreferences(saved);

    struct Case {
        const char* name;
        const char* file;    // the main file's text (nullptr: absent)
        const char* backup;  // the backup's text (nullptr: absent; "good": the saved entries)
        engine::PrefsSource source;
        const char* money;  // on the pause panel
    };
    const std::string half = good.substr(0, good.size() / 2);  // cut off mid-write
    const Case cases[] = {
        {"cut off mid-write, good backup", half.c_str(), "good", engine::PrefsSource::Backup,
         "₹4200"},
        {"garbage, no backup", "\x01\xffnot json", nullptr, engine::PrefsSource::Empty, "₹0"},
        {"both damaged", "{\"version\":1,\"entries\":", "[]", engine::PrefsSource::Empty, "₹0"},
        {"empty file, good backup", "", "good", engine::PrefsSource::Backup, "₹4200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (c.file) write(file, c.file);
        if (c.backup) write(backup, std::string(c.backup) == "good" ? good : c.backup);

        world.prefs().Load(file);
        EXPECT_EQ(world.prefs().source(), c.source);
        PlayToTheWorld();
        Click("Canvas/PauseButton");
        EXPECT_EQ(Find("Canvas/PausePanel/Money")->GetComponent<engine::Text>()->text, c.money);
        Click("Canvas/PausePanel/Resume");
    }
}

}  // namespace
