#pragma once
// The bicycle's input bridge: each physics step it reads `vertical` (pedal; negative brakes) and
// `horizontal` (steer) from the game's input handler (DriverInput.h) and hands them to the
// BicycleController on its object, or the one set. It runs before the controller.
#include <string>

#include "engine/core/Component.h"
#include "engine/kits/BicycleController.h"
#include "engine/kits/DriverInput.h"

namespace engine {

class BicycleInput : public Behaviour {
public:
    Ref<BicycleController> bicycle;  // null: the controller on this object
    std::string inputTag = "GameManager";
    std::string inputType = "InputHandler";

    void Start() override;
    void FixedUpdate() override;
    void OnDisable() override;

private:
    struct Runtime {
        bool setup = false;
        InputHandlerReader input;
    };
    void Setup();
    detail::Fresh<Runtime> run_;
};

}  // namespace engine
