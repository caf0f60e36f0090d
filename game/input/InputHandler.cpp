/*
 * Samples the player's controls once per frame and carries short presses over to the physics step.
 * Update fills the public values from one source, chosen by isMobileControl, then feeds five of
 * them to pulses that FixedUpdate ages. Frame-rate readers use the plain values, fixed-step
 * readers the SinceFixedStep ones. The very low execution order lets both halves run ahead of the
 * components that read them.
 */
#include "game/input/InputHandler.h"

#include "engine/core/Engine.h"
#include "engine/ui/Input.h"
#include "engine/ui/OnScreenControls.h"

namespace game {

using engine::Input;
using engine::KeyCode;
using engine::OnScreenControls;

InputHandler* InputHandler::Find() {
    engine::SceneObject* gm = engine::FindWithTag("GameManager");
    return gm ? gm->GetComponent<InputHandler>() : nullptr;
}

void InputHandler::Start() {
    // Touches reach only the on-screen controls.
    Input::SetSimulateMouseWithTouches(false);
}

void InputHandler::Update() {
    if (isMobileControl)
        SampleTouch();
    else
        SampleKeyboard();
    // A pressed-this-frame value may be dropped by a frame with no fixed step; latch it.
    action_.Latch(action);
    // Latch reacts to the change from false to true, so Space held over many frames gives one jump
    // pulse until it is released and pressed again.
    jump_.Latch(jump);
    fireDown_.Latch(fireDown);
    phone_.Latch(phone);
    aim_.Latch(aim);
}

void InputHandler::FixedUpdate() {
    // Runs first in each fixed step (lowest execution order): clears what an earlier step saw.
    action_.Step();
    // After a press, the first Step keeps the value and marks it seen, so readers in that step get
    // true; the second Step clears it.
    jump_.Step();
    fireDown_.Step();
    phone_.Step();
    aim_.Step();
}

void InputHandler::SampleTouch() {
    horizontal = OnScreenControls::GetAxis("Horizontal");
    // The buttons override the axis. With both held the later line wins: left here, forward for
    // the vertical pair below.
    if (OnScreenControls::GetButton("PHorizontal")) horizontal = 1;
    if (OnScreenControls::GetButton("NHorizontal")) horizontal = -1;
    vertical = OnScreenControls::GetAxis("Vertical");
    if (OnScreenControls::GetButton("NVertical")) vertical = -1;
    if (OnScreenControls::GetButton("PVertical")) vertical = 1;
    lookX = OnScreenControls::GetAxis("Look X");
    lookY = OnScreenControls::GetAxis("Look Y");
    fire = OnScreenControls::GetButton("Fire");
    fireDown = OnScreenControls::GetButtonDown("Fire");
    action = OnScreenControls::GetButtonDown("Action");
    phone = OnScreenControls::GetButtonDown("Phone");
    // A tap toggles aim until the next tap; the fixed-step pulse fires just on the tap that turns
    // it on.
    if (OnScreenControls::GetButtonDown("Aim")) aim = !aim;
    run = OnScreenControls::GetButton("Fire3");
    jump = OnScreenControls::GetButtonDown("Jump");
    if (OnScreenControls::GetButtonDown("WeaponDrawer")) weaponDrawer = !weaponDrawer;
    elevationAxis = OnScreenControls::GetAxis("ElevationAxis");
}

void InputHandler::SampleKeyboard() {
    horizontal = Input::GetAxis("Horizontal");
    vertical = Input::GetAxis("Vertical");
    lookX = Input::GetAxis("Mouse X");
    lookY = Input::GetAxis("Mouse Y");
    fire = Input::GetMouseButton(0);
    fireDown = Input::GetMouseButtonDown(0);
    action = Input::GetKey(KeyCode::F);
    phone = Input::GetKeyDown(KeyCode::P);
    aim = Input::GetMouseButtonDown(1);
    // run is not written on keyboard: it keeps what the scene set.
    jump = Input::GetKey(KeyCode::Space);
    if (Input::GetKeyDown(KeyCode::Tab)) weaponDrawer = !weaponDrawer;
    elevationAxis = Input::GetAxis("ElevationAxis");
}

ENGINE_REGISTER_COMPONENT(InputHandler) {
    t.Order(-1000);  // before every reader
    t.Field("isMobileControl", &InputHandler::isMobileControl);
    t.Field("horizontal", &InputHandler::horizontal);
    t.Field("vertical", &InputHandler::vertical);
    t.Field("lookX", &InputHandler::lookX);
    t.Field("lookY", &InputHandler::lookY);
    t.Field("fire", &InputHandler::fire);
    t.Field("fireDown", &InputHandler::fireDown);
    t.Field("action", &InputHandler::action);
    t.Field("phone", &InputHandler::phone);
    t.Field("aim", &InputHandler::aim);
    t.Field("run", &InputHandler::run);
    t.Field("jump", &InputHandler::jump);
    t.Field("weaponDrawer", &InputHandler::weaponDrawer);
    t.Field("elevationAxis", &InputHandler::elevationAxis);
}

}  // namespace game
