/*
 * Routes pointer, wheel and keyboard input to widgets, and operates widgets by object path for
 * callers that have no pointer. Walk visits the enabled canvases from back to front; BuildDrawList
 * and Pick both rest on it, so what is drawn last is also what is hit first. FrameBegin turns the
 * sampled mouse state into PointerDown, PointerMove and PointerUp, which share the press state and
 * must come in that order. ClickWidget sends its press and release through the same routing, while
 * the other path functions call the widget directly.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/core/Log.h"
#include "engine/ui/Input.h"

namespace engine {

namespace {

// A Graphic that is disabled or has raycastTarget off does not end the search: a later enabled
// Selectable or ScrollList on the same object still makes it a target.
bool IsRaycastTarget(const SceneObject& o) {
    for (const auto& c : o.components()) {
        if (auto* g = dynamic_cast<const Graphic*>(c.get())) {
            if (g->enabled() && g->raycastTarget) return true;
        } else if (auto* s = dynamic_cast<const Selectable*>(c.get())) {
            if (s->enabled()) return true;
        } else if (auto* l = dynamic_cast<const ScrollList*>(c.get())) {
            if (l->enabled()) return true;
        }
    }
    return false;
}

// Climbs from o itself to the root and returns the nearest enabled T, or null when o is null or no
// ancestor has one.
template <class T>
T* EnabledInParents(SceneObject* o) {
    for (Transform* t = o ? &o->transform() : nullptr; t; t = t->parent())
        for (const auto& c : t->sceneObject().components())
            if (auto* x = dynamic_cast<T*>(c.get()); x && x->enabled()) return x;
    return nullptr;
}

// Reports a parent before its children and siblings in child order, so later calls lie on top. An
// inactive object hides its whole subtree, while an active one without a RectTransform is merely
// not reported and its children still are.
template <class Fn>
void Visit(SceneObject& o, const Rect& clip, const Canvas* canvas, int w, int h, const Fn& fn) {
    if (!o.activeInHierarchy()) return;
    Rect childClip = clip;
    if (auto* rt = o.GetComponent<RectTransform>()) {
        const Rect rect = rt->ScreenRect(w, h);
        fn(o, rect, clip, canvas);
        // The narrower clip applies to the list's children, not to the list itself, and nested
        // lists intersect. With an outer list spanning x 100..300 and an inner one 250..400, the
        // inner list's content is visible in 250..300.
        if (auto* list = o.GetComponent<ScrollList>(); list && list->enabled())
            childClip = Rect::Intersect(clip, rect);
    }
    for (Transform* child : o.transform().children())
        Visit(child->sceneObject(), childClip, canvas, w, h, fn);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The uint8_t casts matter: std::tolower is undefined for negative values, which a plain char
    // holds for non-ASCII bytes where char is signed.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
    return true;
}

}  // namespace

UiSystem::UiSystem(Engine& engine) : engine_(engine), input_(engine.GetSubsystem<InputSystem>()) {
    canvases_.reserve(16);
    scratchCanvases_.reserve(16);
    // Right after the input sample, before any game hook of the frame.
    hook_ = engine_.AddHook(
        Stage::FrameBegin, [this] { FrameBegin(); }, -900);
}

UiSystem::~UiSystem() {
    // The hook captures this, so it must not outlive the object.
    engine_.RemoveHook(hook_);
}

// Adding a canvas twice keeps one entry, so it is not walked twice. The list holds plain pointers,
// so a canvas has to be removed before it is destroyed.
void UiSystem::AddCanvas(Canvas& c) {
    if (std::find(canvases_.begin(), canvases_.end(), &c) == canvases_.end())
        canvases_.push_back(&c);
}

void UiSystem::RemoveCanvas(Canvas& c) {
    std::erase(canvases_, &c);
}

void UiSystem::SortedCanvases(std::vector<Canvas*>& out) const {
    out.clear();
    for (Canvas* c : canvases_) {
        // A canvas inside another enabled canvas is drawn as part of it.
        bool nested = false;
        // Only an outer canvas that is itself registered counts. Under an unregistered one, the
        // inner canvas remains a root of its own.
        for (const Transform* t = c->transform().parent(); t && !nested; t = t->parent())
            if (auto* outer = t->sceneObject().GetComponent<Canvas>())
                nested = std::find(canvases_.begin(), canvases_.end(), outer) != canvases_.end();
        if (!nested) out.push_back(c);
    }
    // std::sort is not stable, so order() settles equal sortOrder values. Canvases with
    // (sortOrder, order) of (1, 1), (0, 5), (0, 2) come out as (0, 2), (0, 5), (1, 1), the last
    // one on top.
    std::sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortOrder != b->sortOrder ? a->sortOrder < b->sortOrder : a->order() < b->order();
    });
}

template <class Fn>
void UiSystem::Walk(const Fn& fn) const {
    const int w = input_.screenWidth(), h = input_.screenHeight();
    const Rect screen(0, 0, float(w), float(h));
    // The scratch list may be in use by an outer walk (a handler that walks again).
    std::vector<Canvas*> local;
    // A non-empty scratch list means an outer walk is still iterating over it, so the inner walk
    // uses its own vector. Clearing the list at the end is what marks it free again.
    std::vector<Canvas*>& list = scratchCanvases_.empty() ? scratchCanvases_ : local;
    SortedCanvases(list);
    for (size_t i = 0; i < list.size(); ++i)
        Visit(list[i]->sceneObject(), screen, list[i], w, h, fn);
    list.clear();
}

void UiSystem::BuildDrawList(std::vector<UiDrawItem>& out) const {
    out.clear();
    Walk([&](SceneObject& o, const Rect& rect, const Rect& clip, const Canvas* canvas) {
        out.push_back({&o, rect, clip, canvas});
    });
}

// The walk goes back to front, so the last match is the top-most. The point must also lie in the
// clip, which keeps content scrolled out of a list from being hit. If the nearest enabled
// Selectable is not interactable the result is null; the search does not go on to one further up.
// hitObject is written in either case, with null when nothing is hit.
Selectable* UiSystem::Pick(const Vector2& p, SceneObject** hitObject) const {
    SceneObject* top = nullptr;
    Walk([&](SceneObject& o, const Rect& rect, const Rect& clip, const Canvas*) {
        if (rect.Contains(p) && clip.Contains(p) && IsRaycastTarget(o)) top = &o;
    });
    if (hitObject) *hitObject = top;
    Selectable* s = EnabledInParents<Selectable>(top);
    return s && s->IsInteractable() ? s : nullptr;
}

void UiSystem::SetFocus(InputField* field) {
    InputField* old = focused_.get();
    // The new field is stored before the old one is deactivated, so code run by
    // DeactivateInputField already sees the new focus, and a focus it sets is not overwritten
    // here.
    focused_ = field;
    if (old && old != field) old->DeactivateInputField();
}

void UiSystem::SetOpenDropdown(Dropdown* d) {
    Dropdown* old = open_.get();
    open_ = d;
    // As with the focus, open_ already names the new dropdown when the old one is hidden.
    if (old && old != d) old->Hide();
}

// --- Pointer routing -----------------------------------------------------------------------

void UiSystem::PointerDown(const Vector2& p) {
    // Clears what the previous press left behind, including lastClicked_, so that after the
    // release it names only a Selectable clicked by this press.
    pressing_ = true;
    dragging_ = false;
    pressPoint_ = lastPoint_ = p;
    pressed_.reset();
    pressedList_.reset();
    pressedOption_ = -1;
    lastClicked_.reset();

    // An open list lies over everything: a press on a row picks it, anywhere else closes it.
    if (Dropdown* d = open_.get()) {
        // Row edges count as inside, so a point on an edge shared by two rows goes to the lower
        // index.
        for (int i = 0; i < int(d->options.size()); ++i)
            if (d->OptionRect(i).Contains(p)) {
                pressedOption_ = i;
                pressed_ = d;
                lastHit_ = &d->sceneObject();
                return;
            }
        // The press is used up by closing the list: pressed_ stays null, so the release clicks
        // nothing underneath.
        d->Hide();
        lastHit_ = &d->sceneObject();
        return;
    }

    SceneObject* hit = nullptr;
    Selectable* s = Pick(p, &hit);
    lastHit_ = hit;
    pressed_ = s;
    // A Selectable that keeps drags for itself leaves pressedList_ null, so moving the pointer can
    // never turn its press into a scroll.
    if (!s || s->passesDragToScroll()) pressedList_ = EnabledInParents<ScrollList>(hit);
    if (InputField* f = focused_.get(); f && f != s) f->DeactivateInputField();
    if (s) s->OnPointerDown(p);
}

void UiSystem::PointerMove(const Vector2& p) {
    if (!pressing_) return;
    if (ScrollList* list = pressedList_.get()) {
        // The distance is measured from the press point, and the first scroll covers all of it so
        // the content catches up with the pointer. With a threshold of 10 and a press at y 100,
        // moving to 106 does nothing, 112 scrolls by 12, and a further move to 115 scrolls by 3.
        if (!dragging_ && Vector2::Distance(p, pressPoint_) > dragThreshold) {
            dragging_ = true;
            pressed_.reset();  // a drag is a scroll, not a click
            list->ScrollBy(p - pressPoint_);
        } else if (dragging_) {
            list->ScrollBy(p - lastPoint_);
        }
    }
    if (!dragging_ && pressedOption_ < 0)
        if (Selectable* s = pressed_.get(); s && s->IsInteractable()) s->OnPointerDrag(p);
    lastPoint_ = p;
}

void UiSystem::PointerUp(const Vector2& p) {
    if (!pressing_) return;
    // A release away from the last point counts as a move first, so a jump beyond the threshold
    // ends as a scroll. pressed_ must be read after this, since the move may reset it.
    if (p != lastPoint_) PointerMove(p);
    pressing_ = false;
    Selectable* s = pressed_.get();
    pressed_.reset();
    pressedList_.reset();
    if (!s || dragging_) return;
    if (pressedOption_ >= 0) {
        // The cast relies on PointerDown, which sets a non-negative pressedOption_ only together
        // with a Dropdown in pressed_. Releasing outside the pressed row picks nothing and leaves
        // the list open.
        auto* d = static_cast<Dropdown*>(s);
        const int option = pressedOption_;
        pressedOption_ = -1;
        if (d->OptionRect(option).Contains(p)) {
            d->Hide();
            d->SetValue(option);
            lastClicked_ = d;
        }
        return;
    }
    s->OnPointerUp(p);
    // The pressed Selectable gets OnPointerUp wherever the release happens, but a click needs it
    // to be on top at the release point too. lastClicked_ is stored first, so s is not used after
    // its click handler has run.
    if (Pick(p) == s && s->IsInteractable()) {
        lastClicked_ = s;
        s->OnPointerClick(p);
    }
}

void UiSystem::Wheel(const Vector2& p, const Vector2& notches) {
    SceneObject* hit = nullptr;
    Pick(p, &hit);
    // The search starts at the top-most target, so a target outside any list blocks the wheel for
    // a list lying beneath it.
    if (ScrollList* list = EnabledInParents<ScrollList>(hit)) list->Wheel(notches);
}

void UiSystem::FrameBegin() {
    const Vector2 p = input_.mousePosition();
    const bool down = input_.GetKeyDown(KeyCode::Mouse0);
    const bool up = input_.GetKeyUp(KeyCode::Mouse0);

    // Immediate-mode buttons are hit against the previous frame's records (top-left pixels).
    const float h = float(input_.screenHeight());
    // Stored before BeginFrame so that a press and release within one frame are tested at the new
    // press point. The y axis is flipped for the GUI: at a height of 600, mouse y 100 becomes 500.
    if (down) guiPressAt_ = p;
    gui_.BeginFrame(up, {p.x, h - p.y}, {guiPressAt_.x, h - guiPressAt_.y});

    // Down, move, up: a tap that begins and ends within one frame still makes a complete click.
    if (down) PointerDown(p);
    if (pressing_ && p != lastPoint_) PointerMove(p);
    if (up) PointerUp(p);
    const Vector2 wheel = input_.mouseScrollDelta();
    if (wheel != Vector2::zero) Wheel(p, wheel);

    // The focus is read after the routing, so text typed in the frame of a click goes to the field
    // that click focused.
    if (InputField* f = focused_.get()) {
        if (!input_.typedText().empty()) f->Type(input_.typedText());
        if (input_.GetKeyDown(KeyCode::Backspace)) f->Backspace();
        if (input_.GetKeyDown(KeyCode::Return) || input_.GetKeyDown(KeyCode::KeypadEnter))
            f->DeactivateInputField();
    }
}

// --- Operating widgets by path -------------------------------------------------------------

namespace {

WidgetResult Fail(std::string error) {
    return {false, std::move(error), {}};
}

// The active object at path, or the reason there is none.
SceneObject* Resolve(std::string_view path, WidgetResult& error) {
    Engine* e = Engine::CurrentOrNull();
    if (!e) {
        error = Fail("no engine is running");
        return nullptr;
    }
    SceneObject* o = e->Find(path);
    if (!o) error = Fail("no active object at '" + std::string(path) + "'");
    return o;
}

UiSystem& Ui() {
    return Engine::Current().GetSubsystem<UiSystem>();
}

WidgetResult NotInteractable(std::string_view path) {
    return Fail("'" + std::string(path) + "' is not interactable");
}

// std::from_chars accepts neither leading spaces nor a plus sign, so both are stripped: " +2.5 "
// gives 2.5. The whole text must be consumed, which rejects "2.5x", and the finite check rejects
// "inf" and "nan".
bool ParseFloat(std::string_view s, float& out) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size() && Mathf::IsFinite(out);
}

// Nothing is trimmed here, so " 2" and "+2" fail and SetWidgetValue goes on to compare them with
// the option texts.
bool ParseInt(std::string_view s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

WidgetResult ClickWidget(std::string_view path, float u, float v) {
    WidgetResult r;
    SceneObject* o = Resolve(path, r);
    if (!o) return r;
    if (!Mathf::IsFinite(u) || !Mathf::IsFinite(v))
        return Fail("click on '" + std::string(path) + "': u and v must be numbers");
    auto* rt = o->GetComponent<RectTransform>();
    if (!rt) return Fail("'" + std::string(path) + "' has no RectTransform");
    UiSystem& ui = Ui();
    const Vector2 p = rt->ScreenRect().PointAt(u, v);
    ui.PointerDown(p);
    ui.PointerUp(p);
    // ok means the click was routed, not that the named widget got it; callers compare receiver
    // with the path for that. Without a click, receiver falls back to the object the press landed
    // on.
    r.ok = true;
    if (Selectable* s = ui.lastClicked())
        r.receiver = PathOf(s->sceneObject());
    else if (SceneObject* hit = ui.lastHit())
        r.receiver = PathOf(*hit);
    const std::string target = PathOf(*o);
    if (r.receiver != target)
        Log::Info("click on '" + target + "' reached " +
                  (r.receiver.empty() ? std::string("nothing") : "'" + r.receiver + "'"));
    return r;
}

WidgetResult TypeIntoWidget(std::string_view path, std::string_view text) {
    WidgetResult r;
    SceneObject* o = Resolve(path, r);
    if (!o) return r;
    auto* f = o->GetComponent<InputField>();
    if (!f) return Fail("'" + std::string(path) + "' has no InputField");
    if (!f->IsInteractable()) return NotInteractable(path);
    if (!f->isFocused()) f->ActivateInputField();
    f->Type(text);
    return {true, {}, PathOf(*o)};
}

WidgetResult SubmitWidget(std::string_view path) {
    WidgetResult r;
    SceneObject* o = Resolve(path, r);
    if (!o) return r;
    Selectable* s = nullptr;
    // The first InputField, Button or Toggle in component order is used; other Selectables are
    // passed over.
    for (const auto& c : o->components())
        if (auto* x = dynamic_cast<Selectable*>(c.get());
            x && (dynamic_cast<InputField*>(x) || dynamic_cast<Button*>(x) ||
                  dynamic_cast<Toggle*>(x))) {
            s = x;
            break;
        }
    if (!s) return Fail("'" + std::string(path) + "' has no InputField, Button or Toggle");
    if (!s->IsInteractable()) return NotInteractable(path);
    if (auto* f = dynamic_cast<InputField*>(s); f && !f->isFocused()) f->ActivateInputField();
    s->OnSubmit();
    return {true, {}, PathOf(*o)};
}

WidgetResult SetWidgetValue(std::string_view path, std::string_view value) {
    WidgetResult r;
    SceneObject* o = Resolve(path, r);
    if (!o) return r;
    const std::string where = "'" + std::string(path) + "'";
    // The component types are tried in a fixed order and the first one present decides how the
    // value is read. Interactability and the value are checked before the widget is changed, so a
    // failure leaves it as it was.
    if (auto* s = o->GetComponent<Slider>()) {
        if (!s->IsInteractable()) return NotInteractable(path);
        float f;
        if (!ParseFloat(value, f))
            return Fail(where + ": slider value '" + std::string(value) + "' is not a number");
        s->SetValue(f);
        return {true, {}, PathOf(*o)};
    }
    if (auto* t = o->GetComponent<Toggle>()) {
        if (!t->IsInteractable()) return NotInteractable(path);
        bool on;
        if (EqualNoCase(value, "true") || value == "1" || EqualNoCase(value, "on"))
            on = true;
        else if (EqualNoCase(value, "false") || value == "0" || EqualNoCase(value, "off"))
            on = false;
        else
            return Fail(where + ": toggle value '" + std::string(value) + "' is not true or false");
        t->SetIsOn(on);
        return {true, {}, PathOf(*o)};
    }
    if (auto* d = o->GetComponent<Dropdown>()) {
        if (!d->IsInteractable()) return NotInteractable(path);
        int index = -1;
        // A valid index wins over option text. With options "10" and "20", the value "1" selects
        // "20", while "10" is out of range as an index and so matches the first option by its
        // text.
        if (!ParseInt(value, index) || index < 0 || size_t(index) >= d->options.size()) {
            index = -1;
            for (size_t i = 0; i < d->options.size(); ++i)
                if (d->options[i] == value) {
                    index = int(i);
                    break;
                }
        }
        if (index < 0)
            return Fail(where + ": dropdown has no option '" + std::string(value) + "' (" +
                        std::to_string(d->options.size()) + " options)");
        d->SetValue(index);
        return {true, {}, PathOf(*o)};
    }
    if (auto* f = o->GetComponent<InputField>()) {
        if (!f->IsInteractable()) return NotInteractable(path);
        f->SetText(value);
        return {true, {}, PathOf(*o)};
    }
    return Fail(where + " has no Slider, Toggle, Dropdown or InputField");
}

}  // namespace engine
