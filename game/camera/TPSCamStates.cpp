#include "game/camera/TPSCamStates.h"

#include "engine/core/Reflection.h"

namespace game {

const char* ToString(TPSCamStates state) {
    switch (state) {
        case TPSCamStates::TPS:
            return "TPS";
        case TPSCamStates::ShoulderView:
            return "ShoulderView";
        case TPSCamStates::AimView:
            return "AimView";
        case TPSCamStates::Car:
            return "Car";
        case TPSCamStates::Bike:
            return "Bike";
        case TPSCamStates::Tank:
            return "Tank";
        case TPSCamStates::Ragdoll:
            return "Ragdoll";
    }
    return "?";
}

void RegisterTPSCamStatesNames() {
    static const bool done = [] {
        engine::RegisterEnum<TPSCamStates>("TPSCamStates",
                                           {{"TPS", TPSCamStates::TPS},
                                            {"ShoulderView", TPSCamStates::ShoulderView},
                                            {"AimView", TPSCamStates::AimView},
                                            {"Car", TPSCamStates::Car},
                                            {"Bike", TPSCamStates::Bike},
                                            {"Tank", TPSCamStates::Tank},
                                            {"Ragdoll", TPSCamStates::Ragdoll}});
        return true;
    }();
    (void)done;
}

namespace {
[[maybe_unused]] const bool kRegistered = (RegisterTPSCamStatesNames(), true);
}  // namespace

}  // namespace game
