// The game scene's pause panel, driven by clicking its buttons.
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/services/Preferences.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "game/map/MiniMapController.h"
#include "game/shell/Constants.h"
#include "game/shell/GameUIManager.h"
#include "tests/game/shell/ShellFixture.h"

namespace game {
namespace {

using engine::ClickWidget;
using engine::Time;

// Drives the pause screen the way a player does, by clicking widgets found by their path in the
// scene. A test calls StartWorld to load the "World" scene and run one frame, then clicks buttons
// and checks which objects are shown, the active scene and the global time scale. StartWorld also
// fills ui, so it has to run before a test reads that pointer.
class PauseTest : public ::testing::Test {
protected:
    void SetUp() override { w.SetScenes({{"World", "Pause.json"}, {"MainMenu", "Next.json"}}); }
    // Loads the game scene and runs its first frame (Start hides the panel).
    void StartWorld() {
        std::string error;
        // The ASSERT macros need a function returning void, so StartWorld hands over the manager
        // through ui rather than by a return value.
        ASSERT_TRUE(w.scenes().LoadSceneNow("World", &error)) << error;
        w.world.Step(1);
        ui = w.world.engine().FindFirstOfType<GameUIManager>();
        ASSERT_NE(ui, nullptr);
    }
    engine::SceneObject* Find(const char* path) { return w.world.engine().Find(path); }
    // A missing object counts as hidden, so a false result alone does not prove that the path
    // exists.
    bool Shown(const char* path) {
        engine::SceneObject* o = Find(path);
        return o && o->activeInHierarchy();
    }
    void Click(const char* path) {
        const engine::WidgetResult r = ClickWidget(path);
        ASSERT_TRUE(r.ok) << r.error;
        // The click must also be received by the object at path itself; a click that ends on
        // another object fails here.
        ASSERT_EQ(r.receiver, path);
    }
    std::string MoneyText() {
        return Find("Canvas/PausePanel/Money")->GetComponent<engine::Text>()->text;
    }

    testing::ShellWorld w;
    GameUIManager* ui = nullptr;
};

TEST_F(PauseTest, PausingStopsTheWorldAndShowsTheWorldMapResumingUndoesBoth) {
    StartWorld();
    EXPECT_FALSE(Shown("Canvas/PausePanel"));
    EXPECT_TRUE(Shown("Canvas/MiniMap/Frame"));
    // One running frame of 0.02 s gives one physics step, the baseline for the zero expected while
    // paused.
    EXPECT_EQ(w.world.Step(1, 0.02f), 1);

    Click("Canvas/PauseButton");
    EXPECT_TRUE(Shown("Canvas/PausePanel"));
    EXPECT_TRUE(Shown("Canvas/PausePanel/WorldMap"));
    EXPECT_FALSE(Shown("Canvas/MiniMap/Frame"));
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_EQ(w.world.Step(10, 0.02f), 0);  // no physics step while paused
    EXPECT_EQ(Time::deltaTime(), 0);

    Click("Canvas/PausePanel/Resume");
    EXPECT_FALSE(Shown("Canvas/PausePanel"));
    EXPECT_TRUE(Shown("Canvas/MiniMap/Frame"));
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_EQ(w.world.Step(1, 0.02f), 1);
    EXPECT_FALSE(ui->paused());
}

TEST_F(PauseTest, ResumingLeavesOtherSlowMotionAndThePauseWorksWithoutAMap) {
    StartWorld();
    Time::RequestTimeScale("WeaponWheel", 0.1f);
    Click("Canvas/PauseButton");
    EXPECT_EQ(Time::timeScale(), 0);
    Click("Canvas/PausePanel/Resume");
    // Resuming may drop the pause's own request only: the scale goes 0.1, 0, then back to 0.1, not
    // to 1.
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.1f);
    // Released here so that the resume at the end of the test can reach 1.
    Time::ClearTimeScale("WeaponWheel");

    // No map in the scene: the panel and the time scale still follow the buttons.
    ui->mapController = nullptr;
    Click("Canvas/PauseButton");
    EXPECT_TRUE(Shown("Canvas/PausePanel"));
    EXPECT_EQ(Time::timeScale(), 0);
    // With the map connected the same click hides this frame, so the hiding goes through
    // mapController.
    EXPECT_TRUE(Shown("Canvas/MiniMap/Frame"));  // untouched
    Click("Canvas/PausePanel/Resume");
    EXPECT_FALSE(Shown("Canvas/PausePanel"));
    EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(PauseTest, TheMainMenuButtonRestoresFullSpeedBeforeTheMenuLoads) {
    StartWorld();
    Time::RequestTimeScale("WeaponWheel", 0.1f);
    // Both requests stay active on purpose. If the menu button released only the pause, the scale
    // would stay below 1.
    Time::RequestTimeScale("CameraManager.deathLook", 0.5f);
    Click("Canvas/PauseButton");
    ASSERT_EQ(Time::timeScale(), 0);

    Click("Canvas/PausePanel/MainMenu");
    // Already at 1 while the switch is still pending: the menu's first frame runs at full speed.
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_TRUE(w.scenes().loading());
    // The click only queues the switch; the next Step carries it out.
    EXPECT_EQ(w.scenes().activeSceneName(), "World");
    EXPECT_EQ(w.world.Step(1, 0.02f), 1);
    EXPECT_EQ(w.scenes().activeSceneName(), "MainMenu");
    EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(PauseTest, LeavingTheSceneWhilePausedDoesNotFreezeTheNextOne) {
    StartWorld();
    Click("Canvas/PauseButton");
    ASSERT_EQ(Time::timeScale(), 0);
    // No panel button runs on this path, so the scene change itself has to end the pause.
    ASSERT_TRUE(w.scenes().LoadScene("MainMenu"));  // not through the pause panel
    w.world.Step(1);
    EXPECT_EQ(w.scenes().activeSceneName(), "MainMenu");
    EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(PauseTest, ThePanelShowsTheSavedMoneyEachTimeItOpens) {
    engine::Prefs::SetInt(Constants::TotalMoneyPrefConst, 1500);
    StartWorld();
    Click("Canvas/PauseButton");
    EXPECT_EQ(MoneyText(), "₹1500");
    Click("Canvas/PausePanel/Resume");

    // Written while the panel is closed (a reward, a purchase): the next opening shows it.
    engine::Prefs::SetInt(Constants::TotalMoneyPrefConst, 2750);
    // Nothing tells the panel about the new amount, so it must read the preference on each opening
    // instead of keeping 1500.
    Click("Canvas/PauseButton");
    EXPECT_EQ(MoneyText(), "₹2750");
    Click("Canvas/PausePanel/Resume");

    engine::Prefs::SetInt(Constants::TotalMoneyPrefConst, 0);
    Click("Canvas/PauseButton");
    EXPECT_EQ(MoneyText(), "₹0");
}

}  // namespace
}  // namespace game
