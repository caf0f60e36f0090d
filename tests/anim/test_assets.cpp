// Controller and clip files: the sample loads and validates, bad files are refused with the file,
// the element and the reason, and the asset table only ever takes whole files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/anim/AnimationAssets.h"
#include "tests/anim/AnimTestSupport.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Gives a test its own empty folder. Removing the old one first keeps files of an earlier run from
// being picked up. The name must differ between tests, since a second call with the same name
// wipes what the first caller wrote.
fs::path ScratchDir(const char* name) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("anim_assets_" + std::string(name));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The stream closes when this returns, so the text is on disk before the test hands the file to
// the loader. An existing file is overwritten, which the reload test relies on.
void Write(const fs::path& file, std::string_view text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// Checks the sample twice, by validation and by a real load, then looks into the loaded
// controller. The ASSERTs guard the pointer, the layer count and the state index before they are
// used.
TEST(AnimationAssets, SampleLoadsValidatesAndKeepsSubMachinePaths) {
    std::string error;
    EXPECT_TRUE(ValidateAnimationFile(testing::kSampleFile, error)) << error;
    testing::LoadSample();
    auto c = AnimationAssets::FindController("Sample");
    ASSERT_TRUE(c);
    ASSERT_EQ(c->layers.size(), 2u);
    EXPECT_EQ(c->layers[0].name, "Base Layer");
    // The state sits two sub-machines down, yet it is found in the layer's one list of states by
    // the hash of its full dotted path. A negative index would mean it was not found.
    const int deep =
        c->FindState(0, AnimatorHash("Base Layer.No Weapon.Walking.Start Walking Blend Tree"));
    ASSERT_GE(deep, 0);
    // The bare state name must lead to the same index as the full path.
    EXPECT_EQ(c->FindState(0, AnimatorHash("Start Walking Blend Tree")), deep);
    // A transition to a sub-machine lands on its default state, however deep.
    const AnimatorState& idle = c->layers[0].states[size_t(c->FindState(0, AnimatorHash("Idle")))];
    // Idle's transitions are indices into the layer's transition list, and a destination is an
    // index into its states. One of them must equal the nested state's index, so the sub-machine
    // has been resolved to a concrete state by load time.
    bool intoSubMachine = false;
    for (int t : idle.transitions)
        intoSubMachine = intoSubMachine || c->layers[0].transitions[size_t(t)].destination == deep;
    EXPECT_TRUE(intoSubMachine);
    // The included clips file is in the table too.
    EXPECT_TRUE(AnimationAssets::FindClip("Walk"));
}

// Feeds one faulty text at a time to LoadText and looks for a fragment of the message. To cover a
// new fault, add a row; keep its controllers named C and its clips named A, because the loop
// checks those two names for leftovers.
TEST(AnimationAssets, BadFilesNameTheFileTheElementAndTheFault) {
    struct Case {
        const char* name;
        const char* json;
        const char* expect;  // a part of the error
    };
    // The first row also pins the line number. Its stray brace stands on the third line, and the
    // file is called case-syntax.json, so the fragment syntax.json:3: matches inside
    // case-syntax.json:3:.
    const Case cases[] = {
        {"syntax", "{\n  \"version\": 1,\n  \"clips\": [ }\n", "syntax.json:3:"},
        {"unknown top key", R"({"clip": []})", "unknown key \"clip\""},
        {"version", R"({"version": 2})", "\"version\" must be 1"},
        {"clip without length", R"({"clips": [{"name": "A"}]})",
         "clips[0] > \"A\": missing \"length\""},
        {"clip zero length", R"({"clips": [{"name": "A", "length": 0}]})",
         "\"length\" must be above 0"},
        {"curve outside 0..1",
         R"({"clips": [{"name": "A", "length": 1, "rootPosition": {"z": [[0, 0], [2, 1]]}}]})",
         "outside 0..1"},
        {"curve keys out of order",
         R"({"clips": [{"name": "A", "length": 1, "rootYaw": [[0.5, 0], [0.2, 1]]}]})",
         "later than the key before"},
        {"unknown body part",
         R"({"clips": [{"name": "A", "length": 1, "bodyParts": {"tail": {"position": [0, 0, 0]}}}]})",
         "unknown body part"},
        {"event with two arguments",
         R"({"clips": [{"name": "A", "length": 1, "events": [{"time": 0.5, "function": "F", "int": 1, "string": "x"}]}]})",
         "events[0]: an event takes at most one"},
        {"event time",
         R"({"clips": [{"name": "A", "length": 1, "events": [{"time": 1.5, "function": "F"}]}]})",
         "\"time\" must be within 0..1"},
        {"duplicate clip", R"({"clips": [{"name": "A", "length": 1}, {"name": "A", "length": 2}]})",
         "a second clip named \"A\""},
        {"no layers", R"({"controllers": [{"name": "C"}]})", "at least one layer"},
        {"missing clip",
         R"({"controllers": [{"name": "C", "layers": [{"name": "L", "stateMachine": {"states": [{"name": "S", "clip": "Nope"}]}}]}]})",
         "layers[0] > \"L\" > stateMachine > states[0] > \"S\": clip \"Nope\" is not defined"},
        {"transition to nowhere",
         R"({"controllers": [{"name": "C", "layers": [{"name": "L", "stateMachine": {"states": [{"name": "S", "transitions": [{"to": "Nowhere", "exitTime": 1}]}]}}]}]})",
         "transitions[0]: \"to\": no state or sub-machine \"Nowhere\""},
        {"unknown parameter",
         R"({"controllers": [{"name": "C", "layers": [{"name": "L", "stateMachine": {"states": [{"name": "S", "transitions": [{"to": "S", "conditions": [{"parameter": "Speedd", "mode": "greater", "threshold": 1}]}]}]}}]}]})",
         "conditions[0]: \"parameter\": \"Speedd\" is not a parameter"},
        {"mode for another type",
         R"({"controllers": [{"name": "C", "parameters": [{"name": "B", "type": "bool"}], "layers": [{"name": "L", "stateMachine": {"states": [{"name": "S", "transitions": [{"to": "S", "conditions": [{"parameter": "B", "mode": "greater", "threshold": 1}]}]}]}}]}]})",
         "does not apply to bool parameter \"B\""},
        {"int threshold with a fraction",
         R"({"controllers": [{"name": "C", "parameters": [{"name": "I", "type": "int"}], "layers": [{"name": "L", "stateMachine": {"states": [{"name": "S", "transitions": [{"to": "S", "conditions": [{"parameter": "I", "mode": "equals", "threshold": 1.5}]}]}]}}]}]})",
         "must be a whole number"},
        {"parameter type",
         R"({"controllers": [{"name": "C", "parameters": [{"name": "P", "type": "double"}], "layers": []}]})",
         "must be float, int, bool or trigger"},
        {"any-state without a condition",
         R"({"controllers": [{"name": "C", "layers": [{"name": "L", "stateMachine": {"states": [{"name": "S"}], "anyStateTransitions": [{"to": "S"}]}}]}]})",
         "needs a condition or an exit time"},
        {"duplicate state",
         R"({"controllers": [{"name": "C", "layers": [{"name": "L", "stateMachine": {"states": [{"name": "S"}, {"name": "S"}]}}]}]})",
         "a second state or sub-machine named \"S\""},
        {"dotted state name",
         R"({"controllers": [{"name": "C", "layers": [{"name": "L", "stateMachine": {"states": [{"name": "A.B"}]}}]}]})",
         "must not contain '.'"},
        {"default state",
         R"({"controllers": [{"name": "C", "layers": [{"name": "L", "stateMachine": {"defaultState": "X", "states": [{"name": "S"}]}}]}]})",
         "\"defaultState\": \"X\" is not a state or sub-machine of \"L\""},
        {"unknown behaviour type",
         R"({"controllers": [{"name": "C", "layers": [{"name": "L", "stateMachine": {"states": [{"name": "S", "behaviours": [{"type": "Nope"}]}]}}]}]})",
         "unknown behaviour type \"Nope\" (registered: "},
        {"unknown behaviour field",
         R"({"controllers": [{"name": "C", "layers": [{"name": "L", "stateMachine": {"states": [{"name": "S", "behaviours": [{"type": "StateMessageBehaviour", "colour": 1}]}]}}]}]})",
         "unknown field \"colour\" of \"StateMessageBehaviour\""},
        {"behaviour field type",
         R"({"controllers": [{"name": "C", "layers": [{"name": "L", "stateMachine": {"states": [{"name": "S", "behaviours": [{"type": "StateMessageBehaviour", "argument": "seven"}]}]}}]}]})",
         "field \"argument\" must be a whole number"},
        {"2D tree without its second parameter",
         R"({"clips": [{"name": "A", "length": 1}], "controllers": [{"name": "C", "parameters": [{"name": "X", "type": "float"}], "layers": [{"name": "L", "stateMachine": {"states": [{"name": "S", "blendTree": {"type": "2D", "parameter": "X", "children": [{"clip": "A", "position": [0, 0]}]}}]}}]}]})",
         "missing \"parameterY\""},
        {"include leaving the folder", R"({"include": ["../elsewhere.json"]})",
         "must stay inside this file's folder"},
        {"include missing", R"({"include": ["nothing-here.json"]})", "cannot open the file"},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure message. The checks below are EXPECTs, so one failing
        // row does not hide the rows after it.
        SCOPED_TRACE(c.name);
        std::string error;
        const std::string file = std::string("case-") + c.name + ".json";
        EXPECT_FALSE(AnimationAssets::LoadText(c.json, file, error));
        EXPECT_NE(error.find(file), std::string::npos) << error;
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
        // Nothing of a bad file reaches the table.
        EXPECT_FALSE(AnimationAssets::FindController("C"));
        // Matters most for rows whose clip is itself valid. In the 2D tree row clip A is complete
        // and the controller is at fault, and still A must not be found.
        EXPECT_FALSE(AnimationAssets::FindClip("A"));
    }
}

// Validation is checked for its verdict and for leaving the table alone. The names starting with
// Val are used in this test alone here, so finding one afterwards would mean validation had stored
// it.
TEST(AnimationAssets, ValidationTouchesNoTableAndFollowsIncludes) {
    const fs::path dir = ScratchDir("validate");
    Write(dir / "Clips.json", R"({"clips": [{"name": "ValClip", "length": 1}]})");
    // The controller takes its clip from a second file in the same folder, so this passes only if
    // the include is followed.
    Write(dir / "Ok.json", R"({"include": ["Clips.json"], "controllers": [{"name": "ValOk",
        "layers": [{"name": "L", "stateMachine": {"states": [{"name": "S", "clip": "ValClip"}]}}]}]})");
    // Uses the same clip as Ok.json but has no include. Clips.json lies right beside it, and that
    // must not be enough.
    Write(dir / "NoInclude.json", R"({"controllers": [{"name": "ValBad",
        "layers": [{"name": "L", "stateMachine": {"states": [{"name": "S", "clip": "ValClip"}]}}]}]})");
    // A includes B and B includes A, so following includes without remembering the files already
    // open would never end.
    Write(dir / "CycleA.json", R"({"include": ["CycleB.json"]})");
    Write(dir / "CycleB.json", R"({"include": ["CycleA.json"]})");
    std::string error;
    EXPECT_TRUE(ValidateAnimationFile(dir / "Ok.json", error)) << error;
    EXPECT_FALSE(AnimationAssets::FindController("ValOk"));
    EXPECT_FALSE(AnimationAssets::FindClip("ValClip"));
    // Clips are resolved within the file and its includes, never from what happens to be loaded.
    EXPECT_FALSE(ValidateAnimationFile(dir / "NoInclude.json", error));
    EXPECT_NE(error.find("clip \"ValClip\" is not defined in this file"), std::string::npos)
        << error;
    EXPECT_FALSE(ValidateAnimationFile(dir / "CycleA.json", error));
    EXPECT_NE(error.find("includes itself"), std::string::npos) << error;
    // The error string is reused from call to call. Since it last held the cycle message, the
    // fragment checked next can only come from this call.
    EXPECT_FALSE(ValidateAnimationFile(dir / "Missing.json", error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

// Both versions carry the same controller name and differ in one parameter, A or B, which shows
// which version a pointer refers to.
TEST(AnimationAssets, ReloadReplacesButAnotherFileCannotTakeAName) {
    const fs::path dir = ScratchDir("reload");
    const char* v1 =
        R"({"controllers": [{"name": "Reloaded", "parameters": [{"name": "A", "type": "bool"}],
        "layers": [{"name": "L", "stateMachine": {"states": [{"name": "S"}]}}]}]})";
    const char* v2 =
        R"({"controllers": [{"name": "Reloaded", "parameters": [{"name": "B", "type": "bool"}],
        "layers": [{"name": "L", "stateMachine": {"states": [{"name": "S"}]}}]}]})";
    Write(dir / "Reloaded.json", v1);
    std::string error;
    ASSERT_TRUE(AnimationAssets::LoadFile(dir / "Reloaded.json", error)) << error;
    // Held across the reload on purpose: its parameters are read again after the table has moved
    // on to the new version.
    auto first = AnimationAssets::FindController("Reloaded");
    Write(dir / "Reloaded.json", v2);
    // The same file by another spelling of its path is still the same file.
    ASSERT_TRUE(AnimationAssets::LoadFile(dir / "." / "Reloaded.json", error)) << error;
    auto second = AnimationAssets::FindController("Reloaded");
    // A reload must build a new controller. Changing the old one in place would leave both
    // pointers equal and alter data under its holders.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->parameters[0].name, "A");  // whoever holds the old one keeps it whole
    EXPECT_EQ(second->parameters[0].name, "B");

    // The content equals the first version of Reloaded.json, so the refusal below rests on the
    // controller's name and the differing file.
    Write(dir / "Other.json", v1);
    EXPECT_FALSE(AnimationAssets::LoadFile(dir / "Other.json", error));
    EXPECT_NE(error.find("controller \"Reloaded\" is already loaded from"), std::string::npos)
        << error;
    // The refused load must leave the table's entry as it was, down to the same object.
    EXPECT_EQ(AnimationAssets::FindController("Reloaded"), second);
}

// Nothing here calls a load function: asking for LazyOne must be enough to read LazyOne.json from
// the content root.
TEST(AnimationAssets, NamesLoadLazilyFromTheContentRootAndMissesAreLoggedOnce) {
    testing::World world;
    const fs::path dir = ScratchDir("lazy");
    Write(dir / "LazyOne.json", R"({"controllers": [{"name": "LazyOne",
        "layers": [{"name": "L", "stateMachine": {"states": [{"name": "S"}]}}]}]})");
    // The content root is shared by the whole process, so it is put back at the end. Keep the
    // checks in between as EXPECTs, because a failing ASSERT would return early and leave later
    // tests with the scratch folder.
    const fs::path oldRoot = AnimationAssets::contentRoot();
    AnimationAssets::SetContentRoot(dir);
    EXPECT_TRUE(AnimationAssets::FindController("LazyOne"));
    Animator& a = testing::AddAnimator(world, "NotThere");
    // Three frames give a repeated message the chance to show. If both misses were logged every
    // frame, the count below would be 6 instead of 2.
    world.Step(3);
    EXPECT_FALSE(a.isInitialized());
    // Counts log lines, so a line that mentions the name twice still adds one.
    int misses = 0;
    for (const std::string& l : world.logLines())
        if (l.find("NotThere") != std::string::npos) ++misses;
    EXPECT_EQ(misses, 2);  // the table's miss and the animator's, each once
    AnimationAssets::SetContentRoot(oldRoot);
}

// The matching controller is deliberately listed second in the file, so simply taking the first
// one would return First and fail.
TEST(AnimationAssets, LoadControllerPrefersTheOneNamedLikeTheFile) {
    const fs::path dir = ScratchDir("loadcontroller");
    Write(dir / "Second.json", R"({"controllers": [
        {"name": "First", "layers": [{"name": "L", "stateMachine": {"states": [{"name": "S"}]}}]},
        {"name": "Second", "layers": [{"name": "L", "stateMachine": {"states": [{"name": "S"}]}}]}]})");
    auto c = AnimationAssets::LoadController(dir / "Second.json");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name, "Second");
    // A file that does not exist yields an empty result, which the caller has to test before use.
    EXPECT_FALSE(AnimationAssets::LoadController(dir / "Absent.json"));
}

}  // namespace
}  // namespace engine
