// The input layer: touch and keyboard sources, pulses and latches, fixed-step views, companions.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/Input.h"
#include "engine/ui/OnScreenControls.h"
#include "game/input/InputHandler.h"
#include "game/input/InputManager.h"
#include "tests/support/World.h"

namespace game {
namespace {

using engine::Input;

// An on-screen button publishing `name` (names are taken when the control is enabled).
void AddButton(engine::testing::World& w, engine::SceneObject& parent, const char* name) {
    auto& o = w.Create(name, &parent);
    // The object stays inactive until buttonName is set, because enabling is the moment the
    // control takes its name; SetActive(true) therefore has to come last.
    o.SetActive(false);
    o.AddComponent<engine::OnScreenButton>().buttonName = name;
    o.SetActive(true);
}

// GoogleTest builds a new fixture for each TEST_F, so every test gets its own world. A test calls
// MakeHandler first, scripts input through the static Input calls, steps frames and then reads the
// handler's public fields.
class InputLayerTest : public ::testing::Test {
protected:
    // Picks the touch or the keyboard source before the first frame runs. For touch, on-screen
    // controls are switched on before the buttons are created, and the closing step runs one frame
    // with no input scripted here, so presses made by the test come after start-up.
    InputHandler& MakeHandler(bool mobile) {
        auto& gm = world.Create("GameManager");
        gm.SetTag("GameManager");
        auto& h = gm.AddComponent<InputHandler>();
        h.isMobileControl = mobile;
        if (mobile) {
            engine::OnScreenControls::SetEnabled(true);
            for (const char* name : {"PHorizontal", "NHorizontal", "PVertical", "NVertical", "Fire",
                                     "Action", "Phone", "Aim", "Fire3", "Jump", "WeaponDrawer"})
                AddButton(world, gm, name);
        }
        world.Step(1);
        return h;
    }
    engine::testing::World world;
};

TEST_F(InputLayerTest, TouchArrowsOverrideTheStick) {
    struct Case {
        const char* name;
        const char* holdA;  // arrows held, or nullptr
        const char* holdB;
        float expectH, expectV;
    };
    // When opposite arrows are held the axes differ: horizontal ends at -1 but vertical at 1. An
    // axis without a held arrow keeps the stick's 0.3.
    const Case cases[] = {
        {"stick only", nullptr, nullptr, 0.3f, 0.3f},
        {"positive arrows", "PHorizontal", "PVertical", 1, 1},
        {"negative arrows", "NHorizontal", "NVertical", -1, -1},
        {"both horizontal: negative last", "PHorizontal", "NHorizontal", -1, 0.3f},
        {"both vertical: positive last", "PVertical", "NVertical", 0.3f, 1},
    };
    InputHandler& h = MakeHandler(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Holds last across frames, so the previous case must be cleared. With PVertical still
        // held from "positive arrows", the "negative arrows" case would read vertical 1 instead of
        // -1.
        Input::ResetScripted();
        ASSERT_TRUE(Input::ScriptHold("Horizontal", 0.3f));
        ASSERT_TRUE(Input::ScriptHold("Vertical", 0.3f));
        for (const char* arrow : {c.holdA, c.holdB}) {
            if (arrow) {
                ASSERT_TRUE(Input::ScriptHold(arrow, 1));
            }
        }
        world.Step(1);
        EXPECT_FLOAT_EQ(h.horizontal, c.expectH);
        EXPECT_FLOAT_EQ(h.vertical, c.expectV);
    }
}

TEST_F(InputLayerTest, TouchPulsesLastOneFrameAndFlipsLatch) {
    InputHandler& h = MakeHandler(true);
    Input::ScriptPress("Jump");
    Input::ScriptPress("Aim");
    Input::ScriptPress("WeaponDrawer");
    world.Step(1);
    EXPECT_TRUE(h.jump);
    EXPECT_TRUE(h.aim);
    EXPECT_TRUE(h.weaponDrawer);
    // With no new press, this frame separates the two kinds of field: jump falls back to false,
    // while aim and weaponDrawer keep their flipped value.
    world.Step(1);
    EXPECT_FALSE(h.jump);
    EXPECT_TRUE(h.aim);  // latched until the next press
    EXPECT_TRUE(h.weaponDrawer);
    Input::ScriptPress("Aim");
    world.Step(1);
    EXPECT_FALSE(h.aim);
    // A hold, unlike a press, stays down over both following frames, so fire remains true while
    // fireDown marks only the first of them.
    Input::ScriptHold("Fire3", 1);
    Input::ScriptHold("Fire", 1);
    world.Step(1);
    EXPECT_TRUE(h.run);
    EXPECT_TRUE(h.fire);
    EXPECT_TRUE(h.fireDown);
    world.Step(1);
    EXPECT_TRUE(h.fire);
    EXPECT_FALSE(h.fireDown);
}

TEST_F(InputLayerTest, KeyboardRules) {
    InputHandler& h = MakeHandler(false);
    Input::ScriptHold("F", 1);
    Input::ScriptHold("Space", 1);
    for (int i = 0; i < 3; ++i) {
        world.Step(1);
        EXPECT_TRUE(h.action);  // F held, every frame
        EXPECT_TRUE(h.jump);    // Space held, every frame
        EXPECT_FALSE(h.run);    // never written from the keyboard
    }
    Input::ScriptPress("Mouse1");
    world.Step(1);
    EXPECT_TRUE(h.aim);
    world.Step(1);
    EXPECT_FALSE(h.aim);  // a one-frame pulse, not latched
    // Three presses flip the drawer on, off and on; an even number would end where it began. The
    // second frame of each step lets the key go, so the next press counts as new, and it also
    // means the final check would fail for a one-frame pulse.
    for (int i = 0; i < 3; ++i) {
        Input::ScriptPress("Tab");
        world.Step(2);
    }
    EXPECT_TRUE(h.weaponDrawer);
    h.run = true;  // set on the scene object: kept
    world.Step(1);
    EXPECT_TRUE(h.run);
}

// A reader in the physics step counts the presses it sees.
class FixedReader : public engine::Behaviour {
public:
    // Stays null until the test assigns it, and FixedUpdate counts nothing before then.
    InputHandler* handler = nullptr;
    int jumps = 0;
    void FixedUpdate() override {
        // Adds one for every fixed step that sees the jump, so a missed press leaves 0 and a press
        // seen by two steps gives 2.
        if (handler && handler->jumpSinceFixedStep()) ++jumps;
    }
};

TEST_F(InputLayerTest, FixedStepReaderSeesEachPressOnce) {
    struct Case {
        const char* name;
        float pressFrameDt;  // frame time of the frame with the press
        float nextDt;        // frame times after it
    };
    // The fixed step is 0.02 s. At 0.01 s per frame a flag lasting one frame could be gone before
    // a fixed step runs; at 0.04 s two steps fall in one frame and could both count it.
    const Case cases[] = {
        {"no fixed step in the next frame", 0.01f, 0.01f},
        {"one fixed step per frame", 0.02f, 0.02f},
        {"two fixed steps per frame", 0.04f, 0.04f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own world, handler and reader, so neither the jump count nor leftover
        // frame time carries over.
        engine::testing::World w;
        auto& gm = w.Create("GameManager");
        gm.SetTag("GameManager");
        auto& h = gm.AddComponent<InputHandler>();
        h.isMobileControl = true;
        engine::OnScreenControls::SetEnabled(true);
        AddButton(w, gm, "Jump");
        auto& reader = w.Add<FixedReader>();
        reader.handler = &h;
        w.Step(1);
        Input::ScriptPress("Jump");
        w.Step(1, c.pressFrameDt);
        // Even at 0.01 s these six frames span 0.06 s, enough for several fixed steps to pick up
        // the press or to count it twice.
        w.Step(6, c.nextDt);
        EXPECT_EQ(reader.jumps, 1);
    }
}

TEST_F(InputLayerTest, InputManagerRightsItsObject) {
    MakeHandler(false);
    auto& car = world.Create("car");
    car.AddComponent<InputManager>();
    car.transform().SetPosition({5, 1, 2});
    car.transform().SetRotation(engine::Quaternion::Euler(0, 30, 90));  // lying on its side
    Input::ScriptPress("B");
    world.Step(1);
    engine::Vector3 p = car.transform().position();
    // Height goes from 1 to 1.1, a lift of 0.1, while x stays at 5. Pitch and roll are zeroed, and
    // the yaw of 30 is kept so the object still faces the same way.
    EXPECT_NEAR(p.y, 1.1f, 1e-5f);
    EXPECT_NEAR(p.x, 5, 1e-5f);
    engine::Vector3 e = car.transform().eulerAngles();
    EXPECT_NEAR(e.x, 0, 1e-3f);
    EXPECT_NEAR(e.z, 0, 1e-3f);
    EXPECT_NEAR(e.y, 30, 1e-3f);
}

TEST_F(InputLayerTest, CursorLockSequence) {
    MakeHandler(false);
    auto& lock = world.Add<SimpleCursorLock>();
    world.Step(1);
    EXPECT_EQ(Input::cursorLockState(), engine::CursorLockMode::None);  // does nothing while off
    // Set between frames, so the lock is taken by the component's next update.
    lock.lockCursor = true;
    world.Step(1);
    EXPECT_EQ(Input::cursorLockState(), engine::CursorLockMode::Locked);
    EXPECT_FALSE(Input::cursorVisible());
    Input::ScriptPress("Escape");  // down this frame, released the next
    // Two frames are needed here, since the cursor is freed when the key is released and not when
    // it goes down.
    world.Step(2);
    EXPECT_EQ(Input::cursorLockState(), engine::CursorLockMode::None);
    EXPECT_TRUE(Input::cursorVisible());
    Input::ScriptPress("Mouse0");
    world.Step(2);
    EXPECT_EQ(Input::cursorLockState(), engine::CursorLockMode::Locked);
    // Takes effect inside the call: no frame is stepped before the checks.
    lock.SetCursorLock(false);
    EXPECT_TRUE(Input::cursorVisible());
    EXPECT_EQ(Input::cursorLockState(), engine::CursorLockMode::None);
}

}  // namespace
}  // namespace game
