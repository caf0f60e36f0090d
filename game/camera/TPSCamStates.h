#pragma once
// The third-person camera states. The numbers are stored in scenes and compared by other
// components: never renumber.
#include <cstdint>

namespace game {

enum class TPSCamStates : int32_t {
    TPS = 0,           // on foot
    ShoulderView = 1,  // over the shoulder (no caller yet)
    AimView = 2,       // aiming a weapon, inside a gun shop
    Car = 3,           // car, motorbike, bicycle
    Bike = 4,          // no caller yet
    Tank = 5,          // tank and helicopter
    Ragdoll = 6,       // while the player is a ragdoll
};

// Its name ("TPS", "AimView" ...), or "?" for a number outside the list.
const char* ToString(TPSCamStates state);

}  // namespace game
