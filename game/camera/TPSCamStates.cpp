/*
 * Registers the names of the third-person camera states with the engine's reflection and turns a
 * state back into its name through that same table.
 */
#include "game/camera/TPSCamStates.h"

#include "engine/core/Reflection.h"

namespace game {

namespace {
// The one list of names: scene files and ToString both read it.
[[maybe_unused]] const bool kNamesRegistered = [] {
    // A new enumerator needs a line here too; without it ToString gives "?" for it.
    engine::RegisterEnum<TPSCamStates>("TPSCamStates",
                                       {{"TPS", TPSCamStates::TPS},
                                        {"ShoulderView", TPSCamStates::ShoulderView},
                                        {"AimView", TPSCamStates::AimView},
                                        {"Car", TPSCamStates::Car},
                                        {"Bike", TPSCamStates::Bike},
                                        {"Tank", TPSCamStates::Tank},
                                        {"Ragdoll", TPSCamStates::Ragdoll}});
    // The value exists so that initializing a constant runs the registration.
    return true;
}();
}  // namespace

const char* ToString(TPSCamStates state) {
    const char* name = engine::ValueTypeOf<TPSCamStates>().EnumName(int64_t(state));
    return name ? name : "?";
}

}  // namespace game
