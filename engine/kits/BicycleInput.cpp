/*
 * Passes the player's input to a BicycleController each physics step. Setup binds the input reader
 * once, from Start or the first FixedUpdate, and FixedUpdate then reads it and calls SetInput.
 */
#include "engine/kits/BicycleInput.h"

#include "engine/core/SceneObject.h"

namespace engine {

void BicycleInput::Setup() {
    Runtime& r = run_.value;
    if (r.setup) return;
    r.setup = true;
    if (!bicycle) bicycle = GetComponent<BicycleController>();
    r.input.Bind("BicycleInput on \"" + name() + "\"", inputTag, inputType);
}

void BicycleInput::Start() {
    Setup();
}

void BicycleInput::FixedUpdate() {
    Setup();
    if (BicycleController* b = bicycle.get()) {
        const DriverInput in = run_.value.input.Read();
        b->SetInput(in.vertical, in.horizontal);
    }
}

// The controller holds its last input, so without this it would go on pedalling after the bridge
// is disabled.
void BicycleInput::OnDisable() {
    if (BicycleController* b = bicycle.get()) b->SetInput(0, 0);
}

ENGINE_REGISTER_COMPONENT(BicycleInput) {
    t.Order(-10);  // before the controller reads what it handed over
    t.Field("bicycle", &BicycleInput::bicycle);
    t.Field("inputTag", &BicycleInput::inputTag);
    t.Field("inputType", &BicycleInput::inputType);
}

}  // namespace engine
