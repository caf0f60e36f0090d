// Object lifecycle: creation, activation, Start timing, destruction, handles, clones, messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "tests/support/World.h"

namespace engine {
namespace {

// Test components write their callbacks as text into one list, and the tests compare it with the
// order they expect while they create, activate, step, clone and destroy objects. This pointer
// leads the components to the list of the running fixture and is null outside it. Awake and
// OnEnable come during creation or activation, Start waits for a frame, and destruction waits for
// the frame's end. The registration blocks name the fields that cloning copies, the methods that
// messages can call and the update order. The last test uses the same message path to check how
// text arguments arrive.
std::vector<std::string>* g_events = nullptr;

// Records every lifecycle callback as "name:Callback".
class Recorder : public Behaviour {
public:
    std::string label = "r";
    int spawnedValue = 0;
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    // The value is part of the text, so a test can tell what had been assigned by the time Start
    // ran.
    void Start() override { Note("Start " + std::to_string(spawnedValue)); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    void Note(const std::string& what) {
        // Callbacks can still arrive after TearDown has cleared the pointer, for instance while
        // the world is being destroyed, and are then dropped.
        if (g_events) g_events->push_back(label + ":" + what);
    }
};

class Plain : public Behaviour {};  // overrides nothing

// Holds references the clone must remap.
class Linker : public Behaviour {
public:
    Ref<SceneObject> target;
    Ref<Recorder> recorder;
    std::vector<Ref<SceneObject>> list;
    // Points at an object that is not part of the cloned tree, so a clone must keep it as it is.
    Ref<SceneObject> outside;
};

class Counter : public Behaviour {
public:
    int hits = 0;
    int last = 0;
    void Hit() { ++hits; }
    void HitWith(int v) {
        ++hits;
        last = v;
    }
};

class OtherCounter : public Behaviour {
public:
    float got = 0;
    // Takes a float under the same message name that Counter handles with an int, so one call must
    // convert its argument for each receiver.
    void HitWith(float v) { got = v; }
};

ENGINE_REGISTER_COMPONENT(Recorder) {
    // Registered so that a clone carries the label; the clone test relies on this to tell its
    // callbacks by the prefix p.
    t.Field("label", &Recorder::label);
}
ENGINE_REGISTER_COMPONENT(Linker) {
    t.Field("target", &Linker::target);
    t.Field("recorder", &Linker::recorder);
    t.Field("list", &Linker::list);
    t.Field("outside", &Linker::outside);
}
ENGINE_REGISTER_COMPONENT(Counter) {
    t.Method("Hit", &Counter::Hit);
    t.Method("HitWith", &Counter::HitWith);
}
ENGINE_REGISTER_COMPONENT(OtherCounter) {
    t.Method("HitWith", &OtherCounter::HitWith);
}

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { g_events = &events; }
    // Members are destroyed after TearDown, so clearing the pointer here keeps callbacks from the
    // world's own destruction out of the list.
    void TearDown() override { g_events = nullptr; }
    std::vector<std::string> events;
    // Declared after the list, so it is destroyed before it.
    testing::World world;
};

TEST_F(LifecycleTest, AwakeAndEnableAtCreationStartBeforeFirstUpdate) {
    auto& r = world.Add<Recorder>();
    // Both callbacks ran inside Add, before any frame was stepped.
    EXPECT_EQ(events, (std::vector<std::string>{"r:Awake", "r:OnEnable"}));
    events.clear();
    // One frame of 0.02 s holds exactly one fixed step, hence the single FixedUpdate between Start
    // and Update.
    world.Step(1, 0.02f);
    EXPECT_EQ(events,
              (std::vector<std::string>{"r:Start 0", "r:FixedUpdate", "r:Update", "r:LateUpdate"}));
    EXPECT_TRUE(r.started());
}

TEST_F(LifecycleTest, PhaseListsHoldOnlyOverriders) {
    auto& plain = world.Add<Plain>();
    // The mask has a bit for each callback a type overrides, and a type that overrides nothing has
    // none set. Such a component is still marked as started after its first frame.
    EXPECT_EQ(TypeOf<Plain>().callbacks, 0u);
    EXPECT_EQ(TypeOf<Recorder>().callbacks & (kUpdate | kFixedUpdate | kLateUpdate),
              kUpdate | kFixedUpdate | kLateUpdate);
    world.Step(1);
    EXPECT_TRUE(plain.started());
}

TEST_F(LifecycleTest, InactiveObjectAwakesOnFirstActivation) {
    auto& parent = world.Create("parent");
    parent.SetActive(false);
    auto& r = world.Add<Recorder>("child", &parent);
    // The component is enabled itself, but its parent is inactive, so even Awake is held back
    // until the parent is activated.
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(r.sceneObject().activeInHierarchy());
    parent.SetActive(true);
    EXPECT_EQ(events, (std::vector<std::string>{"r:Awake", "r:OnEnable"}));
}

TEST_F(LifecycleTest, DeactivateAndDisableCallOnDisableAndStopUpdates) {
    auto& r = world.Add<Recorder>();
    world.Step(1);
    events.clear();
    r.sceneObject().SetActive(false);
    EXPECT_EQ(events, (std::vector<std::string>{"r:OnDisable"}));
    world.Step(3);
    EXPECT_EQ(events.size(), 1u);
    r.sceneObject().SetActive(true);
    events.clear();
    world.Step(1);
    // Start is missing from the list: it runs once for a component and is not repeated after
    // reactivation.
    EXPECT_EQ(events, (std::vector<std::string>{"r:FixedUpdate", "r:Update", "r:LateUpdate"}));
    events.clear();
    r.SetEnabled(false);
    r.SetEnabled(false);  // idempotent
    EXPECT_EQ(events, (std::vector<std::string>{"r:OnDisable"}));
}

TEST_F(LifecycleTest, StartWaitsForEnable) {
    auto& o = world.Create();
    auto& r = o.AddComponent<Recorder>();
    // Awake and OnEnable have already run in AddComponent. Disabling before the first frame is
    // what keeps Start from running.
    r.SetEnabled(false);
    world.Step(2);
    EXPECT_FALSE(r.started());
    r.SetEnabled(true);
    world.Step(1);
    EXPECT_TRUE(r.started());
}

TEST_F(LifecycleTest, DestroyIsDeferredToFrameEnd) {
    class Killer : public Behaviour {
    public:
        Ref<SceneObject> victim;
        bool sawAliveAfterDestroy = false;
        void Update() override {
            // After the object is gone the handle reads null, so later frames do not ask for it to
            // be destroyed again.
            if (!victim) return;
            Destroy(victim.get());
            // Reads the handle in the same Update that called Destroy, where it must still be
            // valid.
            sawAliveAfterDestroy = bool(victim);
        }
    };
    auto& victim = world.Add<Recorder>("victim");
    // The label is set after Add, so Awake and OnEnable were recorded under r; the two events
    // checked at the end carry v.
    victim.label = "v";
    auto& killer = world.Add<Killer>("killer");
    killer.victim = &victim.sceneObject();
    Ref<Recorder> handle = &victim;
    world.Step(1);
    EXPECT_TRUE(killer.sawAliveAfterDestroy);
    EXPECT_FALSE(handle);
    EXPECT_FALSE(killer.victim);
    // Disable, then destroy, at the end of the frame, after its own late update.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2], "v:OnDisable");
    EXPECT_EQ(events.back(), "v:OnDestroy");
    EXPECT_EQ(world.engine().Find("victim"), nullptr);
}

TEST_F(LifecycleTest, DestroyTakesChildrenAndComponentDestroyLeavesObject) {
    auto& root = world.Create("root");
    auto& child = world.Add<Recorder>("child", &root);
    child.label = "c";
    auto& own = root.AddComponent<Recorder>();
    own.label = "own";
    Ref<SceneObject> rootRef = &root;
    Ref<Recorder> childRef = &child;

    // Destroying a component removes just that one; its object and the child with its own Recorder
    // stay.
    world.engine().Destroy(&own);
    world.Step(1);
    EXPECT_TRUE(rootRef);
    EXPECT_EQ(root.GetComponent<Recorder>(), nullptr);

    world.engine().Destroy(&root);
    world.Step(1);
    EXPECT_FALSE(rootRef);
    EXPECT_FALSE(childRef);
}

TEST_F(LifecycleTest, HandlesReadNullAfterDestroyEvenWhenTheSlotIsReused) {
    auto& a = world.Create("a");
    Ref<SceneObject> ra = &a;
    world.engine().Destroy(&a);
    world.Step(1);
    auto& b = world.Create("b");  // likely takes a's slot
    // The old handle must read null and not lead to b, even if b now sits in the same slot.
    EXPECT_FALSE(ra);
    EXPECT_EQ(Ref<SceneObject>(&b).get(), &b);
}

TEST_F(LifecycleTest, CloneStartsAfterTheSpawnerSetItsFields) {
    class Spawner : public Behaviour {
    public:
        Ref<SceneObject> prefab;
        Ref<Recorder> spawned;
        void Update() override {
            // Spawns once: when spawned is set, later frames return here.
            if (spawned || !prefab) return;
            SceneObject& clone = Instantiate(*prefab, Vector3{1, 2, 3}, Quaternion::identity);
            spawned = clone.GetComponent<Recorder>();
            spawned->spawnedValue = 42;  // before the clone's Start
        }
    };
    // An asset serves as a template and gets no callbacks of its own. Had its Recorder woken in
    // AddComponent, the list would hold an entry under r, because the label is set afterwards.
    auto& prefab = world.engine().CreateAsset("Prefab");
    prefab.AddComponent<Recorder>().label = "p";
    auto& spawner = world.Add<Spawner>();
    spawner.prefab = &prefab;
    // The clone is made during this frame's Update, so it gets Awake and OnEnable at once but no
    // Start or LateUpdate until the next frame. That gap is what lets the spawner assign fields
    // first.
    world.Step(1);
    EXPECT_EQ(events, (std::vector<std::string>{"p:Awake", "p:OnEnable"}));
    events.clear();
    world.Step(1);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "p:Start 42");
    EXPECT_EQ(spawner.spawned->name(), "Prefab(Clone)");
    EXPECT_EQ(spawner.spawned->transform().position(), (Vector3{1, 2, 3}));
}

TEST_F(LifecycleTest, InstantiateRemapsReferencesInsideTheClone) {
    auto& outside = world.Create("outside");
    auto& root = world.Create("root");
    auto& child = world.Create("child", &root);
    auto& rec = child.AddComponent<Recorder>();
    auto& link = root.AddComponent<Linker>();
    link.target = &child;
    link.recorder = &rec;
    // Mixes a child, the root itself and an outsider, so each element has to be remapped on its
    // own and not the list as a whole.
    link.list = {&child, &root, &outside};
    link.outside = &outside;

    SceneObject& clone = world.engine().Instantiate(root);
    auto* cl = clone.GetComponent<Linker>();
    ASSERT_NE(cl, nullptr);
    // The clone's child is found through its position in the hierarchy and not through the
    // references, since those are what is being tested.
    SceneObject* cloneChild = &clone.transform().GetChild(0)->sceneObject();
    EXPECT_NE(cloneChild, &child);
    EXPECT_EQ(cl->target.get(), cloneChild);
    EXPECT_EQ(cl->recorder.get(), cloneChild->GetComponent<Recorder>());
    ASSERT_EQ(cl->list.size(), 3u);
    EXPECT_EQ(cl->list[0].get(), cloneChild);
    EXPECT_EQ(cl->list[1].get(), &clone);
    EXPECT_EQ(cl->list[2].get(), &outside);  // outside the clone: unchanged
    EXPECT_EQ(cl->outside.get(), &outside);
    // The original is untouched.
    EXPECT_EQ(link.target.get(), &child);
}

TEST_F(LifecycleTest, MessagesReachEveryHandlerAndNobodyIsFine) {
    auto& o = world.Create();
    auto& a = o.AddComponent<Counter>();
    auto& b = o.AddComponent<Counter>();
    auto& c = o.AddComponent<OtherCounter>();
    // The result is the number of components that handled the message: the two Counters have Hit,
    // OtherCounter does not.
    EXPECT_EQ(o.SendMessage("Hit"), 2);
    EXPECT_EQ(a.hits, 1);
    EXPECT_EQ(b.hits, 1);
    // Three handlers now, and the int 7 reaches OtherCounter as 7.0.
    EXPECT_EQ(o.SendMessage("HitWith", 7), 3);
    EXPECT_EQ(a.last, 7);
    EXPECT_FLOAT_EQ(c.got, 7.0f);
    EXPECT_EQ(o.SendMessage("NobodyHandlesThis", 1), 0);
    o.SetActive(false);
    // Components on an inactive object receive nothing, so the count is 0 even though handlers
    // exist.
    EXPECT_EQ(o.SendMessage("Hit"), 0);
}

class Early : public Behaviour {
public:
    void Update() override { g_events->push_back("early"); }
};
class Late : public Behaviour {
public:
    std::string id;
    void Update() override { g_events->push_back("late" + id); }
};
ENGINE_REGISTER_COMPONENT(Early) {
    // Lower orders update first. Late sets no order, so -100 puts Early ahead of it although one
    // Late was created earlier.
    t.Order(-100);
}

TEST_F(LifecycleTest, ExecutionOrderThenCreationOrder) {
    world.Add<Late>().id = "1";
    world.Add<Early>();
    world.Add<Late>().id = "2";
    events.clear();
    world.Step(1);
    EXPECT_EQ(events, (std::vector<std::string>{"early", "late1", "late2"}));
}

TEST_F(LifecycleTest, TagIndexAndLookups) {
    auto& gm = world.Create("GameManager");
    gm.SetTag("GameManager");
    auto& p = world.Create("Player");
    p.SetTag("Player");
    auto& cam = world.Create("Pivot", &p);
    EXPECT_EQ(world.engine().FindWithTag("GameManager"), &gm);
    // A slash walks from parent to child, while a bare name also finds an object that is not at
    // the root.
    EXPECT_EQ(world.engine().Find("Player/Pivot"), &cam);
    EXPECT_EQ(world.engine().Find("Pivot"), &cam);
    EXPECT_EQ(world.engine().Find("Player/Nope"), nullptr);
    gm.SetActive(false);
    // The tag lookup skips inactive objects, and finds them again once they are active.
    EXPECT_EQ(world.engine().FindWithTag("GameManager"), nullptr);
    gm.SetActive(true);
    gm.SetTag("Other");
    // Changing the tag must also remove the object from under the old one, or the lookup would
    // return it by a tag it no longer has.
    EXPECT_EQ(world.engine().FindWithTag("GameManager"), nullptr);
    auto& rec = cam.AddComponent<Recorder>();
    EXPECT_EQ(world.engine().FindFirstOfType<Recorder>(), &rec);
    EXPECT_EQ(p.GetComponentInChildren<Recorder>(), &rec);
    // Both searches can find the Recorder on cam: from the parent by going down, and from cam
    // itself, since the upward search begins at the object it is called on.
    EXPECT_EQ(cam.GetComponentInParent<Recorder>(), &rec);
}

TEST_F(LifecycleTest, DontDestroyOnLoadSurvivesSceneUnload) {
    auto& keep = world.Create("keep");
    auto& drop = world.Create("drop");
    world.engine().DontDestroyOnLoad(keep);
    Ref<SceneObject> k = &keep, d = &drop;
    world.engine().UnloadScene(0);
    // Unloading takes effect within the call, with no frame stepped before the handles are read.
    EXPECT_TRUE(k);
    EXPECT_FALSE(d);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

class TextTaker : public Behaviour {
public:
    std::string byRef, byView;
    void TakeRef(const std::string& s) { byRef = s; }
    // The view is copied into a string because the text it points at may not outlive the call.
    void TakeView(std::string_view s) { byView = std::string(s); }
};
ENGINE_REGISTER_COMPONENT(TextTaker) {
    t.Method("TakeRef", &TextTaker::TakeRef);
    t.Method("TakeView", &TextTaker::TakeView);
}

TEST(Messages, StringArgumentsReachMethodsByReferenceAndByView) {
    testing::World world;
    auto& t = world.Add<TextTaker>();
    // Long enough to live on the heap, so a dangling reference would show under the sanitizers.
    const std::string text = "a string much longer than any small-string buffer ₹ 12345";
    t.sceneObject().SendMessage("TakeRef", text);
    // A number sent to a method that takes text arrives as its decimal digits, so 42 becomes "42".
    t.sceneObject().SendMessage("TakeView", 42);
    EXPECT_EQ(t.byRef, text);
    EXPECT_EQ(t.byView, "42");
}

}  // namespace
}  // namespace engine
