#include "game/camera/CamType.h"

#include "engine/core/Reflection.h"

namespace game {

const char* ToString(CamType type) {
    switch (type) {
        case CamType::FPS:
            return "FPS";
        case CamType::Orbit:
            return "Orbit";
        case CamType::Cinematic:
            return "Cinematic";
    }
    return "?";
}

void RegisterCamTypeNames() {
    static const bool done = [] {
        engine::RegisterEnum<CamType>(
            "CamType",
            {{"FPS", CamType::FPS}, {"Orbit", CamType::Orbit}, {"Cinematic", CamType::Cinematic}});
        return true;
    }();
    (void)done;
}

namespace {
[[maybe_unused]] const bool kRegistered = (RegisterCamTypeNames(), true);
}  // namespace

}  // namespace game
