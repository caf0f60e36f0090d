#pragma once
// The input service: keys, mouse, named axes and buttons, touches, cursor state, and scripted
// input for tests and the runner.
//
// Devices are sampled once per frame, at the start of Engine::Tick (Stage::FrameBegin): what the
// app fed in since the previous frame becomes this frame's state, so "pressed this frame" is true
// for exactly one frame, in Update, LateUpdate and every fixed step of that frame alike.
//
// The sample runs as a FrameBegin hook of order -1000 and the widget routing at -900: input fed or
// scripted before Engine::Tick (or from a FrameBegin hook of lower order) counts for that frame,
// input given during a frame counts from the next one.
//
// Screen coordinates are pixels with the origin at the bottom-left corner, y up.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace engine {

// Keys and mouse buttons. Names for KeyFromName/KeyName are the enumerator names below ("A",
// "Alpha1", "Space", "Return", "LeftArrow", "F5", "Mouse0"...), matched without regard to case;
// digits also answer to "0".."9" and Return to "Enter".
// clang-format off
enum class KeyCode : uint8_t {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Return, Escape, Backspace, Tab, Delete, Insert, Home, End, PageUp, PageDown,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    Minus, Equals, Comma, Period, Slash, Semicolon, Quote, LeftBracket, RightBracket, Backslash,
    BackQuote,
    Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    KeypadPlus, KeypadMinus, KeypadEnter,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Mouse0,  // left button
    Mouse1,  // right button
    Mouse2,  // middle button
    Count,
};
// clang-format on

// KeyCode::None for an unknown name.
KeyCode KeyFromName(std::string_view name);
// The canonical name ("" for None and Count).
const char* KeyName(KeyCode key);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;       // stable for the life of one touch
    Vector2 position;       // screen pixels, origin bottom-left
    Vector2 deltaPosition;  // pixels moved since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

enum class CursorLockMode {
    None,      // free
    Locked,    // held at the window centre and hidden; mouse deltas still arrive
    Confined,  // kept inside the window
};

// The engine's named axes and buttons with their default bindings. Key axes ease towards their
// target with `sensitivity` (units/s) and back to 0 with `gravity` (units/s); `snap` jumps to 0
// when the opposite key is pressed. Mouse axes are the frame's delta times `sensitivity`.
//
//   name                 negative keys / positive keys      kind
//   "Horizontal"         A, LeftArrow / D, RightArrow       keys
//   "Vertical"           S, DownArrow / W, UpArrow          keys
//   "ElevationAxis"      Q / E                              keys
//   "KbCameraZoom"       X, PageDown / Z, PageUp            keys (+ zooms in)
//   "Mouse X"            mouse delta x, pixels x 0.1        mouse
//   "Mouse Y"            mouse delta y (up +), pixels x 0.1 mouse
//   "Mouse ScrollWheel"  wheel y (away +), notches x 0.1    mouse
//   "Fire1"              LeftControl, Mouse0                button
//   "Fire2"              LeftAlt, Mouse1                    button
//   "Fire3"              LeftShift, Mouse2                  button
//   "Jump"               Space                              button
//   "Submit"             Return, KeypadEnter                button
//   "Cancel"             Escape                             button
// Key axes and buttons use gravity 3, sensitivity 3 and snap.
//
// A button is an axis with only positive keys: GetAxis("Jump") eases like a key axis and
// GetButton("Horizontal") is true while any of its keys is held.
struct AxisBinding {
    enum class Kind { Keys, MouseX, MouseY, MouseScroll };
    std::string name;
    Kind kind = Kind::Keys;
    KeyCode negative = KeyCode::None, positive = KeyCode::None;
    KeyCode altNegative = KeyCode::None, altPositive = KeyCode::None;
    float gravity = 3;      // units/s back towards 0 with no key held
    float sensitivity = 3;  // units/s towards the target (keys); scale of the delta (mouse)
    bool snap = true;       // opposite key jumps to 0 first
    bool invert = false;
};

// The raw feed from the app (or a test) between frames; applied at the next sample.
class InputDevices {
public:
    void SetKey(KeyCode key, bool down);
    void SetMouseButton(int button, bool down) {  // 0 left, 1 right, 2 middle
        if (button >= 0 && button < 3) SetKey(KeyCode(int(KeyCode::Mouse0) + button), down);
    }
    // Where the pointer is, screen pixels (origin bottom-left). Does not add to the delta.
    void SetMousePosition(const Vector2& pixels) { mousePosition_ = pixels; }
    // Relative motion since the last call, pixels (y up); keeps arriving when the cursor is locked.
    void AddMouseDelta(const Vector2& pixels) { mouseDelta_ += pixels; }
    // Wheel notches: y positive away from the user, x positive to the right.
    void AddScroll(const Vector2& notches) { scroll_ += notches; }
    // One finger event, screen pixels. Began starts a touch, Moved moves it, Ended/Canceled ends
    // it; an event for a finger that is not down (other than Began) is ignored.
    void TouchEvent(int fingerId, TouchPhase phase, const Vector2& pixels);
    // Typed text (UTF-8) for the focused input field.
    void AddText(std::string_view utf8) { text_.append(utf8); }

private:
    friend class InputSystem;
    struct TouchEventEntry {
        int fingerId;
        TouchPhase phase;
        Vector2 position;
    };
    bool keyDown_[size_t(KeyCode::Count)] = {};      // as of the last event
    bool keyPressed_[size_t(KeyCode::Count)] = {};   // went down since the last sample
    bool keyReleased_[size_t(KeyCode::Count)] = {};  // went up since the last sample
    Vector2 mousePosition_;
    Vector2 mouseDelta_;
    Vector2 scroll_;
    std::vector<TouchEventEntry> touchEvents_;
    std::string text_;
};

class OnScreenControlBase;

// The input service of one engine (one per engine, created on first use).
class InputSystem : public Subsystem {
public:
    explicit InputSystem(Engine& engine);
    ~InputSystem() override;

    InputDevices& devices() { return devices_; }

    // --- This frame's state (what Input's statics read) -----------------------------------------
    bool GetKey(KeyCode key) const { return Held(key); }
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    Vector2 mousePosition() const { return mousePosition_; }
    Vector2 mouseDelta() const { return mouseDelta_; }
    Vector2 mouseScrollDelta() const { return scroll_; }
    // Returns false (and the value 0) for a name that is neither an engine axis nor scripted.
    bool FindAxis(std::string_view name, float& value, bool raw) const;
    // held / down / up of a named button; false when the name is unknown.
    bool FindButton(std::string_view name, bool& held, bool& down, bool& up) const;
    int touchCount() const { return int(touches_.size()); }
    const std::vector<Touch>& touches() const { return touches_; }
    // Text typed since the previous frame (UTF-8).
    const std::string& typedText() const { return typedText_; }
    // The screen's size (engine/core/Screen.h), pixels.
    int screenWidth() const;
    int screenHeight() const;

    bool simulateMouseWithTouches = true;  // the first finger also drives the mouse and Mouse0
    CursorLockMode cursorLockState = CursorLockMode::None;
    bool cursorVisible = true;

    // The binding table (the defaults above); a game may add or change rows at start. Edits made
    // through the returned reference are picked up at the next look-up or sample.
    std::vector<AxisBinding>& axes() {
        axesDirty_ = true;
        return axes_;
    }
    const std::vector<AxisBinding>& axes() const { return axes_; }

    // --- Scripted input ----------------------------------------------------------------------
    bool ScriptHold(std::string_view name, float value);
    bool ScriptRelease(std::string_view name);
    bool ScriptPress(std::string_view name);
    void ScriptTouch(int fingerId, TouchPhase phase, const Vector2& pixels) {
        devices_.TouchEvent(fingerId, phase, pixels);
    }
    void ResetScripted();
    // The scripted value of a name this frame; false when nothing scripts it.
    bool ScriptedValue(std::string_view name, float& value, bool& down, bool& up) const;
    // The value of a scripted axis held this frame; false when nothing holds it.
    bool ScriptedAxis(std::string_view name, float& value) const;

    // --- On-screen controls (OnScreenControls.h) --------------------------------------------
    void AddControl(OnScreenControlBase& control);
    void RemoveControl(OnScreenControlBase& control);
    const std::vector<OnScreenControlBase*>& controls() const { return controls_; }
    // Whether on-screen controls answer queries and read touches (the app turns this on in
    // touch mode). Off: every on-screen query falls back to the engine's input.
    bool onScreenControlsEnabled = false;

    // Runs the frame's sample now (the engine calls it at FrameBegin).
    void Sample();
    // True the first time a name hash is passed (unknown names are logged once).
    bool WarnOnce(uint64_t nameHash) const;

private:
    struct Scripted {
        std::string name;
        uint64_t hash = 0;
        KeyCode key = KeyCode::None;  // a key or mouse button name; None for axes and controls
        bool active = false;          // held this frame, at value
        float value = 0;
        bool prevActive = false;  // the previous frame's state
        float prevValue = 0;
        bool pendingActive = false;  // the state from the next sample on
        float pendingValue = 0;
        int pressFrames = 0;  // > 0: a press, released after this many samples
    };
    bool Held(KeyCode key) const { return key != KeyCode::None && held_[size_t(key)]; }
    bool KnownName(std::string_view name, KeyCode& key) const;
    Scripted* FindScripted(std::string_view name);
    const Scripted* FindScripted(std::string_view name) const;
    const AxisBinding* FindBinding(std::string_view name) const;
    void SampleTouches();
    void SampleAxes(float dt);

    Engine& engine_;
    HookId hook_;
    InputDevices devices_;
    bool held_[size_t(KeyCode::Count)] = {};
    bool down_[size_t(KeyCode::Count)] = {};
    bool up_[size_t(KeyCode::Count)] = {};
    Vector2 mousePosition_, mouseDelta_, scroll_;
    std::vector<Touch> touches_;
    struct ActiveTouch {
        int fingerId;
        Vector2 position, lastPosition;
        bool began, moved, ended, canceled;
        bool reported;  // its end was reported: removed at the next sample
    };
    std::vector<ActiveTouch> activeTouches_;
    int mouseFinger_ = -1;  // the finger simulating the mouse; -1 none
    std::string typedText_;
    std::vector<AxisBinding> axes_;
    // Name hashes and smoothed values, parallel to axes_; rebuilt after the table is handed out.
    mutable std::vector<uint64_t> axisHashes_;
    mutable std::vector<float> axisValues_;
    mutable bool axesDirty_ = true;
    void RefreshAxes() const;
    mutable std::vector<uint64_t> warned_;  // unknown names already logged
    std::vector<Scripted> scripted_;
    std::vector<OnScreenControlBase*> controls_;
};

// Static queries over the current engine's input service, the way game code reads input.
// Unknown axis or button names read 0/false and are logged once.
class Input {
public:
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool GetMouseButton(int button);  // 0 left, 1 right, 2 middle
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector2 mousePosition();     // screen pixels, origin bottom-left
    static Vector2 mouseScrollDelta();  // notches this frame, y away from the user
    // Smoothed for key axes; mouse axes are raw deltas x sensitivity. In [-1, 1] for key axes.
    static float GetAxis(std::string_view name);
    // -1, 0 or 1 for key axes (no smoothing); the same as GetAxis for mouse axes.
    static float GetAxisRaw(std::string_view name);
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);
    static int touchCount();
    // Touch i of this frame (0 <= i < touchCount(); others give a default Touch).
    static Touch GetTouch(int index);
    static bool simulateMouseWithTouches();
    static void SetSimulateMouseWithTouches(bool on);
    static CursorLockMode cursorLockState();
    static void SetCursorLockState(CursorLockMode mode);
    static bool cursorVisible();
    static void SetCursorVisible(bool visible);
    static int screenWidth();   // pixels
    static int screenHeight();  // pixels

    // The raw feed of the current engine (the app and tests write it between frames).
    static InputDevices& devices();

    // Scripted input; takes effect at the next frame's sample. name: an engine axis or button
    // ("Horizontal", "Jump"), a key ("Space", "A"), a mouse button ("Mouse0".."Mouse2") or an
    // on-screen control's name. An axis is held at `value` (no easing) until released; a key, a
    // mouse button or a button is held while value is not 0. Returns false for an unknown name.
    static bool ScriptHold(std::string_view name, float value);
    static bool ScriptRelease(std::string_view name);
    // Held (value 1) for exactly one frame, released at the following frame.
    static bool ScriptPress(std::string_view name);
    static void ScriptTouch(int fingerId, TouchPhase phase, Vector2 screenPixels);
    // Drops every scripted hold and press (keys and buttons then read as released).
    static void ResetScripted();

private:
    static InputSystem* System();
};

// 64-bit FNV-1a of a name, for look-ups by name that run every frame.
constexpr uint64_t HashName(std::string_view s) {
    uint64_t h = 1469598103934665603ull;
    for (char c : s)
        h = (h ^ uint8_t(c)) * 1099511628211ull;
    return h;
}

}  // namespace engine
