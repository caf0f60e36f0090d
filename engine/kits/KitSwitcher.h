#pragma once
// For a lab scene: switches which of several vehicles the player drives (number keys 1, 2, 3...
// in list order, or Select from a script) and keeps a camera behind it. The chosen vehicle's
// controllers are enabled with the engine started; the others are disabled (parked, brakes held).
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class KitSwitcher : public Behaviour {
public:
    std::vector<Ref<SceneObject>> kits;  // vehicle roots, in key order
    Ref<SceneObject> followCamera;       // follows the chosen vehicle; the tank gun's view too
    float followDistance = 9;            // m behind the vehicle
    float followHeight = 3.5f;           // m above it
    float followSharpness = 4;           // 1/s: how fast the camera closes in
    int selected = 0;                    // the vehicle driven first

    // Drives kit `index` (0-based); out of range is ignored.
    void Select(int index);
    int selectedIndex() const { return selected; }

    void Start() override;
    void Update() override;
    void LateUpdate() override;
};

}  // namespace engine
