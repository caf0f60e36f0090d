// Scene queries: rays, swept spheres and overlaps with masks, triggers, start-inside; the exact
// shape tests under them; layer names.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/ShapeQueries.h"
#include "tests/physics/PhysicsFixtures.h"

namespace engine {
namespace {

using physics_test::MakeBody;
using physics_test::MakeGround;

// Along +z from (0, 1, 0): an "Ignore Raycast" box at z 1.5..2.5, a trigger sphere at z 2.5..3.5
// and a wall at z 4.5..5.5.
class QueryScene : public ::testing::Test {
protected:
    // The creation order matters: OverlapSphereFindsTouchingColliders reads its results by index
    // in registration order. The ground's top is at y = 0, so rays along z at y = 1 run parallel
    // to it and miss it.
    void SetUp() override {
        MakeGround(world);
        SceneObject& ignored = world.Create("Ignored");
        ignored.SetLayer(Layers::IgnoreRaycast);
        ignored.transform().SetPosition({0, 1, 2});
        ignoredBox = &ignored.AddComponent<BoxCollider>();
        SceneObject& zone = world.Create("Zone");
        zone.transform().SetPosition({0, 1, 3});
        trigger = &zone.AddComponent<SphereCollider>();
        trigger->isTrigger = true;
        SceneObject& w = world.Create("Wall");
        w.transform().SetPosition({0, 1, 5});
        wall = &w.AddComponent<BoxCollider>();
    }

    testing::World world;
    BoxCollider* ignoredBox = nullptr;
    SphereCollider* trigger = nullptr;
    BoxCollider* wall = nullptr;
};

TEST_F(QueryScene, RaycastHonoursMasksAndTriggers) {
    struct Case {
        const char* name;
        Vector3 origin, direction;
        float maxDistance;
        uint32_t mask;
        QueryTriggers triggers;
        const char* expectName;  // nullptr: no hit
        // Read only when a hit is expected; the rows without one leave it at 0.
        float expectDistance;
    };
    // The three targets lie on one line, so mask and trigger setting decide which is the nearest
    // left: Ignored at 1.5, Zone at 2.5 or Wall at 4.5. Distances are in metres whatever the
    // direction's length, so (0, 0, 7) still gives 4.5. Looking back from z = 5, the ray meets the
    // far face of Ignored at z = 2.5, again 2.5 m away.
    const Case cases[] = {
        {"default skips triggers and Ignore Raycast",
         {0, 1, 0},
         {0, 0, 1},
         Mathf::Infinity,
         kDefaultRaycastLayers,
         QueryTriggers::Ignore,
         "Wall",
         4.5f},
        {"triggers on request",
         {0, 1, 0},
         {0, 0, 1},
         Mathf::Infinity,
         kDefaultRaycastLayers,
         QueryTriggers::Collide,
         "Zone",
         2.5f},
        {"every layer",
         {0, 1, 0},
         {0, 0, 1},
         Mathf::Infinity,
         kAllLayers,
         QueryTriggers::Collide,
         "Ignored",
         1.5f},
        {"unnormalised direction",
         {0, 1, 0},
         {0, 0, 7},
         Mathf::Infinity,
         kDefaultRaycastLayers,
         QueryTriggers::Ignore,
         "Wall",
         4.5f},
        {"mask without the wall's layer",
         {0, 1, 0},
         {0, 0, 1},
         Mathf::Infinity,
         1u << Layers::Water,
         QueryTriggers::Collide,
         nullptr,
         0},
        {"too short",
         {0, 1, 0},
         {0, 0, 1},
         4.4f,
         kDefaultRaycastLayers,
         QueryTriggers::Ignore,
         nullptr,
         0},
        {"zero direction hits nothing",
         {0, 1, 0},
         {0, 0, 0},
         Mathf::Infinity,
         kAllLayers,
         QueryTriggers::Collide,
         nullptr,
         0},
        {"starting inside the wall skips it",
         {0, 1, 5},
         {0, 0, 1},
         Mathf::Infinity,
         kAllLayers,
         QueryTriggers::Collide,
         nullptr,
         0},
        {"inside the wall looking back",
         {0, 1, 5},
         {0, 0, -1},
         Mathf::Infinity,
         kAllLayers,
         QueryTriggers::Ignore,
         "Ignored",
         2.5f},
        {"straight down to the ground",
         {3, 4, 0},
         {0, -1, 0},
         Mathf::Infinity,
         kAllLayers,
         QueryTriggers::Ignore,
         "Ground",
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        const bool got =
            Physics::Raycast(c.origin, c.direction, hit, c.maxDistance, c.mask, c.triggers);
        // Hit or miss has to be settled first, because after a miss the fields of hit are not
        // meant to be read. A failed ASSERT ends the whole test, not just this case.
        ASSERT_EQ(got, c.expectName != nullptr);
        if (!got) continue;
        EXPECT_EQ(hit.sceneObject()->name(), c.expectName);
        EXPECT_NEAR(hit.distance, c.expectDistance, 1e-5f);
        // Normalised here because one row passes a direction of length 7, and distance times that
        // would land far beyond the hit point.
        const Vector3 d = c.direction.normalized();
        EXPECT_NEAR(Vector3::Distance(hit.point, c.origin + d * hit.distance), 0, 1e-5f);
        EXPECT_NEAR(Vector3::Dot(hit.normal, d), -1, 1e-5f);  // all faces met head on
        // None of the colliders in this scene has a PhysicsBody on it or on a parent, so the hit
        // reports none.
        EXPECT_EQ(hit.body, nullptr);
    }
}

TEST_F(QueryScene, RaycastAllIsSortedAndSphereCastStopsAtTheSurface) {
    std::vector<RaycastHit> hits;
    ASSERT_EQ(Physics::RaycastAll({0, 1, 0}, {0, 0, 1}, hits, Mathf::Infinity, kAllLayers,
                                  QueryTriggers::Collide),
              3);
    EXPECT_EQ(hits[0].collider, ignoredBox);
    EXPECT_EQ(hits[1].collider, trigger);
    EXPECT_EQ(hits[2].collider, wall);
    // With the default mask and trigger setting, the Ignore Raycast box and the trigger drop out
    // and only the wall is counted.
    EXPECT_EQ(Physics::RaycastAll({0, 1, 0}, {0, 0, 1}, hits), 1);

    RaycastHit hit;
    ASSERT_TRUE(Physics::SphereCast({0, 1, 0}, 0.25f, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, wall);
    // The wall's face is at 4.5 and the sphere touches it one radius earlier: 4.5 - 0.25 = 4.25.
    EXPECT_NEAR(hit.distance, 4.25f, 1e-5f);  // how far the centre travelled
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-5f);    // on the wall
    EXPECT_NEAR(hit.normal.z, -1, 1e-5f);
    // Overlapping the wall at the start: it is skipped.
    EXPECT_FALSE(Physics::SphereCast({0, 1, 4.3f}, 0.25f, {0, 0, 1}, hit));
    // Grazing past the wall's edge.
    EXPECT_TRUE(Physics::SphereCast({0.7f, 1, 0}, 0.25f, {0, 0, 1}, hit));
    // The wall ends at x = 0.5. A centre at 0.7 passes 0.2 from the edge, within the 0.25 radius,
    // while one at 0.8 passes 0.3 from it and misses.
    EXPECT_FALSE(Physics::SphereCast({0.8f, 1, 0}, 0.25f, {0, 0, 1}, hit));
    // A sweep without a direction is a miss, just as a ray without one is.
    EXPECT_FALSE(Physics::SphereCast({0, 1, 0}, 0.25f, Vector3::zero, hit));
}

TEST_F(QueryScene, OverlapSphereFindsTouchingColliders) {
    std::vector<Collider*> found;
    // The sphere covers z 3.3 to 4.3. That reaches into the trigger, which ends at 3.5, but stops
    // short of the wall at 4.5.
    EXPECT_EQ(Physics::OverlapSphere({0, 1, 3.8f}, 0.5f, found), 0);  // the trigger is ignored
    EXPECT_EQ(Physics::OverlapSphere({0, 1, 3.8f}, 0.5f, found, kAllLayers, QueryTriggers::Collide),
              1);
    EXPECT_EQ(found[0], trigger);
    // 4 + 0.5 is exactly the wall's face at 4.5, so bare touching counts as an overlap.
    EXPECT_EQ(Physics::OverlapSphere({0, 1, 4}, 0.5f, found), 1);  // touching the wall's face
    // Slot 0 held the trigger after the previous call, so this passes only if a query replaces the
    // list instead of adding to it.
    EXPECT_EQ(found[0], wall);
    // A radius of 2.1 around z = 3.5 covers z 1.4 to 5.6 and reaches down to y = -1.1, enough to
    // take in the ground as well as the three targets.
    EXPECT_EQ(Physics::OverlapSphere({0, 1, 3.5f}, 2.1f, found, kAllLayers, QueryTriggers::Collide),
              4);
    // Registration order: ground, ignored, zone, wall.
    EXPECT_EQ(found[1], ignoredBox);
    EXPECT_EQ(found[3], wall);
    EXPECT_TRUE(Physics::CheckSphere({0, 1, 4}, 0.6f));
    EXPECT_FALSE(Physics::CheckSphere({0, 1, 2}, 0.1f));  // only the Ignore Raycast box
    EXPECT_TRUE(Physics::CheckSphere({0, 1, 2}, 0.1f, kAllLayers));
}

TEST(PhysicsQueryTest, BodiesAndDisabledCollidersAndMeshes) {
    testing::World world;
    SceneObject& ground = world.Create("Terrain");
    // Scaling the plane tests that mesh queries work in world space; the sphere cast at (10, 10)
    // further down relies on the terrain reaching that far.
    ground.transform().SetLocalScale({10, 1, 10});
    ground.AddComponent<MeshCollider>().primitive = "Plane";
    SceneObject& car = world.Create("Car");
    car.transform().SetPosition({0, 3, 0});
    auto& body = car.AddComponent<PhysicsBody>();
    body.isKinematic = true;
    SceneObject& shell = world.Create("Shell", &car);
    // Puts the shell at (0, 3, 2) in the world. Its top is at y = 3.5, which a ray starting at y =
    // 10 meets after 6.5 m.
    shell.transform().SetLocalPosition({0, 0, 2});
    auto& shellBox = shell.AddComponent<BoxCollider>();

    RaycastHit hit;
    // No step has run since the objects were created, so queries must already see new colliders.
    ASSERT_TRUE(Physics::Raycast({0, 10, 2}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, &shellBox);
    // The collider and the scene object are the child's, but the body is the one found on its
    // parent.
    EXPECT_EQ(hit.body, &body);
    EXPECT_EQ(hit.sceneObject(), &shell);
    EXPECT_NEAR(hit.distance, 6.5f, 1e-5f);

    // Disabling takes effect for the very next query, without a step in between. The ray then goes
    // on to the terrain at y = 0.
    shellBox.SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast({0, 10, 2}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.sceneObject(), &ground);
    EXPECT_NEAR(hit.distance, 10, 1e-5f);
    // A mesh hit names the triangle that was struck, so the index cannot be negative.
    EXPECT_GE(hit.triangleIndex, 0);
    // Both faces of a mesh count: from below too, the normal facing the ray.
    ASSERT_TRUE(Physics::Raycast({1, -2, 1}, {0, 1, 0}, hit));
    // The ray travels upwards, so a normal facing it points down.
    EXPECT_NEAR(hit.normal.y, -1, 1e-5f);
    ASSERT_TRUE(Physics::SphereCast({10, 5, 10}, 0.5f, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    // The centre is 0.2 above the plane with a radius of 0.5, so the sphere already overlaps the
    // terrain. The start-inside rule skips it and nothing else is in the way.
    EXPECT_FALSE(Physics::SphereCast({10, 0.2f, 10}, 0.5f, {1, 0, 0}, hit));  // starts in it

    shellBox.SetEnabled(true);
    car.transform().SetPosition({20, 3, 0});  // moved: seen after the next step
    world.Step(1);
    // The limit of 9 ends the ray at y = 1, above the terrain at y = 0. Only the shell can answer,
    // which makes a miss here and a hit at x = 20 proof that it moved.
    EXPECT_FALSE(Physics::Raycast({0, 10, 2}, {0, -1, 0}, hit, 9));
    EXPECT_TRUE(Physics::Raycast({20, 10, 2}, {0, -1, 0}, hit, 9));
}

TEST(PhysicsQueryTest, GroundRayFindsTheGroundUnderARestingCapsule) {
    // The player's ground check: 0.1 m long from 0.1 m above the feet.
    testing::World world;
    MakeGround(world);
    CapsuleCollider* capsule = nullptr;
    PhysicsBody& body = MakeBody<CapsuleCollider>(world, {0, 1.5f, 0}, &capsule);
    capsule->radius = 0.3f;
    capsule->height = 1.8f;
    // Keeps the capsule upright. If it tipped over, the point 0.9 below its centre would no longer
    // be its feet.
    body.freezeRotationX = body.freezeRotationZ = true;
    world.StepSeconds(3);
    // Half of the 1.8 m height lies below the centre.
    const Vector3 feet = body.position() - Vector3{0, 0.9f, 0};
    RaycastHit hit;
    // The ray starts inside the capsule, so it finds the ground only because a collider around the
    // start point is skipped. It ends level with the feet, so a capsule hovering above the ground
    // would fail here.
    ASSERT_TRUE(Physics::Raycast(feet + Vector3{0, 0.1f, 0}, Vector3::down, hit, 0.1f));
    EXPECT_EQ(hit.sceneObject()->name(), "Ground");
}

TEST(PhysicsQueryTest, LayerNamesAndMasks) {
    struct Case {
        const char* name;
        int layer;
    };
    // Fixes the layer numbers as well as the names. An unknown name gives -1, which the loop then
    // does not try to turn back into a name.
    const Case cases[] = {{"Default", 0},  {"Ignore Raycast", 2}, {"Water", 4},    {"UI", 5},
                          {"Player", 8},   {"Ragdoll", 9},        {"Vehicle", 10}, {"NPC", 11},
                          {"Minimap", 12}, {"Nope", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Physics::NameToLayer(c.name), c.layer);
        if (c.layer >= 0) {
            EXPECT_EQ(Physics::LayerToName(c.layer), c.name);
        }
    }
    EXPECT_EQ(Physics::LayerToName(40), "");
    EXPECT_EQ(Physics::NameToLayer(""), -1);
    // An unknown name adds no bit to the mask, so only layers 8 and 11 remain.
    EXPECT_EQ(Physics::GetMask("Player", "NPC", "Nope"), (1u << 8) | (1u << 11));
}

// --- The exact shape tests ---------------------------------------------------------------------

TEST(ShapeQueryTest, RaysAgainstPrimitives) {
    using namespace shapes;
    struct Case {
        const char* name;
        Dims dims;
        Vector3 origin, direction;
        // Two separate answers: starting inside a shape is not a hit, but it is reported through
        // the inside flag. A plain miss leaves both false.
        bool expectHit, expectInside;
        float expectDistance;
        Vector3 expectNormal;
    };
    Dims box;
    box.kind = Kind::Box;
    // Half sizes, so the faces are at 1, 2 and 3 from the centre. From x = 5 the +x face is 4
    // away, and from z = -10 the -z face is 7 away.
    box.halfExtents = {1, 2, 3};
    Dims sphere;
    sphere.kind = Kind::Sphere;
    sphere.radius = 1;
    Dims capsule;
    capsule.kind = Kind::Capsule;
    capsule.radius = 0.5f;
    // Half the length of the straight part only; the round caps add the radius. The capsule
    // therefore ends at y = 1.5, which a ray from y = 5 meets after 3.5, and a ray crossing at y =
    // 1.6 misses.
    capsule.halfHeight = 1;
    capsule.axis = 1;
    const Case cases[] = {
        {"box +x face", box, {5, 0, 0}, {-1, 0, 0}, true, false, 4, {1, 0, 0}},
        {"box -z face", box, {0, 1, -10}, {0, 0, 1}, true, false, 7, {0, 0, -1}},
        {"box miss", box, {5, 2.5f, 0}, {-1, 0, 0}, false, false, 0, {}},
        {"box from inside", box, {0, 0, 0}, {1, 0, 0}, false, true, 0, {}},
        {"box pointing away", box, {5, 0, 0}, {1, 0, 0}, false, false, 0, {}},
        {"sphere", sphere, {0, 0, -3}, {0, 0, 1}, true, false, 2, {0, 0, -1}},
        {"sphere inside", sphere, {0, 0.5f, 0}, {0, 0, 1}, false, true, 0, {}},
        {"capsule side", capsule, {-3, 0.5f, 0}, {1, 0, 0}, true, false, 2.5f, {-1, 0, 0}},
        {"capsule cap", capsule, {0, 5, 0}, {0, -1, 0}, true, false, 3.5f, {0, 1, 0}},
        {"capsule along its axis from below",
         capsule,
         {0, -4, 0},
         {0, 1, 0},
         true,
         false,
         2.5f,
         {0, -1, 0}},
        {"capsule graze miss", capsule, {-3, 1.6f, 0}, {1, 0, 0}, false, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hit hit;
        // Reset for each case, so a true left by one row cannot carry over into the next.
        bool inside = false;
        const bool got = RayShape(c.dims, {0, 0, 0}, Quaternion::identity, c.origin, c.direction,
                                  100, hit, inside);
        EXPECT_EQ(got, c.expectHit);
        EXPECT_EQ(inside, c.expectInside);
        if (!got) continue;
        EXPECT_NEAR(hit.distance, c.expectDistance, 1e-5f);
        EXPECT_NEAR(Vector3::Distance(hit.normal, c.expectNormal), 0, 1e-5f);
    }
    // A turned, moved box: the same face seen from the world.
    Hit hit;
    bool inside;
    // The quarter turn about y swaps the x and z extents. The near face is at 10 - 1 = 9; had the
    // half size of 3 still lain along z, the distance would be 7.
    ASSERT_TRUE(RayShape(box, {10, 0, 0}, Quaternion::Euler(0, 90, 0), {10, 0, -10}, {0, 0, 1}, 100,
                         hit, inside));
    EXPECT_NEAR(hit.distance, 9, 1e-4f);  // local x (half 1) now lies along world z
    EXPECT_NEAR(hit.normal.z, -1, 1e-5f);
}

TEST(ShapeQueryTest, SweptSpheresAgainstBoxesAndTriangles) {
    using namespace shapes;
    // Half extents of the box. The cast takes no position for it: the box is centred on the
    // origin.
    const Vector3 h{1, 1, 1};
    struct Case {
        const char* name;
        Vector3 origin, direction;
        bool expectHit;
        float expectDistance;
    };
    const float r = 0.5f;
    // From (-2, -2) to the edge at (-1, -1) is √2, and the sphere touches one radius sooner, after
    // about 0.914.
    const float diag = std::sqrt(2.0f) - r;  // edge-on along (1, 1, 0)
    // Padding the box by the radius is not enough, because edges and corners are rounded. At x =
    // 1.3 the centre is 0.3 beside the face, so it stops √(0.25 - 0.09) = 0.4 short of z = -1,
    // after 3.6. At (1.45, 1.45) it lies within the padded 1.5, yet 0.64 from the edge, and
    // misses.
    const Case boxCases[] = {
        {"face", {0, 0, -5}, {0, 0, 1}, true, 3.5f},
        {"edge region", {1.3f, 0, -5}, {0, 0, 1}, true, 5 - 1 - std::sqrt(r * r - 0.09f)},
        {"past the edge", {1.6f, 0, -5}, {0, 0, 1}, false, 0},
        {"edge on, diagonally", {-2, -2, 0}, Vector3{1, 1, 0}.normalized(), true, diag},
        {"near the corner, inside the padded box", {1.45f, 1.45f, 0}, {0, 0, 1}, false, 0},
    };
    for (const Case& c : boxCases) {
        SCOPED_TRACE(c.name);
        Hit hit;
        const bool got = SphereCastAabb(c.origin, c.direction, 100, r, h, hit);
        EXPECT_EQ(got, c.expectHit);
        if (got) {
            EXPECT_NEAR(hit.distance, c.expectDistance, 1e-4f);
            // The contact is on the box and one radius from the centre.
            const Vector3 centre = c.origin + c.direction * hit.distance;
            EXPECT_NEAR(Vector3::Distance(centre, hit.point), r, 1e-4f);
            EXPECT_NEAR(Vector3::Distance(ClosestPointOnAabb(hit.point, h), hit.point), 0, 1e-5f);
        }
    }
    // A right triangle lying flat in the plane y = 0, with its square corner at the origin.
    const Vector3 a{0, 0, 0}, b{4, 0, 0}, c{0, 0, 4};
    // Both sides of the face count, each at 3 - 0.5 = 2.5. At x = -0.3 the sphere meets the edge
    // 0.4 above the plane, after 2.6, and at -0.6 it passes outside the radius. The parallel sweep
    // stays 1 above the face and never touches.
    const Case triCases[] = {
        {"face from above", {1, 3, 1}, {0, -1, 0}, true, 2.5f},
        {"face from below", {1, -3, 1}, {0, 1, 0}, true, 2.5f},
        {"edge", {-0.3f, 3, 2}, {0, -1, 0}, true, 3 - std::sqrt(r * r - 0.09f)},
        {"beside it", {-0.6f, 3, 2}, {0, -1, 0}, false, 0},
        {"sliding parallel", {1, 1, 1}, {1, 0, 0}, false, 0},
    };
    for (const Case& t : triCases) {
        SCOPED_TRACE(t.name);
        Hit hit;
        const bool got = SphereCastTriangle(t.origin, t.direction, 100, r, a, b, c, hit);
        EXPECT_EQ(got, t.expectHit);
        if (got) {
            EXPECT_NEAR(hit.distance, t.expectDistance, 1e-4f);
        }
    }
}

TEST(ShapeQueryTest, ClosestPointOnTriangleRegions) {
    using namespace shapes;
    const Vector3 a{0, 0, 0}, b{2, 0, 0}, c{0, 2, 0};
    struct Case {
        const char* name;
        Vector3 p, expect;
    };
    // One row for each region the closest point can fall in: the face, the three vertices and the
    // three edges. For edge bc, (2, 2) drops onto the line x + y = 2 at (1, 1). A point off the
    // plane loses its z, since the triangle lies in z = 0.
    const Case cases[] = {
        {"inside, above the face", {0.5f, 0.5f, 3}, {0.5f, 0.5f, 0}},
        {"vertex a", {-1, -1, 0}, a},
        {"vertex b", {3, -1, 1}, b},
        {"vertex c", {-1, 3, 0}, c},
        {"edge ab", {1, -2, 0}, {1, 0, 0}},
        {"edge bc", {2, 2, 0}, {1, 1, 0}},
        {"edge ca", {-2, 1, 0}, {0, 1, 0}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        EXPECT_NEAR(Vector3::Distance(ClosestPointOnTriangle(t.p, a, b, c), t.expect), 0, 1e-5f);
    }
}

}  // namespace
}  // namespace engine
