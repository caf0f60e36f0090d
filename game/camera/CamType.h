#pragma once
// How the main camera is driven. The numbers are stored in scenes: never renumber.
#include <cstdint>

namespace game {

enum class CamType : int32_t {
    FPS = 0,        // copies a head-mounted object
    Orbit = 1,      // the orbit camera
    Cinematic = 2,  // no camera logic runs: a shop or a cutscene places the camera
};

// Its name ("FPS", "Orbit", "Cinematic"), or "?" for a number outside the list.
const char* ToString(CamType type);

}  // namespace game
