// Skid marks from a fixed pool, the pure driving steps, and reading a handler by field name.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/kits/DriveMath.h"
#include "engine/kits/DriverInput.h"
#include "engine/kits/SkidMarks.h"
#include "engine/render/LineRenderer.h"
#include "tests/kits/KitRigs.h"

namespace kits_test {
namespace {

using namespace engine;
using World = engine::testing::World;

// Runs 24 rounds of 50 steps, one second each at 0.02 s a step, and checks the pool after every
// step. A bound broken for a moment and then restored would still fail.
TEST(SkidMarksTest, HandbrakeSlidesNeverMakeMoreMarksOrPointsThanThePool) {
    World world;
    MakeGround(world);
    CarRig rig = MakeCar(world);
    auto& marks = rig.car->sceneObject().AddComponent<SkidMarks>();
    // Both sizes are set before the first step, so the pool is built with them. Three marks are
    // few enough for the slides below to use up.
    marks.poolSize = 3;
    marks.maxPoints = 6;
    rig.car->StartEngine();
    world.StepSeconds(1);
    ASSERT_EQ(marks.markCount(), 3);
    // Taken once the pool exists. As long as the capacities stay equal, no point vector had to
    // grow while marks were laid or reused.
    std::vector<size_t> capacity;
    for (int i = 0; i < 3; ++i)
        capacity.push_back(marks.mark(i)->positions.capacity());
    int fullPool = 0, mostLaying = 0;
    // Rounds 2, 5, 8 and so on slide. Their numbers are even and odd in turn, so the steering
    // flips between slides: round 2 steers -1, round 5 steers 1.
    for (int second = 0; second < 24; ++second) {
        // Alternate: drive up to speed, then throw it sideways on the handbrake.
        const bool slide = second % 3 == 2;
        rig.car->SetAIInput(slide ? 0.0f : 1.0f, 0, slide ? (second % 2 ? 1.0f : -1.0f) : 0.0f,
                            slide);
        for (int i = 0; i < 50; ++i) {
            world.Step();
            ASSERT_EQ(marks.markCount(), 3);
            ASSERT_LE(marks.marksInUse(), 3);
            for (int m = 0; m < 3; ++m) {
                ASSERT_LE(marks.mark(m)->positionCount(), marks.maxPoints);
                ASSERT_EQ(marks.mark(m)->positions.capacity(), capacity[size_t(m)]);
            }
            // Adds 1 for a step that ends with the pool full. If this stayed at zero, the limits
            // above would hold without having been put to the test.
            fullPool += marks.marksInUse() == 3;
            mostLaying = std::max(mostLaying, marks.laying());
        }
    }
    EXPECT_GT(fullPool, 0);  // the pool ran out and old marks were reused
    EXPECT_GE(mostLaying, 2);
    // Searches the whole engine instead of asking the component, so a line renderer left behind by
    // a reused mark would show up as a fourth.
    std::vector<LineRenderer*> lines;
    world.engine().FindObjectsOfType(lines);
    EXPECT_EQ(lines.size(), 3u);
    // Points of a mark lie on the ground behind the wheels.
    for (const Vector3& p : marks.mark(0)->positions)
        EXPECT_NEAR(p.y, marks.lift, 0.01f);
}

TEST(SkidMarksTest, RollingWithGripLeavesNoMarks) {
    World world;
    MakeGround(world);
    CarRig rig = MakeCar(world);
    auto& marks = rig.car->sceneObject().AddComponent<SkidMarks>();
    rig.car->StartEngine();
    world.StepSeconds(1);
    EXPECT_EQ(marks.marksInUse(), 0);
    rig.car->SetAIInput(0.4f, 0, 0);
    world.StepSeconds(6);
    // Proves the car really rolled; a car that stood still would leave no marks either.
    EXPECT_GT(rig.car->speed(), 30);
    EXPECT_EQ(marks.marksInUse(), 0);
}

// The same pedal means different things depending on speed and gear. Full back at 5 m/s gives
// brake 1, but at 0.2 m/s it switches to reverse and gives throttle -1.
TEST(DriveMathTest, BackPedalBrakesUntilStoppedThenReverses) {
    struct Case {
        const char* name;
        bool reversing;
        float vertical, speed;  // m/s
        bool expectReversing;
        float throttle, brake;
    };
    // Speeds below this size count as stopped in both directions: 0.2 and -0.1 allow a change of
    // gear, while 5 and -3 must be braked first.
    const float stop = 0.3f;
    const Case cases[] = {
        {"forward drives", false, 1, 5, false, 1, 0},
        {"back while rolling on brakes", false, -1, 5, false, 0, 1},
        {"half back brakes half", false, -0.5f, 5, false, 0, 0.5f},
        {"back once stopped reverses", false, -1, 0.2f, true, -1, 0},
        {"back in reverse keeps reversing", true, -1, -3, true, -1, 0},
        {"forward while rolling back brakes", true, 1, -3, true, 0, 1},
        {"forward once stopped leaves reverse", true, 1, -0.1f, false, 1, 0},
        {"nothing keeps the gear", true, 0, -2, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // PedalStep changes the gear state it is given, so it gets a copy of the table's value,
        // which is compared afterwards.
        bool reversing = c.reversing;
        const PedalOutput out = PedalStep(reversing, c.vertical, c.speed, stop);
        EXPECT_EQ(reversing, c.expectReversing);
        EXPECT_EQ(out.throttle, c.throttle);
        EXPECT_EQ(out.brake, c.brake);
    }
}

// Gears count from 0. The engine shifts up above 5800 rpm and down below 2600; in the gap it keeps
// its gear, so the rpm change after a shift need not trigger the opposite one.
TEST(DriveMathTest, GearboxShiftsOneGearAtATimeWithHysteresis) {
    struct Case {
        const char* name;
        int gear;
        float rpm;
        int expect;
    };
    const Case cases[] = {
        {"up above the up point", 0, 6000, 1},
        {"holds between", 2, 4000, 2},
        {"down below the down point", 3, 2000, 2},
        {"top gear stays", 4, 7000, 4},
        {"first stays", 0, 900, 0},
        {"out of range is clamped", 9, 4000, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseGear(c.gear, c.rpm, 5800, 2600, 5), c.expect);
    }
    // With no gears there is no last index to clamp to, so the result is 0 even at an rpm that
    // asks for an upshift.
    EXPECT_EQ(ChooseGear(3, 9000, 5800, 2600, 0), 0);
}

TEST(DriveMathTest, BalancedLeanMatchesTheTurnWithinItsLimit) {
    EXPECT_EQ(BalancedLean(20, 2, 9.81f, 0.5f), 0.5f);
    EXPECT_EQ(BalancedLean(20, -2, 9.81f, 0.5f), -0.5f);
    // The strongest pair, 12 m/s at 0.8 rad/s, needs about 0.77 rad. That is under the limit of 1,
    // so the formula can be checked unclamped.
    for (float v : {2.0f, 6.0f, 12.0f}) {
        for (float yaw : {-0.8f, -0.2f, 0.0f, 0.3f}) {
            const float lean = BalancedLean(v, yaw, 9.81f, 1.0f);
            EXPECT_NEAR(std::tan(lean) * 9.81f, v * yaw, 1e-3f);
            EXPECT_GE(lean * yaw, 0);  // into the turn
        }
    }
}

// A handler with only some of the fields, and one with a field of the wrong kind.
class KitPartialInput : public Behaviour {
public:
    float horizontal = 0;
};
class KitOddInput : public Behaviour {
public:
    float horizontal = 0;
    // An int where the reader wants a float: the name matches, but binding must still fail.
    int vertical = 0;
};
ENGINE_REGISTER_COMPONENT(KitPartialInput) {
    t.Field("horizontal", &KitPartialInput::horizontal);
}
ENGINE_REGISTER_COMPONENT(KitOddInput) {
    t.Field("horizontal", &KitOddInput::horizontal);
    t.Field("vertical", &KitOddInput::vertical);
}

// Binds once and then changes the handler's fields, so each Read must fetch current values and not
// ones stored by Bind. A vertical of 7 comes back as 1, and NaN as 0.
TEST(DriverInputTest, ReadsTheHandlerByFieldNameAndClampsWhatItReads) {
    World world;
    KitTestInput& input = MakeInput(world);
    InputHandlerReader reader;
    ASSERT_TRUE(reader.Bind("test", "GameManager", kTestInputType));
    input.horizontal = 0.25f;
    input.vertical = 7;
    input.run = true;
    input.fire = true;
    DriverInput in = reader.Read();
    EXPECT_EQ(in.horizontal, 0.25f);
    EXPECT_EQ(in.vertical, 1);
    EXPECT_TRUE(in.run);
    EXPECT_TRUE(in.fire);
    input.vertical = std::nanf("");
    EXPECT_EQ(reader.Read().vertical, 0);
    // The handler gone: zeros, no crash.
    world.engine().DestroyImmediate(&input.sceneObject());
    EXPECT_FALSE(reader.bound());
    EXPECT_EQ(reader.Read().horizontal, 0);
}

TEST(DriverInputTest, AMissingHandlerOrFieldIsOneLogLineNamingIt) {
    struct Case {
        const char* name;
        const char* tag;
        const char* type;
        const char* says;
    };
    const Case cases[] = {
        {"unknown type", "GameManager", "NoSuchHandler", "no component type \"NoSuchHandler\""},
        {"no tagged object", "Nobody", kTestInputType, "no object is tagged \"Nobody\""},
        {"not on the object", "GameManager", "KitPartialInput", "has no KitPartialInput"},
        {"missing field", "Partial", "KitPartialInput", "no float fields"},
        {"field of another kind", "Odd", "KitOddInput", "no float fields"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        // A complete handler exists in every case, so a failure comes from the tag or type asked
        // for, not from an empty scene.
        MakeInput(world);
        SceneObject& partial = world.Create("Partial");
        partial.SetTag("Partial");
        partial.AddComponent<KitPartialInput>();
        SceneObject& odd = world.Create("Odd");
        odd.SetTag("Odd");
        odd.AddComponent<KitOddInput>();
        InputHandlerReader reader;
        EXPECT_FALSE(reader.Bind("Car", c.tag, c.type));
        // Repeats the failing call on the same reader: it must fail again without logging again,
        // which is why one line is expected below.
        EXPECT_FALSE(reader.Bind("Car", c.tag, c.type));
        EXPECT_FALSE(reader.bound());
        int lines = 0;
        // A line counts when it has both the owner's name and the reason, so a message with the
        // wrong cause does not pass.
        for (const std::string& l : world.logLines())
            lines += l.find("Car: no driver input") != std::string::npos &&
                     l.find(c.says) != std::string::npos;
        EXPECT_EQ(lines, 1);
    }
}

TEST(DriverInputTest, DefaultsNameTheGamesHandler) {
    CarController car;
    EXPECT_EQ(car.inputTag, "GameManager");
    EXPECT_EQ(car.inputType, "InputHandler");
}

}  // namespace
}  // namespace kits_test
