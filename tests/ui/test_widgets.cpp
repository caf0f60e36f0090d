// Widgets: layout, click routing, change events with and without notification, bindings, and
// operating widgets by path as the runner does.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/ui/ImmediateGui.h"
#include "engine/ui/Input.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "tests/support/World.h"

namespace engine {
namespace {

// The target of bindings: records what each bound method received.
class Receiver : public Behaviour {
public:
    // Counted apart from the tests' own listener counters, so a test can tell a binding that ran
    // from a code-side listener that ran.
    int pings = 0;
    // The starting values lie outside what the tests pass in, so a method that did not run differs
    // from one that received 0, false or an empty string.
    int lastInt = -999;
    float lastFloat = -999;
    // An int, not a bool, to hold three states: -1 for no call yet, then 0 or 1 for the value
    // received.
    int lastBool = -1;
    std::string lastString = "<none>";
    // Keeps the order of calls across the five methods, which the separate last values cannot
    // show.
    std::vector<std::string> calls;
    void Ping() {
        ++pings;
        calls.push_back("Ping");
    }
    void TakeInt(int v) {
        lastInt = v;
        calls.push_back("TakeInt");
    }
    void TakeFloat(float v) {
        lastFloat = v;
        calls.push_back("TakeFloat");
    }
    void TakeBool(bool v) {
        lastBool = v;
        calls.push_back("TakeBool");
    }
    void TakeString(std::string v) {
        lastString = v;
        calls.push_back("TakeString");
    }
};
// A binding holds its component and method as strings, so these registered names are what it can
// reach. A method added to the class without a line here cannot be bound by name.
ENGINE_REGISTER_COMPONENT(Receiver) {
    t.Method("Ping", &Receiver::Ping);
    t.Method("TakeInt", &Receiver::TakeInt);
    t.Method("TakeFloat", &Receiver::TakeFloat);
    t.Method("TakeBool", &Receiver::TakeBool);
    t.Method("TakeString", &Receiver::TakeString);
}

// Builds a new world for each test: one canvas at the reference size and a Receiver on an object
// of its own, outside the canvas. Tests place widgets under the canvas, act on them by path or
// through the simulated devices, then read the receiver or their own counters.
class WidgetTest : public ::testing::Test {
protected:
    WidgetTest() {
        // The reference size, so reference pixels are screen pixels in these tests.
        Screen::SetPlatformSize(1920, 1080);
        canvasObject = &world.Create("Canvas");
        canvasObject->AddComponent<RectTransform>();
        canvas = &canvasObject->AddComponent<Canvas>();
        receiver = &world.Add<Receiver>("Receiver");
    }

    // An object under parent whose rect is (x, y, w, h) in reference pixels from the parent's
    // bottom-left corner.
    SceneObject& Place(const char* name, float x, float y, float w, float h,
                       SceneObject* parent = nullptr) {
        // Without a parent the object goes under the canvas, which is why the tests address it as
        // "Canvas/" plus its name.
        SceneObject& o = world.Create(name, parent ? parent : canvasObject);
        auto& rt = o.AddComponent<RectTransform>();
        // With anchors and pivot all at zero, anchoredPosition is the offset of the bottom-left
        // corner from the parent's and sizeDelta is the plain size. Any other anchors would change
        // what x, y, w and h mean.
        rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
        rt.anchoredPosition = {x, y};
        rt.sizeDelta = {w, h};
        return o;
    }
    template <class T>
    T& Widget(const char* name, float x, float y, float w, float h, SceneObject* parent = nullptr) {
        // The rect is complete before the widget component is added to the object.
        return Place(name, x, y, w, h, parent).AddComponent<T>();
    }
    Button& CountingButton(const char* name, float x, float y, float w, float h, int& clicks,
                           SceneObject* parent = nullptr) {
        auto& b = Widget<Button>(name, x, y, w, h, parent);
        b.sceneObject().AddComponent<Image>();
        // The listener keeps a reference to the caller's counter, so that counter has to live as
        // long as the button can still be clicked.
        b.AddListener([&clicks] { ++clicks; });
        return b;
    }
    // Fills in the target and the names only. For a fixed argument the caller still sets the field
    // that matches the kind, such as intArg for Int; None and WidgetValue need no more.
    EventBinding Bind(const char* method, EventBinding::ArgKind kind = EventBinding::None) {
        EventBinding b;
        b.target = &receiver->sceneObject();
        b.component = "Receiver";
        b.method = method;
        b.argKind = kind;
        return b;
    }
    // The mouse as a player moves it: position, press, a frame, release, a frame.
    void MouseClick(Vector2 down, Vector2 up) {
        // Press and release each get a frame of their own, so the UI sees the button go down at
        // one point and up at the other. Different points for down and up make a slide or a drag.
        Input::devices().SetMousePosition(down);
        Input::devices().SetMouseButton(0, true);
        world.Step(1);
        Input::devices().SetMousePosition(up);
        Input::devices().SetMouseButton(0, false);
        world.Step(1);
    }
    UiSystem& ui() { return world.engine().GetSubsystem<UiSystem>(); }

    // Owns the scene. The pointers below borrow objects created in it and are filled in by the
    // constructor body, after their null defaults.
    testing::World world;
    SceneObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
    Receiver* receiver = nullptr;
};

// --- Layout ------------------------------------------------------------------------------------

TEST_F(WidgetTest, RectsFollowAnchorsPivotAndTheCanvasScale) {
    struct Case {
        const char* name;
        Vector2 anchorMin, anchorMax, pivot, size, position;
        int screenW, screenH;
        float match;
        Rect expect;  // at scale 1 in reference pixels; scaled below from the screen size
    };
    // Stretched case: the anchors span 1920 x 1080 and sizeDelta takes 20 off each way, which
    // gives 1900 x 1060 with a margin of 10 on each side. Top-right case: the pivot corner sits at
    // (1910, 1070), so a 100 x 50 box starts at (1810, 1020).
    const Case cases[] = {
        {"centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, 100},
         {0, 0},
         1920,
         1080,
         0.5f,
         {910, 490, 100, 100}},
        {"bottom-left corner",
         {0, 0},
         {0, 0},
         {0, 0},
         {200, 50},
         {10, 20},
         1920,
         1080,
         0.5f,
         {10, 20, 200, 50}},
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {-20, -20},
         {0, 0},
         1920,
         1080,
         0.5f,
         {10, 10, 1900, 1060}},
        {"top-right corner",
         {1, 1},
         {1, 1},
         {1, 1},
         {100, 50},
         {-10, -10},
         1920,
         1080,
         0.5f,
         {1810, 1020, 100, 50}},
        {"half-size screen",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, 100},
         {0, 0},
         960,
         540,
         0.5f,
         {}},
        {"portrait matching width",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, 100},
         {0, 0},
         1080,
         1920,
         0.0f,
         {}},
        {"portrait matching height",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, 100},
         {0, 0},
         1080,
         1920,
         1.0f,
         {}},
    };
    // One box serves all cases. The loop sets every input again, so no case depends on the one
    // before it.
    auto& rt = *Place("Box", 0, 0, 0, 0).GetComponent<RectTransform>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt.anchorMin = c.anchorMin;
        rt.anchorMax = c.anchorMax;
        rt.pivot = c.pivot;
        rt.sizeDelta = c.size;
        rt.anchoredPosition = c.position;
        canvas->matchWidthOrHeight = c.match;
        // The blend between the width and height ratios is done on logarithms. At half size both
        // ratios are 0.5, so the scale is 0.5 whatever the match. In portrait, match 0 gives 1080
        // / 1920 = 0.5625 and match 1 gives 1920 / 1080, about 1.78.
        const float s = std::exp2(
            Mathf::Lerp(std::log2(c.screenW / 1920.0f), std::log2(c.screenH / 1080.0f), c.match));
        EXPECT_NEAR(canvas->ScaleFactor(c.screenW, c.screenH), s, 1e-5f);
        Rect expect = c.expect;
        // At 960 x 540 with scale 0.5 this gives (455, 245, 50, 50). The cases that leave expect
        // empty are exactly those that come through here; a new case at another screen size must
        // also be a centred 100 x 100 box.
        if (c.screenW != 1920 || c.screenH != 1080)  // the centred 100 x 100 box, scaled
            expect = {c.screenW / 2.0f - 50 * s, c.screenH / 2.0f - 50 * s, 100 * s, 100 * s};
        // The screen size is passed in, so the platform size set by the fixture stays at 1920 x
        // 1080 throughout.
        const Rect r = rt.ScreenRect(c.screenW, c.screenH);
        EXPECT_NEAR(r.x, expect.x, 1e-2f);
        EXPECT_NEAR(r.y, expect.y, 1e-2f);
        EXPECT_NEAR(r.width, expect.width, 1e-2f);
        EXPECT_NEAR(r.height, expect.height, 1e-2f);
    }
}

TEST_F(WidgetTest, ChildRectsLiveInTheirParentAndFollowItsScale) {
    SceneObject& panel = Place("Panel", 100, 100, 400, 200);
    SceneObject& child = world.Create("Child", &panel);
    auto& rt = child.AddComponent<RectTransform>();
    // Anchors from the middle to the top-right corner pick the upper right quarter of the panel.
    // With no size of its own the child fills it: x is 100 + 200, y is 100 + 100, and the size is
    // half of 400 x 200.
    rt.anchorMin = {0.5f, 0.5f};
    rt.anchorMax = {1, 1};
    rt.sizeDelta = {0, 0};
    EXPECT_EQ(rt.ScreenRect(), (Rect{300, 200, 200, 100}));
    // Scaling the panel about its pivot (its bottom-left corner) scales the child with it.
    panel.transform().SetLocalScale({2, 2, 1});
    // The panel now covers 800 x 400 from the same corner, so its middle moves to (500, 300) and
    // the quarter doubles in size.
    EXPECT_EQ(rt.ScreenRect(), (Rect{500, 300, 400, 200}));
    // The canvas is found through the panel, not just on a direct parent.
    EXPECT_EQ(rt.canvas(), canvas);
}

// --- Click routing -------------------------------------------------------------------------------

TEST_F(WidgetTest, ClickReachesTheTopMostWidgetUnderThePointer) {
    int a = 0, b = 0;
    CountingButton("A", 100, 100, 200, 100, a);
    CountingButton("B", 200, 100, 200, 100, b);  // a later sibling: drawn over A's right half
    // Three quarters along A is x = 100 + 150 = 250, inside B's span of 200 to 400. The result is
    // ok although another widget took the click, so a caller that cares who got it must look at
    // receiver.
    WidgetResult r = ClickWidget("Canvas/A", 0.75f, 0.5f);  // where B covers A
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.receiver, "Canvas/B");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    // x = 150 lies left of B, so nothing covers A there.
    EXPECT_TRUE(ClickWidget("Canvas/A", 0.25f, 0.5f).ok);
    EXPECT_EQ(a, 1);

    // A canvas sorted above covers the whole main canvas; its panel is not a button.
    SceneObject& overlay = world.Create("Overlay");
    overlay.AddComponent<RectTransform>();
    auto& overlayCanvas = overlay.AddComponent<Canvas>();
    // The main canvas keeps its default order. 5 puts the overlay above it, and the -1 set further
    // down puts it below.
    overlayCanvas.sortOrder = 5;
    auto& panel = Widget<Image>("Panel", 0, 0, 1920, 1080, &overlay);
    r = ClickWidget("Canvas/B");
    // The panel has no click handler, yet it takes the click and B's count stays at 1. A covering
    // graphic blocks what lies under it even when it does nothing with the click.
    EXPECT_EQ(r.receiver, "Overlay/Panel");
    EXPECT_EQ(b, 1);
    // A graphic that is not a raycast target lets the click through; so does a lower sort order.
    panel.raycastTarget = false;
    EXPECT_TRUE(ClickWidget("Canvas/B").ok);
    EXPECT_EQ(b, 2);
    // Made a raycast target again first, so in the next click it is the sort order alone that lets
    // B be reached.
    panel.raycastTarget = true;
    overlayCanvas.sortOrder = -1;
    EXPECT_TRUE(ClickWidget("Canvas/B").ok);
    EXPECT_EQ(b, 3);
}

TEST_F(WidgetTest, NonInteractableWidgetsSwallowClicksAndFireNothing) {
    int a = 0, b = 0;
    CountingButton("A", 100, 100, 200, 100, a);
    Button& top = CountingButton("B", 200, 100, 200, 100, b);
    // B has both a scene binding and the code listener from CountingButton, so the checks below
    // cover both ways a click can be heard.
    top.onClick.push_back(Bind("Ping"));
    top.interactable = false;
    // x = 200 + 50 = 250 is also inside A, so a click that fell through the disabled button would
    // show up in a.
    WidgetResult r = ClickWidget("Canvas/B", 0.25f, 0.5f);  // over A too
    EXPECT_TRUE(r.ok);
    // None of the three counters can go below zero, so a zero sum means each of them is zero.
    EXPECT_EQ(a + b + receiver->pings, 0);
    EXPECT_EQ(ui().lastClicked(), nullptr);
    // A pointer click on a disabled widget still lands and reports ok, while submitting it reports
    // failure.
    EXPECT_FALSE(SubmitWidget("Canvas/B").ok);
    top.Click();  // code may not click it either
    EXPECT_EQ(b, 0);
    // A click on a child (its label) bubbles to the button it belongs to.
    auto& label = Widget<Text>("Label", 10, 10, 50, 50, &top.sceneObject());
    label.text = "Go";
    top.interactable = true;
    r = ClickWidget("Canvas/B/Label");
    EXPECT_EQ(r.receiver, "Canvas/B");
    EXPECT_EQ(b, 1);
    // One bubbled click runs the listener and the binding once each. The earlier refused clicks
    // were not saved up.
    EXPECT_EQ(receiver->pings, 1);
}

TEST_F(WidgetTest, WidgetsUnderAnInactiveParentGetNothing) {
    int below = 0, inner = 0;
    // Below and Inner cover the same screen area, 100 to 400 both ways, so which counter moves
    // shows whether the panel takes part in the hit test.
    CountingButton("Below", 100, 100, 300, 300, below);
    SceneObject& panel = Place("Panel", 100, 100, 300, 300);
    CountingButton("Inner", 0, 0, 300, 300, inner, &panel);
    auto& slider = Widget<Slider>("Volume", 0, 0, 300, 20, &panel);
    panel.SetActive(false);

    WidgetResult r = ClickWidget("Canvas/Panel/Inner");
    EXPECT_FALSE(r.ok);
    // The error has to name the path, so that a failing script says which widget it could not use.
    EXPECT_NE(r.error.find("Canvas/Panel/Inner"), std::string::npos) << r.error;
    EXPECT_FALSE(SetWidgetValue("Canvas/Panel/Volume", "0.5").ok);
    // The refused set leaves the slider's value as it was.
    EXPECT_EQ(slider.value(), 0.0f);
    // The player's click at the same place reaches the button below the hidden panel.
    MouseClick({250, 250}, {250, 250});
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(below, 1);
    // A disabled canvas hides its whole tree from the pointer.
    canvas->SetEnabled(false);
    MouseClick({250, 250}, {250, 250});
    EXPECT_EQ(below, 1);
    canvas->SetEnabled(true);
    // With the canvas enabled and the panel active again, Inner is back on top, because the panel
    // is a later sibling of Below.
    panel.SetActive(true);
    MouseClick({250, 250}, {250, 250});
    EXPECT_EQ(inner, 1);
}

TEST_F(WidgetTest, PointerClicksNeedPressAndReleaseOnTheSameWidget) {
    int a = 0, b = 0;
    CountingButton("A", 100, 100, 100, 100, a);
    CountingButton("B", 300, 100, 100, 100, b);
    // The release at x = 350 is over B. Neither the widget pressed nor the one released on counts
    // it as a click.
    MouseClick({150, 150}, {350, 150});  // pressed on A, released on B
    EXPECT_EQ(a + b, 0);
    // The pointer moves by 10 pixels each way between press and release but stays inside A, so
    // this still is a click.
    MouseClick({150, 150}, {160, 140});
    EXPECT_EQ(a, 1);
    // A tap of the first finger clicks like the mouse.
    Input::ScriptTouch(1, TouchPhase::Began, {350, 150});
    world.Step(1);
    Input::ScriptTouch(1, TouchPhase::Ended, {350, 150});
    world.Step(1);
    EXPECT_EQ(b, 1);
    // Three ways to fail without a click: a path that matches no object, an object without a rect,
    // and a fraction that is not a number.
    EXPECT_FALSE(ClickWidget("Nowhere").ok);
    EXPECT_FALSE(ClickWidget("Receiver").ok);  // no RectTransform
    EXPECT_FALSE(ClickWidget("Canvas/A", std::nanf(""), 0.5f).ok);
}

// --- Change events -------------------------------------------------------------------------------

TEST_F(WidgetTest, SetWithoutNotifyNeverFiresHandlers) {
    auto& slider = Widget<Slider>("Slider", 0, 0, 100, 20);
    auto& toggle = Widget<Toggle>("Toggle", 0, 40, 20, 20);
    auto& dropdown = Widget<Dropdown>("Dropdown", 0, 80, 100, 20);
    // Set before the value changes below, which choose options 2 and 1.
    dropdown.options = {"Low", "Medium", "High"};
    auto& field = Widget<InputField>("Field", 0, 120, 100, 20);
    int listened = 0;
    slider.onValueChanged.push_back(Bind("Ping"));
    toggle.onValueChanged.push_back(Bind("Ping"));
    dropdown.onValueChanged.push_back(Bind("Ping"));
    field.onValueChanged.push_back(Bind("Ping"));
    // Also bound to Ping, so if setting the text from code ended an edit, the loud step would
    // count two pings and not one.
    field.onEndEdit.push_back(Bind("Ping"));
    slider.AddListener([&](float) { ++listened; });
    toggle.AddListener([&](bool) { ++listened; });
    dropdown.AddListener([&](int) { ++listened; });
    // InputField's own AddListener hears the end of an edit, as the input field test below shows,
    // so a listener for changes goes on valueChanged.
    field.valueChanged.AddListener([&](const std::string&) { ++listened; });

    struct Case {
        // The steps run in this order and build on each other: quiet stores a value without an
        // event, loud stores a different one, and same repeats the loud one.
        const char* name;
        std::function<void()> quiet, loud, same;
    };
    const Case cases[] = {
        {"slider", [&] { slider.SetValueWithoutNotify(0.3f); }, [&] { slider.SetValue(0.6f); },
         [&] { slider.SetValue(0.6f); }},
        {"toggle", [&] { toggle.SetIsOnWithoutNotify(false); }, [&] { toggle.SetIsOn(true); },
         [&] { toggle.SetIsOn(true); }},
        {"dropdown", [&] { dropdown.SetValueWithoutNotify(2); }, [&] { dropdown.SetValue(1); },
         [&] { dropdown.SetValue(1); }},
        {"input field", [&] { field.SetTextWithoutNotify("quiet"); },
         [&] { field.SetText("loud"); }, [&] { field.SetText("loud"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both counters restart for each widget, because the four of them share one receiver and
        // one listener count.
        receiver->pings = listened = 0;
        c.quiet();
        EXPECT_EQ(receiver->pings, 0);
        EXPECT_EQ(listened, 0);
        c.loud();
        EXPECT_EQ(receiver->pings, 1);
        EXPECT_EQ(listened, 1);
        c.same();  // no change, no event
        EXPECT_EQ(receiver->pings, 1);
        EXPECT_EQ(listened, 1);
    }
    // The loud values are the ones left at the end, so the setters stored what they announced.
    EXPECT_FLOAT_EQ(slider.value(), 0.6f);
    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(dropdown.value(), 1);
    EXPECT_EQ(field.text(), "loud");
}

TEST_F(WidgetTest, BindingsCallTheRightMethodWithTheRightArgument) {
    auto& button = Widget<Button>("Button", 0, 0, 100, 40);
    EventBinding i = Bind("TakeInt", EventBinding::Int);
    i.intArg = 42;
    EventBinding f = Bind("TakeFloat", EventBinding::Float);
    f.floatArg = 2.5f;
    EventBinding b = Bind("TakeBool", EventBinding::Bool);
    b.boolArg = true;
    EventBinding s = Bind("TakeString", EventBinding::String);
    s.stringArg = "₹ 1,200";
    // The list mixes the five argument kinds; the recorded calls must come back in this same
    // order.
    button.onClick = {Bind("Ping"), i, f, b, s};
    ASSERT_TRUE(ClickWidget("Canvas/Button").ok);
    EXPECT_EQ(receiver->calls,
              (std::vector<std::string>{"Ping", "TakeInt", "TakeFloat", "TakeBool", "TakeString"}));
    EXPECT_EQ(receiver->lastInt, 42);
    EXPECT_FLOAT_EQ(receiver->lastFloat, 2.5f);
    EXPECT_EQ(receiver->lastBool, 1);
    EXPECT_EQ(receiver->lastString, "₹ 1,200");

    // The widget's own value, typed as each widget has it.
    auto& slider = Widget<Slider>("Slider", 0, 100, 100, 20);
    // Raised from the default so that 7.25, set below, is inside the range and is not clamped.
    slider.maxValue = 10;
    slider.onValueChanged = {Bind("TakeFloat", EventBinding::WidgetValue)};
    // lastBool still holds 1 from the button, so the 0 expected below has to come from this
    // toggle's event. As an unchanged value fires nothing, this relies on a new toggle being on.
    auto& toggle = Widget<Toggle>("Toggle", 0, 140, 20, 20);
    toggle.onValueChanged = {Bind("TakeBool", EventBinding::WidgetValue)};
    auto& dropdown = Widget<Dropdown>("Dropdown", 0, 180, 100, 20);
    dropdown.options = {"a", "b", "c"};
    dropdown.onValueChanged = {Bind("TakeInt", EventBinding::WidgetValue)};
    auto& field = Widget<InputField>("Field", 0, 220, 100, 20);
    // Bound to the end of the edit, not to the change of text, so typing alone leaves the old
    // string in the receiver until the field is submitted.
    field.onEndEdit = {Bind("TakeString", EventBinding::WidgetValue)};
    ASSERT_TRUE(SetWidgetValue("Canvas/Slider", "7.25").ok);
    ASSERT_TRUE(SetWidgetValue("Canvas/Toggle", "false").ok);
    // The option is chosen by its text, but the binding receives its index: "c" arrives as the int
    // 2.
    ASSERT_TRUE(SetWidgetValue("Canvas/Dropdown", "c").ok);
    ASSERT_TRUE(TypeIntoWidget("Canvas/Field", "Ravi").ok);
    EXPECT_EQ(receiver->lastString, "₹ 1,200");  // not yet: the edit has not ended
    ASSERT_TRUE(SubmitWidget("Canvas/Field").ok);
    EXPECT_FLOAT_EQ(receiver->lastFloat, 7.25f);
    EXPECT_EQ(receiver->lastBool, 0);
    EXPECT_EQ(receiver->lastInt, 2);
    EXPECT_EQ(receiver->lastString, "Ravi");
}

TEST_F(WidgetTest, BrokenBindingsAreReportedAndTheRestStillRun) {
    auto& button = Widget<Button>("Button", 0, 0, 100, 40);
    SceneObject& gone = world.Create("Gone");
    SceneObject& panel = world.Create("Panel");
    EventBinding dangling = Bind("Ping");
    dangling.target = &gone;
    EventBinding badType = Bind("Ping");
    badType.component = "NoSuchComponent";
    EventBinding badMethod = Bind("Explode");
    EventBinding missing = Bind("Ping");
    missing.target = &panel;  // has no Receiver
    // The component name "SceneObject" addresses the object itself, so a binding can switch a
    // whole object off without any component on it.
    EventBinding hide;
    hide.target = &panel;
    hide.component = "SceneObject";
    hide.method = "SetActive";
    hide.argKind = EventBinding::Bool;
    hide.boolArg = false;
    // The four broken bindings come first and the two good ones last, so the good ones run only if
    // a failure does not stop the loop.
    button.onClick = {dangling, badType, badMethod, missing, hide, Bind("Ping")};
    // Destroyed after the button already holds its binding, so the missing target has to be
    // noticed when the click runs it, not when it is assigned.
    world.engine().DestroyImmediate(&gone);
    ASSERT_TRUE(ClickWidget("Canvas/Button").ok);
    // Three of the broken bindings also name Ping. A count of 1 means that just the last one
    // reached the receiver.
    EXPECT_EQ(receiver->pings, 1);
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_TRUE(world.LogContains("Canvas/Button: binding Receiver.Ping has no target"));
    EXPECT_TRUE(world.LogContains("unknown component type 'NoSuchComponent'"));
    EXPECT_TRUE(world.LogContains("no bindable method 'Explode'"));
    EXPECT_TRUE(world.LogContains("object 'Panel' has no Receiver"));
}

// --- Slider --------------------------------------------------------------------------------------

TEST_F(WidgetTest, SliderClampsAndRoundsWholeNumbers) {
    auto& slider = Widget<Slider>("Slider", 100, 100, 400, 20);
    struct Case {
        const char* name;
        float min, max;
        bool whole;
        float set, expect;
    };
    // With whole numbers a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. In the
    // last but one case 12.7 cannot be kept as 13, since the result must stay within the maximum
    // of 10.
    const Case cases[] = {
        {"inside", 0, 1, false, 0.25f, 0.25f},
        {"above max", 0, 1, false, 3, 1},
        {"below min", 0, 1, false, -3, 0},
        {"whole rounds down", 0, 10, true, 3.49f, 3},
        {"whole rounds up", 0, 10, true, 3.51f, 4},
        {"half to even (down)", 0, 10, true, 2.5f, 2},
        {"half to even (up)", 0, 10, true, 3.5f, 4},
        {"negative half to even", -5, 5, true, -2.5f, -2},
        {"whole and clamped", 0, 10, true, 12.7f, 10},
        {"negative range", -20, -10, false, 0, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        slider.minValue = c.min;
        slider.maxValue = c.max;
        slider.wholeNumbers = c.whole;
        slider.SetValue(c.set);
        EXPECT_FLOAT_EQ(slider.value(), c.expect);
        // The quiet setter has to clamp and round in the same way; it differs only in the event.
        slider.SetValueWithoutNotify(c.set);
        EXPECT_FLOAT_EQ(slider.value(), c.expect);
    }
    // NaN and infinity keep the old value.
    slider.SetValue(std::nanf(""));
    slider.SetValue(INFINITY);
    EXPECT_FLOAT_EQ(slider.value(), -10);

    // Narrowing the range moves the value inside it and says so.
    slider.minValue = 0;
    slider.maxValue = 10;
    slider.wholeNumbers = false;
    slider.SetValue(8);
    // Starts outside the slider's range, so the 5 expected below can only come from the listener.
    float heard = -1;
    slider.AddListener([&](float v) { heard = v; });
    // The value 8 no longer fits, so it moves to 5 and the listener hears it, although nobody
    // called SetValue.
    slider.SetMaxValue(5);
    EXPECT_FLOAT_EQ(slider.value(), 5);
    EXPECT_FLOAT_EQ(heard, 5);

    // A press along the rect sets the value at that fraction (whole numbers still round).
    slider.SetMaxValue(10);
    slider.wholeNumbers = true;
    // A third of the way along, 0.33 * 10 = 3.3, which rounds to 3.
    ASSERT_TRUE(ClickWidget("Canvas/Slider", 0.33f, 0.5f).ok);
    EXPECT_FLOAT_EQ(slider.value(), 3);
    // Dragging follows the pointer, past the end it stays at the end.
    Input::devices().SetMousePosition({150, 110});
    Input::devices().SetMouseButton(0, true);
    world.Step(1);
    EXPECT_FLOAT_EQ(slider.value(), 1);
    // This point is outside the rect both ways. The slider keeps following because the press began
    // on it, and the fraction stops at the end.
    Input::devices().SetMousePosition({900, 300});
    world.Step(1);
    EXPECT_FLOAT_EQ(slider.value(), 10);
    Input::devices().SetMouseButton(0, false);
    world.Step(1);

    EXPECT_TRUE(SetWidgetValue("Canvas/Slider", "6.6").ok);
    EXPECT_FLOAT_EQ(slider.value(), 7);
    // Text that is empty, is not a number, has something left over after the number, or is not
    // finite is refused as a whole: "1.5x" does not count as 1.5.
    for (const char* bad : {"", "abc", "1.5x", "nan", "inf"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(SetWidgetValue("Canvas/Slider", bad).ok);
    }
    EXPECT_FLOAT_EQ(slider.value(), 7);
}

// --- Toggle, dropdown, input field ---------------------------------------------------------------

TEST_F(WidgetTest, TogglesInAGroupKeepOneOn) {
    auto& group = canvasObject->AddComponent<ToggleGroup>();
    Toggle* toggles[3];
    for (int i = 0; i < 3; ++i) {
        std::string name = "T" + std::to_string(i);
        toggles[i] = &Widget<Toggle>(name.c_str(), 100.0f + 50 * i, 100, 40, 40);
        toggles[i]->group = &group;
        // Starts with T0 on and the others off. The listeners are added after this loop, so the
        // setup does not enter the change count.
        toggles[i]->SetIsOnWithoutNotify(i == 0);
    }
    int changes = 0;
    for (Toggle* t : toggles)
        t->AddListener([&](bool) { ++changes; });
    ASSERT_TRUE(ClickWidget("Canvas/T1").ok);
    EXPECT_FALSE(toggles[0]->isOn());
    EXPECT_TRUE(toggles[1]->isOn());
    // One click makes two changes: T1 goes on and the group turns T0 off, and both tell their
    // listeners.
    EXPECT_EQ(changes, 2);
    ASSERT_TRUE(ClickWidget("Canvas/T1").ok);  // the group keeps its one toggle on
    EXPECT_TRUE(toggles[1]->isOn());
    // With this set, the same click that had no effect a moment ago turns T1 off and leaves the
    // group with none on.
    group.allowSwitchOff = true;
    ASSERT_TRUE(ClickWidget("Canvas/T1").ok);
    EXPECT_FALSE(toggles[1]->isOn());
    // Capitals are accepted for the on word. Text that is no known word, like "maybe", fails.
    EXPECT_TRUE(SetWidgetValue("Canvas/T2", "ON").ok);
    EXPECT_TRUE(toggles[2]->isOn());
    EXPECT_FALSE(SetWidgetValue("Canvas/T2", "maybe").ok);
}

TEST_F(WidgetTest, DropdownOpensPicksAndShowsItsCaption) {
    auto& dropdown = Widget<Dropdown>("Quality", 100, 500, 300, 40);
    dropdown.options = {"Low", "Medium", "High"};
    auto& caption = Widget<Text>("Caption", 0, 0, 300, 40, &dropdown.sceneObject());
    dropdown.captionText = &caption;
    dropdown.SetValueWithoutNotify(0);
    int picked = -1;
    dropdown.AddListener([&](int v) { picked = v; });

    ASSERT_TRUE(ClickWidget("Canvas/Quality").ok);
    ASSERT_TRUE(dropdown.expanded());
    // The rows lie under the widget, over everything else.
    int under = 0;
    // Under spans y 300 to 420 and is a later sibling than the dropdown, so it would win by normal
    // drawing order. The open list still has to come first.
    CountingButton("Under", 100, 300, 300, 120, under);
    // Rows are as tall as the widget and go down from its bottom edge at y = 500: row 0 is 460 to
    // 500, row 1 is 420 to 460 and row 2 is 380 to 420. The middle of row 2 is y = 400, which is
    // inside Under as well.
    const Vector2 row2 = dropdown.OptionRect(2).center();
    EXPECT_NEAR(row2.y, 500 - 2.5f * 40, 1e-3f);
    // The pointer events go straight to the UI system, since the row is a spot on screen and not a
    // widget with a path.
    ui().PointerDown(row2);
    ui().PointerUp(row2);
    EXPECT_FALSE(dropdown.expanded());
    EXPECT_EQ(dropdown.value(), 2);
    EXPECT_EQ(picked, 2);
    EXPECT_EQ(caption.text, "High");
    EXPECT_EQ(under, 0);
    // A click elsewhere closes the list and does nothing else.
    ASSERT_TRUE(ClickWidget("Canvas/Quality").ok);
    // y = 300 + 0.2 * 120 = 324, clear of the rows, which end at 380. The click is ok as a click,
    // yet its one effect is to close the list.
    ASSERT_TRUE(ClickWidget("Canvas/Under", 0.5f, 0.2f).ok);  // below the rows
    EXPECT_FALSE(dropdown.expanded());
    EXPECT_EQ(under, 0);
    EXPECT_EQ(dropdown.value(), 2);

    struct Case {
        const char* value;
        bool ok;
        int expect;
    };
    // The cases run in order on one dropdown. "High" leaves index 2, and the refused values after
    // it must keep it: with three options, 3 is just past the end.
    const Case cases[] = {{"1", true, 1},   {"Low", true, 0},    {"High", true, 2}, {"3", false, 2},
                          {"-1", false, 2}, {"Ultra", false, 2}, {"", false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        WidgetResult r = SetWidgetValue("Canvas/Quality", c.value);
        EXPECT_EQ(r.ok, c.ok) << r.error;
        EXPECT_EQ(dropdown.value(), c.expect);
    }
    EXPECT_EQ(caption.text, "High");
}

TEST_F(WidgetTest, InputFieldTypesUtf8AndEndsItsEdit) {
    auto& field = Widget<InputField>("Name", 100, 100, 400, 40);
    auto& shown = Widget<Text>("Shown", 0, 0, 400, 40, &field.sceneObject());
    // The field writes its text to this component, which is checked below next to the field's own
    // text.
    field.textComponent = &shown;
    field.SetTextWithoutNotify("old");
    std::vector<std::string> ended;
    // Hears the end of an edit, not each change, so the two TypeIntoWidget calls below add nothing
    // to the list until the submit.
    field.AddListener([&](const std::string& t) { ended.push_back(t); });

    // Typing into a freshly focused field replaces its text, then appends.
    ASSERT_TRUE(TypeIntoWidget("Canvas/Name", "₹ 5").ok);
    ASSERT_TRUE(TypeIntoWidget("Canvas/Name", "00").ok);
    EXPECT_EQ(field.text(), "₹ 500");
    EXPECT_EQ(shown.text, "₹ 500");
    EXPECT_TRUE(field.isFocused());
    ASSERT_TRUE(SubmitWidget("Canvas/Name").ok);
    EXPECT_EQ(ended, (std::vector<std::string>{"₹ 500"}));
    EXPECT_FALSE(field.isFocused());

    // From the devices: a click focuses, typed text and Backspace edit, Return ends the edit.
    MouseClick({200, 120}, {200, 120});
    ASSERT_TRUE(field.isFocused());
    Input::devices().AddText("₹");
    world.Step(1);
    EXPECT_EQ(field.text(), "₹");
    Input::devices().AddText("12");
    world.Step(1);
    // Takes the 2 off "₹12". A further deletion needs the key to be seen released in a frame of
    // its own first.
    Input::devices().SetKey(KeyCode::Backspace, true);
    world.Step(1);
    Input::devices().SetKey(KeyCode::Backspace, false);
    world.Step(1);
    EXPECT_EQ(field.text(), "₹1");
    Input::devices().SetKey(KeyCode::Backspace, true);
    world.Step(1);
    // No frame runs between this release and the next press, so the UI finds the key still held
    // and deletes nothing more.
    Input::devices().SetKey(KeyCode::Backspace, false);
    Input::devices().SetKey(KeyCode::Backspace, true);
    world.Step(1);
    EXPECT_EQ(field.text(), "₹");  // a second press in one held stretch is not a second press
    Input::devices().SetKey(KeyCode::Backspace, false);
    world.Step(1);
    Input::devices().SetKey(KeyCode::Backspace, true);
    world.Step(1);
    EXPECT_EQ(field.text(), "");  // the whole three-byte character went
    Input::devices().SetKey(KeyCode::Return, true);
    world.Step(1);
    EXPECT_FALSE(field.isFocused());
    // An edit that ends with no text is still reported, as an empty string.
    EXPECT_EQ(ended.back(), "");

    // Limits count characters, not bytes; bad bytes become the replacement character.
    field.characterLimit = 3;
    field.SetText("₹₹₹₹");
    EXPECT_EQ(field.text(), "₹₹₹");
    EXPECT_EQ(Utf8Length(field.text()), 3u);
    // Zero means no limit.
    field.characterLimit = 0;
    // The literal is split because a hex escape takes in as many hex digits as follow, and b is
    // one: "\xffb" would be read as a single escape.
    field.SetText(
        "a\xff"
        "b\xe2\x82");
    // One replacement character stands for each bad byte: one for the lone \xff, and two for
    // \xe2\x82, the start of a three-byte character that is cut short.
    EXPECT_EQ(field.text(),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\xEF\xBF\xBD");
    // The line break is dropped like the tab and does not end the edit: the click outside, below,
    // is what ends it and reports "xy".
    ASSERT_TRUE(TypeIntoWidget("Canvas/Name", "x\ny\t").ok);  // no control characters
    EXPECT_EQ(field.text(), "xy");

    // Clicking elsewhere ends the edit too.
    MouseClick({1500, 900}, {1500, 900});
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(ended.back(), "xy");
    // The canvas exists but is not an input field, so typing into it fails like typing into a
    // disabled one.
    EXPECT_FALSE(TypeIntoWidget("Canvas", "x").ok);
    field.interactable = false;
    EXPECT_FALSE(TypeIntoWidget("Canvas/Name", "x").ok);
}

// --- Scroll list ---------------------------------------------------------------------------------

TEST_F(WidgetTest, ScrollListScrollsClipsAndTurnsDragsIntoScrolls) {
    // A 400 x 300 viewport over a 900-tall content column of nine 100-tall buttons (top first).
    auto& list = Widget<ScrollList>("List", 100, 100, 400, 300);
    list.sceneObject().AddComponent<Image>();
    SceneObject& content = world.Create("Content", &list.sceneObject());
    auto& crt = content.AddComponent<RectTransform>();
    // The content hangs from the top edge of the list and stretches over its width. With the pivot
    // at the top, its 900 pixels reach downwards and position zero shows the first item.
    crt.anchorMin = {0, 1};
    crt.anchorMax = {1, 1};
    crt.pivot = {0.5f, 1};
    crt.sizeDelta = {0, 900};
    list.content = &crt;
    int clicks[9] = {};
    for (int i = 0; i < 9; ++i) {
        std::string name = "Item" + std::to_string(i);
        // Measured from the bottom of the content, so Item0 sits at 800 to 900 and Item8 at 0 to
        // 100. On screen, unscrolled, Item0 is at y 300 to 400, Item2 at 100 to 200 and Item3 at 0
        // to 100, below the viewport's edge at 100.
        CountingButton(name.c_str(), 0, 800.0f - 100 * i, 400, 100, clicks[i], &content);
    }
    // 1 is the top of the content and 0 the bottom.
    EXPECT_FLOAT_EQ(list.normalizedPosition().y, 1);  // at the top
    // Item 3 lies just below the viewport: a click there lands on whatever is under the list.
    WidgetResult r = ClickWidget("Canvas/List/Content/Item3");
    EXPECT_EQ(clicks[3], 0);
    EXPECT_NE(r.receiver, "Canvas/List/Content/Item3");

    // The wheel towards the user moves the content up by 40 per notch.
    Input::devices().SetMousePosition({300, 250});
    Input::devices().AddScroll({0, -5});
    world.Step(1);
    // Five notches of 40 are 200 pixels, so the top edge goes from 400 to 600. The content can
    // move by 900 - 300 = 600, hence the 200 / 600 in the next check.
    EXPECT_NEAR(crt.ScreenRect().yMax(), 400 + 200, 1e-3f);
    EXPECT_NEAR(list.normalizedPosition().y, 1 - 200.0f / 600, 1e-5f);
    // Past the end it stops at the bottom.
    Input::devices().AddScroll({0, -100});
    world.Step(1);
    EXPECT_FLOAT_EQ(list.normalizedPosition().y, 0);
    EXPECT_TRUE(ClickWidget("Canvas/List/Content/Item8").ok);
    EXPECT_EQ(clicks[8], 1);

    // A press that moves becomes a drag of the content and clicks nothing.
    list.SetNormalizedPosition({0, 1});
    // The press at y = 150 lands on Item2, which spans 100 to 200 once the list is back at the
    // top.
    Input::devices().SetMousePosition({300, 150});
    Input::devices().SetMouseButton(0, true);
    world.Step(1);
    // The content moves up 150 with the pointer and Item2 goes along to 250 to 350, still under
    // it. The release is therefore on the pressed button, and only the rule that a drag is no
    // click keeps it from counting.
    Input::devices().SetMousePosition({300, 300});
    world.Step(1);
    Input::devices().SetMouseButton(0, false);
    world.Step(1);
    EXPECT_NEAR(crt.ScreenRect().yMax(), 400 + 150, 1e-3f);
    // Not zero, because Item8 was clicked once above.
    for (int c : clicks)
        EXPECT_LE(c, 1);
    EXPECT_EQ(clicks[2] + clicks[3] + clicks[4], 0);
}

// --- Immediate-mode GUI --------------------------------------------------------------------------

class GuiUser : public Behaviour {
public:
    int clicked = 0;
    int framesWithClick = 0;
    // The controls are declared anew in each Update, and the test reads the records by index in
    // this order: label, box, button.
    void Update() override {
        Gui::Label(Rect(10, 50, 200, 20), "Frame");
        Gui::Box(Rect(0, 0, 300, 100), "Stats");
        // The call both draws the button and answers whether it was clicked, so one click must
        // give true in a single frame.
        if (Gui::Button(Rect(10, 10, 100, 30), "Reset")) ++clicked, ++framesWithClick;
    }
};
ENGINE_REGISTER_COMPONENT(GuiUser) {}

TEST_F(WidgetTest, ImmediateGuiRecordsEachFrameAndButtonsSeeClicks) {
    auto& user = world.Add<GuiUser>("Gui");
    // The records come from Update, so a frame has to run before there is anything to read.
    world.Step(1);
    auto records = Gui::records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].kind, GuiRecord::Kind::Label);
    EXPECT_EQ(records[1].text, "Stats");
    EXPECT_EQ(records[2].rect, Rect(10, 10, 100, 30));
    // Gui rects start top-left: (60, 25) from the top is y = 1080 - 25 from the bottom.
    MouseClick({60, 1055}, {60, 1055});
    EXPECT_EQ(user.clicked, 1);
    // More frames without input do not repeat the click.
    world.Step(2);
    EXPECT_EQ(user.clicked, 1);
    // y = 900 is 180 from the top, outside the button's 10 to 40.
    MouseClick({60, 1055}, {60, 900});  // released outside
    EXPECT_EQ(user.clicked, 1);
    // A disabled user makes no calls, and the records do not keep the last frame's entries.
    user.SetEnabled(false);
    world.Step(1);
    EXPECT_TRUE(Gui::records().empty());
}

// --- Dumps ---------------------------------------------------------------------------------------

class MapWriter : public StateWriter {
public:
    // Nested objects are flattened into dotted keys, so x inside the object rect is stored as
    // "rect.x".
    std::map<std::string, std::string> values;
    void Bool(std::string_view k, bool v) override { Put(k, v ? "true" : "false"); }
    // std::to_string writes six decimals, so 10 is stored as "10.000000". The tests run their
    // expected numbers through the same function.
    void Number(std::string_view k, double v) override { Put(k, std::to_string(v)); }
    void String(std::string_view k, std::string_view v) override { Put(k, std::string(v)); }
    // Stores a fixed mark instead of the components, so a test can see that a vector was written
    // but not its value.
    void Vec3(std::string_view k, float, float, float) override { Put(k, "vec3"); }
    void BeginObject(std::string_view k) override { prefix_ += std::string(k) + "."; }
    // Drops the last dot, then cuts back to just after the dot before it: "a.b." becomes "a.". For
    // a single level rfind finds nothing, and npos + 1 wraps to 0, which clears the prefix. It
    // needs a matching BeginObject, as pop_back on an empty string is undefined.
    void EndObject() override {
        prefix_.pop_back();
        prefix_.erase(prefix_.rfind('.') + 1);
    }

private:
    // A key written twice keeps the later value.
    void Put(std::string_view k, std::string v) { values[prefix_ + std::string(k)] = v; }
    std::string prefix_;
};

TEST_F(WidgetTest, DumpsReportWhatAPlayerSees) {
    auto& slider = Widget<Slider>("Slider", 10, 20, 300, 30);
    slider.maxValue = 10;
    slider.wholeNumbers = true;
    // Stored as 4, so the dump has to show the rounded value and not what was asked for.
    slider.SetValue(4.4f);
    slider.interactable = false;
    MapWriter w;
    slider.DumpState(w);
    EXPECT_EQ(w.values["rect.x"], std::to_string(10.0));
    EXPECT_EQ(w.values["rect.width"], std::to_string(300.0));
    EXPECT_EQ(w.values["value"], std::to_string(4.0));
    EXPECT_EQ(w.values["maxValue"], std::to_string(10.0));
    EXPECT_EQ(w.values["interactable"], "false");
    // Sits on the same object as the slider. It is dumped into a writer of its own, so the two
    // components' keys cannot mix.
    auto& image = slider.sceneObject().AddComponent<Image>();
    image.sprite = "Knob";
    image.color = Color{1, 0, 0, 0.5f};
    slider.transform().SetLocalEulerAngles({0, 0, 30});
    MapWriter iw;
    image.DumpState(iw);
    EXPECT_EQ(iw.values["sprite"], "Knob");
    EXPECT_EQ(iw.values["color.a"], std::to_string(0.5));
    // Read back as a number and compared with a tolerance, since an angle held as a float need not
    // print as exactly 30.
    EXPECT_NEAR(std::stod(iw.values["rotation"]), 30, 1e-3);
    auto& text = Widget<Text>("Price", 0, 0, 100, 20);
    text.text = "₹ 99";
    MapWriter tw;
    text.DumpState(tw);
    EXPECT_EQ(tw.values["text"], "₹ 99");
}

// --- Registration --------------------------------------------------------------------------------

// Scene files set widgets by these names; a field missing from a registration block would make
// every scene that uses it fail to load.
TEST(WidgetRegistry, EveryWidgetTypeRegistersItsSceneFields) {
    struct Case {
        const char* type;
        std::vector<const char*> fields;
    };
    const Case cases[] = {
        {"RectTransform", {"anchorMin", "anchorMax", "pivot", "sizeDelta", "anchoredPosition"}},
        {"Canvas", {"sortOrder", "referenceResolution", "matchWidthOrHeight", "enabled"}},
        {"Text", {"text", "fontSize", "alignment", "fontStyle", "color", "raycastTarget"}},
        {"Image", {"sprite", "filled", "fillMethod", "fillAmount", "color", "enabled"}},
        {"RawImage", {"texture", "uvRect", "color"}},
        {"Button", {"interactable", "onClick", "enabled"}},
        {"Slider",
         {"minValue", "maxValue", "wholeNumbers", "value", "direction", "onValueChanged",
          "interactable"}},
        {"Toggle", {"isOn", "group", "onValueChanged", "interactable"}},
        {"ToggleGroup", {"allowSwitchOff"}},
        {"Dropdown", {"options", "value", "captionText", "onValueChanged", "interactable"}},
        {"InputField",
         {"text", "characterLimit", "placeholder", "textComponent", "onValueChanged", "onEndEdit"}},
        {"ScrollList", {"content", "vertical", "horizontal", "scrollSensitivity"}},
        {"OnScreenJoystick", {"horizontalAxisName", "verticalAxisName", "radius", "deadZone"}},
        {"OnScreenButton", {"name", "enabled"}},
        {"OnScreenTouchPad", {"horizontalAxisName", "verticalAxisName", "sensitivity"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Find gives null for a name that is not registered, so the test stops there before it
        // uses the pointer.
        const TypeInfo* t = TypeRegistry::Find(c.type);
        ASSERT_NE(t, nullptr);
        EXPECT_NE(t->create, nullptr);
        // Missing fields do not end the loop, so one run lists them all.
        for (const char* f : c.fields)
            EXPECT_NE(t->FindField(f), nullptr) << f;
    }
    const ValueType& binding = ValueTypeOf<EventBinding>();
    EXPECT_EQ(binding.kind, ValueKind::Struct);
    for (const char* f :
         {"target", "component", "method", "argKind", "intArg", "floatArg", "boolArg", "stringArg"})
        EXPECT_NE(binding.FindField(f), nullptr) << f;
    // The kind is known by name as well as by number, which lets it be written as a word.
    EXPECT_STREQ(ValueTypeOf<EventBinding::ArgKind>().EnumName(EventBinding::WidgetValue),
                 "WidgetValue");
    // The result of Find is used unchecked here, because the loop above has already stopped the
    // test if Button is missing.
    const FieldInfo* onClick = TypeRegistry::Find("Button")->FindField("onClick");
    ASSERT_NE(onClick, nullptr);
    EXPECT_EQ(onClick->type->kind, ValueKind::List);
    // Compares the addresses of the type descriptions, so the list's element has to be the very
    // one checked above and not a lookalike.
    EXPECT_EQ(onClick->type->element, &binding);
    // The by-name method bindings and scripts call.
    EXPECT_NE(TypeRegistry::Find("Slider")->FindMethod("SetValue"), nullptr);
    EXPECT_NE(TypeRegistry::Find("Button")->FindMethod("Click"), nullptr);
}

// A clone keeps its scene bindings but not the code-side listeners of the original.
TEST_F(WidgetTest, ClonesKeepBindingsButNotListeners) {
    int heard = 0;
    auto& button = CountingButton("Original", 0, 0, 100, 100, heard);
    button.onClick.push_back(Bind("Ping"));
    // The receiver lies outside the copied button, so the copy's binding goes on pointing at the
    // same receiver.
    SceneObject& copy =
        world.engine().Instantiate(button.sceneObject(), &canvasObject->transform());
    auto* cloned = copy.GetComponent<Button>();
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->clicked.listenerCount(), 0u);
    // Called on the component itself, because the copy covers the same rect as the original and a
    // pointer click could not single one out by its place.
    cloned->Click();
    EXPECT_EQ(receiver->pings, 1);
    EXPECT_EQ(heard, 0);
}

}  // namespace
}  // namespace engine
