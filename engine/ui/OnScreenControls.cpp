/*
 * Turns touches into named axes and buttons and lets game code query them next to the engine's own
 * input. An enabled control joins the InputSystem's control list; its Sample claims a finger
 * through TrackFinger and stores a value or held/down/up state. The static queries at the end hash
 * the requested name, scan that list and combine the matching controls. Scripted input takes
 * precedence over the controls, and names that no control answers go to Input. Queries return the
 * state stored by the last Sample, so sampling has to come before reading in a frame.
 */
#include "engine/ui/OnScreenControls.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Widgets.h"

namespace engine {

namespace {
InputSystem* CurrentInput() {
    Engine* e = Engine::CurrentOrNull();
    return e ? &e->GetSubsystem<InputSystem>() : nullptr;
}

// The hash rejects most names cheaply; the string comparison then rules out two names that share a
// hash.
bool Matches(uint64_t hash, std::string_view name, uint64_t ownHash, const std::string& own) {
    return hash == ownHash && own == name;
}
}  // namespace

// --- Base ------------------------------------------------------------------------------------

void OnScreenControlBase::OnEnable() {
    // The hashes are computed here, so a name changed while the control is enabled stops matching
    // until HashNames runs again.
    HashNames();
    finger_ = -1;
    Engine::Current().GetSubsystem<InputSystem>().AddControl(*this);
}

void OnScreenControlBase::OnDisable() {
    finger_ = -1;
    // Uses the lookups that can return null, so disabling a control during shutdown neither needs
    // a current engine nor creates an input service just to leave it.
    if (Engine* e = Engine::CurrentOrNull())
        if (auto* input = e->FindSubsystem<InputSystem>()) input->RemoveControl(*this);
}

Rect OnScreenControlBase::ScreenRect() const {
    auto* rt = GetComponent<RectTransform>();
    return rt ? rt->ScreenRect() : Rect{};
}

// Returns the touch this control owns this frame, or null. Ownership lives in finger_, where -1
// means none, so finger ids must be 0 or more. The call can claim or drop a finger, so each Sample
// calls it once.
const Touch* OnScreenControlBase::TrackFinger(const InputSystem& input) {
    if (!input.onScreenControlsEnabled) {
        finger_ = -1;
        return nullptr;
    }
    if (finger_ >= 0) {
        // An owned finger is followed by id alone, so it keeps driving the control after sliding
        // outside the rectangle.
        for (const Touch& t : input.touches()) {
            if (t.fingerId != finger_) continue;
            if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) break;
            return &t;
        }
        // Reached when the finger ended, was cancelled or is no longer listed. A new touch is not
        // claimed in this same call, so a button reads as released for at least one sample between
        // two presses.
        finger_ = -1;
        return nullptr;
    }
    const Rect r = ScreenRect();
    for (const Touch& t : input.touches()) {
        // Only a touch that begins inside the rectangle is claimed; a finger that slides in from
        // elsewhere is ignored.
        if (t.phase != TouchPhase::Began || !r.Contains(t.position)) continue;
        bool taken = false;
        // Where controls overlap, the first one sampled gets the finger. The others skip it but go
        // on looking, as another touch may have begun in the same frame.
        for (const OnScreenControlBase* c : input.controls())
            if (c && c != this && c->finger_ == t.fingerId) taken = true;
        if (taken) continue;
        finger_ = t.fingerId;
        return &t;
    }
    return nullptr;
}

// --- Axis pair -------------------------------------------------------------------------------

void OnScreenAxisPair::HashNames() {
    hHash_ = HashName(horizontalAxisName);
    vHash_ = HashName(verticalAxisName);
}

bool OnScreenAxisPair::Publishes(uint64_t hash, std::string_view name) const {
    return Matches(hash, name, hHash_, horizontalAxisName) ||
           Matches(hash, name, vHash_, verticalAxisName);
}

bool OnScreenAxisPair::AxisValue(uint64_t hash, std::string_view name, float& v) const {
    // If both axes carry the same name, the horizontal value is the one returned.
    if (Matches(hash, name, hHash_, horizontalAxisName))
        v = value_.x;
    else if (Matches(hash, name, vHash_, verticalAxisName))
        v = value_.y;
    else
        return false;
    return true;
}

void OnScreenAxisPair::DumpState(StateWriter& w) const {
    w.Number("x", value_.x);
    w.Number("y", value_.y);
    w.Bool("held", finger_ >= 0);
}

// --- Joystick --------------------------------------------------------------------------------

void OnScreenJoystick::Sample(const InputSystem& input) {
    const Touch* t = TrackFinger(input);
    // Cleared before the early returns, so a stick without a touch or with no usable radius reads
    // zero.
    value_ = Vector2::zero;
    if (!t) return;
    const auto* rt = GetComponent<RectTransform>();
    const Canvas* canvas = rt ? rt->canvas() : nullptr;
    const float scale = canvas ? canvas->ScaleFactor(input.screenWidth(), input.screenHeight()) : 1;
    const float r = radius * scale;
    if (!(r > 0)) return;
    // The offset from the centre as a fraction of the scaled radius. With radius 50 and scale 2, r
    // is 100 pixels, so a touch 60 pixels right of the centre gives x = 0.6.
    Vector2 v = (t->position - ScreenRect().center()) / r;
    // Limits the length, not each component, so a full diagonal gives about (0.71, 0.71).
    if (v.sqrMagnitude() > 1) v = v.normalized();
    // The rest of the range is not rescaled: with a dead zone of 0.2, a length of 0.19 reads 0 and
    // 0.21 stays 0.21.
    if (v.magnitude() < deadZone) v = Vector2::zero;
    value_ = v;
}

// --- Button ----------------------------------------------------------------------------------

void OnScreenButton::Sample(const InputSystem& input) {
    // The previous state must be saved before TrackFinger updates it, since down and up are the
    // differences between two successive samples.
    const bool was = held_;
    held_ = TrackFinger(input) != nullptr;
    down_ = held_ && !was;
    up_ = !held_ && was;
}

bool OnScreenButton::Publishes(uint64_t hash, std::string_view name) const {
    return Matches(hash, name, hash_, buttonName);
}

bool OnScreenButton::AxisValue(uint64_t hash, std::string_view name, float& v) const {
    if (!Publishes(hash, name)) return false;
    v = held_ ? 1.0f : 0.0f;
    return true;
}

bool OnScreenButton::ButtonState(uint64_t hash, std::string_view name, bool& held, bool& down,
                                 bool& up) const {
    if (!Publishes(hash, name)) return false;
    held = held_;
    down = down_;
    up = up_;
    return true;
}

void OnScreenButton::DumpState(StateWriter& w) const {
    w.Bool("pressed", held_);
}

// --- Touch pad -------------------------------------------------------------------------------

void OnScreenTouchPad::Sample(const InputSystem& input) {
    const Touch* t = TrackFinger(input);
    // Follows the finger's movement, not its position, so a resting finger reads 0. The result is
    // not clamped: 30 pixels at sensitivity 0.1 gives 3.
    value_ = t ? t->deltaPosition * sensitivity : Vector2::zero;
}

// --- Queries ---------------------------------------------------------------------------------

namespace {
// Looks the name up among the controls. Several controls may publish one name: an axis reads the
// largest deflection, a button is held while any of them is.
bool ControlAxis(const InputSystem& input, std::string_view name, float& value) {
    const uint64_t h = HashName(name);
    bool found = false;
    value = 0;
    for (const OnScreenControlBase* c : input.controls()) {
        float v;
        if (!c || !c->AxisValue(h, name, v)) continue;
        // Compares magnitudes but keeps the sign: -0.8 wins over 0.5. On a tie the earlier control
        // stays.
        if (!found || Mathf::Abs(v) > Mathf::Abs(value)) value = v;
        // Set even when the value is 0, so a control at rest still answers for its name and the
        // engine's axis is not consulted.
        found = true;
    }
    return found;
}

bool ControlButton(const InputSystem& input, std::string_view name, bool& held, bool& down,
                   bool& up) {
    const uint64_t h = HashName(name);
    bool found = false;
    held = down = up = false;
    for (const OnScreenControlBase* c : input.controls()) {
        bool ch, cd, cu;
        if (!c || !c->ButtonState(h, name, ch, cd, cu)) continue;
        held |= ch;
        down |= cd;
        up |= cu;
        found = true;
    }
    // Letting go of one of two buttons with the same name is no release while the other is still
    // held.
    if (held) up = false;
    return found;
}

// Tests whether a control of the wanted kind publishes the name; with button false, any kind other
// than Button counts.
bool Exists(const InputSystem& input, std::string_view name, bool button) {
    const uint64_t h = HashName(name);
    for (const OnScreenControlBase* c : input.controls()) {
        if (!c || !c->Publishes(h, name)) continue;
        if (button == (c->kind() == OnScreenControlBase::Kind::Button)) return true;
    }
    return false;
}

bool ScriptedButton(const InputSystem& input, std::string_view name) {
    float v;
    bool d, u;
    return input.ScriptedValue(name, v, d, u);
}

bool ScriptedAxis(const InputSystem& input, std::string_view name) {
    float v;
    return input.ScriptedAxis(name, v);
}

// Order of precedence with the kit on: a scripted axis, then the controls, then the engine. A
// scripted name skips the controls and gets its value through Input.
float AxisQuery(std::string_view name, bool raw) {
    InputSystem* input = CurrentInput();
    if (!input) return 0;
    float v = 0;
    if (input->onScreenControlsEnabled && !ScriptedAxis(*input, name) &&
        ControlAxis(*input, name, v))
        return v;
    // A control of this name exists but the kit is off: the engine's axis if it has one, quietly.
    if (!input->onScreenControlsEnabled &&
        (Exists(*input, name, false) || Exists(*input, name, true))) {
        input->FindAxis(name, v, raw);
        return v;
    }
    return raw ? Input::GetAxisRaw(name) : Input::GetAxis(name);
}

// which selects the answer: 0 held, 1 went down this frame, 2 went up this frame.
bool ButtonQuery(std::string_view name, int which) {
    InputSystem* input = CurrentInput();
    if (!input) return false;
    bool held = false, down = false, up = false;
    if (input->onScreenControlsEnabled && !ScriptedButton(*input, name) &&
        ControlButton(*input, name, held, down, up))
        return which == 0 ? held : which == 1 ? down : up;
    if (!input->onScreenControlsEnabled && Exists(*input, name, true)) {
        input->FindButton(name, held, down, up);
        return which == 0 ? held : which == 1 ? down : up;
    }
    switch (which) {
        case 0:
            return Input::GetButton(name);
        case 1:
            return Input::GetButtonDown(name);
        default:
            return Input::GetButtonUp(name);
    }
}
}  // namespace

float OnScreenControls::GetAxis(std::string_view name) {
    return AxisQuery(name, false);
}
float OnScreenControls::GetAxisRaw(std::string_view name) {
    return AxisQuery(name, true);
}
bool OnScreenControls::GetButton(std::string_view name) {
    return ButtonQuery(name, 0);
}
bool OnScreenControls::GetButtonDown(std::string_view name) {
    return ButtonQuery(name, 1);
}
bool OnScreenControls::GetButtonUp(std::string_view name) {
    return ButtonQuery(name, 2);
}

bool OnScreenControls::AxisExists(std::string_view name) {
    InputSystem* input = CurrentInput();
    return input && Exists(*input, name, false);
}

bool OnScreenControls::ButtonExists(std::string_view name) {
    InputSystem* input = CurrentInput();
    return input && Exists(*input, name, true);
}

void OnScreenControls::SetEnabled(bool enabled) {
    if (InputSystem* input = CurrentInput()) input->onScreenControlsEnabled = enabled;
}

bool OnScreenControls::enabled() {
    InputSystem* input = CurrentInput();
    return input && input->onScreenControlsEnabled;
}

// --- Registration ----------------------------------------------------------------------------

ENGINE_REGISTER_COMPONENT(OnScreenJoystick) {
    t.Field("horizontalAxisName", &OnScreenJoystick::horizontalAxisName);
    t.Field("verticalAxisName", &OnScreenJoystick::verticalAxisName);
    t.Field("radius", &OnScreenJoystick::radius);
    // Compared with the deflection as a fraction of the radius, not with pixels; at 1.5 the stick
    // would always read 0.
    t.Field("deadZone", &OnScreenJoystick::deadZone);
}

ENGINE_REGISTER_COMPONENT(OnScreenButton) {
    // Registered under "name", which differs from the member buttonName.
    t.Field("name", &OnScreenButton::buttonName);
}

ENGINE_REGISTER_COMPONENT(OnScreenTouchPad) {
    t.Field("horizontalAxisName", &OnScreenTouchPad::horizontalAxisName);
    t.Field("verticalAxisName", &OnScreenTouchPad::verticalAxisName);
    t.Field("sensitivity", &OnScreenTouchPad::sensitivity);
}

}  // namespace engine
