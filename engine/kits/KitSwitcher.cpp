/*
 * Hands control to one vehicle out of a list and keeps a chase camera behind it. Select walks the
 * whole list, switching controllers on for the chosen entry and off for the others, and Start, the
 * number keys and scripts go through it. `selected` links the two halves: Select writes it and
 * LateUpdate reads it to know which vehicle to follow.
 */
#include "engine/kits/KitSwitcher.h"

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/kits/BicycleController.h"
#include "engine/kits/BicycleInput.h"
#include "engine/kits/BicyclePedals.h"
#include "engine/kits/BicycleRider.h"
#include "engine/kits/BicycleSound.h"
#include "engine/kits/CarController.h"
#include "engine/kits/TankController.h"
#include "engine/kits/TankGunController.h"
#if KITS_HAVE_INPUT
#include "engine/ui/Input.h"
#endif

namespace engine {

namespace {
// Gives null where a vehicle has no such part, which lets one loop in Select serve cars, tanks and
// bicycles alike.
template <class T>
T* Find(SceneObject& root) {
    return root.GetComponentInChildren<T>(true);
}
}  // namespace

// A bad index or an empty slot returns before anything changes, so the current vehicle stays in
// control.
void KitSwitcher::Select(int index) {
    if (index < 0 || size_t(index) >= kits.size() || !kits[size_t(index)]) return;
    selected = index;
    for (size_t i = 0; i < kits.size(); ++i) {
        SceneObject* k = kits[i].get();
        if (!k) continue;
        const bool on = int(i) == index;
        if (auto* car = Find<CarController>(*k)) {
            // Cleared on each car in the list, chosen or not.
            car->autoBrake = false;
            car->SetEnabled(on);
            if (on) car->StartEngine();
        }
        if (auto* tank = Find<TankController>(*k)) {
            tank->SetEnabled(on);
            if (on) tank->StartEngine();
        }
        if (auto* gun = Find<TankGunController>(*k)) {
            // Each tank gun gets the camera again on every Select, so a changed followCamera
            // reaches the guns at the next switch.
            gun->SetCamera(followCamera.get());
            gun->SetEnabled(on);
        }
        if (auto* bike = Find<BicycleController>(*k)) bike->SetEnabled(on);
        if (auto* rider = Find<BicycleRider>(*k)) rider->SetEnabled(on);
        if (auto* pedals = Find<BicyclePedals>(*k)) pedals->SetEnabled(on);
        if (auto* sound = Find<BicycleSound>(*k)) sound->SetEnabled(on);
    }
    Log::Info("KitSwitcher: driving " + kits[size_t(index)]->name());
}

// `selected` drops to -1 first, so if the configured index is refused, no vehicle counts as
// selected and LateUpdate leaves the camera alone.
void KitSwitcher::Start() {
    const int first = selected;
    selected = -1;
    Select(first);
}

void KitSwitcher::Update() {
#if KITS_HAVE_INPUT
    // Nine digit keys limit this to the first nine kits; later ones need a call to Select.
    for (int i = 0; i < int(kits.size()) && i < 9; ++i)
        if (Input::GetKeyDown(KeyCode(int(KeyCode::Alpha1) + i))) Select(i);
#endif
}

void KitSwitcher::LateUpdate() {
    SceneObject* cam = followCamera.get();
    SceneObject* kit =
        selected >= 0 && size_t(selected) < kits.size() ? kits[size_t(selected)].get() : nullptr;
    if (!cam || !kit) return;
    const Transform& k = kit->transform();
    // The heading is flattened so that the camera does not dive or climb when the vehicle pitches.
    Vector3 back = Vector3::ProjectOnPlane(k.forward(), Vector3::up).normalized();
    // A vehicle pointing straight up or down has no flat heading, so world forward stands in.
    if (back == Vector3::zero) back = Vector3::forward;
    const Vector3 want = k.position() - back * followDistance + Vector3::up * followHeight;
    // The exponential makes the smoothing independent of frame rate. With sharpness 4 and a 0.02 s
    // frame, t = 1 - exp(-0.08), about 0.077 of the remaining gap.
    const float t = 1 - std::exp(-followSharpness * Time::deltaTime());
    Transform& c = cam->transform();
    c.SetPosition(Vector3::Lerp(c.position(), want, t));
    // Looks 1.2 m above the vehicle's origin, after the move, so the view fits the new position.
    c.LookAt(k.position() + Vector3::up * 1.2f);
}

ENGINE_REGISTER_COMPONENT(KitSwitcher) {
    t.Field("kits", &KitSwitcher::kits);
    t.Field("followCamera", &KitSwitcher::followCamera);
    t.Field("followDistance", &KitSwitcher::followDistance);
    t.Field("followHeight", &KitSwitcher::followHeight);
    t.Field("followSharpness", &KitSwitcher::followSharpness);
    t.Field("selected", &KitSwitcher::selected);
    t.Method("Select", &KitSwitcher::Select);
}

}  // namespace engine
