/*
 * Builds the small worlds the kit tests drive in: flat ground, an input component, and a car, a
 * tank and a bicycle made of box colliders and wheel colliders. Each vehicle builder makes the
 * root with its collider and body, hangs the wheels below it as child objects, and adds the
 * controller last. The returned rigs hold plain pointers to components living in the given world,
 * so they are of no use once that world is gone. Two helpers at the end turn a body's pose into
 * the tilt and heading angles the tests compare.
 */
#include "tests/kits/KitRigs.h"

#include <cmath>

namespace kits_test {

using namespace engine;

// The kits look these fields up by the quoted names, so the strings must stay as they are even if
// a member is renamed.
ENGINE_REGISTER_COMPONENT(KitTestInput) {
    t.Field("horizontal", &KitTestInput::horizontal);
    t.Field("vertical", &KitTestInput::vertical);
    t.Field("run", &KitTestInput::run);
    t.Field("fire", &KitTestInput::fire);
    t.Field("fireDown", &KitTestInput::fireDown);
}

KitTestInput& MakeInput(engine::testing::World& world) {
    SceneObject& gm = world.Create("GameManager");
    gm.SetTag("GameManager");
    return gm.AddComponent<KitTestInput>();
}

BoxCollider& MakeGround(engine::testing::World& world, float size) {
    SceneObject& g = world.Create("Ground");
    // The box is 1 high and centred at -0.5, so it spans y = -1 to 0.
    g.transform().SetPosition({0, -0.5f, 0});
    auto& box = g.AddComponent<BoxCollider>();
    box.size = {size, 1, size};
    return box;
}

CarRig MakeCar(engine::testing::World& world, const Vector3& position, CarInputMode mode) {
    CarRig rig;
    SceneObject& root = world.Create("Car");
    root.transform().SetPosition(position);
    auto& shell = root.AddComponent<BoxCollider>();
    shell.size = {1.8f, 0.5f, 4};
    rig.body = &root.AddComponent<PhysicsBody>();
    rig.body->mass = kCarMass;
    // The order matters, since tests index the wheels: 0 and 1 steer, 2 and 3 take the handbrake.
    // At the default height of 0.7 the mounts sit at y = 0.6, which leaves 0.25 between a wheel of
    // radius 0.35 and the ground.
    const Vector3 mounts[4] = {
        {-0.8f, -0.1f, 1.4f}, {0.8f, -0.1f, 1.4f}, {-0.8f, -0.1f, -1.4f}, {0.8f, -0.1f, -1.4f}};
    for (const Vector3& m : mounts) {
        SceneObject& w = world.Create("Wheel", &root);
        w.transform().SetLocalPosition(m);
        auto& wheel = w.AddComponent<WheelCollider>();
        wheel.radius = 0.35f;
        rig.wheels.push_back(&wheel);
    }
    // The controller is never handed the wheels, so it has to find them below the root itself.
    rig.car = &root.AddComponent<CarController>();
    rig.car->inputMode = mode;
    rig.car->inputType = kTestInputType;
    return rig;
}

TankRig MakeTank(engine::testing::World& world, const Vector3& position) {
    TankRig rig;
    SceneObject& root = world.Create("Tank");
    root.transform().SetPosition(position);
    auto& hull = root.AddComponent<BoxCollider>();
    hull.size = {3.2f, 1.2f, 6};
    rig.body = &root.AddComponent<PhysicsBody>();
    rig.body->mass = 20000;
    for (float x : {-1.4f, 1.4f}) {
        for (float z : {-2.0f, 0.0f, 2.0f}) {
            SceneObject& w = world.Create("RoadWheel", &root);
            // At the default height of 1.2 the mount is at y = 0.7, leaving 0.25 below a wheel of
            // radius 0.45, within the 0.3 of suspension travel. The left side is filled first,
            // each side from rear to front.
            w.transform().SetLocalPosition({x, -0.5f, z});
            auto& wheel = w.AddComponent<WheelCollider>();
            wheel.radius = 0.45f;
            wheel.mass = 150;
            wheel.suspensionDistance = 0.3f;
            wheel.suspensionSpring = {300000, 30000, 0.5f};
            rig.wheels.push_back(&wheel);
        }
    }
    rig.tank = &root.AddComponent<TankController>();
    rig.tank->inputMode = CarInputMode::AI;
    rig.tank->inputType = kTestInputType;
    return rig;
}

BicycleRig MakeBicycle(engine::testing::World& world, const Vector3& position) {
    BicycleRig rig;
    SceneObject& root = world.Create("Bicycle");
    root.transform().SetPosition(position);
    auto& frame = root.AddComponent<BoxCollider>();
    frame.size = {0.2f, 0.6f, 1.3f};
    frame.center = {0, 0.35f, 0};
    rig.body = &root.AddComponent<PhysicsBody>();
    rig.body->mass = 90;  // bicycle and rider
    for (float z : {0.52f, -0.52f}) {
        SceneObject& w = world.Create(z > 0 ? "FrontWheel" : "RearWheel", &root);
        w.transform().SetLocalPosition({0, 0, z});
        auto& wheel = w.AddComponent<WheelCollider>();
        wheel.radius = 0.34f;
        wheel.mass = 2;
        wheel.suspensionDistance = 0.1f;
        // Both branches are pointers of the same type, so the conditional names the member itself
        // and can be assigned to.
        wheel.suspensionSpring = {20000, 1500, 0.5f};
        (z > 0 ? rig.front : rig.rear) = &wheel;
    }
    rig.bike = &root.AddComponent<BicycleController>();
    return rig;
}

float TiltDegrees(const PhysicsBody& body) {
    // The angle has no sign: leaning 10 degrees left or right both give 10, and upside down gives
    // 180.
    return Vector3::Angle(body.transform().up(), Vector3::up);
}

float HeadingDegrees(const Transform& t) {
    const Vector3 f = t.forward();
    // Passing x before z puts zero at +z: facing +x gives atan2(1, 0), which is 90. The result
    // runs from -180 to 180, and pitch does not affect it while the forward vector keeps a
    // horizontal part.
    return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
}

}  // namespace kits_test
