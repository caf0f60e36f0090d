// Bodies: resting on the ground, kinematic switching, our drag, force modes, centre of mass,
// sleep, freezes and teleports.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/physics/PhysicsFixtures.h"

namespace engine {
namespace {

using physics_test::MakeBody;
using physics_test::MakeGround;

// Where the lowest point of a shape is, for a body whose origin is at `y`.
struct RestCase {
    const char* name;
    ColliderShape shape;
    // Chooses a flat mesh instead of a box as ground, so the same shapes are also tested against
    // triangles.
    bool meshGround;
    // Half the shape's height: 0.5 for the box and sphere at their default size, and 1.8 / 2 = 0.9
    // for the capsule.
    float bottomBelowOrigin;  // m
};

TEST(PhysicsBodyTest, ShapesFallAndRestOnTheGround) {
    const RestCase cases[] = {
        {"box on box", ColliderShape::Box, false, 0.5f},
        {"sphere on box", ColliderShape::Sphere, false, 0.5f},
        {"capsule on box", ColliderShape::Capsule, false, 0.9f},
        {"box on mesh", ColliderShape::Box, true, 0.5f},
        {"capsule on mesh", ColliderShape::Capsule, true, 0.9f},
    };
    for (const RestCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::World world;
        if (c.meshGround) {
            SceneObject& g = world.Create("Ground");
            g.transform().SetLocalScale({20, 1, 20});
            g.AddComponent<MeshCollider>().primitive = "Plane";
        } else {
            MakeGround(world);
        }
        SceneObject& o = world.Create("Body");
        // Starts off centre in x and z, so a shape that is placed wrongly or slides shows up in
        // the x check.
        o.transform().SetPosition({1, 3, 2});
        if (c.shape == ColliderShape::Box) o.AddComponent<BoxCollider>();
        if (c.shape == ColliderShape::Sphere) o.AddComponent<SphereCollider>();
        if (c.shape == ColliderShape::Capsule) {
            auto& cap = o.AddComponent<CapsuleCollider>();
            cap.radius = 0.3f;
            cap.height = 1.8f;
        }
        auto& body = o.AddComponent<PhysicsBody>();
        body.mass = 70;
        // Stands like a character (a free capsule would topple).
        body.freezeRotationX = body.freezeRotationZ = c.shape == ColliderShape::Capsule;
        // The fall takes about 0.7 s; the rest is for settling and falling asleep.
        world.StepSeconds(4);
        const float bottom = o.transform().position().y - c.bottomBelowOrigin;
        EXPECT_NEAR(bottom, 0.0f, 0.001f);
        EXPECT_NEAR(o.transform().position().x, 1.0f, 0.005f);  // lands without sliding off
        EXPECT_TRUE(body.IsSleeping());
        // Exact comparison works because a sleeping body reports zero, not a small remainder.
        EXPECT_EQ(body.velocity(), Vector3::zero);
        EXPECT_EQ(body.angularVelocity(), Vector3::zero);
    }
}

TEST(PhysicsBodyTest, KinematicMidFallHoldsThenFallsFromRest) {
    testing::World world;
    // Ground this far down cannot be reached, so nothing but gravity and the switches changes the
    // motion.
    MakeGround(world, -100);
    PhysicsBody& body = MakeBody<SphereCollider>(world, {0, 10, 0});
    world.Step(25);
    EXPECT_LT(body.velocity().y, -4.0f);
    body.SetKinematic(true);
    // The height is read one step after the switch, when the body is already held, and must then
    // stay exactly the same.
    world.Step(1);
    const float held = body.transform().position().y;
    world.Step(25);
    EXPECT_EQ(body.transform().position().y, held);
    EXPECT_EQ(body.velocity(), Vector3::zero);

    // The speed from before the hold must be gone. If it came back, the result after ten steps
    // would be near -6.9 m/s instead of -1.96.
    body.SetKinematic(false);
    world.Step(10);
    // From rest: ten steps of gravity, v = g·t.
    EXPECT_NEAR(body.velocity().y, -9.81f * 0.2f, 1e-3f);
    EXPECT_LT(body.transform().position().y, held);
}

TEST(PhysicsBodyTest, GravityIsTheWorldsAndCanBeSwitchedPerBody) {
    testing::World world;
    EXPECT_EQ(Physics::gravity(), (Vector3{0, -9.81f, 0}));
    Physics::SetGravity({0, -2, 0});
    PhysicsBody& falling = MakeBody<SphereCollider>(world, {0, 0, 0});
    // Placed 5 m away so the two spheres never touch and the floating one can be compared with
    // exact zero.
    PhysicsBody& floating = MakeBody<SphereCollider>(world, {5, 0, 0});
    floating.SetGravity(false);
    world.Step(10);
    EXPECT_NEAR(falling.velocity().y, -2 * 0.2f, 1e-4f);
    EXPECT_EQ(floating.velocity(), Vector3::zero);
    // One bad component rejects the whole vector, so the earlier gravity stays in force.
    Physics::SetGravity({NAN, 0, 0});  // ignored
    EXPECT_EQ(Physics::gravity(), (Vector3{0, -2, 0}));
}

TEST(PhysicsBodyTest, KinematicBodyFollowsItsTransformAndPushes) {
    testing::World world;
    MakeGround(world);
    PhysicsBody& crate = MakeBody<BoxCollider>(world, {0, 0.5f, 0});
    BoxCollider* pusherBox = nullptr;
    PhysicsBody& pusher = MakeBody<BoxCollider>(world, {-2, 0.5f, 0}, &pusherBox);
    pusher.SetKinematic(true);
    world.Step(10);
    // Fifty moves of 0.04 take the pusher from x = -2 to 0. The boxes touch when it reaches -1,
    // and at the end the crate's centre must be about one box width ahead, near x = 1.
    for (int i = 0; i < 50; ++i) {
        pusher.MovePosition(pusher.position() + Vector3{0.04f, 0, 0});
        world.Step(1);
    }
    EXPECT_NEAR(pusher.transform().position().x, 0.0f, 1e-4f);
    EXPECT_GT(crate.position().x, 0.9f);  // shoved ahead of the pusher
    // A kinematic body also follows its transform.
    pusher.transform().SetPosition({-5, 0.5f, 3});
    // The changed transform reaches the body during a step, so the position is compared after one.
    world.Step(1);
    EXPECT_EQ(pusher.position(), (Vector3{-5, 0.5f, 3}));
}

// Each step multiplies the velocity by 1 - drag * 0.02. With drag 0.5 the factor is 0.99, and
// after 30 steps 10 m/s has become about 7.4.
TEST(PhysicsBodyTest, DragFollowsOurFormula) {
    struct Case {
        const char* name;
        float drag, angularDrag;
        int steps;
    };
    const Case cases[] = {{"none", 0, 0, 20},
                          {"light", 0.5f, 0.2f, 30},
                          {"heavy", 5, 3, 10},
                          {"beyond one step", 80, 60, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::World world;
        PhysicsBody& body = MakeBody<SphereCollider>(world, {0, 0, 0});
        body.useGravity = false;
        body.drag = c.drag;
        body.angularDrag = c.angularDrag;
        body.SetVelocity({10, 0, -4});
        body.SetAngularVelocity({0, 3, 0});
        world.Step(c.steps);
        // The factor stops at 0. Drag 80 would give 1 - 1.6 = -0.6, which would throw the body
        // backwards; clamped, it simply stops.
        const float k = std::pow(std::max(0.0f, 1 - c.drag * 0.02f), float(c.steps));
        const float ka = std::pow(std::max(0.0f, 1 - c.angularDrag * 0.02f), float(c.steps));
        EXPECT_NEAR(body.velocity().x, 10 * k, 1e-4f);
        EXPECT_NEAR(body.velocity().z, -4 * k, 1e-4f);
        EXPECT_NEAR(body.angularVelocity().y, 3 * ka, 1e-4f);
    }
}

// Force and impulse are divided by mass or inertia, the other two modes are not; force and
// acceleration are also scaled by the step time. On 2 kg, 10 gives 0.1 m/s as a force, 5 as an
// impulse, 0.2 as an acceleration and 10 as a velocity change.
TEST(PhysicsBodyTest, ForceModesGiveTheirVelocityChange) {
    struct Case {
        const char* name;
        ForceMode mode;
        float expectLinear;   // m/s from 10 N-ish along x on 2 kg in one 0.02 s step
        float expectAngular;  // rad/s from 10 along y with inertia 4 kg·m²
    };
    const Case cases[] = {
        {"force", ForceMode::Force, 10.0f / 2 * 0.02f, 10.0f / 4 * 0.02f},
        {"impulse", ForceMode::Impulse, 10.0f / 2, 10.0f / 4},
        {"acceleration", ForceMode::Acceleration, 10 * 0.02f, 10 * 0.02f},
        {"velocity change", ForceMode::VelocityChange, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::World world;
        PhysicsBody& body = MakeBody<SphereCollider>(world, {0, 0, 0});
        body.useGravity = false;
        body.mass = 2;
        body.angularDrag = 0;
        // Raised so that the 10 rad/s of the last case is not cut off by the limit on spin.
        body.maxAngularVelocity = 100;
        body.SetInertiaTensor({4, 4, 4});
        world.Step(1);
        body.AddForce({10, 0, 0}, c.mode);
        body.AddTorque({0, 10, 0}, c.mode);
        world.Step(1);
        EXPECT_NEAR(body.velocity().x, c.expectLinear, 1e-4f);
        EXPECT_NEAR(body.angularVelocity().y, c.expectAngular, 1e-4f);
    }
    testing::World world;
    PhysicsBody& body = MakeBody<SphereCollider>(world, {0, 0, 0});
    body.useGravity = false;
    body.transform().SetRotation(Quaternion::Euler(0, 90, 0));
    world.Step(1);
    body.AddRelativeForce({0, 0, 1}, ForceMode::VelocityChange);  // local forward = world +x
    world.Step(1);
    EXPECT_NEAR(body.velocity().x, 1, 1e-5f);
    EXPECT_NEAR(body.velocity().z, 0, 1e-5f);
}

TEST(PhysicsBodyTest, ForceAtAPositionAlsoTurns) {
    testing::World world;
    PhysicsBody& body = MakeBody<SphereCollider>(world, {0, 0, 0});
    body.useGravity = false;
    body.angularDrag = 0;
    body.SetInertiaTensor({1, 1, 1});
    world.Step(1);
    // 1 N·s one metre to the right, pushing forward: the body turns by r × J.
    body.AddForceAtPosition({0, 0, 1}, {1, 0, 0}, ForceMode::Impulse);
    world.Step(1);
    // The cross product is (0, -1, 0), and with an inertia of 1 the spin is -1 rad/s about y. The
    // pushed point therefore moves at 1 + 1 = 2 m/s, twice as fast as the centre.
    const Vector3 expect = Vector3::Cross({1, 0, 0}, {0, 0, 1});
    EXPECT_NEAR(body.angularVelocity().y, expect.y, 1e-5f);
    EXPECT_NEAR(body.velocity().z, 1, 1e-5f);
    // The pushed point moves faster than the centre: v + ω × r.
    EXPECT_NEAR(body.GetPointVelocity({1, 0, 0}).z, 1 - expect.y, 1e-4f);
}

TEST(PhysicsBodyTest, MovingTheCentreOfMassKeepsTheInertia) {
    testing::World world;
    BoxCollider* box = nullptr;
    PhysicsBody& body = MakeBody<BoxCollider>(world, {0, 0, 0}, &box);
    box->size = {2, 1, 1};
    body.mass = 3;
    body.useGravity = false;
    body.angularDrag = 0;
    world.Step(1);
    // For a solid box, the inertia about an axis is mass / 12 times the sum of the squares of the
    // other two sides: 0.5 about x and 1.25 about y.
    const Vector3 inertia = body.inertiaTensor();
    EXPECT_NEAR(inertia.x, 3.0f / 12 * (1 + 1), 1e-3f);
    EXPECT_NEAR(inertia.y, 3.0f / 12 * (4 + 1), 1e-3f);
    EXPECT_EQ(body.centerOfMass(), Vector3::zero);

    // A vehicle kit moves the centre several times within one step.
    body.SetCenterOfMass({0.5f, 0, 0});
    body.SetCenterOfMass({0, -0.3f, 0});
    body.SetCenterOfMass({0.2f, -0.1f, 0});
    world.Step(1);
    // The tensor stays exactly as it was; moving the centre adds no term for the offset.
    EXPECT_EQ(body.inertiaTensor(), inertia);
    // Each call replaces the one before. If offsets were added up, the centre would be at (0.7,
    // -0.4, 0).
    EXPECT_EQ(body.centerOfMass(), (Vector3{0.2f, -0.1f, 0}));
    EXPECT_NEAR(body.worldCenterOfMass().x, 0.2f, 1e-6f);
    EXPECT_NEAR(body.position().x, 0.0f, 1e-6f);  // the object does not jump
    // An angular impulse of 1 on an inertia of 1.25 gives 0.8 rad/s, so the kept tensor is also
    // the one used for motion.
    body.AddTorque({0, 1, 0}, ForceMode::Impulse);
    world.Step(1);
    EXPECT_NEAR(body.angularVelocity().y, 1 / inertia.y, 1e-4f);

    body.SetInertiaTensor({1, 2, 3});
    world.Step(1);
    EXPECT_EQ(body.inertiaTensor(), (Vector3{1, 2, 3}));
    // Returns the centre to the one computed from the shape, but leaves a tensor set by hand
    // alone: the two overrides are independent.
    body.ResetCenterOfMass();
    world.Step(1);
    EXPECT_EQ(body.centerOfMass(), Vector3::zero);
    EXPECT_EQ(body.inertiaTensor(), (Vector3{1, 2, 3}));  // still the set one
}

// Colliders on child objects belong to the nearest body above them, here the one on the root. They
// are added after the body, and the next step must still include them. With volumes 1 and 3 at z =
// 1 and -1, the centre is at -2 / 4 = -0.5.
TEST(PhysicsBodyTest, CompoundCentreOfMassWeighsTheShapes) {
    testing::World world;
    SceneObject& root = world.Create("Car");
    auto& body = root.AddComponent<PhysicsBody>();
    body.useGravity = false;
    SceneObject& front = world.Create("Front", &root);
    front.transform().SetLocalPosition({0, 0, 1});
    front.AddComponent<BoxCollider>().size = {1, 1, 1};
    SceneObject& back = world.Create("Back", &root);
    back.transform().SetLocalPosition({0, 0, -1});
    back.AddComponent<BoxCollider>().size = {1, 1, 3};  // three times the volume
    world.Step(1);
    EXPECT_NEAR(body.centerOfMass().z, (1 * 1 + 3 * -1) / 4.0f, 1e-5f);
    EXPECT_EQ(front.GetComponent<BoxCollider>()->attachedBody(), &body);
}

TEST(PhysicsBodyTest, SleepingBodiesReadZeroAndWakeOnForce) {
    testing::World world;
    MakeGround(world);
    PhysicsBody& body = MakeBody<BoxCollider>(world, {0, 0.6f, 0});
    world.StepSeconds(3);
    ASSERT_TRUE(body.IsSleeping());
    EXPECT_EQ(body.velocity(), Vector3::zero);
    // The force wakes the body at once, before a step runs. For one step on 1 kg it gives nearly
    // 10 m/s upwards, a flight of about 2 s, so 4 s is enough to land and sleep again.
    body.AddForce({0, 500, 0});
    EXPECT_FALSE(body.IsSleeping());
    world.Step(1);
    EXPECT_GT(body.velocity().y, 0);
    world.StepSeconds(4);
    EXPECT_TRUE(body.IsSleeping());
    body.WakeUp();
    world.Step(1);
    EXPECT_FALSE(body.IsSleeping());
    // Sleep also acts at once, and the next step must not wake a body that rests undisturbed.
    body.Sleep();
    EXPECT_TRUE(body.IsSleeping());
    world.Step(1);
    EXPECT_TRUE(body.IsSleeping());
}

// Freezing an axis blocks what the simulation would do to it, while MoveRotation may still tilt
// the body about that axis.
TEST(PhysicsBodyTest, FrozenRotationIgnoresTorqueButNotCode) {
    testing::World world;
    PhysicsBody& body = MakeBody<CapsuleCollider>(world, {0, 0, 0});
    body.useGravity = false;
    body.freezeRotationX = body.freezeRotationZ = true;
    body.angularDrag = 0;
    world.Step(1);
    body.AddTorque({5, 5, 5}, ForceMode::VelocityChange);
    world.Step(1);
    EXPECT_EQ(body.angularVelocity().x, 0);
    EXPECT_EQ(body.angularVelocity().z, 0);
    EXPECT_NEAR(body.angularVelocity().y, 5, 1e-4f);
    // Clears the spin about y, which would otherwise add to the rotation being checked.
    body.SetAngularVelocity(Vector3::zero);
    body.MoveRotation(Quaternion::Euler(30, 0, 0));
    world.Step(1);
    EXPECT_NEAR(Quaternion::Angle(body.rotation(), Quaternion::Euler(30, 0, 0)), 0, 0.01f);
    EXPECT_NEAR(Quaternion::Angle(body.transform().rotation(), Quaternion::Euler(30, 0, 0)), 0,
                0.01f);
}

TEST(PhysicsBodyTest, TransformTeleportKeepsVelocity) {
    testing::World world;
    PhysicsBody& body = MakeBody<SphereCollider>(world, {0, 0, 0});
    body.useGravity = false;
    body.SetVelocity({1, 0, 0});
    world.Step(5);
    // The jump must not be read as motion, which would mean a speed near 5000 m/s. The body keeps
    // its 1 m/s and moves 0.02 m on from the new place in the next step.
    body.transform().SetPosition({100, 5, 0});
    world.Step(1);
    EXPECT_NEAR(body.position().x, 100.02f, 1e-4f);
    EXPECT_NEAR(body.velocity().x, 1, 1e-6f);
    EXPECT_EQ(body.position().y, 5);
}

TEST(PhysicsBodyTest, ChildBodiesAreWrittenAfterTheirParents) {
    // A ragdoll-like chain: each link is a body under the previous one.
    testing::World world;
    SceneObject& a = world.Create("A");
    a.AddComponent<SphereCollider>();
    a.AddComponent<PhysicsBody>().useGravity = false;
    SceneObject& b = world.Create("B", &a);
    // Two metres apart, the spheres do not touch, so neither changes the other's motion.
    b.transform().SetLocalPosition({0, -2, 0});
    b.AddComponent<SphereCollider>();
    auto& bb = b.AddComponent<PhysicsBody>();
    bb.useGravity = false;
    a.GetComponent<PhysicsBody>()->SetVelocity({1, 0, 0});
    // Writing a parent's transform also moves its children. The child's own result must therefore
    // be written after it; in the other order B would be carried along to x = 0.2.
    bb.SetVelocity({0, 0, 1});
    world.Step(10);
    EXPECT_NEAR(a.transform().position().x, 0.2f, 1e-4f);
    EXPECT_NEAR(b.transform().position().x, 0.0f, 1e-4f);  // its own motion only
    EXPECT_NEAR(b.transform().position().z, 0.2f, 1e-4f);
}

// An invalid value leaves the old one in place as a whole: the NaN in x does not let the zeros in
// y and z through. With no gravity the velocity can be compared exactly.
TEST(PhysicsBodyTest, SetterInputThatIsNotFiniteIsIgnored) {
    testing::World world;
    PhysicsBody& body = MakeBody<SphereCollider>(world, {0, 0, 0});
    body.useGravity = false;
    body.SetVelocity({1, 2, 3});
    body.SetVelocity({NAN, 0, 0});
    body.AddForce({INFINITY, 0, 0});
    body.MovePosition({0, NAN, 0});
    body.mass = -4;  // ignored, the old mass stays
    world.Step(1);
    EXPECT_EQ(body.velocity(), (Vector3{1, 2, 3}));
    EXPECT_TRUE(Mathf::IsFinite(body.position()));
}

}  // namespace
}  // namespace engine
