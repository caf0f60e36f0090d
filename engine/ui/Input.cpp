/*
 * Turns device events, touches and scripted input into one sample per frame, which game code then
 * queries. Between frames the devices and the Script calls only gather pending changes. Sample
 * runs as an early hook at the start of the frame: it applies the scripted values, then touches,
 * then keys and mouse, then the smoothed axes, and finally runs the on-screen controls, each step
 * building on the ones before. Axis and button lookups combine the sampled keys with scripted
 * values of the same name. The Input statics forward to the InputSystem of the current engine.
 */
#include "engine/ui/Input.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/ui/OnScreenControls.h"

namespace engine {

namespace {

// clang-format off
constexpr const char* kKeyNames[] = {
    "",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R",
    "S", "T", "U", "V", "W", "X", "Y", "Z",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8",
    "Alpha9",
    "Space", "Return", "Escape", "Backspace", "Tab", "Delete", "Insert", "Home", "End", "PageUp",
    "PageDown",
    "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt",
    "Minus", "Equals", "Comma", "Period", "Slash", "Semicolon", "Quote", "LeftBracket",
    "RightBracket", "Backslash", "BackQuote",
    "Keypad0", "Keypad1", "Keypad2", "Keypad3", "Keypad4", "Keypad5", "Keypad6", "Keypad7",
    "Keypad8", "Keypad9", "KeypadPlus", "KeypadMinus", "KeypadEnter",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Mouse0", "Mouse1", "Mouse2",
};
// clang-format on
static_assert(std::size(kKeyNames) == size_t(KeyCode::Count), "a name for every key");

// ASCII-style comparison byte by byte. The cast to uint8_t is needed because std::tolower is
// undefined for negative char values.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
    return true;
}

// Leaves the kind, the rates and the snap setting at the defaults of AxisBinding.
AxisBinding KeyAxis(const char* name, KeyCode neg, KeyCode pos, KeyCode altNeg = KeyCode::None,
                    KeyCode altPos = KeyCode::None) {
    AxisBinding b;
    b.name = name;
    b.negative = neg;
    b.positive = pos;
    b.altNegative = altNeg;
    b.altPositive = altPos;
    return b;
}

// The value is the movement times the sensitivity, so a movement of 30 reads as 3.0. SampleAxes
// skips these kinds, so gravity and snap play no part in them.
AxisBinding MouseAxis(const char* name, AxisBinding::Kind kind) {
    AxisBinding b;
    b.name = name;
    b.kind = kind;
    b.sensitivity = 0.1f;
    b.gravity = 0;
    b.snap = false;
    return b;
}

// Keys are given as negative, positive, then their alternatives. An axis without negative keys,
// such as Jump, runs from 0 to 1 and serves mainly as a button.
std::vector<AxisBinding> DefaultAxes() {
    using K = KeyCode;
    return {
        KeyAxis("Horizontal", K::A, K::D, K::LeftArrow, K::RightArrow),
        KeyAxis("Vertical", K::S, K::W, K::DownArrow, K::UpArrow),
        KeyAxis("ElevationAxis", K::Q, K::E),
        KeyAxis("KbCameraZoom", K::X, K::Z, K::PageDown, K::PageUp),
        MouseAxis("Mouse X", AxisBinding::Kind::MouseX),
        MouseAxis("Mouse Y", AxisBinding::Kind::MouseY),
        MouseAxis("Mouse ScrollWheel", AxisBinding::Kind::MouseScroll),
        KeyAxis("Fire1", K::None, K::LeftControl, K::None, K::Mouse0),
        KeyAxis("Fire2", K::None, K::LeftAlt, K::None, K::Mouse1),
        KeyAxis("Fire3", K::None, K::LeftShift, K::None, K::Mouse2),
        KeyAxis("Jump", K::None, K::Space),
        KeyAxis("Submit", K::None, K::Return, K::None, K::KeypadEnter),
        KeyAxis("Cancel", K::None, K::Escape),
    };
}

}  // namespace

KeyCode KeyFromName(std::string_view name) {
    if (name.empty()) return KeyCode::None;
    // Starts at 1 because entry 0 is the empty name of None.
    for (size_t i = 1; i < size_t(KeyCode::Count); ++i)
        if (EqualNoCase(name, kKeyNames[i])) return KeyCode(i);
    // A bare digit is shorthand for the top-row key: "5" becomes Alpha0 + 5, which is Alpha5. This
    // needs Alpha0 to Alpha9 to stay consecutive in KeyCode.
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
        return KeyCode(int(KeyCode::Alpha0) + (name[0] - '0'));
    if (EqualNoCase(name, "Enter")) return KeyCode::Return;
    return KeyCode::None;
}

const char* KeyName(KeyCode key) {
    return size_t(key) < size_t(KeyCode::Count) ? kKeyNames[size_t(key)] : "";
}

// --- Devices ---------------------------------------------------------------------------------

void InputDevices::SetKey(KeyCode key, bool down) {
    if (key == KeyCode::None || size_t(key) >= size_t(KeyCode::Count)) return;
    const size_t k = size_t(key);
    // An edge is noted only when the state changes, so repeated down events for a held key add
    // nothing. The flags stay set until Sample clears them, which keeps a tap shorter than a
    // frame.
    if (down && !keyDown_[k]) keyPressed_[k] = true;
    if (!down && keyDown_[k]) keyReleased_[k] = true;
    keyDown_[k] = down;
}

void InputDevices::TouchEvent(int fingerId, TouchPhase phase, const Vector2& pixels) {
    // A NaN or infinite position would spread into the touch deltas and the mouse position.
    if (!Mathf::IsFinite(pixels)) return;
    touchEvents_.push_back({fingerId, phase, pixels});
}

int InputSystem::screenWidth() const {
    return Screen::width();
}
int InputSystem::screenHeight() const {
    return Screen::height();
}

namespace {
// Key fields in scene files are written by name ("F", "Space", "Mouse0").
[[maybe_unused]] const bool kKeyNamesRegistered = [] {
    // Runs during static initialization. The name table is constexpr, so it is already usable
    // then.
    ValueType& type = ValueTypeOf<KeyCode>();
    type.name = "KeyCode";
    // None is left out because its name is empty.
    for (int k = int(KeyCode::None) + 1; k < int(KeyCode::Count); ++k)
        type.enumEntries.push_back({KeyName(KeyCode(k)), k});
    return true;
}();
}  // namespace

// --- The service -----------------------------------------------------------------------------

InputSystem::InputSystem(Engine& engine) : engine_(engine), axes_(DefaultAxes()) {
    // Up to these sizes, sampling does not need to grow the lists.
    touches_.reserve(16);
    activeTouches_.reserve(16);
    devices_.touchEvents_.reserve(32);
    scripted_.reserve(16);
    controls_.reserve(16);
    RefreshAxes();
    // Before everything else in the frame: the widget routing and game hooks read the sample.
    hook_ = engine_.AddHook(
        Stage::FrameBegin, [this] { Sample(); }, -1000);
}

InputSystem::~InputSystem() {
    // The hook captures this, so it must not outlive the system.
    engine_.RemoveHook(hook_);
}

bool InputSystem::GetKeyDown(KeyCode key) const {
    return key != KeyCode::None && size_t(key) < size_t(KeyCode::Count) && down_[size_t(key)];
}

bool InputSystem::GetKeyUp(KeyCode key) const {
    return key != KeyCode::None && size_t(key) < size_t(KeyCode::Count) && up_[size_t(key)];
}

// Rebuilds the arrays that run parallel to axes_. It is const because lookups call it lazily.
// Existing axis values are kept by index, and added axes start at 0.
void InputSystem::RefreshAxes() const {
    axisHashes_.clear();
    for (const AxisBinding& a : axes_)
        axisHashes_.push_back(HashName(a.name));
    axisValues_.resize(axes_.size(), 0.0f);
    axesDirty_ = false;
}

const AxisBinding* InputSystem::FindBinding(std::string_view name) const {
    if (axesDirty_) RefreshAxes();
    const uint64_t h = HashName(name);
    // The hash rejects most names cheaply and the string comparison settles collisions. The result
    // points into axes_, so it is good only until that list changes.
    for (size_t i = 0; i < axes_.size(); ++i)
        if (axisHashes_[i] == h && axes_[i].name == name) return &axes_[i];
    return nullptr;
}

// The pointer goes stale when scripted_ grows, so don't keep it across a ScriptHold that may add a
// name.
InputSystem::Scripted* InputSystem::FindScripted(std::string_view name) {
    const uint64_t h = HashName(name);
    for (Scripted& s : scripted_)
        if (s.hash == h && s.name == name) return &s;
    return nullptr;
}

const InputSystem::Scripted* InputSystem::FindScripted(std::string_view name) const {
    // The cast is sound because the search changes nothing.
    return const_cast<InputSystem*>(this)->FindScripted(name);
}

// Reports a scripted axis or button, including the frame of its release. After a hold of 1 is
// released, the next sample gives value 0 with up set and returns true; the one after returns
// false. Names that resolved to a key are skipped because Sample merges them into the key states.
bool InputSystem::ScriptedValue(std::string_view name, float& value, bool& down, bool& up) const {
    const Scripted* s = FindScripted(name);
    if (!s || s->key != KeyCode::None || (!s->active && !s->prevActive)) return false;
    const bool held = s->active && s->value != 0;
    const bool wasHeld = s->prevActive && s->prevValue != 0;
    value = s->active ? s->value : 0.0f;
    down = held && !wasHeld;
    up = !held && wasHeld;
    // Letting go of a value of 0 is no release, since the button never counted as held.
    return s->active || up;
}

// Unlike ScriptedValue, this stops reporting as soon as the hold ends.
bool InputSystem::ScriptedAxis(std::string_view name, float& value) const {
    const Scripted* s = FindScripted(name);
    if (!s || s->key != KeyCode::None || !s->active) return false;
    value = s->value;
    return true;
}

// A scripted value wins over the devices and is returned as it is, without sensitivity or
// inversion. False means that neither a script nor a binding supplied the name, and value is then
// 0.
bool InputSystem::FindAxis(std::string_view name, float& value, bool raw) const {
    // A released axis goes straight back to its keys; only buttons need the release frame.
    if (ScriptedAxis(name, value)) return true;
    const AxisBinding* b = FindBinding(name);
    value = 0;
    if (!b) return false;
    const float sign = b->invert ? -1.0f : 1.0f;
    switch (b->kind) {
        case AxisBinding::Kind::MouseX:
            // Mouse kinds have no smoothing, so raw makes no difference to them.
            value = mouseDelta_.x * b->sensitivity * sign;
            break;
        case AxisBinding::Kind::MouseY:
            value = mouseDelta_.y * b->sensitivity * sign;
            break;
        case AxisBinding::Kind::MouseScroll:
            value = scroll_.y * b->sensitivity * sign;
            break;
        case AxisBinding::Kind::Keys:
            if (raw) {
                // Raw skips the smoothing and gives -1, 0 or 1. Opposite keys held together cancel
                // out: 1 - 1 = 0.
                const float pos = Held(b->positive) || Held(b->altPositive) ? 1.0f : 0.0f;
                const float neg = Held(b->negative) || Held(b->altNegative) ? 1.0f : 0.0f;
                value = (pos - neg) * sign;
            } else {
                // The binding's offset in axes_ is also its index in axisValues_. Inversion was
                // already applied in SampleAxes, so sign is not used here.
                value = axisValues_[size_t(b - axes_.data())];
            }
            break;
    }
    return true;
}

bool InputSystem::FindButton(std::string_view name, bool& held, bool& down, bool& up) const {
    float v;
    bool sd = false, su = false;
    const bool scripted = ScriptedValue(name, v, sd, su);
    const AxisBinding* b = FindBinding(name);
    held = down = up = false;
    if (b) {
        // Every key of the binding acts as the button, the negative ones too: S or DownArrow also
        // presses "Vertical".
        const KeyCode keys[] = {b->positive, b->altPositive, b->negative, b->altNegative};
        for (KeyCode k : keys) {
            held |= Held(k);
            down |= GetKeyDown(k);
            up |= GetKeyUp(k);
        }
    }
    if (scripted) {
        // v is read only under this test, because ScriptedValue leaves it unset when it returns
        // false.
        held |= v != 0;
        down |= sd;
        up |= su;
    }
    // One source letting go is no release while another still holds. With LeftControl and Mouse0
    // both on Fire1, lifting Mouse0 sets up above, but LeftControl keeps held true, so up is
    // cleared.
    if (held) up = false;
    return b || scripted;
}

// --- Scripting -------------------------------------------------------------------------------

bool InputSystem::KnownName(std::string_view name, KeyCode& key) const {
    // Stays None for a binding or a control name. That is how the scripted entries tell axes and
    // buttons from keys.
    key = KeyCode::None;
    if (name.empty()) return false;
    // Bindings are tried before keys, so a name that is both scripts the axis and not the key.
    if (FindBinding(name)) return true;
    const uint64_t h = HashName(name);
    for (const OnScreenControlBase* c : controls_)
        if (c->Publishes(h, name)) return true;
    key = KeyFromName(name);
    return key != KeyCode::None;
}

bool InputSystem::ScriptHold(std::string_view name, float value) {
    // A NaN or infinity would otherwise reach game code through FindAxis unchanged.
    if (!Mathf::IsFinite(value)) return false;
    Scripted* s = FindScripted(name);
    if (!s) {
        KeyCode key;
        // Names are checked only when first used; later calls find the stored entry.
        if (!KnownName(name, key)) return false;
        scripted_.push_back({std::string(name), HashName(name), key});
        s = &scripted_.back();
    }
    // Only the pending half changes here. Sample copies it over, so a call in mid-frame doesn't
    // alter what others read in that frame.
    s->pendingActive = true;
    s->pendingValue = value;
    // Cancels the countdown of an earlier ScriptPress, so this hold lasts until it is released.
    s->pressFrames = 0;
    return true;
}

bool InputSystem::ScriptRelease(std::string_view name) {
    Scripted* s = FindScripted(name);
    if (!s) {
        KeyCode key;
        return KnownName(name, key);  // releasing what nothing holds is fine
    }
    // Only the last pending state is sampled, so a hold and a release before the same Sample leave
    // no press at all.
    s->pendingActive = false;
    s->pendingValue = 0;
    s->pressFrames = 0;
    return true;
}

bool InputSystem::ScriptPress(std::string_view name) {
    if (!ScriptHold(name, 1.0f)) return false;
    // The entry is sure to exist after a successful ScriptHold. The count makes Sample end the
    // hold by itself after one frame.
    FindScripted(name)->pressFrames = 1;
    return true;
}

// Releases the entries rather than erasing them, so the next Sample still produces their up edges.
void InputSystem::ResetScripted() {
    for (Scripted& s : scripted_) {
        s.pendingActive = false;
        s.pendingValue = 0;
        s.pressFrames = 0;
    }
}

// --- Sampling --------------------------------------------------------------------------------

void InputSystem::SampleTouches() {
    // Touches reported as ended last frame are gone now.
    std::erase_if(activeTouches_, [](const ActiveTouch& t) { return t.reported; });
    // The position of the last sample becomes the base for this frame's delta.
    for (ActiveTouch& t : activeTouches_) {
        t.lastPosition = t.position;
        t.began = t.moved = false;
    }
    // Events are applied in arrival order and merge into one state per finger. Moves from x 100 to
    // 110 and then 125 give a single delta of 25.
    for (const auto& e : devices_.touchEvents_) {
        auto it = std::find_if(activeTouches_.begin(), activeTouches_.end(),
                               [&](const ActiveTouch& t) { return t.fingerId == e.fingerId; });
        const bool live = it != activeTouches_.end() && !it->ended;
        switch (e.phase) {
            case TouchPhase::Began:
                // A Began for a finger that is already down only moves it, so no second touch
                // appears with the same id.
                if (it == activeTouches_.end())
                    activeTouches_.push_back(
                        {e.fingerId, e.position, e.position, true, false, false, false, false});
                else if (live)
                    it->position = e.position;
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                // Comparing positions decides what counts as movement, so a Moved event to the
                // same spot stays Stationary.
                if (live && it->position != e.position) {
                    it->position = e.position;
                    it->moved = true;
                }
                break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled:
                // An end for a finger that is not down is ignored.
                if (live) {
                    it->position = e.position;
                    it->ended = true;
                    it->canceled = e.phase == TouchPhase::Canceled;
                }
                break;
        }
    }
    devices_.touchEvents_.clear();

    touches_.clear();
    for (ActiveTouch& t : activeTouches_) {
        Touch out;
        out.fingerId = t.fingerId;
        out.position = t.position;
        // A new touch has no earlier position to compare with. If it lands at x 100 and slides to
        // 108 before the sample, it is reported as Began at 108 with a zero delta.
        out.deltaPosition = t.began ? Vector2::zero : t.position - t.lastPosition;
        if (t.began) {
            out.phase = TouchPhase::Began;  // an end in the same frame is reported next frame
        } else if (t.ended) {
            out.phase = t.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
            // Marks the touch for removal by the next sample, so its end is visible for exactly
            // one frame.
            t.reported = true;
        } else {
            out.phase = t.moved ? TouchPhase::Moved : TouchPhase::Stationary;
        }
        touches_.push_back(out);
    }
}

void InputSystem::SampleAxes(float dt) {
    if (axesDirty_) RefreshAxes();
    for (size_t i = 0; i < axes_.size(); ++i) {
        const AxisBinding& b = axes_[i];
        // Mouse axes are computed on demand in FindAxis and have no stored value to move.
        if (b.kind != AxisBinding::Kind::Keys) continue;
        const float pos = Held(b.positive) || Held(b.altPositive) ? 1.0f : 0.0f;
        const float neg = Held(b.negative) || Held(b.altNegative) ? 1.0f : 0.0f;
        // Either -1, 0 or 1; the stored value moves towards it over several frames.
        const float target = (pos - neg) * (b.invert ? -1.0f : 1.0f);
        float& v = axisValues_[i];
        if (target != 0) {
            // With snap, reversing starts from the centre: a value of 0.6 with target -1 drops to
            // 0 first and then moves negative.
            if (b.snap && v * target < 0) v = 0;
            // Sensitivity is the speed in units per second: at 3 and a dt of 0.02 the value moves
            // 0.06, without passing the target.
            v = Mathf::MoveTowards(v, target, b.sensitivity * dt);
        } else {
            // With no key held, or opposite keys held, gravity sets the speed of the return to 0.
            v = Mathf::MoveTowards(v, 0, b.gravity * dt);
        }
    }
}

void InputSystem::Sample() {
    // Unscaled time, so axes keep responding when game time is slowed or stopped.
    const float dt = engine_.time().unscaledDeltaTime();

    for (Scripted& s : scripted_) {
        // The old state must be saved before the pending one replaces it, since ScriptedValue
        // finds its edges by comparing the two.
        s.prevActive = s.active;
        s.prevValue = s.value;
        s.active = s.pendingActive;
        s.value = s.pendingActive ? s.pendingValue : 0.0f;
        // For a ScriptPress this sample makes the name active, then 1 drops to 0 and the pending
        // hold ends. The next sample finds it inactive, so down and up fall in consecutive frames.
        if (s.pressFrames > 0 && --s.pressFrames == 0) {
            s.pendingActive = false;
            s.pendingValue = 0;
        }
    }

    // Comes before the mouse part, which reads the finished touch list.
    SampleTouches();

    // The first finger down stands in for the left mouse button while it stays down.
    bool touchPressed = false, touchReleased = false, touchThisFrame = false;
    Vector2 touchPos, touchDelta;
    if (simulateMouseWithTouches) {
        for (const Touch& t : touches_) {
            // -1 means no finger is acting as the mouse. Only a finger that begins while the place
            // is free gets it, so a second finger already down does not take over when the first
            // lifts.
            if (mouseFinger_ < 0 && t.phase == TouchPhase::Began) mouseFinger_ = t.fingerId;
            if (t.fingerId != mouseFinger_ || touchThisFrame) continue;
            touchThisFrame = true;
            touchPos = t.position;
            touchDelta = t.deltaPosition;
            touchPressed = t.phase == TouchPhase::Began;
            touchReleased = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        }
        // Cleared after the loop, so a finger that begins in the release frame isn't adopted as
        // well.
        if (touchReleased) mouseFinger_ = -1;
    } else {
        // Turning the option off during a touch drops the finger, and Mouse0 then reads as
        // released unless something else holds it.
        mouseFinger_ = -1;
    }
    // Already false in the release frame, which lets Mouse0 go up in that same sample.
    const bool touchHeld = mouseFinger_ >= 0;

    bool scriptedKey[size_t(KeyCode::Count)] = {};
    for (const Scripted& s : scripted_)
        if (s.key != KeyCode::None && s.active && s.value != 0) scriptedKey[size_t(s.key)] = true;

    for (size_t k = 1; k < size_t(KeyCode::Count); ++k) {
        const bool mouse0 = k == size_t(KeyCode::Mouse0);
        // A key is held while any source holds it, so releasing the device key has no effect while
        // a script keeps it down.
        const bool held = devices_.keyDown_[k] || scriptedKey[k] || (mouse0 && touchHeld);
        const bool pressedEvt = devices_.keyPressed_[k] || (mouse0 && touchPressed);
        const bool releasedEvt = devices_.keyReleased_[k] || (mouse0 && touchReleased);
        const bool was = held_[k];
        // Down needs the key to have been up at the last sample. A key let go and pressed again
        // between two samples gives neither edge.
        down_[k] = !was && (held || pressedEvt);
        // A tap that went down and up between two samples still reads as down and up.
        up_[k] = !held && (was || (pressedEvt && releasedEvt));
        held_[k] = held;
        // Each device edge counts for one sample only.
        devices_.keyPressed_[k] = devices_.keyReleased_[k] = false;
    }

    Vector2 delta = devices_.mouseDelta_;
    if (touchThisFrame) {
        delta += touchDelta;
        devices_.mousePosition_ = touchPos;  // the pointer stays where the finger left it
    }
    mousePosition_ = devices_.mousePosition_;
    mouseDelta_ = delta;
    scroll_ = devices_.scroll_;
    // Movement and scroll are used up by this frame, while the position is absolute and carries
    // over.
    devices_.mouseDelta_ = Vector2::zero;
    devices_.scroll_ = Vector2::zero;

    typedText_.assign(devices_.text_);
    devices_.text_.clear();

    // Needs the key states settled above, and precedes the controls so that they see finished
    // axes.
    SampleAxes(dt);

    // Controls may enable or disable others from their Sample: index, not iterators.
    for (size_t i = 0; i < controls_.size(); ++i)
        if (controls_[i]) controls_[i]->Sample(*this);
    std::erase(controls_, nullptr);
}

// True the first time a hash is seen. Axes and buttons share the list, so a name unknown as both
// is logged once.
bool InputSystem::WarnOnce(uint64_t nameHash) const {
    if (std::find(warned_.begin(), warned_.end(), nameHash) != warned_.end()) return false;
    warned_.push_back(nameHash);
    return true;
}

// --- On-screen controls ----------------------------------------------------------------------

void InputSystem::AddControl(OnScreenControlBase& control) {
    // Adding a control twice would sample it twice per frame. The list holds plain pointers, so a
    // control must be removed before it is destroyed.
    if (std::find(controls_.begin(), controls_.end(), &control) == controls_.end())
        controls_.push_back(&control);
}

void InputSystem::RemoveControl(OnScreenControlBase& control) {
    for (auto& c : controls_)
        if (c == &control) c = nullptr;
    std::erase(controls_, nullptr);
}

// --- Statics ---------------------------------------------------------------------------------

InputSystem* Input::System() {
    Engine* e = Engine::CurrentOrNull();
    return e ? &e->GetSubsystem<InputSystem>() : nullptr;
}

namespace {
void WarnUnknown(InputSystem& s, std::string_view what, std::string_view name) {
    if (s.WarnOnce(HashName(name)))
        Log::Warning("Input: unknown " + std::string(what) + " '" + std::string(name) + "'");
}
}  // namespace

bool Input::GetKey(KeyCode key) {
    auto* s = System();
    return s && s->GetKey(key);
}
bool Input::GetKeyDown(KeyCode key) {
    auto* s = System();
    return s && s->GetKeyDown(key);
}
bool Input::GetKeyUp(KeyCode key) {
    auto* s = System();
    return s && s->GetKeyUp(key);
}
bool Input::GetMouseButton(int button) {
    // Buttons 0 to 2 map to Mouse0 to Mouse2, which must stay consecutive in KeyCode. Other
    // numbers read as not pressed.
    return button >= 0 && button < 3 && GetKey(KeyCode(int(KeyCode::Mouse0) + button));
}
bool Input::GetMouseButtonDown(int button) {
    return button >= 0 && button < 3 && GetKeyDown(KeyCode(int(KeyCode::Mouse0) + button));
}
bool Input::GetMouseButtonUp(int button) {
    return button >= 0 && button < 3 && GetKeyUp(KeyCode(int(KeyCode::Mouse0) + button));
}
Vector2 Input::mousePosition() {
    auto* s = System();
    return s ? s->mousePosition() : Vector2::zero;
}
Vector2 Input::mouseScrollDelta() {
    auto* s = System();
    return s ? s->mouseScrollDelta() : Vector2::zero;
}

float Input::GetAxis(std::string_view name) {
    auto* s = System();
    float v = 0;
    // An unknown name gives 0 and a single warning, not one every frame.
    if (s && !s->FindAxis(name, v, false)) WarnUnknown(*s, "axis", name);
    return v;
}

float Input::GetAxisRaw(std::string_view name) {
    auto* s = System();
    float v = 0;
    if (s && !s->FindAxis(name, v, true)) WarnUnknown(*s, "axis", name);
    return v;
}

namespace {
// Shared by the three button queries: which is 0 for held, 1 for down and 2 for up.
bool ButtonState(std::string_view name, int which) {
    auto* s = Engine::CurrentOrNull() ? &Engine::Current().GetSubsystem<InputSystem>() : nullptr;
    if (!s) return false;
    bool held, down, up;
    if (!s->FindButton(name, held, down, up)) {
        WarnUnknown(*s, "button", name);
        return false;
    }
    return which == 0 ? held : which == 1 ? down : up;
}
}  // namespace

bool Input::GetButton(std::string_view name) {
    return ButtonState(name, 0);
}
bool Input::GetButtonDown(std::string_view name) {
    return ButtonState(name, 1);
}
bool Input::GetButtonUp(std::string_view name) {
    return ButtonState(name, 2);
}

int Input::touchCount() {
    auto* s = System();
    return s ? s->touchCount() : 0;
}
Touch Input::GetTouch(int index) {
    auto* s = System();
    // An index out of range gives a default Touch, so a loop with a stale count does not read past
    // the list.
    if (!s || index < 0 || index >= s->touchCount()) return {};
    return s->touches()[size_t(index)];
}
bool Input::simulateMouseWithTouches() {
    auto* s = System();
    return s ? s->simulateMouseWithTouches : true;
}
void Input::SetSimulateMouseWithTouches(bool on) {
    if (auto* s = System()) s->simulateMouseWithTouches = on;
}
CursorLockMode Input::cursorLockState() {
    auto* s = System();
    return s ? s->cursorLockState : CursorLockMode::None;
}
void Input::SetCursorLockState(CursorLockMode mode) {
    if (auto* s = System()) s->cursorLockState = mode;
}
bool Input::cursorVisible() {
    auto* s = System();
    return s ? s->cursorVisible : true;
}
void Input::SetCursorVisible(bool visible) {
    if (auto* s = System()) s->cursorVisible = visible;
}
int Input::screenWidth() {
    return Screen::width();
}
int Input::screenHeight() {
    return Screen::height();
}
InputDevices& Input::devices() {
    // Returns a reference and so has no neutral answer to give; call it only while an engine is
    // current.
    return Engine::Current().GetSubsystem<InputSystem>().devices();
}

bool Input::ScriptHold(std::string_view name, float value) {
    auto* s = System();
    // False means no current engine, an unknown name or a value that is not finite.
    return s && s->ScriptHold(name, value);
}
bool Input::ScriptRelease(std::string_view name) {
    auto* s = System();
    return s && s->ScriptRelease(name);
}
bool Input::ScriptPress(std::string_view name) {
    auto* s = System();
    return s && s->ScriptPress(name);
}
void Input::ScriptTouch(int fingerId, TouchPhase phase, Vector2 screenPixels) {
    // Without a current engine the touch is dropped, and the caller gets no sign of it.
    if (auto* s = System()) s->ScriptTouch(fingerId, phase, screenPixels);
}
void Input::ResetScripted() {
    if (auto* s = System()) s->ResetScripted();
}

}  // namespace engine
