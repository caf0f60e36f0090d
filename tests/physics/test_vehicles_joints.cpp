// The wheel test rig (a four-wheel body), ragdoll joints, and whole-run determinism.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/physics/CharacterJoint.h"
#include "engine/physics/WheelCollider.h"
#include "tests/physics/PhysicsFixtures.h"

namespace engine {
namespace {

using physics_test::MakeGround;

// Used for the body, for RideHeight and for the expected wheel force, so the three stay in step.
// Each wheel carries 1200 · 9.81 / 4 = 2943 N at rest.
constexpr float kCarMass = 1200;
constexpr float kMountBelowBody = 0.1f;  // wheel mounts sit this far below the body origin

// Plain pointers to components that live in the test's world, so a Car must not be used after that
// world is gone.
struct Car {
    PhysicsBody* body = nullptr;
    WheelCollider* wheels[4] = {};  // front left, front right, rear left, rear right

    // Speed along the car's own nose: negative when it rolls backwards, and blind to sideways
    // sliding.
    float speed() const { return Vector3::Dot(body->velocity(), body->transform().forward()); }
    // Drives the rear pair only. The front wheels roll freely, which lets the rpm test compare
    // driven and free wheels.
    void Motor(float rear) { wheels[2]->motorTorque = wheels[3]->motorTorque = rear; }
    void Brake(float torque) {
        for (WheelCollider* w : wheels)
            w->brakeTorque = torque;
    }
};

Car MakeCar(testing::World& world, const Vector3& position,
            const Quaternion& rotation = Quaternion::identity) {
    Car car;
    SceneObject& root = world.Create("Car");
    root.transform().SetPositionAndRotation(position, rotation);
    auto& shell = root.AddComponent<BoxCollider>();
    shell.size = {1.8f, 0.5f, 4};
    car.body = &root.AddComponent<PhysicsBody>();
    car.body->mass = kCarMass;
    // The order has to match Car::wheels: front pair at +z first, then the rear. Motor drives
    // indices 2 and 3, and RunBusyScene steers 0 and 1.
    const Vector3 mounts[4] = {{-0.8f, -kMountBelowBody, 1.4f},
                               {0.8f, -kMountBelowBody, 1.4f},
                               {-0.8f, -kMountBelowBody, -1.4f},
                               {0.8f, -kMountBelowBody, -1.4f}};
    for (int i = 0; i < 4; ++i) {
        SceneObject& w = world.Create("Wheel", &root);
        // Local to the root, so the mounts follow the body when the car is placed on a slope.
        w.transform().SetLocalPosition(mounts[i]);
        car.wheels[i] = &w.AddComponent<WheelCollider>();
        car.wheels[i]->radius = 0.35f;
    }
    return car;
}

// Body height over flat ground where the springs carry the weight at rest.
float RideHeight(const WheelCollider& w) {
    // At rest each spring carries a quarter of the weight and gives way by load / spring from its
    // target position. For 2943 N that is 0.118 m at 25000, 0.084 m at 35000 and 0.049 m at 60000,
    // so a stiffer spring rides higher. Adding the wheel radius and the mount offset gives the
    // height of the body origin.
    const float load = kCarMass * 9.81f / 4;
    const float extension =
        w.suspensionSpring.targetPosition * w.suspensionDistance - load / w.suspensionSpring.spring;
    return w.radius + extension + kMountBelowBody;
}

TEST(WheelColliderTest, StifferSpringsRideHigher) {
    float last = 0;
    // Must stay in ascending order, since each height is compared with the one before it.
    for (float spring : {25000.0f, 35000.0f, 60000.0f}) {
        SCOPED_TRACE(spring);
        testing::World world;
        MakeGround(world);
        Car car = MakeCar(world, {0, 1, 0});
        for (WheelCollider* w : car.wheels)
            w->suspensionSpring.spring = spring;
        world.StepSeconds(3);
        const float height = car.body->position().y;
        EXPECT_NEAR(height, RideHeight(*car.wheels[0]), 0.005f);
        EXPECT_GT(height, last);
        last = height;
        for (WheelCollider* w : car.wheels) {
            WheelHit hit;
            ASSERT_TRUE(w->GetGroundHit(hit));
            EXPECT_NEAR(hit.force, kCarMass * 9.81f / 4, 50);
            EXPECT_EQ(hit.collider->sceneObject().name(), "Ground");
            Vector3 pos;
            Quaternion rot;
            w->GetWorldPose(pos, rot);
            EXPECT_NEAR(pos.y, w->radius, 0.005f);  // the tyre sits on the ground
        }
    }
}

TEST(WheelColliderTest, MotorAcceleratesAndRpmMatchesGroundSpeed) {
    testing::World world;
    MakeGround(world, 0, 2000);
    Car car = MakeCar(world, {0, 0.6f, 0});
    // Lets the car settle on its springs before the motor torque is applied.
    world.StepSeconds(1);
    car.Motor(300);
    world.StepSeconds(1);
    const float early = car.speed();
    world.StepSeconds(2);
    const float later = car.speed();
    EXPECT_GT(early, 0.5f);
    // Two more seconds must add clearly more speed, so the car is still accelerating and not
    // merely rolling on.
    EXPECT_GT(later, early + 0.5f);
    // Rolling without much slip: ω·r matches the ground speed, driven and free wheels alike.
    for (WheelCollider* w : car.wheels) {
        // Metres per second divided by the circumference gives turns per second, times 60 for rpm.
        // With a radius of 0.35, 1 m/s is about 27.3 rpm.
        const float groundRpm = later / (2 * Mathf::PI * w->radius) * 60;
        EXPECT_NEAR(w->rpm(), groundRpm, groundRpm * 0.05f);
    }
    EXPECT_NEAR(car.body->position().x, 0, 0.05f);  // straight ahead
}

TEST(WheelColliderTest, BrakesStopTheCarCompletely) {
    testing::World world;
    MakeGround(world, 0, 2000);
    Car car = MakeCar(world, {0, 0.6f, 0});
    world.StepSeconds(1);
    car.Motor(400);
    world.StepSeconds(3);
    // Without real speed here, the checks for a full stop below would prove nothing.
    ASSERT_GT(car.speed(), 2);
    car.Motor(0);
    car.Brake(3000);
    world.StepSeconds(5);
    // Compared for equality and not within a tolerance: the brakes have to end in a true
    // standstill, where a slow creep would fail.
    EXPECT_EQ(car.body->velocity(), Vector3::zero);
    EXPECT_EQ(car.body->angularVelocity(), Vector3::zero);
    for (WheelCollider* w : car.wheels)
        EXPECT_EQ(w->rpm(), 0);
    const Vector3 parked = car.body->position();
    world.StepSeconds(2);
    EXPECT_EQ(car.body->position(), parked);
    // Releasing the brake and pressing on wakes it.
    car.Brake(0);
    car.Motor(300);
    world.StepSeconds(1);
    EXPECT_GT(car.speed(), 0.3f);
}

TEST(WheelColliderTest, BrakedCarHoldsOnAGentleSlope) {
    struct Case {
        const char* name;
        float brake;
        bool holds;
    };
    // The free car is the control. It shows that the slope is steep enough to roll down, so the
    // braked one is held by its brakes.
    const Case cases[] = {{"braked", 3000, true}, {"free", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::World world;
        BoxCollider& ground = MakeGround(world, 0, 400);
        const Quaternion slope = Quaternion::Euler(-6, 0, 0);  // rises towards +z
        ground.transform().SetPositionAndRotation({0, -0.5f, 0}, slope);
        // The offset is turned with the slope, which places the car straight above the surface
        // along its normal and brings the four wheels down together.
        Car car = MakeCar(world, slope * Vector3{0, 0.6f, 0}, slope);
        car.Brake(c.brake);
        world.StepSeconds(1);
        // Taken after a second of settling, so the movement of the springs is not counted as
        // rolling.
        const Vector3 start = car.body->position();
        world.StepSeconds(4);
        const float moved = Vector3::Distance(car.body->position(), start);
        if (c.holds) {
            EXPECT_LT(moved, 0.01f);
            EXPECT_EQ(car.body->velocity(), Vector3::zero);
        } else {
            EXPECT_GT(moved, 1);
            EXPECT_LT(car.body->position().z, start.z);  // rolled down
        }
    }
}

TEST(WheelColliderTest, LowSidewaysStiffnessSlidesOffASideSlope) {
    struct Case {
        const char* name;
        float stiffness;
        bool slides;
    };
    const Case cases[] = {{"grippy", 1, false}, {"slippery", 0.1f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::World world;
        BoxCollider& ground = MakeGround(world, 0, 400);
        const Quaternion slope = Quaternion::Euler(0, 0, 15);  // tilted across the car
        ground.transform().SetPositionAndRotation({0, -0.5f, 0}, slope);
        Car car = MakeCar(world, slope * Vector3{0, 0.6f, 0}, slope);
        // Brakes hold the car lengthways, so any movement that is left comes from the sideways
        // grip. On 15 degrees that grip has to balance tan 15° ≈ 0.27 of the load on the wheels.
        car.Brake(3000);
        world.StepSeconds(1);
        // Lowered only once the car has settled with its normal grip, so the slide starts from a
        // known place.
        for (WheelCollider* w : car.wheels)
            w->sidewaysFriction.stiffness = c.stiffness;
        const Vector3 start = car.body->position();
        world.StepSeconds(3);
        const float moved = Vector3::Distance(car.body->position(), start);
        if (c.slides) {
            EXPECT_GT(moved, 0.5f);
            WheelHit hit;
            ASSERT_TRUE(car.wheels[0]->GetGroundHit(hit));
            // The sign depends on which way the car slides, and only the amount matters here.
            EXPECT_GT(std::fabs(hit.sidewaysSlip), 0.05f);
        } else {
            EXPECT_LT(moved, 0.02f);
        }
    }
}

TEST(WheelColliderTest, WithoutCastsTheWheelRidesTheLastPlane) {
    testing::World world;
    MakeGround(world);
    Car car = MakeCar(world, {0, 1, 0});
    world.StepSeconds(3);
    const float height = car.body->position().y;
    // Switched off only after the car has settled, because the wheels then need a ground plane
    // from an earlier cast to go on using.
    for (WheelCollider* w : car.wheels)
        w->castGround = false;
    // A sleeping car would keep its height without using the wheels at all, so it is woken to make
    // the next second count.
    car.body->WakeUp();
    world.StepSeconds(1);
    EXPECT_NEAR(car.body->position().y, height, 0.002f);
    for (WheelCollider* w : car.wheels)
        EXPECT_TRUE(w->isGrounded());
}

TEST(WheelColliderTest, FrictionCurveAndSpinStep) {
    // Grip rises in a straight line to 1 at slip 0.4, falls to 0.5 at 0.8 and stays there; the
    // last value, 2, scales the result. Slip 0.2 gives 0.5 · 2 = 1 and slip 0.6 gives 0.75 · 2 =
    // 1.5. Only the size of the slip counts, so -0.4 equals 0.4.
    const WheelFrictionCurve curve{0.4f, 1, 0.8f, 0.5f, 2};
    struct Case {
        float slip, expect;
    };
    const Case cases[] = {{0, 0},       {0.2f, 1.0f}, {0.4f, 2.0f}, {-0.4f, 2.0f},
                          {0.6f, 1.5f}, {0.8f, 1.0f}, {5, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slip);
        EXPECT_NEAR(curve.Evaluate(c.slip), c.expect, 1e-5f);
    }
    // Brakes stop the spin but never reverse it.
    EXPECT_EQ(WheelCollider::SpinStep(10, 1, 0, 1000, 0, 0, 0.3f, 0.02f), 0);
    // The change in spin is torque · time / inertia: 100 · 0.02 / 1 takes 10 down to 8. The brake
    // of 1000 above would take away 20, more than there is, so it stops at 0. Below, a motor
    // torque of 100 on inertia 2 adds 1.
    EXPECT_NEAR(WheelCollider::SpinStep(10, 1, 0, 100, 0, 0, 0.3f, 0.02f), 8, 1e-5f);
    EXPECT_NEAR(WheelCollider::SpinStep(0, 2, 100, 0, 0, 0, 0.3f, 0.02f), 1, 1e-5f);
    // The ground pushing the car forward slows the wheel: torque F·r.
    EXPECT_NEAR(WheelCollider::SpinStep(0, 2, 0, 0, 0, 100, 0.5f, 0.02f), -0.5f, 1e-5f);
}

// --- Joints ------------------------------------------------------------------------------------

TEST(CharacterJointTest, HangingLimbStaysInsideItsCone) {
    testing::World world;
    SceneObject& upper = world.Create("UpperArm");
    upper.transform().SetPosition({0, 5, 0});
    auto& upperShape = upper.AddComponent<CapsuleCollider>();
    upperShape.direction = 0;
    upperShape.radius = 0.1f;
    upperShape.height = 1;
    auto& upperBody = upper.AddComponent<PhysicsBody>();
    // Holds the upper arm in place, so the forearm hangs from a fixed support.
    upperBody.isKinematic = true;

    SceneObject& lower = world.Create("Forearm");
    lower.transform().SetPosition({1, 5, 0});  // sticking out sideways
    auto& lowerShape = lower.AddComponent<CapsuleCollider>();
    lowerShape.direction = 0;
    lowerShape.radius = 0.1f;
    lowerShape.height = 1;
    auto& lowerBody = lower.AddComponent<PhysicsBody>();
    lowerBody.mass = 3;
    auto& joint = lower.AddComponent<CharacterJoint>();
    joint.connectedBody = &upperBody;
    // The left end of the forearm, at (0.5, 5, 0) in the world, which is also the right end of the
    // upper arm. The joint therefore starts without any error to correct.
    joint.anchor = {-0.5f, 0, 0};
    // The twist axis runs along the limb, so drooping is a swing, limited to 30 degrees, and not a
    // twist.
    joint.axis = {1, 0, 0};
    joint.swingAxis = {0, 1, 0};
    joint.swing1Limit = joint.swing2Limit = 30;
    joint.lowTwistLimit = -10;
    joint.highTwistLimit = 10;

    float maxAngle = 0;
    for (int i = 0; i < 150; ++i) {
        world.Step(1);
        const Vector3 along = lower.transform().rotation() * Vector3::right;
        // Sampled after each step, because an overshoot past the cone could be gone again by the
        // last one. The check below allows 4 degrees of it.
        maxAngle = std::max(maxAngle, Vector3::Angle(along, Vector3::right));
    }
    const Vector3 along = lower.transform().rotation() * Vector3::right;
    const float angle = Vector3::Angle(along, Vector3::right);
    EXPECT_GT(angle, 20);         // gravity pulls it down onto the limit
    EXPECT_LT(maxAngle, 30 + 4);  // and the cone holds it there
    EXPECT_LT(along.y, 0);        // drooping, not lifted
    // Still attached at the elbow.
    const Vector3 elbow = lower.transform().TransformPoint(joint.anchor);
    EXPECT_NEAR(Vector3::Distance(elbow, {0.5f, 5, 0}), 0, 0.01f);
    EXPECT_FALSE(joint.broken());
}

TEST(CharacterJointTest, OverloadedJointBreaks) {
    testing::World world;
    SceneObject& bob = world.Create("Bob");
    bob.transform().SetPosition({0, 3, 0});
    bob.AddComponent<SphereCollider>().radius = 0.2f;
    auto& body = bob.AddComponent<PhysicsBody>();
    body.mass = 50;
    auto& joint = bob.AddComponent<CharacterJoint>();  // to the world, above it
    // No connectedBody is set, so the sphere hangs from the fixed world point (0, 4, 0), 1 m above
    // its centre.
    joint.anchor = {0, 1, 0};
    // The weight is 50 · 9.81 ≈ 490 N, so merely hanging still is already too much for the joint.
    joint.breakForce = 100;  // less than its weight
    world.StepSeconds(1);
    EXPECT_TRUE(joint.broken());
    // There is no ground in this world. A second of free fall from y = 3 covers about 4.9 m and
    // ends near -1.9, while an intact joint would have kept the sphere near its start.
    EXPECT_LT(body.position().y, 0);  // fell
}

// --- Determinism -------------------------------------------------------------------------------

// A busy scene: a tumbling stack, a driving car, a swinging limb. Returns every body's pose bits.
std::vector<float> RunBusyScene() {
    testing::World world;
    MakeGround(world);
    // Fixes the order of the result: twelve crates, the car, then the sphere, with seven floats
    // each. The car's z is therefore at 12 · 7 + 2, which the determinism test reads and compares
    // with its start at -5.
    std::vector<PhysicsBody*> bodies;
    for (int i = 0; i < 12; ++i) {
        SceneObject& o = world.Create("Crate");
        // Neighbouring crates are 0.7 apart sideways and turned by different angles, so they land
        // unevenly on each other and produce many changing contacts.
        o.transform().SetPositionAndRotation({float(i % 3) * 0.7f, 0.6f + float(i) * 1.05f, 0},
                                             Quaternion::Euler(0, float(i) * 17, 5));
        o.AddComponent<BoxCollider>();
        bodies.push_back(&o.AddComponent<PhysicsBody>());
    }
    Car car = MakeCar(world, {6, 1, -5});
    bodies.push_back(car.body);
    car.Motor(350);
    car.wheels[0]->steerAngle = car.wheels[1]->steerAngle = 12;
    SceneObject& bob = world.Create("Bob");
    bob.transform().SetPosition({-4, 4, 0});
    bob.AddComponent<SphereCollider>().radius = 0.3f;
    bodies.push_back(&bob.AddComponent<PhysicsBody>());
    auto& joint = bob.AddComponent<CharacterJoint>();
    // Pins the sphere to the world point (-3, 5, 0), up and to the side of its start, so it begins
    // to swing at once.
    joint.anchor = {1, 1, 0};
    world.StepSeconds(4);
    std::vector<float> out;
    for (PhysicsBody* b : bodies) {
        const Vector3 p = b->position();
        const Quaternion q = b->rotation();
        // Written out one float at a time, so the vector has no padding bytes that could differ
        // between runs.
        out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    return out;
}

TEST(PhysicsDeterminismTest, TheSameRunTwiceIsBitwiseEqual) {
    const std::vector<float> a = RunBusyScene();
    const std::vector<float> b = RunBusyScene();
    // memcmp reads a.size() floats from both buffers, so the sizes have to agree before it runs.
    ASSERT_EQ(a.size(), b.size());
    // Compares bits, not values, which is stricter than ==: even 0 and -0 would count as
    // different.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    // And it did move: the car drove off.
    EXPECT_GT(std::fabs(a[12 * 7 + 2] + 5), 1);
}

}  // namespace
}  // namespace engine
