// Scene files: every kind of field, prefabs and overrides, the save round trip, and the errors
// (each naming file, object and field, with nothing left behind).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/io/ContentPaths.h"
#include "engine/io/SceneFile.h"
#include "engine/io/StateDump.h"
#include "tests/io/IoComponents.h"
#include "tests/support/World.h"

namespace engine {
namespace {

using iotest::IoKinds;
using iotest::IoMode;
using iotest::IoTarget;

// Good scenes lie under "content", which SetUp makes the content root. The faulty ones lie beside
// it in "bad" and are opened by their full path.
const std::string kFixtures = std::string(GAME_SOURCE_DIR) + "/tests/fixtures/io";

// Prepares the state that outlives a world: the content root, through which prefabs are found by
// name, and the shared event list.
class SceneFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetContentRoot(kFixtures + "/content");
        iotest::Events().clear();
    }
    // The root is global to the process, so it is reset to keep this fixture's folder from
    // reaching the tests that run afterwards.
    void TearDown() override { SetContentRoot({}); }

    std::string Scene(const std::string& name) const {
        return kFixtures + "/content/scenes/" + name + ".json";
    }
};

// Every object's dump (fields with references as paths, pose, flags), by path.
std::map<std::string, std::string> DumpAll(Engine& engine) {
    // Keyed by path, so two worlds can be compared object by object whatever order they made their
    // objects in.
    std::map<std::string, std::string> out;
    engine.ForEachObject([&](SceneObject& o) { out[PathOf(o)] = DumpObject(o); });
    return out;
}

TEST_F(SceneFileTest, LoadsEveryKindOfField) {
    testing::World world;
    Engine& e = world.engine();
    std::string error;
    ASSERT_TRUE(LoadSceneFile(e, Scene("Kinds"), e.NewSceneId(), error)) << error;

    SceneObject* holder = FindObjectByPath(e, "Holder");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->tag(), "Player");
    EXPECT_EQ(holder->layer(), 8);
    EXPECT_EQ(holder->transform().localPosition(), (Vector3{1, 2, 3}));
    // Compared as an angle with a small tolerance, since the pose may differ from the computed
    // quaternion by rounding.
    EXPECT_LT(Quaternion::Angle(holder->transform().localRotation(), Quaternion::Euler(0, 90, 0)),
              1e-3f);
    EXPECT_EQ(holder->transform().localScale(), (Vector3{2, 2, 2}));

    auto* k = holder->GetComponent<IoKinds>();
    ASSERT_NE(k, nullptr);
    EXPECT_TRUE(k->flag);
    EXPECT_EQ(k->count, -42);
    // 255 is the top of the uint8_t range; the "out_of_range" file below goes past it with 300 and
    // is refused.
    EXPECT_EQ(k->small, 255);
    // The value is 2^53 + 1; passing through a double would turn it into 9007199254740992.
    EXPECT_EQ(k->big, 9007199254740993LL);  // above 2^53: read as an integer, not a double
    EXPECT_EQ(k->speed, 0.1f);
    EXPECT_EQ(k->label, "Rāj ₹");
    EXPECT_EQ(k->v2, (Vector2{1, 2}));
    EXPECT_EQ(k->v3, (Vector3{1, 2, 3}));
    EXPECT_EQ(k->v4, (Vector4{1, 2, 3, 4}));
    EXPECT_EQ(k->qEuler, Quaternion::Euler(0, 90, 0));
    // 0.70710677 is the sine and cosine of 45 degrees, so this is a turn of 90 degrees about y,
    // the same as qEuler but held as four components.
    EXPECT_EQ(k->qRaw, (Quaternion{0, 0.70710677f, 0, 0.70710677f}));
    EXPECT_EQ(k->tint.r, 1.0f);
    EXPECT_EQ(k->tint.b, 0.25f);
    EXPECT_EQ(k->tint.a, 1.0f);  // three channels: opaque
    // Each channel is a byte divided by 255, so 128 gives about 0.502 and 64 about 0.251.
    EXPECT_FLOAT_EQ(k->hexTint.g, 128.0f / 255);
    EXPECT_FLOAT_EQ(k->hexTint.a, 64.0f / 255);
    ASSERT_EQ(k->curve.length(), 3);
    EXPECT_EQ(k->curve.keys[1].inTangent, 0.5f);
    EXPECT_TRUE(std::isinf(k->curve.keys[1].outTangent));
    EXPECT_EQ(k->curve.keys[2].inTangent, -1.0f);
    EXPECT_EQ(k->mode, IoMode::Run);
    EXPECT_EQ(k->modeNumber, IoMode::Jump);
    EXPECT_EQ(k->numbers, (std::vector<int>{3, 1, 4}));
    ASSERT_EQ(k->waypoints.size(), 2u);
    EXPECT_EQ(k->waypoints[0].wait, 0.5f);
    EXPECT_EQ(k->waypoints[1].position, (Vector3{0, 0, 2}));
    EXPECT_EQ(k->waypoints[1].wait, 1.0f);  // not given: the struct's default
    EXPECT_EQ(k->home.wait, 3.0f);
    EXPECT_EQ(k->prefabName, "Crate");
    EXPECT_FALSE(k->enabled());

    SceneObject* target = FindObjectByPath(e, "Holder/Target");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(k->target.get(), target);
    EXPECT_EQ(k->targetComp.get(), target->GetComponent<IoTarget>());
    EXPECT_EQ(k->targetByObject.get(), target->GetComponent<IoTarget>());
    // The field's type is the base class Behaviour, so the check is that it holds the IoTarget and
    // not some other component.
    EXPECT_EQ(k->byType.get(), target->GetComponent<IoTarget>());
    ASSERT_EQ(k->list.size(), 3u);
    EXPECT_EQ(k->list[0].get(), target);
    EXPECT_EQ(k->list[1].get(), holder);
    // An empty reference keeps its place in the list, so the size is 3 and not 2.
    EXPECT_EQ(k->list[2].get(), nullptr);
    EXPECT_EQ(target->GetComponent<IoTarget>()->value, 7);

    // A placed prefab: the entry's name and pose, its overrides, references inside it.
    SceneObject* crate = FindObjectByPath(e, "Crate A");
    SceneObject* lid = FindObjectByPath(e, "Crate A/Lid");
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(lid, nullptr);
    EXPECT_EQ(crate->tag(), "Prop");
    EXPECT_EQ(crate->transform().position(), (Vector3{5, 0, 0}));
    // Placing the crate at x = 5 carries its child along: the lid ends up 1 above the crate in
    // world space.
    EXPECT_EQ(lid->transform().position(), (Vector3{5, 1, 0}));
    EXPECT_EQ(crate->GetComponent<IoTarget>()->value, 99);
    EXPECT_EQ(lid->GetComponent<IoTarget>()->value, 5);
    // The scene holds another crate, the nested one below. References written inside a prefab must
    // lead to the lid of their own placement.
    EXPECT_EQ(crate->GetComponent<IoKinds>()->target.get(), lid);
    EXPECT_EQ(crate->GetComponent<IoKinds>()->targetComp.get(), lid->GetComponent<IoTarget>());
    // An id path reaches into a placed prefab.
    auto* pointer = FindObjectByPath(e, "Pointer")->GetComponent<IoKinds>();
    EXPECT_EQ(pointer->target.get(), lid);
    EXPECT_EQ(pointer->targetComp.get(), lid->GetComponent<IoTarget>());

    // A nested prefab under an inactive parent: made, inactive, its own override applied.
    SceneObject* nestedLid = FindObjectByPath(e, "Holder/Sleeper/Stack/Crate/Lid");
    ASSERT_NE(nestedLid, nullptr);
    EXPECT_FALSE(nestedLid->activeInHierarchy());
    // 20 here against 5 in "Crate A": an override changes one placement and leaves the others as
    // they are.
    EXPECT_EQ(nestedLid->GetComponent<IoTarget>()->value, 20);
    EXPECT_FALSE(FindObjectByPath(e, "Holder/Sleeper")->activeSelf());
    // Holder itself is active, so the nested lid is inactive because of Sleeper, which lies
    // between them.
    EXPECT_TRUE(holder->activeInHierarchy());
}

// Loads a scene, changes some values, saves it to text and builds a second world from that text.
// The dumps of both worlds and the text saved from each must match.
TEST_F(SceneFileTest, SaveAndLoadAgainKeepsEveryField) {
    std::map<std::string, std::string> first;
    // Only the dumps and the saved text leave the block below. The first world is destroyed before
    // the second is made, so the second can get its state from nowhere but the text.
    std::string saved;
    {
        testing::World world;
        Engine& e = world.engine();
        std::string error;
        const int scene = e.NewSceneId();
        ASSERT_TRUE(LoadSceneFile(e, Scene("Kinds"), scene, error)) << error;
        // Values the file cannot spell in its shortest form: -0, infinity, NaN, an odd float.
        auto* k = FindObjectByPath(e, "Pointer")->GetComponent<IoKinds>();
        k->v3 = {-0.0f, std::numeric_limits<float>::infinity(), 1.0f / 3};
        k->speed = std::numeric_limits<float>::quiet_NaN();
        // The smallest positive float, a negative one below the normal range, one close to the
        // largest, and 2^24 + 1, which a float holds as 16777216.
        k->v4 = {std::numeric_limits<float>::denorm_min(), -1e-38f, 3.4e38f, 16777217.0f};
        FindObjectByPath(e, "Pointer")->transform().SetLocalRotation(Quaternion::Euler(10, 20, 30));
        first = DumpAll(e);
        saved = SerializeScene(e, scene);
        // Saving the same state twice gives the same text.
        EXPECT_EQ(saved, SerializeScene(e, scene));
    }
    ASSERT_FALSE(saved.empty());
    testing::World world;
    Engine& e = world.engine();
    std::string error;
    // The text has no file behind it; "saved.json" is the name given for it.
    auto plan = PlanSceneText(saved, "saved.json", error);
    ASSERT_TRUE(plan) << error;
    const int scene = e.NewSceneId();
    SceneBuild build(e, plan, scene);
    // INT_MAX lifts the limit on objects per step, so a single call builds the whole scene.
    ASSERT_TRUE(build.Step(INT_MAX, error)) << error;
    // The first dumps came from an activated scene. Built objects stay inactive until this call,
    // so it has to come before the second dumps.
    build.Activate();
    const auto second = DumpAll(e);
    // With equal counts, finding each first path in the second map also proves that the second
    // world has no extra ones.
    ASSERT_EQ(first.size(), second.size());
    for (auto& [path, dump] : first) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(second.count(path));
        // Dumps are compared as text, which also works for the NaN in speed; as a float it would
        // not equal itself.
        EXPECT_EQ(dump, second.at(path));
    }
    EXPECT_EQ(saved, SerializeScene(e, scene));
    auto* k = FindObjectByPath(e, "Pointer")->GetComponent<IoKinds>();
    // -0 == 0 is true, so only the sign bit shows that the minus sign survived.
    EXPECT_TRUE(std::signbit(k->v3.x));
    EXPECT_TRUE(std::isnan(k->speed));
    EXPECT_EQ(k->v4.x, std::numeric_limits<float>::denorm_min());
}

TEST_F(SceneFileTest, SavedFilesOmitDefaultsAndWriteReadableRotations) {
    testing::World world;
    Engine& e = world.engine();
    SceneObject& o = e.CreateObject("Turned");
    o.transform().SetLocalEulerAngles({0, 90, 0});
    o.AddComponent<IoTarget>().value = 3;
    o.AddComponent<IoKinds>();
    // The object was created directly and not loaded from a file, so it belongs to the active
    // scene, and that is the one to save.
    const std::string text = SerializeScene(e, e.activeScene());
    // The rotation is written as three Euler angles in degrees, not as the four numbers of a
    // quaternion.
    EXPECT_NE(text.find("\"rotation\": [0, 90, 0]"), std::string::npos) << text;
    EXPECT_NE(text.find("\"value\": 3"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"speed\""), std::string::npos) << text;  // the class default stays
    // With writeDefaults the untouched speed appears with its class default of 1, which the
    // shorter form above leaves out.
    const std::string full = SerializeScene(e, e.activeScene(), {.writeDefaults = true});
    EXPECT_NE(full.find("\"speed\": 1"), std::string::npos) << full;
}

TEST_F(SceneFileTest, ObjectsStayInactiveUntilActivated) {
    testing::World world;
    Engine& e = world.engine();
    std::string error;
    auto plan = PlanSceneFile(Scene("First"), error);
    ASSERT_TRUE(plan) << error;
    EXPECT_EQ(PlanObjectCount(*plan), 2u);
    SceneBuild build(e, plan, e.NewSceneId());
    // A budget of 1 against the 2 planned objects leaves the build unfinished, with progress above
    // 0.
    ASSERT_TRUE(build.Step(1, error));
    EXPECT_FALSE(build.built());
    EXPECT_GT(build.progress(), 0.0f);
    ASSERT_TRUE(build.Step(INT_MAX, error));
    EXPECT_TRUE(build.built());
    EXPECT_EQ(build.progress(), 1.0f);
    // Find passes over inactive objects, so nullptr here does not mean that the object is absent.
    EXPECT_EQ(e.Find("A"), nullptr);  // made but not active
    EXPECT_TRUE(iotest::Events().empty());
    build.Activate();
    EXPECT_NE(e.Find("A"), nullptr);
    // Each object gets Awake and OnEnable before the next object's turn. No Start is in the list
    // yet; that waits for the first frame.
    EXPECT_EQ(iotest::Events(), (std::vector<std::string>{"first-a:Awake", "first-a:OnEnable",
                                                          "keep:Awake", "keep:OnEnable"}));
    world.Step(1);
    EXPECT_EQ(iotest::Events().back(), "keep:Start");
}

// Each bad file fails with a message naming the file, the object and the field, and leaves no
// object behind and no callback run.
TEST_F(SceneFileTest, BadFilesNameFileObjectAndField) {
    struct Case {
        const char* file;
        std::vector<const char*> expect;
    };
    // Each entry gives a file name without its extension and the pieces its message must contain,
    // in no fixed order.
    const Case cases[] = {
        {"unknown_type", {"object \"Box\" (id 1)", "unknown component type \"NoSuchThing\""}},
        {"unknown_field",
         {"object \"Box\" (id 1)", "component IoTarget", "unknown field \"valeu\"", "value"}},
        {"wrong_type",
         {"object \"Box\" (id 2)", "component IoTarget", "field \"value\"", "whole number",
          "\"seven\""}},
        {"out_of_range", {"object \"Box\" (id 1)", "field \"small\"", "0 to 255", "300"}},
        {"not_whole", {"object \"Box\" (id 1)", "field \"count\"", "1.5"}},
        {"bad_enum", {"object \"Box\" (id 1)", "field \"mode\"", "\"Fly\"", "Idle, Run, Jump"}},
        {"dangling_object",
         {"object \"Box\" (id 1)", "field \"target\"", "no object or component has id 9"}},
        {"dangling_component", {"object \"Box\" (id 1)", "field \"targetComp\"", "id 9"}},
        {"wrong_component",
         {"object \"Box\" (id 1)", "field \"targetComp\"",
          "object \"Empty\" (id 2) has no IoTarget"}},
        {"component_as_object",
         {"object \"Box\" (id 1)", "field \"target\"", "id 5 is a component"}},
        {"duplicate_id", {"object \"Twin\" (id 1)", "duplicate id 1"}},
        {"duplicate_component_id",
         {"object \"Box\" (id 1)", "component IoTarget", "duplicate id 1"}},
        {"missing_id", {"object \"Nameless\"", "\"id\""}},
        {"parent_loop", {"object \"Chicken\" (id 1)", "loop"}},
        {"unknown_parent", {"object \"Orphan\" (id 1)", "\"parent\"", "no object has id 7"}},
        {"bad_json", {"not valid JSON", "line 2"}},
        {"unknown_prefab", {"object \"Thing\" (id 1)", "prefab \"Nope\"", "Nope.json"}},
        {"prefab_loop", {"SelfLoop.json", "prefab \"SelfLoop\" places itself"}},
        {"unsafe_prefab", {"object \"Thing\" (id 1)", "not a prefab name"}},
        {"nested_field", {"object \"Box\" (id 1)", "field \"waypoints[1].wait\"", "\"long\""}},
        {"bad_override",
         {"object \"Crate C\" (id 4)", "override #1", "Lid", "unknown field \"colour\""}},
        {"bad_rotation", {"object \"Box\" (id 1)", "rotation", "an array of 2"}},
        {"bad_layer", {"object \"Box\" (id 1)", "\"layer\"", "0 to 31"}},
        {"unknown_key", {"object \"Box\" (id 1)", "unknown object key \"compnents\""}},
        {"struct_unknown_field", {"object \"Box\" (id 1)", "field \"home.speed\"", "IoWaypoint"}},
        {"float_overflow", {"object \"Box\" (id 1)", "field \"speed\"", "too large"}},
        {"duplicate_key_time", {"object \"Box\" (id 1)", "field \"curve\"", "two keys at time 1"}},
        {"no_such_file", {"no_such_file.json", "cannot open"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A new world for each case, so the object count checked at the end can only come from
        // this file.
        testing::World world;
        Engine& e = world.engine();
        // SetUp clears the list once per test, not once per case, so it is cleared here as well.
        iotest::Events().clear();
        const std::string file = kFixtures + "/bad/" + c.file + ".json";
        std::string error;
        EXPECT_FALSE(LoadSceneFile(e, file, e.NewSceneId(), error));
        EXPECT_NE(error.find(std::string(c.file) + ".json"), std::string::npos) << error;
        // Each piece must occur somewhere in the message. For "unknown_field", the piece "value"
        // is not part of the misspelt "valeu", so the message has to contain both spellings.
        for (const char* part : c.expect)
            EXPECT_NE(error.find(part), std::string::npos) << error;
        // The load must undo whatever it had made before it met the error; a partly built scene
        // would leave a count above 0.
        EXPECT_EQ(e.objectCount(), 0u) << error;
        EXPECT_TRUE(iotest::Events().empty()) << error;
    }
}

TEST_F(SceneFileTest, ContentNamesStayInsideTheContentRoot) {
    struct Case {
        const char* name;
        bool safe;
    };
    // Subfolders and inner spaces are allowed. "a/../../b" enters a, returns to the root and then
    // climbs above it. The rule is stricter than staying inside: "./x" and "a//b" would not leave
    // the root, yet they are refused.
    const Case cases[] = {
        {"Crate", true},        {"vehicles/Bike", true}, {"Main Menu", true}, {"../secrets", false},
        {"/etc/passwd", false}, {"a/../../b", false},    {"", false},         {"a//b", false},
        {"a\\b", false},        {"trailing/", false},    {"./x", false},      {" lead", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsSafeContentName(c.name), c.safe);
    }
}

}  // namespace
}  // namespace engine
