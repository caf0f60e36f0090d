// The input service: key names, per-frame edges, axes, touches and scripted input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/ui/Input.h"
#include "tests/support/World.h"

namespace engine {
namespace {

// Calls a probe in Update and in every fixed step, so tests see what game code would see.
class InputProbe : public Behaviour {
public:
    // Either callback may stay empty; a test sets just the ones it needs, and the empty ones are
    // skipped.
    std::function<void()> onUpdate;
    std::function<void()> onFixed;
    void Update() override {
        if (onUpdate) onUpdate();
    }
    void FixedUpdate() override {
        if (onFixed) onFixed();
    }
};
ENGINE_REGISTER_COMPONENT(InputProbe) {}

// The three answers for one control, read at one moment. The defaulted equality lets a test check
// all of them in a single comparison.
struct Edge {
    bool held = false, down = false, up = false;
    bool operator==(const Edge&) const = default;
};

// Lets a failed comparison print the flags by name. It sits in the same namespace as Edge so that
// the test library can find it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const Edge& e) {
    return os << "{held " << e.held << ", down " << e.down << ", up " << e.up << "}";
}

TEST(InputKeys, NamesRoundTripAndAliases) {
    // Goes through the key codes below Count, so a newly added key without a name of its own fails
    // here. None is checked separately at the end.
    for (int k = 1; k < int(KeyCode::Count); ++k) {
        SCOPED_TRACE(KeyName(KeyCode(k)));
        EXPECT_EQ(KeyFromName(KeyName(KeyCode(k))), KeyCode(k));
    }
    struct Case {
        const char* name;
        KeyCode expect;
    };
    // Names match whatever their case, and digits and Enter have short forms. Anything unknown
    // gives None instead of a near match: "10" is not a single key, and the mouse names stop
    // before Mouse3.
    const Case cases[] = {
        {"space", KeyCode::Space},  {"LEFTARROW", KeyCode::LeftArrow}, {"7", KeyCode::Alpha7},
        {"Enter", KeyCode::Return}, {"Mouse2", KeyCode::Mouse2},       {"F12", KeyCode::F12},
        {"", KeyCode::None},        {"Spacebar", KeyCode::None},       {"10", KeyCode::None},
        {"Mouse3", KeyCode::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyFromName(c.name), c.expect);
    }
    EXPECT_STREQ(KeyName(KeyCode::None), "");
}

// Every way of holding a control gives "down" in exactly the first frame it is held and "up" in
// exactly the first frame after it is let go, in Update and in every fixed step of that frame.
TEST(InputEdges, PressedThisFrameLastsExactlyOneFrame) {
    // One way to operate a control and how to read it back. hold and release return void, which
    // the ASSERT macros inside some of them require.
    struct Source {
        const char* name;
        std::function<void()> hold, release;
        std::function<Edge()> read;
    };
    // Reading differs from holding on purpose in some rows: Space and Mouse0 are pressed as keys
    // but read as "Jump" and "Fire1", which tests the bindings as well.
    const std::vector<Source> sources = {
        {"device key", [] { Input::devices().SetKey(KeyCode::Space, true); },
         [] { Input::devices().SetKey(KeyCode::Space, false); },
         [] {
             return Edge{Input::GetKey(KeyCode::Space), Input::GetKeyDown(KeyCode::Space),
                         Input::GetKeyUp(KeyCode::Space)};
         }},
        {"device mouse button", [] { Input::devices().SetMouseButton(1, true); },
         [] { Input::devices().SetMouseButton(1, false); },
         [] {
             return Edge{Input::GetMouseButton(1), Input::GetMouseButtonDown(1),
                         Input::GetMouseButtonUp(1)};
         }},
        {"device key through a named button", [] { Input::devices().SetKey(KeyCode::Space, true); },
         [] { Input::devices().SetKey(KeyCode::Space, false); },
         [] {
             return Edge{Input::GetButton("Jump"), Input::GetButtonDown("Jump"),
                         Input::GetButtonUp("Jump")};
         }},
        {"scripted key", [] { ASSERT_TRUE(Input::ScriptHold("LeftShift", 1)); },
         [] { ASSERT_TRUE(Input::ScriptRelease("LeftShift")); },
         [] {
             return Edge{Input::GetKey(KeyCode::LeftShift), Input::GetKeyDown(KeyCode::LeftShift),
                         Input::GetKeyUp(KeyCode::LeftShift)};
         }},
        {"scripted mouse button", [] { ASSERT_TRUE(Input::ScriptHold("Mouse0", 1)); },
         [] { ASSERT_TRUE(Input::ScriptRelease("Mouse0")); },
         [] {
             return Edge{Input::GetMouseButton(0), Input::GetMouseButtonDown(0),
                         Input::GetMouseButtonUp(0)};
         }},
        {"scripted key through a named button", [] { ASSERT_TRUE(Input::ScriptHold("Mouse0", 1)); },
         [] { ASSERT_TRUE(Input::ScriptRelease("Mouse0")); },
         [] {
             return Edge{Input::GetButton("Fire1"), Input::GetButtonDown("Fire1"),
                         Input::GetButtonUp("Fire1")};
         }},
        {"scripted named button", [] { ASSERT_TRUE(Input::ScriptHold("Jump", 1)); },
         [] { ASSERT_TRUE(Input::ScriptRelease("Jump")); },
         [] {
             return Edge{Input::GetButton("Jump"), Input::GetButtonDown("Jump"),
                         Input::GetButtonUp("Jump")};
         }},
        {"finger simulating the mouse",
         [] {
             // The touch begins and ends at the same place, so the button edges are all that is
             // tested here. Finger 3 acts as mouse button 0.
             Input::ScriptTouch(3, TouchPhase::Began, {100, 100});
         },
         [] {
             Input::ScriptTouch(3, TouchPhase::Ended, {100, 100});
         },
         [] {
             return Edge{Input::GetMouseButton(0), Input::GetMouseButtonDown(0),
                         Input::GetMouseButtonUp(0)};
         }},
    };
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        // Each source gets a fresh World and must find nothing held at the start, which the two
        // idle frames below confirm.
        testing::World world;
        auto& probe = world.Add<InputProbe>("Probe");
        Edge seen, seenFixed;
        // Both variables are overwritten on each call, so after several frames or fixed steps they
        // hold the last reading.
        probe.onUpdate = [&] { seen = s.read(); };
        probe.onFixed = [&] { seenFixed = s.read(); };
        world.Step(2);
        EXPECT_EQ(seen, (Edge{false, false, false}));

        s.hold();
        world.Step(1, 0.06f);  // three fixed steps in this frame
        EXPECT_EQ(seen, (Edge{true, true, false}));
        // seenFixed comes from the last of the three fixed steps, so "down" must not have been
        // used up by the first one.
        EXPECT_EQ(seenFixed, seen);
        world.Step(1);
        EXPECT_EQ(seen, (Edge{true, false, false}));
        // Holding on for longer must not produce another "down"; the reading checked is that of
        // the third frame.
        world.Step(3);
        EXPECT_EQ(seen, (Edge{true, false, false}));

        s.release();
        world.Step(1);
        EXPECT_EQ(seen, (Edge{false, false, true}));
        world.Step(1);
        EXPECT_EQ(seen, (Edge{false, false, false}));
    }
}

TEST(InputEdges, TapBetweenTwoFramesStillReadsDownAndUp) {
    testing::World world;
    auto& probe = world.Add<InputProbe>("Probe");
    std::vector<Edge> frames;
    probe.onUpdate = [&] {
        frames.push_back({Input::GetKey(KeyCode::E), Input::GetKeyDown(KeyCode::E),
                          Input::GetKeyUp(KeyCode::E)});
    };
    // An idle frame first, which becomes frames[0]. The key then goes down and up before the next
    // sample, so a plain look at its state would miss the tap.
    world.Step(1);
    Input::devices().SetKey(KeyCode::E, true);
    Input::devices().SetKey(KeyCode::E, false);
    world.Step(2);
    ASSERT_EQ(frames.size(), 3u);
    // The key is no longer held when the frame samples it, yet both edges are reported together,
    // and the frame after that is quiet again.
    EXPECT_EQ(frames[1], (Edge{false, true, true}));
    EXPECT_EQ(frames[2], (Edge{false, false, false}));
}

TEST(InputScript, PressIsDownForExactlyOneFrameAndTakesEffectNextFrame) {
    testing::World world;
    auto& probe = world.Add<InputProbe>("Probe");
    std::vector<Edge> frames;
    probe.onUpdate = [&] {
        frames.push_back(
            {Input::GetButton("Jump"), Input::GetButtonDown("Jump"), Input::GetButtonUp("Jump")});
        // A press made during a frame shows from the next frame's sample on.
        if (frames.size() == 1) {
            // The press is made inside Update of the first frame, after the reading was stored.
            // The second frame therefore shows "down", the third "up" without a call to
            // ScriptRelease, and the fourth nothing.
            EXPECT_TRUE(Input::ScriptPress("Jump"));
        }
    };
    world.Step(4);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0], (Edge{false, false, false}));
    EXPECT_EQ(frames[1], (Edge{true, true, false}));
    EXPECT_EQ(frames[2], (Edge{false, false, true}));
    EXPECT_EQ(frames[3], (Edge{false, false, false}));
}

TEST(InputScript, UnknownNamesAreRejectedAndUnknownQueriesLoggedOnce) {
    testing::World world;
    EXPECT_FALSE(Input::ScriptHold("NoSuchAxis", 1));
    EXPECT_FALSE(Input::ScriptPress(""));
    EXPECT_FALSE(Input::ScriptRelease("NoSuchAxis"));
    // The axis name is known here, so it is the value that gets refused: NaN must not enter the
    // axis state.
    EXPECT_FALSE(Input::ScriptHold("Horizontal", std::nanf("")));
    EXPECT_TRUE(Input::ScriptRelease("Horizontal"));  // nothing held: still a known name
    world.Step(1);
    // Unknown names read as neutral instead of failing. Three queries are made, through two
    // functions, and the whole log may hold one line with the name.
    EXPECT_EQ(Input::GetAxis("NoSuchAxis"), 0.0f);
    EXPECT_FALSE(Input::GetButton("NoSuchAxis"));
    EXPECT_EQ(Input::GetAxis("NoSuchAxis"), 0.0f);
    int lines = 0;
    for (const std::string& l : world.logLines())
        if (l.find("NoSuchAxis") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
}

TEST(InputScript, AxisHoldIsExactAndReleaseReturnsToTheKeys) {
    testing::World world;
    ASSERT_TRUE(Input::ScriptHold("Horizontal", 0.5f));
    // A scripted axis takes its value at once, without the easing that keys get, so the smoothed
    // and the raw reading agree after one frame. Any such hold also makes the axis count as a
    // pressed button.
    world.Step(1);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.5f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 0.5f);
    EXPECT_TRUE(Input::GetButton("Horizontal"));
    Input::devices().SetKey(KeyCode::A, true);  // the script wins while it holds
    world.Step(1);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.5f);
    // Key A has been down all along, so once the script lets go the raw axis drops to -1 with no
    // new key event.
    ASSERT_TRUE(Input::ScriptRelease("Horizontal"));
    world.Step(1);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);
    Input::ResetScripted();
    // This hold is reset before any frame runs, so it must leave no trace in the next sample.
    ASSERT_TRUE(Input::ScriptHold("Vertical", -1));
    Input::ResetScripted();
    world.Step(1);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 0.0f);
}

// Key axes ease at sensitivity (3/s) towards the target and fall back at gravity (3/s); the raw
// value jumps. Derived from the rates, not pasted.
TEST(InputAxes, KeyAxesEaseWithSensitivityGravityAndSnap) {
    testing::World world;
    // At 3 per second a 0.02 s frame moves the axis by 0.06. Frame 16 reaches 0.96 and frame 17
    // would reach 1.02 but is capped at 1; 25 frames cover both the ramp and the cap.
    const float dt = 0.02f, rate = 3.0f;
    Input::devices().SetKey(KeyCode::D, true);
    for (int n = 1; n <= 25; ++n) {
        world.Step(1, dt);
        SCOPED_TRACE(n);
        EXPECT_NEAR(Input::GetAxis("Horizontal"), std::min(1.0f, n * rate * dt), 1e-5f);
        EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
    }
    // Snap: the opposite key restarts from zero.
    Input::devices().SetKey(KeyCode::D, false);
    // The axis stands at 1 here. Easing alone would give 1 - 0.06 = 0.94 after the next frame;
    // with the snap it starts from zero and gives -0.06.
    Input::devices().SetKey(KeyCode::LeftArrow, true);
    world.Step(1, dt);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -rate * dt, 1e-5f);
    Input::devices().SetKey(KeyCode::LeftArrow, false);
    world.Step(1, dt);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.0f, 1e-5f);
    // Both keys cancel; each default axis has its documented keys.
    struct Case {
        const char* axis;
        KeyCode key;
        float raw;
    };
    const Case cases[] = {
        {"Vertical", KeyCode::W, 1},
        {"Vertical", KeyCode::DownArrow, -1},
        {"ElevationAxis", KeyCode::E, 1},
        {"ElevationAxis", KeyCode::Q, -1},
        {"KbCameraZoom", KeyCode::Z, 1},
        {"KbCameraZoom", KeyCode::PageDown, -1},
        {"Horizontal", KeyCode::RightArrow, 1},
    };
    // The raw value is checked because it needs no time to ease. Each key is released and a frame
    // is run before the next case, so that no key affects another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        Input::devices().SetKey(c.key, true);
        world.Step(1);
        EXPECT_EQ(Input::GetAxisRaw(c.axis), c.raw);
        Input::devices().SetKey(c.key, false);
        world.Step(1);
        EXPECT_EQ(Input::GetAxisRaw(c.axis), 0.0f);
    }
    Input::devices().SetKey(KeyCode::A, true);
    Input::devices().SetKey(KeyCode::D, true);
    world.Step(1);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
}

TEST(InputAxes, MouseAxesAreThisFramesDeltaTimesSensitivity) {
    testing::World world;
    // Moves within one frame add up: (6, -2) and (4, -3) make (10, -5). The axes scale this by 0.1
    // to 1.0 and -0.5, and the scroll of 2 to 0.2, while mouseScrollDelta stays unscaled.
    Input::devices().AddMouseDelta({6, -2});
    Input::devices().AddMouseDelta({4, -3});
    Input::devices().AddScroll({0, 2});
    Input::devices().SetMousePosition({300, 200});
    world.Step(1);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 1.0f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Mouse Y"), -0.5f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.2f);
    EXPECT_EQ(Input::mouseScrollDelta(), (Vector2{0, 2}));
    EXPECT_EQ(Input::mousePosition(), (Vector2{300, 200}));
    // Movement and scroll belong to one frame and fall back to zero without new events. The
    // position is a state and stays.
    world.Step(1);
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.0f);
    EXPECT_EQ(Input::mousePosition(), (Vector2{300, 200}));
}

TEST(InputTouches, PhasesDeltasAndTheSimulatedMouse) {
    testing::World world;
    // Looks a finger up by its id, since its index in the touch list is not its id. Gives -1 when
    // the finger is not in the list.
    auto phaseOf = [](int finger) {
        for (int i = 0; i < Input::touchCount(); ++i)
            if (Input::GetTouch(i).fingerId == finger) return int(Input::GetTouch(i).phase);
        return -1;
    };
    Input::ScriptTouch(1, TouchPhase::Began, {10, 20});
    world.Step(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(phaseOf(1), int(TouchPhase::Began));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), (Vector2{10, 20}));

    // The finger moves from (10, 20) to (15, 28), a delta of (5, 8). The simulated mouse follows
    // it, and its x axis reads 5 * 0.1 = 0.5.
    Input::ScriptTouch(1, TouchPhase::Moved, {15, 28});
    Input::ScriptTouch(2, TouchPhase::Began, {500, 500});  // a second finger: not the mouse
    world.Step(1);
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(phaseOf(1), int(TouchPhase::Moved));
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{5, 8}));
    EXPECT_EQ(Input::mousePosition(), (Vector2{15, 28}));
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.5f);

    // No event arrives for either finger in this frame. A finger that is still down then turns
    // Stationary with no movement, instead of repeating its last phase.
    world.Step(1);
    EXPECT_EQ(phaseOf(1), int(TouchPhase::Stationary));
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2::zero);

    Input::ScriptTouch(1, TouchPhase::Ended, {15, 28});
    Input::ScriptTouch(7, TouchPhase::Moved, {1, 1});  // not down: ignored
    world.Step(1);
    EXPECT_EQ(phaseOf(1), int(TouchPhase::Ended));
    EXPECT_EQ(phaseOf(7), -1);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    // An ended touch is listed for one frame with its final phase and then leaves; the one that
    // remains is finger 2.
    world.Step(1);
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_FALSE(Input::GetMouseButton(0));  // finger 2 never became the mouse

    // A touch that begins and ends between two frames is seen as Began, then Ended.
    Input::ScriptTouch(4, TouchPhase::Began, {50, 50});
    Input::ScriptTouch(4, TouchPhase::Canceled, {50, 50});
    // Both events were queued before this frame. They are spread over two frames, so that code
    // watching for Began does not miss a very short touch.
    world.Step(1);
    EXPECT_EQ(phaseOf(4), int(TouchPhase::Began));
    world.Step(1);
    EXPECT_EQ(phaseOf(4), int(TouchPhase::Canceled));
    world.Step(1);
    EXPECT_EQ(phaseOf(4), -1);

    // With the simulation off a touch is still reported as a touch but no longer presses the mouse
    // button.
    Input::SetSimulateMouseWithTouches(false);
    Input::ScriptTouch(5, TouchPhase::Began, {70, 70});
    world.Step(1);
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(phaseOf(5), int(TouchPhase::Began));
}

TEST(InputCursor, LockAndVisibilityAreKeptForTheApp) {
    testing::World world;
    EXPECT_EQ(Input::cursorLockState(), CursorLockMode::None);
    EXPECT_TRUE(Input::cursorVisible());
    // No frame is run between setting and reading, so the values have to be readable at once.
    Input::SetCursorLockState(CursorLockMode::Locked);
    Input::SetCursorVisible(false);
    EXPECT_EQ(Input::cursorLockState(), CursorLockMode::Locked);
    EXPECT_FALSE(Input::cursorVisible());
    EXPECT_EQ(Input::screenWidth(), 1280);  // the render side's default screen
    // One invalid dimension rejects the whole call, so the valid height is not taken over either
    // and the width keeps its default.
    Screen::SetPlatformSize(0, 100);        // ignored
    EXPECT_EQ(Input::screenWidth(), 1280);
    Screen::SetPlatformSize(800, 600);  // in force at once
    EXPECT_EQ(Input::screenWidth(), 800);
    EXPECT_EQ(Input::screenHeight(), 600);
}

}  // namespace
}  // namespace engine
