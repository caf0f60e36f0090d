#pragma once
// The tank's gun: turns the turret (about the hull's up) and raises the barrel (about the
// turret's right) towards the point the camera looks at, within turn rates and elevation limits,
// and fires a shell on the fire input once loaded. Shells fly ballistically from the muzzle,
// tested with ray casts each step; a hit calls the game's damage callback and pushes the body it
// hit. Shells come from a fixed pool.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/kits/CarController.h"
#include "engine/kits/DriverInput.h"
#include "engine/physics/Physics.h"

namespace engine {

class Collider;

// What a shell hit, for the damage callback.
struct ShellHit {
    SceneObject* target = nullptr;  // the object of the collider hit (its body's object if any)
    Collider* collider = nullptr;
    Vector3 point;   // world, m
    Vector3 normal;  // world, unit
    int damage = 0;  // the gun's damage
};

class TankGunController : public Behaviour {
public:
    Ref<SceneObject> turret;  // turns about the hull's up; null: no turret turn
    Ref<SceneObject> barrel;  // pitches about its local right; null: no elevation
    Ref<SceneObject> muzzle;  // where shells leave, along its forward; null: the barrel (or turret)
    // The camera whose view the gun follows: it aims at what the camera's forward ray meets.
    Ref<SceneObject> camera;

    float turretTurnSpeed = 45;      // degrees/s
    float barrelTurnSpeed = 25;      // degrees/s
    float minElevation = -8;         // degrees (negative below the turret's level)
    float maxElevation = 20;         // degrees
    float aimRange = 600;            // m the camera ray looks for a target
    float reloadTime = 3;            // s between shots
    float muzzleSpeed = 250;         // m/s
    float shellLifetime = 4;         // s before a shell that hit nothing is dropped
    float shellGravity = 1;          // share of world gravity on the shell
    float shellImpulse = 20000;      // N·s pushed into a body it hits
    int damage = 100;                // passed to the callback
    int maxShells = 4;               // shells in flight at once (the pool)
    uint32_t hitMask = 0xFFFFFFFBu;  // layers shells hit (default: all but Ignore Raycast)

    CarInputMode inputMode = CarInputMode::Keyboard;  // AI: Fire() only
    std::string inputTag = "GameManager";
    std::string inputType = "InputHandler";

    Ref<AudioSource> fireSound;  // plays fireClip as a one-shot
    std::string fireClip;        // clip name; empty: the source's own clip

    // Called for every hit; set by the game (HealthManager damage and the like).
    std::function<void(const ShellHit&)> onShellHit;

    void SetCamera(SceneObject* cameraObject) { camera = cameraObject; }
    // Fires now when loaded and enabled; true when a shell left.
    bool Fire();
    bool loaded() const { return run_.value.reload <= 0; }
    float reloadRemaining() const { return std::max(0.0f, run_.value.reload); }
    int shellsInFlight() const;
    int shotsFired() const { return run_.value.shots; }
    // Where the gun aims now (world), and the turret yaw and barrel elevation it has (degrees,
    // relative to the hull and the turret).
    Vector3 aimPoint() const { return run_.value.aimPoint; }
    float turretYaw() const { return run_.value.yaw; }
    float barrelElevation() const { return run_.value.elevation; }

    void Start() override;
    void FixedUpdate() override;
    void OnDisable() override;
    void DumpState(StateWriter& w) const override;

private:
    struct Shell {
        bool alive = false;
        float age = 0;
        Vector3 position;
        Vector3 velocity;
    };
    struct Runtime {
        bool setup = false;
        InputHandlerReader input;
        Quaternion turretRest, barrelRest;
        std::vector<Shell> shells;
        std::vector<RaycastHit> hits;  // scratch for the casts, sized at start
        Vector3 aimPoint;
        float yaw = 0, elevation = 0;
        float reload = 0;
        int shots = 0;
    };
    void Setup();
    void Aim(float dt);
    void StepShells(float dt);
    Transform& MuzzleTransform() const;
    bool IsOwn(const Collider* c) const;

    detail::Fresh<Runtime> run_;
};

}  // namespace engine
