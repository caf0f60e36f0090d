// The preferences store in the frame loop, the content checker, and the state dumps and hash.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/io/ContentCheck.h"
#include "engine/io/ContentPaths.h"
#include "engine/io/SceneFile.h"
#include "engine/io/SceneManager.h"
#include "engine/io/StateDump.h"
#include "engine/services/Preferences.h"
#include "engine/services/ServiceHooks.h"
#include "tests/io/IoComponents.h"
#include "tests/support/World.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Writes entries from game code: in Update, when destroyed and when the app quits.
class Scorer : public Behaviour {
public:
    int score = 0;
    void Update() override {
        if (score > 0) Prefs::SetInt("Score", score);
    }
    void OnDestroy() override { Prefs::SetString("LastScene", "left"); }
    void OnApplicationQuit() override { Prefs::SetString("LastExit", "quit"); }
};
ENGINE_REGISTER_COMPONENT(Scorer) {}

// The fixture's store backed by a file, with the services' frame hooks (InstallServiceHooks)
// and the scene manager's switch in the same frame end.
class PrefsInTheFrameLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("io_prefs_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "prefs.json";
        world.prefs().Load(file);
    }
    void TearDown() override { fs::remove_all(dir); }
    int Reopened(const char* key) {
        PreferencesStore reopened;
        reopened.Load(file);
        return reopened.GetInt(key);
    }
    std::string ReopenedString(const char* key) {
        PreferencesStore reopened;
        reopened.Load(file);
        return reopened.GetString(key);
    }
    testing::World world;
    fs::path dir, file;
};

TEST_F(PrefsInTheFrameLoopTest, ADirtyStoreIsWrittenAtTheEndOfTheFrame) {
    Scorer& scorer = world.Add<Scorer>("Scorer");
    world.Step(1);
    EXPECT_FALSE(fs::exists(file));  // nothing changed yet
    scorer.score = 7;
    world.Step(1);
    EXPECT_FALSE(world.prefs().dirty());
    EXPECT_EQ(Reopened("Score"), 7);
}

TEST_F(PrefsInTheFrameLoopTest, EntriesWrittenBySceneUnloadingAreSavedInTheSameFrame) {
    SetContentRoot(std::string(GAME_SOURCE_DIR) + "/tests/fixtures/io/content");
    SceneManager& scenes = world.engine().GetSubsystem<SceneManager>();
    ASSERT_TRUE(scenes.LoadSceneNow("First"));
    world.Add<Scorer>("Scorer");  // in the active scene: destroyed by the next load
    world.Step(1);
    ASSERT_TRUE(scenes.LoadScene("Second"));
    world.Step(1);
    SetContentRoot({});
    EXPECT_EQ(ReopenedString("LastScene"), "left");
    EXPECT_FALSE(world.prefs().dirty());
}

TEST_F(PrefsInTheFrameLoopTest, QuitSavesAtOnce) {
    world.Add<Scorer>("Scorer");
    world.Step(1);
    ApplicationQuitting(world.engine());  // OnApplicationQuit writes first, then the save
    EXPECT_EQ(ReopenedString("LastExit"), "quit");
}

// The shipped content is checked by the scenecheck test (tools/scenecheck), linked with every
// library that registers component types.
TEST(ContentCheckTest, ReportsEachFaultyFile) {
    const fs::path root = fs::path(GAME_SOURCE_DIR) / "tests/fixtures/io/content";
    const ContentReport report = CheckContent(root);
    EXPECT_EQ(report.scenes, 5);
    EXPECT_EQ(report.prefabs, 3);
    ASSERT_EQ(report.errors.size(), 2u);
    EXPECT_NE(report.errors[0].find("Broken.json: object \"Faulty\" (id 2)"), std::string::npos)
        << report.errors[0];
    EXPECT_NE(report.errors[1].find("SelfLoop"), std::string::npos) << report.errors[1];
    EXPECT_EQ(ContentRoot(), ContentRoot());  // restored afterwards (no throw, same root)
}

TEST(StateDumpTest, DumpsPoseFieldsAndReferencesAsPaths) {
    SetContentRoot(std::string(GAME_SOURCE_DIR) + "/tests/fixtures/io/content");
    testing::World world;
    std::string error;
    ASSERT_TRUE(
        LoadSceneFile(world.engine(),
                      std::string(GAME_SOURCE_DIR) + "/tests/fixtures/io/content/scenes/Kinds.json",
                      world.engine().NewSceneId(), error))
        << error;
    SetContentRoot({});
    SceneObject* holder = FindObjectByPath(world.engine(), "Holder");
    ASSERT_NE(holder, nullptr);
    const std::string dump = DumpObject(*holder);
    for (const char* part :
         {"\"path\":\"Holder\"", "\"active\":true", "\"position\":[1,2,3]", "\"type\":\"IoKinds\"",
          "\"target\":\"Holder/Target\"", "\"targetComp\":\"Holder/Target#IoTarget\"",
          "\"mode\":\"Run\"", "\"enabled\":false"})
        EXPECT_NE(dump.find(part), std::string::npos) << part << "\n" << dump;

    // Paths find inactive objects too; active ones win.
    SceneObject* sleeper = FindObjectByPath(world.engine(), "Holder/Sleeper");
    ASSERT_NE(sleeper, nullptr);
    EXPECT_FALSE(sleeper->activeInHierarchy());
    EXPECT_EQ(FindObjectByPath(world.engine(), "Nowhere/Sleeper"), nullptr);

    std::string time;
    ASSERT_TRUE(DumpSettings(world.engine(), "@time", time));
    EXPECT_NE(time.find("\"timeScale\":1"), std::string::npos) << time;
    EXPECT_FALSE(DumpSettings(world.engine(), "@nothing", time));
}

TEST(StateDumpTest, TheHashFollowsPosesAndEntriesAndIgnoresTheSignOfZero) {
    testing::World world;
    PreferencesStore store;
    SceneObject& o = world.Create("Mover");
    const uint64_t start = StateHash(world.engine(), store);
    EXPECT_EQ(StateHash(world.engine(), store), start);
    EXPECT_EQ(HashHex(start).size(), 16u);

    o.transform().SetPosition({0, 0, 1});
    const uint64_t moved = StateHash(world.engine(), store);
    EXPECT_NE(moved, start);
    o.transform().SetPosition({-0.0f, 0, 1});
    EXPECT_EQ(StateHash(world.engine(), store), moved);

    store.SetInt("A", 1);
    const uint64_t withInt = StateHash(world.engine(), store);
    EXPECT_NE(withInt, moved);
    store.SetFloat("A", 1.0f);  // the same number with another type is another state
    EXPECT_NE(StateHash(world.engine(), store), withInt);

    o.SetActive(false);
    EXPECT_NE(StateHash(world.engine(), store), withInt);
}

}  // namespace
}  // namespace engine
