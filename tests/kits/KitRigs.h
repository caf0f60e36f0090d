#pragma once
// Small vehicles on flat ground for the kit tests, and a stand-in for the game's input handler:
// a component registered as "KitTestInput" with the fields the kits read by name (the kits are
// pointed at it through their inputType field; the game's own handler is driven in the lab
// scene test).
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/kits/BicycleController.h"
#include "engine/kits/CarController.h"
#include "engine/kits/TankController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/WheelCollider.h"
#include "tests/support/World.h"

namespace kits_test {

// Not the game's class: only the field names are shared.
class KitTestInput : public engine::Behaviour {
public:
    float horizontal = 0;
    float vertical = 0;
    bool run = false;
    bool fire = false;
    bool fireDown = false;
};

constexpr const char* kTestInputType = "KitTestInput";

// The handler on an object tagged "GameManager".
KitTestInput& MakeInput(engine::testing::World& world);

// A static box whose top face is at y = 0.
engine::BoxCollider& MakeGround(engine::testing::World& world, float size = 4000);

constexpr float kCarMass = 1200;  // kg

struct CarRig {
    engine::CarController* car = nullptr;
    engine::PhysicsBody* body = nullptr;
    std::vector<engine::WheelCollider*> wheels;  // front left, front right, rear left, rear right
};
// A 1.2 t car settled on its wheels at `position`, facing +z.
CarRig MakeCar(engine::testing::World& world, const engine::Vector3& position = {0, 0.7f, 0},
               engine::CarInputMode mode = engine::CarInputMode::AI);

struct TankRig {
    engine::TankController* tank = nullptr;
    engine::PhysicsBody* body = nullptr;
    std::vector<engine::WheelCollider*> wheels;  // three a side
};
TankRig MakeTank(engine::testing::World& world, const engine::Vector3& position = {0, 1.2f, 0});

struct BicycleRig {
    engine::BicycleController* bike = nullptr;
    engine::PhysicsBody* body = nullptr;
    engine::WheelCollider* front = nullptr;
    engine::WheelCollider* rear = nullptr;
};
BicycleRig MakeBicycle(engine::testing::World& world,
                       const engine::Vector3& position = {0, 0.45f, 0});

// Degrees the body's up leans away from world up.
float TiltDegrees(const engine::PhysicsBody& body);
// Heading in degrees about world up (0 = +z, positive turning right).
float HeadingDegrees(const engine::Transform& t);

}  // namespace kits_test
