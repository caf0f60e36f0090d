#pragma once
// The widget service of one engine: pointer routing (press, drag, release, wheel) over the
// canvases, keyboard focus for input fields, the immediate-mode GUI records, and the calls the
// runner and tests use to operate widgets by object path.
//
// Each frame, right after the input sample (Stage::FrameBegin), the left mouse button (which the
// first finger drives when touches simulate the mouse) is routed: a press picks the top-most
// raycast target under the pointer and its nearest Selectable; a release over the same Selectable
// clicks it. A press inside a ScrollList that moves more than dragThreshold becomes a scroll and
// clicks nothing. The wheel scrolls the top-most list under the pointer.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/ImmediateGui.h"
#include "engine/ui/Rect.h"
#include "engine/ui/Widgets.h"

namespace engine {

class InputSystem;

struct WidgetResult {
    bool ok = false;
    std::string error;     // why it failed (names the path), empty when ok
    std::string receiver;  // ClickWidget: path of the widget the click reached ("" none)
};

// Points the pointer at (u, v) of the widget's rect (0..1 each way from the bottom-left), then
// presses and releases there through the normal routing: whatever lies on top there gets it.
// Fails when the path names no active object or the object has no RectTransform.
WidgetResult ClickWidget(std::string_view path, float u = 0.5f, float v = 0.5f);
// Focuses the InputField at path (as a click would) and types text into it.
WidgetResult TypeIntoWidget(std::string_view path, std::string_view text);
// Ends the edit of an InputField (onEndEdit), clicks a Button, toggles a Toggle.
WidgetResult SubmitWidget(std::string_view path);
// Slider: a number; Toggle: true/false (also 1/0, on/off); Dropdown: an index or an option's
// text; InputField: the text. Fires the change event as a player's change would. Fails on a value
// the widget cannot take and on a widget that is not interactable.
WidgetResult SetWidgetValue(std::string_view path, std::string_view value);


// One thing to draw, in draw order.
struct UiDrawItem {
    SceneObject* object = nullptr;  // carries the Graphic/Selectable components to draw
    Rect rect;                      // screen pixels, origin bottom-left
    Rect clip;                      // visible part (scroll lists clip their content)
    const Canvas* canvas = nullptr;
};

class UiSystem : public Subsystem {
public:
    explicit UiSystem(Engine& engine);
    ~UiSystem() override;

    float dragThreshold = 10;  // screen pixels a press may move before it becomes a scroll

    // --- Drawing (the app) --------------------------------------------------------------------
    // Every active object with a RectTransform under an enabled canvas, in draw order. Open
    // dropdown lists are drawn by the app after everything else (Dropdown::OptionRect).
    void BuildDrawList(std::vector<UiDrawItem>& out) const;
    GuiRecords& gui() { return gui_; }

    // --- Pointer routing -------------------------------------------------------------------
    // Screen pixels, origin bottom-left. The frame hook calls these from the mouse; tests may too.
    void PointerDown(const Vector2& p);
    void PointerMove(const Vector2& p);
    void PointerUp(const Vector2& p);
    void Wheel(const Vector2& p, const Vector2& notches);
    // The Selectable a press at p would reach (null when a non-selectable target or nothing is
    // on top there). hitObject gets the top-most raycast target's object.
    Selectable* Pick(const Vector2& p, SceneObject** hitObject = nullptr) const;
    InputField* focused() const { return focused_.get(); }
    // Focuses a field (null: none); the field that had the focus ends its edit.
    void SetFocus(InputField* field);
    void ClearFocusQuietly() { focused_.reset(); }
    // The dropdown whose list is open (at most one); opening another closes the first.
    Dropdown* openDropdown() const { return open_.get(); }
    void SetOpenDropdown(Dropdown* d);
    // The object the last routed press landed on (its top-most target), and the Selectable the
    // last release clicked.
    SceneObject* lastHit() const { return lastHit_.get(); }
    Selectable* lastClicked() const { return lastClicked_.get(); }

    // Canvases register while enabled.
    void AddCanvas(Canvas& c);
    void RemoveCanvas(Canvas& c);
    uint64_t NextCanvasOrder() { return ++canvasOrder_; }

    // Runs the frame's routing now (the engine calls it at FrameBegin, after the input sample).
    void FrameBegin();

private:
    void SortedCanvases(std::vector<Canvas*>& out) const;
    template <class Fn>
    void Walk(const Fn& fn) const;

    Engine& engine_;
    InputSystem& input_;
    HookId hook_;
    std::vector<Canvas*> canvases_;
    uint64_t canvasOrder_ = 0;
    GuiRecords gui_;
    Ref<Selectable> pressed_;
    Ref<ScrollList> pressedList_;
    Vector2 pressPoint_, lastPoint_;
    bool pressing_ = false;
    bool dragging_ = false;
    Ref<InputField> focused_;
    Ref<Dropdown> open_;
    int pressedOption_ = -1;  // the open list's row a press went down on
    Ref<SceneObject> lastHit_;
    Ref<Selectable> lastClicked_;
    Vector2 guiPressAt_;
    mutable std::vector<Canvas*> scratchCanvases_;
};

}  // namespace engine
