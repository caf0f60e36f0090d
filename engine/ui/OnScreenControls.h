#pragma once
// The on-screen control kit: a joystick, buttons and a touch pad that publish named axes and
// buttons. Each control sits on an object with a RectTransform (Widgets.h) under a Canvas and is
// driven by fingers that go down inside its rect (the app maps the mouse to a finger in touch
// mode), or by scripted input on its name.
//
// Game code asks OnScreenControls for a name; when no on-screen control of that name is present
// (or the controls are switched off: InputSystem::onScreenControlsEnabled, off unless the app
// runs in touch mode) the query falls back to the engine's Input of the same name. Scripted
// input on a name wins over both.
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/Component.h"
#include "engine/ui/Input.h"
#include "engine/ui/Rect.h"

namespace engine {

// Common part of every on-screen control; registered with the input service while enabled.
class OnScreenControlBase : public Behaviour {
public:
    enum class Kind { Joystick, Button, TouchPad };

    void OnEnable() override;
    void OnDisable() override;

    virtual Kind kind() const = 0;
    // Called by the input service at each sample, after the touches are known.
    virtual void Sample(const InputSystem& input) = 0;
    // Whether this control publishes the name (hash = HashName(name)).
    virtual bool Publishes(uint64_t hash, std::string_view name) const = 0;
    // This frame's value of a published axis; false when the name is not one of its axes.
    virtual bool AxisValue(uint64_t, std::string_view, float&) const { return false; }
    // This frame's state of a published button; false when the name is not its button.
    virtual bool ButtonState(uint64_t, std::string_view, bool&, bool&, bool&) const {
        return false;
    }
    // The control's screen rect (pixels, origin bottom-left); zero when it has no RectTransform.
    Rect ScreenRect() const;
    // The finger that holds the control; -1 when none.
    int finger() const { return finger_; }

protected:
    // Names are hashed when the control is enabled; a renamed control takes effect on re-enable.
    virtual void HashNames() {}
    // Takes a finger that began inside the rect this frame; follows and releases it.
    // Returns the held finger's touch, or null.
    const Touch* TrackFinger(const InputSystem& input);
    int finger_ = -1;
};

// Common part of the controls that publish a pair of axes (the joystick and the touch pad): the
// two names and this frame's value; Sample writes value_.
class OnScreenAxisPair : public OnScreenControlBase {
public:
    std::string horizontalAxisName;  // published as value().x
    std::string verticalAxisName;    // published as value().y

    bool Publishes(uint64_t hash, std::string_view name) const override;
    bool AxisValue(uint64_t hash, std::string_view name, float& v) const override;
    void DumpState(StateWriter& w) const override;
    Vector2 value() const { return value_; }

protected:
    OnScreenAxisPair(std::string horizontal, std::string vertical)
        : horizontalAxisName(std::move(horizontal)), verticalAxisName(std::move(vertical)) {}
    void HashNames() override;

    Vector2 value_;

private:
    uint64_t hHash_ = 0, vHash_ = 0;
};

// A stick: the finger's offset from the rect centre, divided by `radius`, clamped to length 1.
// Publishes x (-1 left .. 1 right) as "Horizontal" and y (-1 down .. 1 up) as "Vertical" unless
// renamed; value() is the current deflection, what the app draws the knob at.
class OnScreenJoystick : public OnScreenAxisPair {
public:
    OnScreenJoystick() : OnScreenAxisPair("Horizontal", "Vertical") {}

    float radius = 100;      // handle travel for a full deflection, reference-canvas pixels
    float deadZone = 0.05f;  // deflections shorter than this read 0, fraction of the radius

    Kind kind() const override { return Kind::Joystick; }
    void Sample(const InputSystem& input) override;
};

// A button: held while a finger that went down on it stays down.
class OnScreenButton : public OnScreenControlBase {
public:
    std::string buttonName = "Jump";  // scene field "name"

    Kind kind() const override { return Kind::Button; }
    void Sample(const InputSystem& input) override;
    bool Publishes(uint64_t hash, std::string_view name) const override;
    bool AxisValue(uint64_t hash, std::string_view name, float& v) const override;
    bool ButtonState(uint64_t hash, std::string_view name, bool& held, bool& down,
                     bool& up) const override;
    void DumpState(StateWriter& w) const override;
    bool pressed() const { return held_; }

protected:
    void HashNames() override { hash_ = HashName(buttonName); }

private:
    bool held_ = false, down_ = false, up_ = false;
    uint64_t hash_ = 0;
};

// A swipe area: publishes the finger's motion this frame x `sensitivity` (like "Mouse X"/"Mouse
// Y", the default names).
class OnScreenTouchPad : public OnScreenAxisPair {
public:
    OnScreenTouchPad() : OnScreenAxisPair("Mouse X", "Mouse Y") {}

    float sensitivity = 0.1f;  // axis units per screen pixel moved

    Kind kind() const override { return Kind::TouchPad; }
    void Sample(const InputSystem& input) override;
};

// Named queries over the current engine's on-screen controls, with fallback to Input.
class OnScreenControls {
public:
    static float GetAxis(std::string_view name);
    // The unsmoothed value: a control's own value, or Input::GetAxisRaw on fallback.
    static float GetAxisRaw(std::string_view name);
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);  // pressed this frame
    static bool GetButtonUp(std::string_view name);    // released this frame
    // Whether an enabled on-screen control publishes this name (whether or not controls are on).
    static bool AxisExists(std::string_view name);
    static bool ButtonExists(std::string_view name);
    // Switches the kit on or off for the current engine (see InputSystem::onScreenControlsEnabled).
    static void SetEnabled(bool enabled);
    static bool enabled();
};

}  // namespace engine
