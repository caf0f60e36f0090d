#pragma once
// What a driver asks of a vehicle, and the reader that takes it from the game's input handler.
//
// The kits never see a game type at compile time. The handler is found once, when a vehicle
// starts: the first component of the registered type `typeName` (default "InputHandler") on the
// object tagged `tag` (default "GameManager"). Its public fields are then read every step by name
// through the engine's field reflection: `horizontal` and `vertical` (float, required), `run`,
// `fire` and `fireDown` (bool, optional). Any component type that registers fields of those
// names and kinds can drive a kit.
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

namespace engine {

struct DriverInput {
    float horizontal = 0;   // steer / turn, -1 left .. 1 right
    float vertical = 0;     // throttle, -1 back .. 1 forward
    bool run = false;       // held: the car's handbrake
    bool fire = false;      // held: the tank gun fires when loaded
    bool fireDown = false;  // pressed this frame
};

// Clamps an outside axis into -1..1; NaN and infinities read as 0.
float SafeAxis(float value);

class InputHandlerReader {
public:
    InputHandlerReader() = default;
    // A copy (a cloned vehicle) starts unbound: it binds to its own scene's handler.
    InputHandlerReader(const InputHandlerReader&) {}
    InputHandlerReader& operator=(const InputHandlerReader&) { return *this; }

    // Looks the handler up now. false, with one log line naming `who` and what is missing, when
    // there is no such object, component or required field.
    bool Bind(std::string_view who, std::string_view tag = "GameManager",
              std::string_view typeName = "InputHandler");
    // Bound and the handler still alive.
    bool bound() const { return handler_.get() != nullptr && horizontal_ && vertical_; }
    // The handler's values now; all zero when unbound or the handler is gone.
    DriverInput Read() const;

private:
    Ref<Component> handler_;
    const FieldInfo* horizontal_ = nullptr;
    const FieldInfo* vertical_ = nullptr;
    const FieldInfo* run_ = nullptr;
    const FieldInfo* fire_ = nullptr;
    const FieldInfo* fireDown_ = nullptr;
    bool warned_ = false;
};

}  // namespace engine
