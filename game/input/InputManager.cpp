/*
 * Holds three independent desktop helpers: one rights its object on a key press, one captures and
 * releases the cursor, one keeps the cursor hidden. The two cursor components write the same
 * global visibility, so with both active the one updated last decides it.
 */
#include "game/input/InputManager.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Input.h"

namespace game {

using engine::CursorLockMode;
using engine::Input;
using engine::KeyCode;

void InputManager::Update() {
    if (!Input::GetKeyDown(KeyCode::B)) return;
    engine::Transform& t = transform();
    t.SetPosition(t.position() + engine::Vector3{0, 0.1f, 0});
    t.SetRotation(engine::Quaternion::Euler(0, t.localEulerAngles().y, 0));
}

// The release has to happen here, because UpdateCursorLock returns at once while lockCursor is
// false. m_cursorIsLocked is left alone, so turning the lock on again restores the last state.
void SimpleCursorLock::SetCursorLock(bool value) {
    lockCursor = value;
    if (!value) {
        Input::SetCursorLockState(CursorLockMode::None);
        Input::SetCursorVisible(true);
    }
}

// Every frame rather than every physics step: a release in a frame without a fixed step
// would otherwise be missed.
void SimpleCursorLock::Update() {
    UpdateCursorLock();
}

void SimpleCursorLock::UpdateCursorLock() {
    if (!lockCursor) return;
    // Escape wins when both are released in the same frame.
    if (Input::GetKeyUp(KeyCode::Escape))
        m_cursorIsLocked = false;
    else if (Input::GetMouseButtonUp(0))
        m_cursorIsLocked = true;
    Input::SetCursorLockState(m_cursorIsLocked ? CursorLockMode::Locked : CursorLockMode::None);
    Input::SetCursorVisible(!m_cursorIsLocked);
}

void MouseLock::Update() {
    Input::SetCursorVisible(false);
}

ENGINE_REGISTER_COMPONENT(InputManager) {}
ENGINE_REGISTER_COMPONENT(SimpleCursorLock) {
    t.Field("lockCursor", &SimpleCursorLock::lockCursor);
    t.Method("SetCursorLock", &SimpleCursorLock::SetCursorLock);
    t.Method("UpdateCursorLock", &SimpleCursorLock::UpdateCursorLock);
}
ENGINE_REGISTER_COMPONENT(MouseLock) {}

}  // namespace game
