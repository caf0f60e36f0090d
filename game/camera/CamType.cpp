#include "game/camera/CamType.h"

#include "engine/core/Reflection.h"

namespace game {

namespace {
// The one list of names: scene files and ToString both read it.
[[maybe_unused]] const bool kNamesRegistered = [] {
    engine::RegisterEnum<CamType>(
        "CamType",
        {{"FPS", CamType::FPS}, {"Orbit", CamType::Orbit}, {"Cinematic", CamType::Cinematic}});
    return true;
}();
}  // namespace

const char* ToString(CamType type) {
    const char* name = engine::ValueTypeOf<CamType>().EnumName(int64_t(type));
    return name ? name : "?";
}

}  // namespace game
