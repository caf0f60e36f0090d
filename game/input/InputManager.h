#pragma once
// Desktop shortcut: B rights the object it sits on (lifts it 0.1 and keeps only its yaw).
#include "engine/core/Component.h"

namespace game {

class InputManager : public engine::Behaviour {
public:
    void Update() override;
};

// Captures the mouse cursor on the desktop: Escape releases it, a left click takes it again.
class SimpleCursorLock : public engine::Behaviour {
public:
    bool lockCursor = false;  // does nothing while false

    void SetCursorLock(bool value);
    void UpdateCursorLock();
    void Update() override;
    bool cursorIsLocked() const { return m_cursorIsLocked; }

private:
    bool m_cursorIsLocked = true;
};

// Hides the mouse cursor every frame (without locking it).
class MouseLock : public engine::Behaviour {
public:
    void Update() override;
};

}  // namespace game
