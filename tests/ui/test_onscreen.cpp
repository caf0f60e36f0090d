// The on-screen control kit: touches over a control's rect, named queries, fallback to the
// engine's input, and scripting by on-screen names.
#include <gtest/gtest.h>

#include "engine/core/Screen.h"
#include "engine/ui/Input.h"
#include "engine/ui/OnScreenControls.h"
#include "engine/ui/Widgets.h"
#include "tests/support/World.h"

namespace engine {
namespace {

// A canvas with a joystick at the bottom-left (reference rect 100..400 each way, centre 250) and
// a "Jump" button at the bottom-right (x 1620..1820, y 100..300).
class OnScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::SetPlatformSize(1920, 1080);
        SceneObject& canvas = world.Create("Controls");
        canvas.AddComponent<RectTransform>();
        canvas.AddComponent<Canvas>();
        SceneObject& stick = world.Create("Stick", &canvas);
        auto& srt = stick.AddComponent<RectTransform>();
        srt.anchorMin = srt.anchorMax = srt.pivot = {0, 0};
        srt.anchoredPosition = {100, 100};
        srt.sizeDelta = {300, 300};
        joystick = &stick.AddComponent<OnScreenJoystick>();
        SceneObject& jump = world.Create("Jump", &canvas);
        auto& jrt = jump.AddComponent<RectTransform>();
        jrt.anchorMin = jrt.anchorMax = jrt.pivot = {1, 0};
        jrt.anchoredPosition = {-100, 100};
        jrt.sizeDelta = {200, 200};
        button = &jump.AddComponent<OnScreenButton>();
        OnScreenControls::SetEnabled(true);
    }

    testing::World world;
    OnScreenJoystick* joystick = nullptr;
    OnScreenButton* button = nullptr;
};

TEST_F(OnScreenTest, JoystickReadsTheFingerOffsetOverTheRadius) {
    Input::devices().SetKey(KeyCode::D, true);  // the control's name hides the keyboard axis
    Input::ScriptTouch(1, TouchPhase::Began, {260, 250});
    world.Step(1);
    EXPECT_NEAR(OnScreenControls::GetAxis("Horizontal"), 0.1f, 1e-5f);
    EXPECT_NEAR(OnScreenControls::GetAxisRaw("Vertical"), 0.0f, 1e-5f);
    Input::ScriptTouch(1, TouchPhase::Moved, {300, 200});
    world.Step(1);
    EXPECT_NEAR(OnScreenControls::GetAxis("Horizontal"), 0.5f, 1e-5f);
    EXPECT_NEAR(OnScreenControls::GetAxis("Vertical"), -0.5f, 1e-5f);
    // Past the radius (and outside the rect) the stick stays at full deflection.
    Input::ScriptTouch(1, TouchPhase::Moved, {650, 250});
    world.Step(1);
    EXPECT_NEAR(OnScreenControls::GetAxis("Horizontal"), 1.0f, 1e-5f);
    Input::ScriptTouch(1, TouchPhase::Ended, {650, 250});
    world.Step(1);
    EXPECT_EQ(OnScreenControls::GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(joystick->finger(), -1);

    // On a half-size screen the rect and the radius shrink together.
    Screen::SetPlatformSize(960, 540);
    world.Step(1);
    Input::ScriptTouch(2, TouchPhase::Began, {150, 125});
    world.Step(1);
    EXPECT_NEAR(OnScreenControls::GetAxis("Horizontal"), 0.5f, 1e-5f);
}

TEST_F(OnScreenTest, ButtonIsHeldByItsFingerAndPressedForOneFrame) {
    struct Frame {
        bool held, down, up;
    };
    auto read = [] {
        return Frame{OnScreenControls::GetButton("Jump"), OnScreenControls::GetButtonDown("Jump"),
                     OnScreenControls::GetButtonUp("Jump")};
    };
    Input::ScriptTouch(5, TouchPhase::Began, {1700, 200});
    world.Step(1);
    Frame f = read();
    EXPECT_TRUE(f.held && f.down && !f.up);
    EXPECT_TRUE(button->pressed());
    Input::ScriptTouch(5, TouchPhase::Moved, {1000, 600});  // sliding off keeps it held
    world.Step(1);
    f = read();
    EXPECT_TRUE(f.held && !f.down && !f.up);
    Input::ScriptTouch(5, TouchPhase::Ended, {1000, 600});
    world.Step(1);
    f = read();
    EXPECT_TRUE(!f.held && !f.down && f.up);
    world.Step(1);
    f = read();
    EXPECT_TRUE(!f.held && !f.down && !f.up);

    // A finger that went down elsewhere does not press it by sliding on.
    Input::ScriptTouch(6, TouchPhase::Began, {1000, 600});
    world.Step(1);
    Input::ScriptTouch(6, TouchPhase::Moved, {1700, 200});
    world.Step(1);
    EXPECT_FALSE(OnScreenControls::GetButton("Jump"));
}

TEST_F(OnScreenTest, NamesWithoutAControlFallBackToTheEngineInput) {
    EXPECT_TRUE(OnScreenControls::AxisExists("Horizontal"));
    EXPECT_TRUE(OnScreenControls::ButtonExists("Jump"));
    EXPECT_FALSE(OnScreenControls::AxisExists("Jump"));
    EXPECT_FALSE(OnScreenControls::ButtonExists("Fire1"));
    Input::devices().SetKey(KeyCode::LeftControl, true);
    Input::devices().SetKey(KeyCode::E, true);
    world.Step(1);
    EXPECT_TRUE(OnScreenControls::GetButtonDown("Fire1"));
    EXPECT_EQ(OnScreenControls::GetAxisRaw("ElevationAxis"), 1.0f);
    EXPECT_EQ(OnScreenControls::GetAxis("ElevationAxis"), Input::GetAxis("ElevationAxis"));

    // Switched off (keyboard play): every name reads the engine's input, controls or not.
    OnScreenControls::SetEnabled(false);
    Input::devices().SetKey(KeyCode::D, true);
    Input::devices().SetKey(KeyCode::Space, true);
    world.Step(1);
    EXPECT_EQ(OnScreenControls::GetAxisRaw("Horizontal"), 1.0f);
    EXPECT_TRUE(OnScreenControls::GetButtonDown("Jump"));

    // A deactivated control no longer publishes its name.
    OnScreenControls::SetEnabled(true);
    joystick->sceneObject().SetActive(false);
    world.Step(1);
    EXPECT_FALSE(OnScreenControls::AxisExists("Horizontal"));
    EXPECT_EQ(OnScreenControls::GetAxisRaw("Horizontal"), 1.0f);
}

TEST_F(OnScreenTest, ScriptedInputDrivesOnScreenNames) {
    button->buttonName = "Shoot";  // a name only the kit knows
    button->SetEnabled(false);
    EXPECT_FALSE(Input::ScriptPress("Shoot"));
    button->SetEnabled(true);
    ASSERT_TRUE(Input::ScriptPress("Shoot"));
    world.Step(1);
    EXPECT_TRUE(OnScreenControls::GetButtonDown("Shoot"));
    EXPECT_TRUE(OnScreenControls::GetButton("Shoot"));
    world.Step(1);
    EXPECT_TRUE(OnScreenControls::GetButtonUp("Shoot"));
    EXPECT_FALSE(OnScreenControls::GetButton("Shoot"));

    // A scripted axis wins over the finger on the stick.
    Input::ScriptTouch(1, TouchPhase::Began, {300, 250});
    ASSERT_TRUE(Input::ScriptHold("Horizontal", -0.25f));
    world.Step(1);
    EXPECT_FLOAT_EQ(OnScreenControls::GetAxis("Horizontal"), -0.25f);
    ASSERT_TRUE(Input::ScriptRelease("Horizontal"));
    world.Step(1);
    EXPECT_NEAR(OnScreenControls::GetAxis("Horizontal"), 0.5f, 1e-5f);
}

TEST_F(OnScreenTest, OneFingerDrivesOneControlAndTwoFingersTwo) {
    // A second stick overlapping the first: the finger goes to the first that takes it.
    SceneObject& pad = world.Create("Pad", &joystick->sceneObject());
    auto& prt = pad.AddComponent<RectTransform>();
    prt.anchorMin = {0, 0};
    prt.anchorMax = {1, 1};
    prt.sizeDelta = {0, 0};
    auto& touchPad = pad.AddComponent<OnScreenTouchPad>();
    Input::ScriptTouch(1, TouchPhase::Began, {300, 250});
    Input::ScriptTouch(2, TouchPhase::Began, {1700, 200});
    world.Step(1);
    EXPECT_EQ(joystick->finger(), 1);
    EXPECT_EQ(touchPad.finger(), -1);
    EXPECT_TRUE(OnScreenControls::GetButton("Jump"));
    EXPECT_NEAR(OnScreenControls::GetAxis("Horizontal"), 0.5f, 1e-5f);
    Input::ScriptTouch(1, TouchPhase::Ended, {300, 250});
    world.Step(1);
    Input::ScriptTouch(3, TouchPhase::Began, {200, 200});
    world.Step(1);
    EXPECT_EQ(joystick->finger(), 3);  // the stick was enabled first, so it takes new fingers
}

TEST_F(OnScreenTest, TouchPadPublishesTheFingerMotion) {
    joystick->SetEnabled(false);
    auto& pad = joystick->sceneObject().AddComponent<OnScreenTouchPad>();
    Input::ScriptTouch(1, TouchPhase::Began, {300, 250});
    world.Step(1);
    EXPECT_EQ(pad.finger(), 1);
    EXPECT_EQ(OnScreenControls::GetAxis("Mouse X"), 0.0f);
    Input::ScriptTouch(1, TouchPhase::Moved, {320, 240});
    world.Step(1);
    EXPECT_FLOAT_EQ(OnScreenControls::GetAxis("Mouse X"), 2.0f);
    EXPECT_FLOAT_EQ(OnScreenControls::GetAxis("Mouse Y"), -1.0f);
    world.Step(1);
    EXPECT_EQ(OnScreenControls::GetAxis("Mouse X"), 0.0f);
}

}  // namespace
}  // namespace engine
