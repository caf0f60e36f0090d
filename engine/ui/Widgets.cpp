/*
 * Computes where widgets lie on the screen, turns pointer, key and script input into value
 * changes, and reports those changes. Layout is worked out anew on each query by walking up the
 * hierarchy, so a changed anchor or offset shows in the next call. A notifying change stores the
 * normalised value first, then runs the scene's bindings through InvokeBindings, then the code
 * listeners, so handlers that read the widget see the new state. Dropdown and InputField keep
 * their own open or focused flag in step with the single slot held by UiSystem. The registration
 * blocks supply the method names that bindings are looked up by.
 */
#include "engine/ui/Widgets.h"

#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Input.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {

// Null when there is no engine or no UiSystem, so the closing and disabling paths that use it can
// skip their unregister step.
UiSystem* FindUi() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->FindSubsystem<UiSystem>() : nullptr;
}

void WriteRect(StateWriter& w, std::string_view key, const Rect& r) {
    w.BeginObject(key);
    w.Number("x", r.x);
    w.Number("y", r.y);
    w.Number("width", r.width);
    w.Number("height", r.height);
    w.EndObject();
}

void WriteColor(StateWriter& w, std::string_view key, const Color& c) {
    w.BeginObject(key);
    w.Number("r", c.r);
    w.Number("g", c.g);
    w.Number("b", c.b);
    w.Number("a", c.a);
    w.EndObject();
}

// An object without a RectTransform gets an empty rect, so callers need no null check.
Rect RectOf(const Component& c) {
    auto* rt = c.GetComponent<RectTransform>();
    return rt ? rt->ScreenRect() : Rect{};
}

// The outermost canvas above (or on) an object: it sets the scale of everything under it.
const Canvas* RootCanvas(const SceneObject& o) {
    // The walk goes on to the top and overwrites root at each canvas met, so the last one found,
    // the outermost, wins.
    const Canvas* root = nullptr;
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (auto* c = t->sceneObject().GetComponent<Canvas>()) root = c;
    return root;
}

// Result of one layout step, handed down from parent to child. The rect already includes the
// scale; the scale is kept as well because the child's sizeDelta and anchoredPosition still have
// to be multiplied by it.
struct Layout {
    Rect rect;      // canvas units
    Vector2 scale;  // accumulated local scale
};

// Resolves the parent first by recursion, then places this rect inside it. Default anchors and
// pivot in a 1920x1080 parent of scale 1, with sizeDelta 100x100, anchoredPosition (10, 0) and
// local scale 2: the anchor point is (960, 540), the pivot lands at (970, 540), the size becomes
// 200x200 and the rect starts at (870, 440).
Layout LayoutOf(const RectTransform& rt, const Vector2& canvasSize) {
    const SceneObject& o = rt.sceneObject();
    const Layout full{Rect(0, 0, canvasSize.x, canvasSize.y), Vector2::one};
    // The outermost canvas ignores its own anchors, offsets and local scale. A canvas nested under
    // another one is laid out like any other rect.
    const Transform* parent = o.transform().parent();
    // The outermost canvas fills the screen; anything else is laid out in its parent.
    if (o.GetComponent<Canvas>() && (!parent || !RootCanvas(parent->sceneObject()))) return full;
    // Ancestors without a RectTransform are passed over, and their local scale does not enter the
    // result. With no such ancestor at all, the full canvas serves as the parent.
    const RectTransform* parentRt = nullptr;
    for (const Transform* t = parent; t && !parentRt; t = t->parent())
        parentRt = t->sceneObject().GetComponent<RectTransform>();
    const Layout p = parentRt ? LayoutOf(*parentRt, canvasSize) : full;
    const Vector2 pMin = p.rect.min(), pSize = p.rect.size();
    const Vector2 aMin = pMin + Vector2::Scale(rt.anchorMin, pSize);
    const Vector2 aMax = pMin + Vector2::Scale(rt.anchorMax, pSize);
    const Vector3 ls3 = o.transform().localScale();
    const Vector2 ls{ls3.x, ls3.y};
    // The anchor span comes from the parent's rect, which is already scaled, so only sizeDelta is
    // multiplied by the parent scale.
    Vector2 size = (aMax - aMin) + Vector2::Scale(rt.sizeDelta, p.scale);
    const Vector2 reference = aMin + Vector2::Scale(aMax - aMin, rt.pivot);
    const Vector2 pivotAt = reference + Vector2::Scale(rt.anchoredPosition, p.scale);
    // The own scale is applied after the pivot point is fixed, so the rect grows and shrinks about
    // its pivot instead of drifting.
    size = Vector2::Scale(size, ls);
    // A negative width or height, for instance from a sizeDelta of -150 over a 100 unit anchor
    // span, collapses to zero. The rect then sits at the pivot point, as min is taken from the
    // clamped size.
    size = {Mathf::Max(0.0f, size.x), Mathf::Max(0.0f, size.y)};
    const Vector2 min = pivotAt - Vector2::Scale(size, rt.pivot);
    return {Rect(min.x, min.y, size.x, size.y), Vector2::Scale(p.scale, ls)};
}

// An empty Value for events that carry none: a Button binding with argKind WidgetValue receives
// this.
Value NoValue() {
    return std::monostate{};
}

}  // namespace

// --- Event bindings --------------------------------------------------------------------------

void InvokeBindings(const std::vector<EventBinding>& bindings, const Value& widgetValue,
                    std::string_view context) {
    // Index loop: a handler may change the list it was called from.
    for (size_t i = 0; i < bindings.size(); ++i) {
        // Copied, not referenced: a handler that edits the list may reallocate it, and this
        // binding is still needed for its messages and its arguments.
        const EventBinding b = bindings[i];
        const std::string where =
            std::string(context) + ": binding " + b.component + "." + b.method;
        // The target is looked up per binding just before the call, so an object destroyed by an
        // earlier binding is noticed here.
        SceneObject* target = b.target.get();
        if (!target) {
            Log::Warning(where + " has no target object (missing or destroyed)");
            continue;
        }
        Value arg;
        switch (b.argKind) {
            case EventBinding::None:
                break;
            case EventBinding::Int:
                arg = b.intArg;
                break;
            case EventBinding::Float:
                arg = b.floatArg;
                break;
            case EventBinding::Bool:
                arg = b.boolArg;
                break;
            case EventBinding::String:
                arg = b.stringArg;
                break;
            case EventBinding::WidgetValue:
                arg = widgetValue;
                break;
        }
        // SetActive belongs to the object and not to a component, so this name is handled before
        // the type registry is asked.
        if (b.component == "SceneObject") {
            if (b.method == "SetActive")
                target->SetActive(ValueToBool(arg));
            else
                Log::Error(where + ": SceneObject has no bindable method '" + b.method + "'");
            continue;
        }
        const TypeInfo* type = TypeRegistry::Find(b.component);
        if (!type) {
            Log::Error(where + ": unknown component type '" + b.component + "'");
            continue;
        }
        Component* c = target->GetComponent(*type);
        if (!c) {
            Log::Error(where + ": object '" + target->name() + "' has no " + b.component);
            continue;
        }
        // The component found may be of a type derived from the one named. Its actual type is
        // searched first, so a method registered there wins; the named type is the fallback.
        const MethodInfo* m = c->type().FindMethod(b.method);
        if (!m) m = type->FindMethod(b.method);
        if (!m) {
            Log::Error(where + ": " + b.component + " has no bindable method '" + b.method + "'");
            continue;
        }
        m->Invoke(*c, arg);
    }
}

// --- Layout ----------------------------------------------------------------------------------

Rect RectTransform::CanvasRect() const {
    // Dividing the screen by the scale gives the canvas size in reference units. A 3840x2160
    // screen with a 1920x1080 reference has scale 2 and a 1920x1080 canvas. Other aspect ratios
    // give a canvas that differs from the reference resolution.
    const int w = Input::screenWidth(), h = Input::screenHeight();
    const Canvas* root = RootCanvas(sceneObject());
    const float s = root ? root->ScaleFactor(w, h) : 1.0f;
    return LayoutOf(*this, {float(w) / s, float(h) / s}).rect;
}

Rect RectTransform::ScreenRect() const {
    return ScreenRect(Input::screenWidth(), Input::screenHeight());
}

// Lays out in canvas units for the given size, then multiplies by the scale. On a 3840x2160 screen
// with scale 2, a canvas rect of (910, 490, 100, 100) becomes (1820, 980, 200, 200).
Rect RectTransform::ScreenRect(int screenWidth, int screenHeight) const {
    const Canvas* root = RootCanvas(sceneObject());
    const float s = root ? root->ScaleFactor(screenWidth, screenHeight) : 1.0f;
    const Rect r = LayoutOf(*this, {float(screenWidth) / s, float(screenHeight) / s}).rect;
    return {r.x * s, r.y * s, r.width * s, r.height * s};
}

// With nested canvases this is not the one that sets the scale: layout takes that from the
// outermost canvas through RootCanvas.
Canvas* RectTransform::canvas() const {
    return GetComponentInParent<Canvas>();
}

// Solves the layout formula for sizeDelta, leaving anchors and pivot alone. With a parent 400
// wide, anchors 0 to 1 and unit scales, a size of 300 stores a sizeDelta.x of -100. When the
// anchors coincide the span is zero and sizeDelta is the size itself. A NaN or infinite size is
// ignored, as it would spread to the rects of all children.
void RectTransform::SetSizeWithCurrentAnchors(bool horizontal, float size) {
    if (!Mathf::IsFinite(size)) return;
    Rect parent;
    const Transform* p = transform().parent();
    const RectTransform* parentRt = nullptr;
    for (; p && !parentRt; p = p->parent())
        parentRt = p->sceneObject().GetComponent<RectTransform>();
    if (parentRt) parent = parentRt->CanvasRect();
    if (horizontal)
        sizeDelta.x = size - (anchorMax.x - anchorMin.x) * parent.width;
    else
        sizeDelta.y = size - (anchorMax.y - anchorMin.y) * parent.height;
}

void Canvas::OnEnable() {
    auto& ui = Engine::Current().GetSubsystem<UiSystem>();
    // Zero marks an order not yet assigned. A canvas that is disabled and enabled again keeps its
    // number, and with it its place among canvases of equal sortOrder. The number is taken before
    // AddCanvas so that it is set when the canvas is registered.
    if (order_ == 0) order_ = ui.NextCanvasOrder();
    ui.AddCanvas(*this);
}

void Canvas::OnDisable() {
    if (UiSystem* ui = FindUi()) ui->RemoveCanvas(*this);
}

float Canvas::scaleFactor() const {
    return ScaleFactor(Input::screenWidth(), Input::screenHeight());
}

float Canvas::ScaleFactor(int screenWidth, int screenHeight) const {
    // Written as negated comparisons so that a NaN resolution is caught too. A scale of 1 keeps
    // the logarithms below away from zero and negative input.
    if (!(referenceResolution.x > 0) || !(referenceResolution.y > 0) || screenWidth < 1 ||
        screenHeight < 1)
        return 1.0f;
    // Blending the logarithms treats doubling and halving as equal and opposite. A screen twice as
    // wide and half as tall as the reference gives 1 and -1, so match 0.5 yields exp2(0) = 1,
    // where a plain average of 2 and 0.5 would give 1.25. A match that is not finite counts as 0,
    // which follows the width.
    const float lw = std::log2(float(screenWidth) / referenceResolution.x);
    const float lh = std::log2(float(screenHeight) / referenceResolution.y);
    const float match =
        Mathf::IsFinite(matchWidthOrHeight) ? Mathf::Clamp01(matchWidthOrHeight) : 0;
    return std::exp2(Mathf::LerpUnclamped(lw, lh, match));
}

// --- Graphics --------------------------------------------------------------------------------

Rect Graphic::ScreenRect() const {
    return RectOf(*this);
}

// Derived graphics call this first and then append their own keys, so rect, color and
// raycastTarget lead each dump.
void Graphic::DumpState(StateWriter& w) const {
    WriteRect(w, "rect", ScreenRect());
    WriteColor(w, "color", color);
    w.Bool("raycastTarget", raycastTarget);
}

void Text::DumpState(StateWriter& w) const {
    Graphic::DumpState(w);
    w.String("text", text);
    w.Number("fontSize", fontSize);
}

float Image::rotation() const {
    return transform().eulerAngles().z;
}

void Image::DumpState(StateWriter& w) const {
    Graphic::DumpState(w);
    w.String("sprite", sprite);
    w.Number("fillAmount", fillAmount);
    w.Number("rotation", rotation());
}

void RawImage::DumpState(StateWriter& w) const {
    Graphic::DumpState(w);
    w.String("texture", texture);
}

// --- Selectables -----------------------------------------------------------------------------

bool Selectable::IsInteractable() const {
    return interactable && isActiveAndEnabled();
}

Rect Selectable::ScreenRect() const {
    return RectOf(*this);
}

void Selectable::DumpState(StateWriter& w) const {
    WriteRect(w, "rect", ScreenRect());
    // Writes the effective state, not the raw field: a disabled or inactive widget reports false
    // even when its interactable field is true.
    w.Bool("interactable", IsInteractable());
}

// The test is made once, up front. A binding that disables the button does not stop the code
// listeners of the same click.
void Button::Click() {
    if (!IsInteractable()) return;
    InvokeBindings(onClick, NoValue(), PathOf(sceneObject()));
    clicked.Invoke();
}

// Accepts a range given backwards by sorting its ends first. A value that is not finite becomes
// the low end. With wholeNumbers on, 3.4 in a range of 0 to 10 comes out as 3.
float Slider::Constrain(float v) const {
    const float lo = Mathf::Min(minValue, maxValue), hi = Mathf::Max(minValue, maxValue);
    if (!Mathf::IsFinite(v)) v = lo;
    v = Mathf::Clamp(v, lo, hi);
    return wholeNumbers ? Mathf::Round(v) : v;
}

float Slider::normalizedValue() const {
    return Mathf::InverseLerp(minValue, maxValue, value());
}

void Slider::Set(float v, bool notify) {
    if (Mathf::IsFinite(v)) {
        // The old value is passed in its constrained form. If the raw field holds 5 in a range of
        // 0 to 1, it counts as 1, so setting 1 fires nothing.
        if (notify)
            Store(v, value());
        else
            value_ = Constrain(v);
    }
}

void Slider::Store(float v, float old) {
    // The comparison is made after constraining, so dragging on past an end, or within the same
    // whole number, raises no further events.
    value_ = Constrain(v);
    if (value_ != old) {
        InvokeBindings(onValueChanged, value_, PathOf(sceneObject()));
        // The field is read again here, so listeners receive whatever value the bindings left
        // behind.
        valueChanged.Invoke(value_);
    }
}

void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}
void Slider::SetNormalizedValue(float t) {
    if (Mathf::IsFinite(t)) Set(Mathf::Lerp(minValue, maxValue, t), true);
}

void Slider::SetMinValue(float v) {
    if (!Mathf::IsFinite(v)) return;
    // Must be read before the limit changes, because value() depends on the range. Store then
    // writes the clamped value back: with the value at 0.8, lowering the maximum to 0.5 stores 0.5
    // and notifies, and raising it to 1 again leaves 0.5.
    const float old = value();
    minValue = v;
    Store(value_, old);
}

void Slider::SetMaxValue(float v) {
    if (!Mathf::IsFinite(v)) return;
    const float old = value();
    maxValue = v;
    Store(value_, old);
}

// Turns a pointer position into a fraction along the rect. With the rect at x 100 and 200 wide, a
// pointer at 150 gives 0.25, or 0.75 for RightToLeft. A rect with no extent along the axis gives
// 0, which avoids a division by zero.
void Slider::SetFromPointer(const Vector2& p) {
    const Rect r = ScreenRect();
    float t = 0;
    switch (direction) {
        case Direction::LeftToRight:
            t = r.width > 0 ? (p.x - r.x) / r.width : 0;
            break;
        case Direction::RightToLeft:
            t = r.width > 0 ? 1 - (p.x - r.x) / r.width : 0;
            break;
        case Direction::BottomToTop:
            t = r.height > 0 ? (p.y - r.y) / r.height : 0;
            break;
        case Direction::TopToBottom:
            t = r.height > 0 ? 1 - (p.y - r.y) / r.height : 0;
            break;
    }
    // The clamp holds the value at an end while a drag continues outside the rect.
    SetNormalizedValue(Mathf::Clamp01(t));
}

void Slider::DumpState(StateWriter& w) const {
    Selectable::DumpState(w);
    w.Number("minValue", minValue);
    w.Number("maxValue", maxValue);
    w.Bool("wholeNumbers", wholeNumbers);
    w.Number("value", value());
}

// Turning a toggle on turns off the others that share its group. The nested calls pass false and
// so never search the group themselves, which ends the recursion after one level. The others'
// handlers run before this toggle's own, and each other member's state is checked just before its
// turn, in case a handler has already changed it.
void Toggle::Set(bool on, bool notify) {
    if (on == isOn_) return;
    isOn_ = on;
    if (on && group) {
        // Event time only: the group's other members are found by search.
        std::vector<Toggle*> all;
        Engine::Current().FindObjectsOfType<Toggle>(all, true);
        for (Toggle* t : all)
            if (t != this && t->group == group && t->isOn_) t->Set(false, notify);
    }
    if (notify) {
        InvokeBindings(onValueChanged, on, PathOf(sceneObject()));
        valueChanged.Invoke(on);
    }
}

void Toggle::SetIsOn(bool on) {
    Set(on, true);
}
void Toggle::SetIsOnWithoutNotify(bool on) {
    Set(on, false);
}

void Toggle::OnPointerClick(const Vector2&) {
    if (!IsInteractable()) return;
    // This guard covers clicks and submits only: SetIsOn(false) from a script or binding can still
    // leave the group with none on.
    if (isOn_ && group && !group->allowSwitchOff) return;  // the group keeps one on
    Set(!isOn_, true);
}

void Toggle::DumpState(StateWriter& w) const {
    Selectable::DumpState(w);
    w.Bool("isOn", isOn_);
}

// Clamped on each read because options is a public list that can shrink at any time. With value_ 4
// and three options left, this returns 2.
int Dropdown::value() const {
    if (options.empty()) return 0;
    return Mathf::Clamp(value_, 0, int(options.size()) - 1);
}

const std::string& Dropdown::captionOf(int index) const {
    // A static string, so that an index out of range can still return a reference that stays
    // valid. A reference into options lasts only until that list changes.
    static const std::string kNone;
    return index >= 0 && size_t(index) < options.size() ? options[size_t(index)] : kNone;
}

void Dropdown::Set(int index, bool notify) {
    const int old = value();
    value_ = options.empty() ? 0 : Mathf::Clamp(index, 0, int(options.size()) - 1);
    // Runs even when the index is unchanged, since the option's text may have been edited; setting
    // the same value again refreshes the label.
    RefreshCaption();
    if (notify && value_ != old) {
        InvokeBindings(onValueChanged, value_, PathOf(sceneObject()));
        valueChanged.Invoke(value_);
    }
}

void Dropdown::SetValue(int index) {
    Set(index, true);
}
void Dropdown::SetValueWithoutNotify(int index) {
    Set(index, false);
}

void Dropdown::RefreshCaption() {
    if (Text* t = captionText.get()) t->SetText(captionOf(value()));
}

void Dropdown::Show() {
    // An empty list is not opened, as it would have no rows to pick from.
    if (!IsInteractable() || options.empty()) return;
    expanded_ = true;
    if (Engine* e = Engine::CurrentOrNull()) e->GetSubsystem<UiSystem>().SetOpenDropdown(this);
}

void Dropdown::Hide() {
    expanded_ = false;
    // The slot is cleared only when it holds this dropdown, so hiding or disabling one does not
    // close another that is open.
    if (UiSystem* ui = FindUi(); ui && ui->openDropdown() == this) ui->SetOpenDropdown(nullptr);
}

// Rows stack downwards, and y points up, so each row subtracts one more height. For a widget at y
// 500 with height 40, row 0 starts at 460 and row 1 at 420. The index is not checked against the
// options.
Rect Dropdown::OptionRect(int index) const {
    const Rect r = ScreenRect();
    return {r.x, r.y - float(index + 1) * r.height, r.width, r.height};
}

void Dropdown::OnEnable() {
    // The registered field writes value_ directly, past the clamp in Set, so an index stored out
    // of range is corrected here without an event.
    value_ = value();
    RefreshCaption();
}

void Dropdown::OnDisable() {
    Hide();
}

void Dropdown::OnPointerClick(const Vector2&) {
    if (expanded_)
        Hide();
    else
        Show();
}

void Dropdown::DumpState(StateWriter& w) const {
    Selectable::DumpState(w);
    w.Number("value", value());
    w.String("caption", captionOf(value()));
    w.Bool("expanded", expanded_);
}

// The one path by which text_ changes. Sanitizing comes before the limit because Utf8Prefix counts
// on valid sequences, and the limit then cuts between characters, never inside one. If the result
// equals the current text, nothing is updated or fired: with a limit of 3 and the text "abc",
// typing "d" has no effect.
void InputField::Apply(std::string t, bool notify) {
    std::string clean = Utf8Sanitize(t);
    if (characterLimit > 0) clean.resize(Utf8Prefix(clean, size_t(characterLimit)));
    if (clean == text_) return;
    text_ = std::move(clean);
    if (Text* shown = textComponent.get()) shown->SetText(text_);
    if (notify) {
        InvokeBindings(onValueChanged, text_, PathOf(sceneObject()));
        valueChanged.Invoke(text_);
    }
}

void InputField::SetText(std::string_view t) {
    Apply(std::string(t), true);
}
void InputField::SetTextWithoutNotify(std::string_view t) {
    Apply(std::string(t), false);
}

void InputField::ActivateInputField() {
    if (!IsInteractable()) return;
    if (Engine* e = Engine::CurrentOrNull()) e->GetSubsystem<UiSystem>().SetFocus(this);
    // Set after SetFocus returns, so the flags stand whatever that call does to them. Activating a
    // field that is already focused arms the replacement again.
    focused_ = true;
    replaceOnType_ = true;
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before the focus slot and the handlers are touched. A nested call from either then
    // returns at the test above, so onEndEdit fires once per edit.
    focused_ = false;
    replaceOnType_ = false;
    if (UiSystem* ui = FindUi(); ui && ui->focused() == this) ui->SetFocus(nullptr);
    const std::string text = text_;  // a handler may change the field
    InvokeBindings(onEndEdit, text, PathOf(sceneObject()));
    endEdit.Invoke(text);
}

void InputField::Type(std::string_view utf8) {
    if (!focused_ || utf8.empty()) return;
    std::string typed = Utf8Sanitize(utf8);
    // Control characters (newlines, tabs, escapes) are not text in a one-line field.
    std::erase_if(typed, [](char c) { return uint8_t(c) < 0x20 || c == 0x7f; });
    // Input made up of control characters alone leaves replaceOnType_ armed, so the next real
    // character still replaces the text.
    if (typed.empty()) return;
    std::string next = replaceOnType_ ? typed : text_ + typed;
    // Cleared before Apply, whose handlers may type into or activate the field again.
    replaceOnType_ = false;
    Apply(std::move(next), true);
}

// Right after activation the whole text counts as selected, so next stays empty and the field is
// cleared. Otherwise one code point is removed.
void InputField::Backspace() {
    if (!focused_) return;
    std::string next;
    if (!replaceOnType_ && !text_.empty()) {
        next = text_;
        // Steps back over continuation bytes to the lead byte. For "a₹", the bytes 61 E2 82 B9,
        // end moves from 3 to 1 and "a" remains.
        size_t end = next.size() - 1;
        while (end > 0 && (uint8_t(next[end]) & 0xC0) == 0x80)
            --end;  // start of the last character
        next.resize(end);
    }
    replaceOnType_ = false;
    Apply(std::move(next), true);
}

void InputField::OnEnable() {
    Apply(text_, false);
    // Needed besides Apply, which returns early when the text is already in order and would leave
    // the label showing something else.
    if (Text* shown = textComponent.get()) shown->SetText(text_);
}

void InputField::OnDisable() {
    // Losing the object ends the edit quietly: nobody is left to confirm it.
    if (!focused_) return;
    focused_ = false;
    // Uses the quiet variant and skips onEndEdit, unlike DeactivateInputField.
    if (UiSystem* ui = FindUi(); ui && ui->focused() == this) ui->ClearFocusQuietly();
}

void InputField::DumpState(StateWriter& w) const {
    Selectable::DumpState(w);
    w.String("text", text_);
    w.Bool("focused", focused_);
}

// --- Scroll list -----------------------------------------------------------------------------

Rect ScrollList::ScreenRect() const {
    return RectOf(*this);
}

namespace {
// The canvas scale times the content's parent scale: screen pixels per anchoredPosition unit.
float ContentScale(const RectTransform& content) {
    const Rect canvasRect = content.CanvasRect();
    const Rect screen = content.ScreenRect();
    // Both rects come from the same layout, so any side with a length gives the factor: 800 canvas
    // units shown over 1200 pixels give 1.5. Height is the fallback for content without width, and
    // 1 for content with neither.
    return canvasRect.width > 0 ? screen.width / canvasRect.width
                                : (canvasRect.height > 0 ? screen.height / canvasRect.height : 1);
}
}  // namespace

// Measures how much of the hidden length lies beyond the viewport's left and bottom edges. With a
// viewport at y 100, 200 high, and content 600 high, 400 is hidden: content at y 100 gives 0, and
// content at y -300, its top in line with the viewport's, gives 1. An axis with nothing hidden
// reports its resting end, 0 for x and 1 for y.
Vector2 ScrollList::normalizedPosition() const {
    const RectTransform* c = content.get();
    if (!c) return {0, 1};
    const Rect v = ScreenRect(), r = c->ScreenRect();
    const float hiddenW = r.width - v.width, hiddenH = r.height - v.height;
    return {hiddenW > 0 ? Mathf::Clamp01((v.x - r.x) / hiddenW) : 0.0f,
            hiddenH > 0 ? Mathf::Clamp01((v.y - r.y) / hiddenH) : 1.0f};
}

// Finds where the content's corner should be in screen pixels and shifts anchoredPosition by the
// difference, divided by s to get canvas units. For the viewport at y 100 with 400 hidden, p.y 1
// wants the content at y -300. Working from the difference makes the result independent of the
// content's anchors and pivot.
void ScrollList::SetNormalizedPosition(const Vector2& p) {
    RectTransform* c = content.get();
    if (!c || !Mathf::IsFinite(p)) return;
    const Rect v = ScreenRect(), r = c->ScreenRect();
    const float hiddenW = Mathf::Max(0.0f, r.width - v.width);
    const float hiddenH = Mathf::Max(0.0f, r.height - v.height);
    const float s = ContentScale(*c);
    if (!(s > 0)) return;
    // An axis with nothing hidden is realigned even when scrolling along it is switched off.
    if (horizontal || hiddenW == 0) {
        const float wantX = v.x - Mathf::Clamp01(hiddenW > 0 ? p.x : 0) * hiddenW;
        c->anchoredPosition.x += (wantX - r.x) / s;
    }
    if (vertical || hiddenH == 0) {
        const float wantY = v.y - Mathf::Clamp01(hiddenH > 0 ? p.y : 1) * hiddenH;
        c->anchoredPosition.y += (wantY - r.y) / s;
    }
}

// Moves first and corrects afterwards: normalizedPosition clamps to 0..1, and writing that back
// pulls overshooting content to the nearest end. This works because the rects are computed afresh
// after the move.
void ScrollList::ScrollBy(const Vector2& d) {
    RectTransform* c = content.get();
    if (!c || !Mathf::IsFinite(d)) return;
    const float s = ContentScale(*c);
    if (!(s > 0)) return;
    if (horizontal) c->anchoredPosition.x += d.x / s;
    if (vertical) c->anchoredPosition.y += d.y / s;
    // Back inside the range (no elastic overshoot).
    SetNormalizedPosition(normalizedPosition());
}

// The sensitivity is in reference pixels while ScrollBy expects screen pixels, so the scale is
// multiplied in here and divided out there. At scale 1.5, one notch of 40 becomes 60 screen pixels
// and moves anchoredPosition by 40.
void ScrollList::Wheel(const Vector2& notches) {
    const Canvas* root = RootCanvas(sceneObject());
    const float s = root ? root->scaleFactor() : 1.0f;
    // Wheel away from the user shows what lies above: the content moves down.
    ScrollBy({-notches.x * scrollSensitivity * s, -notches.y * scrollSensitivity * s});
}

void ScrollList::DumpState(StateWriter& w) const {
    WriteRect(w, "rect", ScreenRect());
    const Vector2 p = normalizedPosition();
    w.Number("normalizedX", p.x);
    w.Number("normalizedY", p.y);
}

// --- UTF-8 -----------------------------------------------------------------------------------

namespace {
// Length of the valid sequence starting at s[i], or 0 when it is invalid.
size_t Utf8Sequence(std::string_view s, size_t i) {
    // The index must lie inside s. The lead byte sets the length and the first bits of the code
    // point; C0, C1 and F5 upwards match no range, as they begin no valid sequence.
    const uint8_t c = uint8_t(s[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, cp = c & 0x07;
    else
        return 0;
    // A sequence cut off by the end of the text is invalid. The test also keeps the loop below
    // inside the view.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const uint8_t cc = uint8_t(s[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits. For E2 82 B9, cp runs 0x02, 0x82, 0x20B9, the
        // rupee sign.
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}
}  // namespace

// A byte that starts no valid sequence counts as one, so the result equals the length of the
// sanitized text.
size_t Utf8Length(std::string_view s) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++count) {
        const size_t n = Utf8Sequence(s, i);
        i += n ? n : 1;
    }
    return count;
}

std::string Utf8Sanitize(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t n = Utf8Sequence(s, i);
        if (n) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            // These three bytes encode U+FFFD. Only one input byte is skipped, so a broken
            // sequence can yield several marks: a trailing E2 82 gives two. The output can
            // therefore be longer than the input.
            out.append("\xEF\xBF\xBD");
            ++i;
        }
    }
    return out;
}

// Stops at the end when the text has fewer code points than asked for, so the result never exceeds
// s.size() and can be passed straight to resize.
size_t Utf8Prefix(std::string_view s, size_t codePoints) {
    size_t i = 0;
    for (size_t k = 0; k < codePoints && i < s.size(); ++k) {
        const size_t n = Utf8Sequence(s, i);
        i += n ? n : 1;
    }
    return i;
}

// --- Registration ----------------------------------------------------------------------------

ENGINE_REGISTER_STRUCT(EventBinding) {
    RegisterEnum<EventBinding::ArgKind>("ArgKind", {{"None", EventBinding::None},
                                                    {"Int", EventBinding::Int},
                                                    {"Float", EventBinding::Float},
                                                    {"Bool", EventBinding::Bool},
                                                    {"String", EventBinding::String},
                                                    {"WidgetValue", EventBinding::WidgetValue}});
    s.Field("target", &EventBinding::target);
    s.Field("component", &EventBinding::component);
    s.Field("method", &EventBinding::method);
    s.Field("argKind", &EventBinding::argKind);
    s.Field("intArg", &EventBinding::intArg);
    s.Field("floatArg", &EventBinding::floatArg);
    s.Field("boolArg", &EventBinding::boolArg);
    s.Field("stringArg", &EventBinding::stringArg);
}

ENGINE_REGISTER_STRUCT(Rect) {
    s.Field("x", &Rect::x);
    s.Field("y", &Rect::y);
    s.Field("width", &Rect::width);
    s.Field("height", &Rect::height);
}

// Only the inputs of the layout are registered; the rects themselves are derived on each query.
ENGINE_REGISTER_COMPONENT(RectTransform) {
    t.Field("anchorMin", &RectTransform::anchorMin);
    t.Field("anchorMax", &RectTransform::anchorMax);
    t.Field("pivot", &RectTransform::pivot);
    t.Field("sizeDelta", &RectTransform::sizeDelta);
    t.Field("anchoredPosition", &RectTransform::anchoredPosition);
}

ENGINE_REGISTER_COMPONENT(Canvas) {
    t.Field("sortOrder", &Canvas::sortOrder);
    t.Field("referenceResolution", &Canvas::referenceResolution);
    t.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
}

ENGINE_REGISTER_COMPONENT(Graphic) {
    t.Field("color", &Graphic::color);
    t.Field("raycastTarget", &Graphic::raycastTarget);
}

ENGINE_REGISTER_COMPONENT(Text) {
    RegisterEnum<TextAnchor>("TextAnchor", {{"UpperLeft", TextAnchor::UpperLeft},
                                            {"UpperCenter", TextAnchor::UpperCenter},
                                            {"UpperRight", TextAnchor::UpperRight},
                                            {"MiddleLeft", TextAnchor::MiddleLeft},
                                            {"MiddleCenter", TextAnchor::MiddleCenter},
                                            {"MiddleRight", TextAnchor::MiddleRight},
                                            {"LowerLeft", TextAnchor::LowerLeft},
                                            {"LowerCenter", TextAnchor::LowerCenter},
                                            {"LowerRight", TextAnchor::LowerRight}});
    RegisterEnum<FontStyle>("FontStyle", {{"Normal", FontStyle::Normal},
                                          {"Bold", FontStyle::Bold},
                                          {"Italic", FontStyle::Italic},
                                          {"BoldAndItalic", FontStyle::BoldAndItalic}});
    t.Inherits<Graphic>();
    t.Field("text", &Text::text);
    t.Field("fontSize", &Text::fontSize);
    t.Field("alignment", &Text::alignment);
    t.Field("fontStyle", &Text::fontStyle);
}

ENGINE_REGISTER_COMPONENT(Image) {
    RegisterEnum<Image::FillMethod>("FillMethod", {{"Horizontal", Image::FillMethod::Horizontal},
                                                   {"Vertical", Image::FillMethod::Vertical},
                                                   {"Radial360", Image::FillMethod::Radial360}});
    t.Inherits<Graphic>();
    t.Field("sprite", &Image::sprite);
    t.Field("filled", &Image::filled);
    t.Field("fillMethod", &Image::fillMethod);
    t.Field("fillAmount", &Image::fillAmount);
    t.Field("preserveAspect", &Image::preserveAspect);
    t.Method("SetFillAmount", &Image::SetFillAmount);
}

ENGINE_REGISTER_COMPONENT(RawImage) {
    t.Inherits<Graphic>();
    t.Field("texture", &RawImage::texture);
    t.Field("uvRect", &RawImage::uvRect);
}

ENGINE_REGISTER_COMPONENT(Selectable) {
    t.Field("interactable", &Selectable::interactable);
}

ENGINE_REGISTER_COMPONENT(Button) {
    t.Inherits<Selectable>();
    t.Field("onClick", &Button::onClick);
    t.Method("Click", &Button::Click);
}

ENGINE_REGISTER_COMPONENT(Slider) {
    RegisterEnum<Slider::Direction>("SliderDirection",
                                    {{"LeftToRight", Slider::Direction::LeftToRight},
                                     {"RightToLeft", Slider::Direction::RightToLeft},
                                     {"BottomToTop", Slider::Direction::BottomToTop},
                                     {"TopToBottom", Slider::Direction::TopToBottom}});
    t.Inherits<Selectable>();
    t.Field("minValue", &Slider::minValue);
    t.Field("maxValue", &Slider::maxValue);
    t.Field("wholeNumbers", &Slider::wholeNumbers);
    // Registered through the stored member, so writing this field bypasses Constrain and the
    // events; value() constrains on reading and OnEnable writes the result back.
    t.Field("value", Slider::kValueField);
    t.Field("direction", &Slider::direction);
    t.Field("onValueChanged", &Slider::onValueChanged);
    // InvokeBindings finds methods by these strings. Renaming one breaks the bindings that use it,
    // and a method not listed here, such as SetMinValue, cannot be bound.
    t.Method("SetValue", &Slider::SetValue);
    t.Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify);
}

ENGINE_REGISTER_COMPONENT(ToggleGroup) {
    t.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
}

ENGINE_REGISTER_COMPONENT(Toggle) {
    t.Inherits<Selectable>();
    t.Field("isOn", Toggle::kIsOnField);
    t.Field("group", &Toggle::group);
    t.Field("onValueChanged", &Toggle::onValueChanged);
    t.Method("SetIsOn", &Toggle::SetIsOn);
    t.Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify);
}

ENGINE_REGISTER_COMPONENT(Dropdown) {
    t.Inherits<Selectable>();
    t.Field("options", &Dropdown::options);
    t.Field("value", Dropdown::kValueField);
    t.Field("captionText", &Dropdown::captionText);
    t.Field("onValueChanged", &Dropdown::onValueChanged);
    t.Method("SetValue", &Dropdown::SetValue);
    t.Method("SetValueWithoutNotify", &Dropdown::SetValueWithoutNotify);
}

ENGINE_REGISTER_COMPONENT(InputField) {
    t.Inherits<Selectable>();
    // Written straight to text_, without sanitizing or the character limit; OnEnable applies both
    // and updates the label.
    t.Field("text", InputField::kTextField);
    t.Field("characterLimit", &InputField::characterLimit);
    t.Field("placeholder", &InputField::placeholder);
    t.Field("textComponent", &InputField::textComponent);
    t.Field("onValueChanged", &InputField::onValueChanged);
    t.Field("onEndEdit", &InputField::onEndEdit);
    // Bindings use the name SetText, but the function behind it is SetTextValue, which takes a
    // std::string by value where SetText takes a view.
    t.Method("SetText", &InputField::SetTextValue);
}

ENGINE_REGISTER_COMPONENT(ScrollList) {
    t.Field("content", &ScrollList::content);
    t.Field("vertical", &ScrollList::vertical);
    t.Field("horizontal", &ScrollList::horizontal);
    t.Field("scrollSensitivity", &ScrollList::scrollSensitivity);
}

}  // namespace engine
