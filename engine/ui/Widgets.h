#pragma once
// UI widgets: components on scene objects under a Canvas. Layout is a RectTransform per object
// in a reference canvas (1920x1080 by default) scaled to the screen; drawing is the app's, input
// arrives through the UiSystem's pointer routing (UiSystem.h).
//
// Screen rects are pixels with the origin at the bottom-left corner, y up (like the mouse).
// Draw order: canvases by sortOrder (higher on top; ties by creation order), then the hierarchy
// depth first (children over their parent, later siblings over earlier ones). A click goes to the
// top-most raycast target under the pointer (a Graphic with raycastTarget, or any Selectable) and
// from there to the nearest Selectable on it or its parents; a non-interactable one swallows it.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Value.h"
#include "engine/ui/Rect.h"

namespace engine {

class Canvas;
class Text;

// --- Event bindings ------------------------------------------------------------------------------

// One persistent call made when a widget event fires, stored in scene data. component is a
// registered type name on the target object (or "SceneObject" for the object's own SetActive);
// method is a method registered for bindings on that type.
struct EventBinding {
    enum ArgKind { None, Int, Float, Bool, String, WidgetValue };

    Ref<SceneObject> target;
    std::string component;
    std::string method;
    ArgKind argKind = None;  // which constant below is passed (WidgetValue: the widget's new value)
    int intArg = 0;
    float floatArg = 0;
    bool boolArg = false;
    std::string stringArg;
};

// Calls each binding in order. A missing target, type or method is logged (naming `context`,
// the widget's object) and skipped; the others still run.
void InvokeBindings(const std::vector<EventBinding>& bindings, const Value& widgetValue,
                    std::string_view context);

// Code-side listeners of one widget event. A clone starts with none (listeners belong to the code
// that added them, not to scene data). Adding or removing during an invoke is safe: listeners
// added then run from the next invoke on.
template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    UiEvent() = default;
    UiEvent(const UiEvent&) {}
    UiEvent& operator=(const UiEvent&) { return *this; }

    // Returns an id for RemoveListener.
    int AddListener(Listener fn) {
        listeners_.push_back({nextId_, std::move(fn)});
        return nextId_++;
    }
    void RemoveListener(int id) {
        for (auto& l : listeners_)
            if (l.first == id) l.second = nullptr;
        Compact();
    }
    void RemoveAllListeners() {
        for (auto& l : listeners_)
            l.second = nullptr;
        Compact();
    }
    size_t listenerCount() const {
        size_t n = 0;
        for (auto& l : listeners_)
            n += l.second ? 1 : 0;
        return n;
    }
    void Invoke(Args... args) {
        ++depth_;
        const size_t n = listeners_.size();
        for (size_t i = 0; i < n; ++i) {
            // Copied: the listener may remove itself while it runs.
            if (listeners_[i].second) {
                Listener fn = listeners_[i].second;
                fn(args...);
            }
        }
        --depth_;
        Compact();
    }

private:
    void Compact() {
        if (depth_ == 0)
            std::erase_if(listeners_, [](const std::pair<int, Listener>& l) { return !l.second; });
    }
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
    int depth_ = 0;
};

// --- Layout --------------------------------------------------------------------------------------

// An object's rect inside its parent's rect (or the canvas), in reference-canvas pixels.
// Anchors are fractions of the parent rect (0,0 bottom-left .. 1,1 top-right); with both anchors
// equal the rect has size sizeDelta, otherwise it spans the anchors plus sizeDelta. The pivot
// (fraction of the own rect) sits at the anchor point plus anchoredPosition. The transform's
// local scale (x, y) scales the rect about its pivot and everything under it.
class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 sizeDelta{100, 100};  // reference pixels
    Vector2 anchoredPosition;     // reference pixels, pivot from the anchor point

    // Rect in the canvas's units (reference pixels), origin bottom-left of the canvas.
    Rect CanvasRect() const;
    // Rect on the current screen, pixels, origin bottom-left. The canvas itself fills the screen.
    Rect ScreenRect() const;
    // Rect on a screen of the given size.
    Rect ScreenRect(int screenWidth, int screenHeight) const;
    // The Canvas this rect belongs to (the nearest one up the hierarchy), or null.
    Canvas* canvas() const;
    // Size of the rect in reference pixels.
    Vector2 rectSize() const { return CanvasRect().size(); }

    void SetSizeWithCurrentAnchors(bool horizontal, float size);  // reference pixels
};

// A screen-space canvas: the root of a widget tree, filling the screen. The reference canvas is
// scaled by (screen/reference) per axis blended in log space: match 0 follows the width, 1 the
// height.
class Canvas : public Behaviour {
public:
    int sortOrder = 0;                        // higher draws (and receives clicks) on top
    Vector2 referenceResolution{1920, 1080};  // reference pixels
    float matchWidthOrHeight = 0.5f;          // 0 width .. 1 height

    void OnEnable() override;
    void OnDisable() override;

    // Screen pixels per reference pixel on the current (or given) screen.
    float scaleFactor() const;
    float ScaleFactor(int screenWidth, int screenHeight) const;
    // Creation order among canvases, for ties in sortOrder.
    uint64_t order() const { return order_; }

private:
    uint64_t order_ = 0;
};

// --- Graphics ------------------------------------------------------------------------------------

// Something drawn: a colour and whether it receives the pointer.
class Graphic : public Behaviour {
public:
    Color color = Color::white;  // RGBA, alpha 0 transparent
    bool raycastTarget = true;   // receives (and blocks) clicks

    void DumpState(StateWriter& w) const override;
    Rect ScreenRect() const;  // of its RectTransform; zero without one
};

// clang-format off
enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};
// clang-format on

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

// A text label, UTF-8 ("₹ 1,200" is three bytes for the rupee sign and fine).
class Text : public Graphic {
public:
    std::string text;
    int fontSize = 32;  // reference pixels
    TextAnchor alignment = TextAnchor::UpperLeft;
    FontStyle fontStyle = FontStyle::Normal;

    Text() { color = Color{0.196f, 0.196f, 0.196f, 1}; }
    void SetText(std::string_view t) { text.assign(t); }
    void DumpState(StateWriter& w) const override;
};

// A sprite (by name) or a plain colour. Filled images show fillAmount of themselves. The image
// turns with its transform's rotation about the screen normal (z), degrees counter-clockwise.
class Image : public Graphic {
public:
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    std::string sprite;   // sprite name from the sprite table; "" plain colour
    bool filled = false;  // draw only fillAmount of the image
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;  // 0..1
    bool preserveAspect = false;

    // Degrees counter-clockwise about the screen normal, from the transform.
    float rotation() const;
    void SetFillAmount(float f) {
        if (Mathf::IsFinite(f)) fillAmount = Mathf::Clamp01(f);
    }
    void DumpState(StateWriter& w) const override;
};

// Shows a texture by name (a camera's render texture for the minimap, for instance).
class RawImage : public Graphic {
public:
    std::string texture;  // render texture or texture name
    Rect uvRect{0, 0, 1, 1};
    void DumpState(StateWriter& w) const override;
};

// --- Selectables ---------------------------------------------------------------------------------

// A widget the pointer and scripts can operate.
class Selectable : public Behaviour {
public:
    bool interactable = true;

    // Interactable, enabled and active: what a player could operate.
    bool IsInteractable() const;
    Rect ScreenRect() const;
    void DumpState(StateWriter& w) const override;

    // Pointer routing (UiSystem): positions in screen pixels.
    virtual void OnPointerDown(const Vector2&) {}
    virtual void OnPointerDrag(const Vector2&) {}
    virtual void OnPointerUp(const Vector2&) {}
    // Released over the widget it went down on.
    virtual void OnPointerClick(const Vector2&) {}
    // Submit by script or key (a button clicks, a toggle toggles, a field ends its edit).
    virtual void OnSubmit() {}
    // Whether a press may turn into a drag of a scroll list above it (sliders keep the drag).
    virtual bool passesDragToScroll() const { return true; }
};

class Button : public Selectable {
public:
    std::vector<EventBinding> onClick;
    UiEvent<> clicked;  // code-side listeners, after the bindings

    int AddListener(std::function<void()> fn) { return clicked.AddListener(std::move(fn)); }
    // Fires the click (bindings, then listeners) if interactable.
    void Click();
    void OnPointerClick(const Vector2&) override { Click(); }
    void OnSubmit() override { Click(); }
};

// A value between min and max set by dragging along the rect.
class Slider : public Selectable {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;  // values rounded (halves to even)
    Direction direction = Direction::LeftToRight;
    std::vector<EventBinding> onValueChanged;  // WidgetValue: the new value (float)
    UiEvent<float> valueChanged;

    // The value clamped to [min, max] (and rounded when whole).
    float value() const { return Constrain(value_); }
    float normalizedValue() const;
    // NaN and infinity are ignored. Fires onValueChanged when the value changes.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    void SetNormalizedValue(float t);
    // Changing the range re-clamps the value, notifying when it changes.
    void SetMinValue(float v);
    void SetMaxValue(float v);
    int AddListener(std::function<void(float)> fn) {
        return valueChanged.AddListener(std::move(fn));
    }

    void OnEnable() override { value_ = Constrain(value_); }
    void OnPointerDown(const Vector2& p) override { SetFromPointer(p); }
    void OnPointerDrag(const Vector2& p) override { SetFromPointer(p); }
    bool passesDragToScroll() const override { return false; }
    void DumpState(StateWriter& w) const override;

private:
    float Constrain(float v) const;
    void Set(float v, bool notify);
    // Stores v (constrained) and notifies when the value differs from old.
    void Store(float v, float old);
    void SetFromPointer(const Vector2& p);
    float value_ = 0;

public:
    // For the registration block: the stored field behind the accessors.
    static constexpr float Slider::*kValueField = &Slider::value_;
};

// Only one toggle of a group is on (unless switching all off is allowed).
class ToggleGroup : public Behaviour {
public:
    bool allowSwitchOff = false;
};

class Toggle : public Selectable {
public:
    Ref<ToggleGroup> group;
    std::vector<EventBinding> onValueChanged;  // WidgetValue: the new state (bool)
    UiEvent<bool> valueChanged;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    int AddListener(std::function<void(bool)> fn) {
        return valueChanged.AddListener(std::move(fn));
    }

    void OnPointerClick(const Vector2&) override;
    void OnSubmit() override { OnPointerClick({}); }
    void DumpState(StateWriter& w) const override;

private:
    void Set(bool on, bool notify);
    bool isOn_ = true;

public:
    // For the registration block: the stored field behind the accessors.
    static constexpr bool Toggle::*kIsOnField = &Toggle::isOn_;
};

// A choice among options. A click opens the list (one row per option under the widget, each of
// the widget's height); a click on a row picks it, a click elsewhere closes it.
class Dropdown : public Selectable {
public:
    std::vector<std::string> options;          // UTF-8 captions
    Ref<Text> captionText;                     // shows the chosen option when set
    std::vector<EventBinding> onValueChanged;  // WidgetValue: the new index (int)
    UiEvent<int> valueChanged;

    // The chosen index, clamped to the options (0 when there are none).
    int value() const;
    void SetValue(int index);
    void SetValueWithoutNotify(int index);
    const std::string& captionOf(int index) const;
    int AddListener(std::function<void(int)> fn) { return valueChanged.AddListener(std::move(fn)); }

    bool expanded() const { return expanded_; }
    void Show();
    void Hide();
    // Screen rect of option row i while expanded.
    Rect OptionRect(int index) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnPointerClick(const Vector2&) override;
    void OnSubmit() override { Show(); }
    void DumpState(StateWriter& w) const override;

private:
    void Set(int index, bool notify);
    void RefreshCaption();
    int value_ = 0;
    bool expanded_ = false;

public:
    // For the registration block: the stored field behind the accessors.
    static constexpr int Dropdown::*kValueField = &Dropdown::value_;
};

// Editable text. A click focuses it; typing while focused first replaces the whole text, then
// appends; Backspace removes one character; Return (or a click elsewhere, or a submit) ends the
// edit and fires onEndEdit.
class InputField : public Selectable {
public:
    int characterLimit = 0;  // characters (code points); 0 no limit
    std::string placeholder;
    Ref<Text> textComponent;                   // shows the text when set
    std::vector<EventBinding> onValueChanged;  // WidgetValue: the text
    std::vector<EventBinding> onEndEdit;       // WidgetValue: the text
    UiEvent<const std::string&> valueChanged;
    UiEvent<const std::string&> endEdit;

    const std::string& text() const { return text_; }
    // Invalid UTF-8 is replaced by U+FFFD; the limit applies. Fires onValueChanged on change.
    void SetText(std::string_view t);
    void SetTextWithoutNotify(std::string_view t);
    // SetText for bindings and scripts (a by-value argument outlives the call's conversion).
    void SetTextValue(std::string t) { SetText(t); }
    int AddListener(std::function<void(const std::string&)> fn) {
        return endEdit.AddListener(std::move(fn));
    }

    bool isFocused() const { return focused_; }
    // Focus as a click would (the next typing replaces the text).
    void ActivateInputField();
    // Ends the edit (fires onEndEdit) if focused.
    void DeactivateInputField();
    // Typing while focused (UTF-8).
    void Type(std::string_view utf8);
    void Backspace();

    void OnEnable() override;
    void OnDisable() override;
    void OnPointerClick(const Vector2&) override { ActivateInputField(); }
    void OnSubmit() override { DeactivateInputField(); }
    void DumpState(StateWriter& w) const override;

private:
    void Apply(std::string t, bool notify);
    std::string text_;
    bool focused_ = false;
    bool replaceOnType_ = false;

public:
    // For the registration block: the stored field behind the accessors.
    static constexpr std::string InputField::*kTextField = &InputField::text_;
};

// A scrollable viewport: content (a child RectTransform, usually taller than the viewport) moves
// with the wheel or a drag; children outside the viewport neither draw nor get clicks.
class ScrollList : public Behaviour {
public:
    Ref<RectTransform> content;
    bool vertical = true;
    bool horizontal = false;
    float scrollSensitivity = 40;  // reference pixels per wheel notch

    // 0..1 each axis: x 0 shows the left end, y 1 shows the top.
    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(const Vector2& p);
    // Moves the content by a screen-pixel delta (drag) or wheel notches.
    void ScrollBy(const Vector2& screenPixels);
    void Wheel(const Vector2& notches);
    Rect ScreenRect() const;
    void DumpState(StateWriter& w) const override;
};

// --- Helpers -------------------------------------------------------------------------------------

// UTF-8 text: the count of code points, and a copy with each invalid sequence replaced by U+FFFD.
size_t Utf8Length(std::string_view s);
std::string Utf8Sanitize(std::string_view s);
// Byte length of the first n code points of valid UTF-8.
size_t Utf8Prefix(std::string_view s, size_t codePoints);

}  // namespace engine
