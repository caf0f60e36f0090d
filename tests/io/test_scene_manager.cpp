// The scene list, switching order, DontDestroyOnLoad, asynchronous loads and prefab templates.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/io/ContentPaths.h"
#include "engine/io/PrefabLibrary.h"
#include "engine/io/SceneManager.h"
#include "engine/io/StateDump.h"
#include "tests/io/IoComponents.h"
#include "tests/support/World.h"

namespace engine {
namespace {

using iotest::IoKinds;
using iotest::IoProbe;
using iotest::IoTarget;

// The fixtures are found through the GAME_SOURCE_DIR build macro, so the tests do not depend on
// the directory they are started from.
const std::string kContent = std::string(GAME_SOURCE_DIR) + "/tests/fixtures/io/content";

class SceneManagerTest : public ::testing::Test {
protected:
    // The world member is constructed before SetUp runs, so the content root is not yet set while
    // the world is being built. Scenes and prefabs may only be asked for from here on. The event
    // log is shared by all tests, hence the clearing.
    void SetUp() override {
        SetContentRoot(kContent);
        iotest::Events().clear();
    }
    void TearDown() override { SetContentRoot({}); }

    SceneManager& Scenes() { return world.engine().GetSubsystem<SceneManager>(); }
    // Swapping empties the shared log, so each call returns only what happened since the last one.
    // Tests also call it and drop the result, to discard the events of their own setup.
    std::vector<std::string> TakeEvents() {
        std::vector<std::string> e;
        e.swap(iotest::Events());
        return e;
    }
    // For checks where only the presence of an event matters. Tests about order compare the whole
    // vector instead.
    bool Has(const std::vector<std::string>& events, const std::string& e) {
        return std::find(events.begin(), events.end(), e) != events.end();
    }

    testing::World world;
};

TEST_F(SceneManagerTest, TheListComesFromScenesJsonInOrder) {
    const auto& list = Scenes().scenes();
    // An ASSERT, because the loop below indexes the list and must not run past a shorter one.
    ASSERT_EQ(list.size(), 5u);
    const char* names[] = {"First", "Second", "Big", "Kinds", "Broken"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list[size_t(i)].name, names[i]);
        EXPECT_EQ(list[size_t(i)].buildIndex, i);
        EXPECT_EQ(list[size_t(i)].file.filename(), std::string(names[i]) + ".json");
    }
    // LoadSceneNow has switched by the time it returns, while LoadScene only queues the switch for
    // the end of the next frame, which is why a Step follows it. Index 1 is the second entry of
    // the list, so "Second" must come up.
    ASSERT_TRUE(Scenes().LoadSceneNow("First"));
    ASSERT_TRUE(Scenes().LoadScene(1));
    world.Step(1);
    EXPECT_EQ(Scenes().activeSceneName(), "Second");
}

TEST_F(SceneManagerTest, SwitchDestroysTheOldSceneThenWakesTheNewOneAndStartsItNextFrame) {
    ASSERT_TRUE(Scenes().LoadSceneNow("First"));
    EXPECT_EQ(Scenes().activeSceneName(), "First");
    // Gives the first scene's pending Start calls a frame to run in. Without it they would land in
    // the log compared below.
    world.Step(1);
    SceneObject* keep = world.engine().Find("Keep");
    ASSERT_NE(keep, nullptr);
    DontDestroyOnLoad(*keep);
    TakeEvents();

    ASSERT_TRUE(Scenes().LoadScene("Second"));
    EXPECT_NE(world.engine().Find("A"), nullptr);  // the switch waits for the frame's end
    world.Step(1);
    // Comparing the whole vector fixes the order: the old object is gone before the new one wakes.
    // Start is missing here because the switch comes at the end of the frame, and it is expected
    // alone after the next step.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"first-a:OnDisable", "first-a:OnDestroy",
                                                      "second-b:Awake", "second-b:OnEnable"}));
    EXPECT_EQ(Scenes().activeSceneName(), "Second");
    EXPECT_EQ(world.engine().Find("A"), nullptr);
    EXPECT_EQ(world.engine().Find("Keep"), keep);  // kept across the load
    EXPECT_EQ(world.engine().Find("B")->scene(), Scenes().activeSceneId());
    world.Step(1);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"second-b:Start"}));
}

TEST_F(SceneManagerTest, UnknownOrBadScenesFailAndKeepTheCurrentScene) {
    ASSERT_TRUE(Scenes().LoadSceneNow("First"));
    TakeEvents();
    std::string error;
    // An unknown name or index is refused by the call itself, with the wanted name or index in the
    // error. Nothing is queued.
    EXPECT_FALSE(Scenes().LoadScene("Nowhere", &error));
    EXPECT_NE(error.find("\"Nowhere\""), std::string::npos) << error;
    EXPECT_FALSE(Scenes().LoadScene(99, &error));
    EXPECT_NE(error.find("index 99"), std::string::npos) << error;

    // A field fault shows when the objects are made at the frame's end: the old scene stays.
    const size_t before = world.engine().objectCount();
    // "Broken" is in the scene list, so queuing it succeeds. The fault can only be reported
    // through the log, because the caller has long returned when the objects are made.
    EXPECT_TRUE(Scenes().LoadScene("Broken"));
    world.ClearLog();
    world.Step(1);
    EXPECT_TRUE(
        world.LogContains("Broken.json: object \"Faulty\" (id 2), component IoTarget, "
                          "field \"value\""));
    EXPECT_EQ(Scenes().activeSceneName(), "First");
    // An equal object count shows that the half-made objects were removed too, not merely that the
    // old scene survived. The sound object of the broken scene must not have woken either, so
    // waking has to wait until the whole scene is built.
    EXPECT_EQ(world.engine().objectCount(), before);
    EXPECT_FALSE(Has(TakeEvents(), "broken-fine:Awake"));

    // The immediate load builds the objects inside the call, so the same field fault comes back
    // through the return value and the error string.
    EXPECT_FALSE(Scenes().LoadSceneNow("Broken", &error));
    EXPECT_NE(error.find("field \"value\""), std::string::npos) << error;
    EXPECT_EQ(world.engine().objectCount(), before);
}

TEST_F(SceneManagerTest, AsyncProgressRisesOverSeveralFramesToOne) {
    ASSERT_TRUE(Scenes().LoadSceneNow("First"));
    world.Step(1);
    TakeEvents();
    // A small budget spreads the load over several frames, so the progress in between can be seen.
    Scenes().SetAsyncBudget(2);
    AsyncOperation op = Scenes().LoadSceneAsync("Big");
    EXPECT_FALSE(op.isDone());
    EXPECT_EQ(op.progress(), 0.0f);
    std::vector<float> seen;
    int frames = 0;
    // The cap of 100 frames turns a load that never ends into a failed ASSERT below instead of a
    // hang.
    while (!op.isDone() && frames < 100) {
        world.Step(1);
        ++frames;
        seen.push_back(op.progress());
        if (!op.isDone()) {
            EXPECT_EQ(world.engine().Find("Root"), nullptr);  // nothing of it shows while loading
            EXPECT_NE(world.engine().Find("A"), nullptr);     // the old scene runs on
        }
    }
    ASSERT_TRUE(op.isDone());
    EXPECT_TRUE(op.succeeded()) << op.error();
    EXPECT_GE(frames, 4);
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i], seen[i - 1]);
    // Progress may reach 1 only on the frame that finishes the load. With four frames, seen[2]
    // must still be below 1 and seen[3] exactly 1.
    EXPECT_LT(seen[seen.size() - 2], 1.0f);
    EXPECT_EQ(seen.back(), 1.0f);
    EXPECT_EQ(Scenes().activeSceneName(), "Big");
    EXPECT_NE(world.engine().Find("Root/C2"), nullptr);
    EXPECT_NE(world.engine().Find("Crate B/Lid"), nullptr);
    EXPECT_EQ(world.engine().Find("A"), nullptr);
    const auto events = TakeEvents();
    EXPECT_TRUE(Has(events, "first-a:OnDestroy"));
    EXPECT_TRUE(Has(events, "big-c2:OnEnable"));
    EXPECT_FALSE(Has(events, "big-off:Awake"));  // inactive in the file
}

// Waits for an asynchronous load from a routine on an object kept across loads.
class Loader : public Behaviour {
public:
    std::string scene;
    bool resumed = false;
    bool succeeded = false;
    std::string activeWhenResumed;
    // The routine starts in Start rather than on AddComponent, which leaves the test time to set
    // the scene name before the first step.
    void Start() override { Engine::Current().StartRoutine(*this, Run()); }
    Routine Run() {
        AsyncOperation op = LoadSceneAsync(scene);
        // The routine is suspended here across the scene switch, so its owner has to survive that
        // switch. The active scene is read straight after resuming, to show that the switch was
        // already complete by then.
        co_await op;
        resumed = true;
        succeeded = op.succeeded();
        activeWhenResumed = ActiveSceneName();
    }
};
// No fields are registered, because the test sets the members from code and not from a scene file.
ENGINE_REGISTER_COMPONENT(Loader) {}

TEST_F(SceneManagerTest, ARoutineAwaitsAnAsyncLoad) {
    ASSERT_TRUE(Scenes().LoadSceneNow("First"));
    Scenes().SetAsyncBudget(1);
    SceneObject& holder = world.engine().CreateObject("Loader");
    // Without this the switch to "Second" would destroy the object whose routine is waiting for
    // it.
    DontDestroyOnLoad(holder);
    Loader& loader = holder.AddComponent<Loader>();
    loader.scene = "Second";
    for (int i = 0; i < 20 && !loader.resumed; ++i)
        world.Step(1);
    EXPECT_TRUE(loader.resumed);
    EXPECT_TRUE(loader.succeeded);
    EXPECT_EQ(loader.activeWhenResumed, "Second");
}

TEST_F(SceneManagerTest, FailedOrReplacedAsyncLoadsEndCleanly) {
    ASSERT_TRUE(Scenes().LoadSceneNow("First"));
    world.Step(1);
    const size_t before = world.engine().objectCount();

    Scenes().SetAsyncBudget(1);
    AsyncOperation bad = Scenes().LoadSceneAsync("Broken");
    for (int i = 0; i < 20 && !bad.isDone(); ++i)
        world.Step(1);
    ASSERT_TRUE(bad.isDone());
    EXPECT_FALSE(bad.succeeded());
    EXPECT_NE(bad.error().find("field \"value\""), std::string::npos) << bad.error();
    EXPECT_EQ(Scenes().activeSceneName(), "First");
    EXPECT_EQ(world.engine().objectCount(), before);

    // An unknown name gives an operation that is already finished and failed, so a routine
    // awaiting it would not wait for a load that never starts.
    AsyncOperation unknown = Scenes().LoadSceneAsync("Nowhere");
    EXPECT_TRUE(unknown.isDone());
    EXPECT_FALSE(unknown.succeeded());

    AsyncOperation slow = Scenes().LoadSceneAsync("Big");
    // Two frames are too few: the progress test needs at least four for this scene with a budget
    // of 2, and here the budget is 1.
    world.Step(2);
    EXPECT_FALSE(slow.isDone());
    // Queuing another scene ends the running load at once. The operation is checked before any
    // further step, so whoever waits on it hears of the failure straight away.
    ASSERT_TRUE(Scenes().LoadScene("Second"));
    EXPECT_TRUE(slow.isDone());
    EXPECT_FALSE(slow.succeeded());
    EXPECT_NE(slow.error().find("replaced"), std::string::npos);
    world.Step(1);
    EXPECT_EQ(Scenes().activeSceneName(), "Second");
    EXPECT_EQ(FindObjectByPath(world.engine(), "Root"), nullptr);  // the half-made scene is gone
}

TEST_F(SceneManagerTest, PrefabTemplatesAreInactiveAssetsThatCloneWithTheirReferences) {
    SceneObject* crate = LoadPrefab("Crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_TRUE(crate->isAsset());
    EXPECT_FALSE(crate->activeInHierarchy());
    EXPECT_EQ(LoadPrefab("Crate"), crate);  // loaded once
    EXPECT_EQ(world.engine().Find("Crate"), nullptr);

    SceneObject& clone = Instantiate(*crate, Vector3{1, 0, 0}, Quaternion::identity);
    EXPECT_TRUE(clone.activeInHierarchy());
    Transform* lid = clone.transform().Find("Lid");
    ASSERT_NE(lid, nullptr);
    // The reference must have been moved to the clone's own lid. Had the pointer simply been
    // copied, it would still lead to the lid of the template.
    EXPECT_EQ(clone.GetComponent<IoKinds>()->target.get(), &lid->sceneObject());
    EXPECT_EQ(lid->sceneObject().GetComponent<IoTarget>()->value, 2);

    // Templates outlive scene loads.
    ASSERT_TRUE(Scenes().LoadSceneNow("Second"));
    EXPECT_EQ(LoadPrefab("Crate"), crate);
    EXPECT_TRUE(crate->isAsset());

    std::string error;
    // The library is asked directly because its Get can hand back an error text.
    EXPECT_EQ(world.engine().GetSubsystem<PrefabLibrary>().Get("Nope", &error), nullptr);
    EXPECT_NE(error.find("Nope.json"), std::string::npos) << error;
    // A prefab that contains itself could never be fully expanded, so it must be refused with
    // nullptr and a message instead of recursing.
    EXPECT_EQ(world.engine().GetSubsystem<PrefabLibrary>().Get("SelfLoop", &error), nullptr);
    EXPECT_NE(error.find("places itself"), std::string::npos) << error;
}

}  // namespace
}  // namespace engine
