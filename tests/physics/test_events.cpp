// Trigger and collision events: enter/stay/exit sequences, early exits when a collider leaves,
// trigger against trigger, the body object's share, contact data and the layer matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/physics/PhysicsFixtures.h"

namespace engine {
namespace {

using physics_test::MakeBody;
using physics_test::MakeGround;

// Null except while a PhysicsEventTest runs. The fixture points it at its own vector, which gives
// listeners that are added through AddComponent, without constructor arguments, a place to write
// to.
std::vector<std::string>* g_log = nullptr;

// "label enter Other"; stays are counted, not logged.
class TriggerLog : public Behaviour {
public:
    std::string label = "?";
    int stays = 0;
    void OnTriggerEnter(Collider& other) override { Note("enter", other); }
    void OnTriggerStay(Collider&) override { ++stays; }
    void OnTriggerExit(Collider& other) override { Note("exit", other); }

private:
    // Builds lines such as "zone enter Mover": the listener's label, the event, then the name of
    // the object that holds the other collider. With no log set the event is dropped.
    void Note(const char* what, Collider& other) {
        if (g_log) g_log->push_back(label + " " + what + " " + other.sceneObject().name());
    }
};

// Copies the values out of the Collision while the callback runs, so tests can read them after
// stepping. The enter fields hold the latest enter, while lastOther is also overwritten by an
// exit.
class CollisionLog : public Behaviour {
public:
    int enters = 0, stays = 0, exits = 0;
    Vector3 enterRelativeVelocity, enterImpulse, enterNormal;
    int enterContacts = 0;
    std::string lastOther;
    void OnCollisionEnter(const Collision& c) override {
        ++enters;
        enterRelativeVelocity = c.relativeVelocity;
        enterImpulse = c.impulse;
        enterContacts = c.contactCount();
        // Index 0 exists only when there is at least one contact. Without one the normal keeps its
        // earlier value, which is why the tests check enterContacts as well.
        if (c.contactCount() > 0) enterNormal = c.GetContact(0).normal;
        lastOther = c.sceneObject->name();
    }
    void OnCollisionStay(const Collision&) override { ++stays; }
    void OnCollisionExit(const Collision& c) override {
        ++exits;
        lastOther = c.sceneObject->name();
    }
};

ENGINE_REGISTER_COMPONENT(TriggerLog) {}
ENGINE_REGISTER_COMPONENT(CollisionLog) {}

// A static trigger box "Zone" at the origin and a kinematic sphere "Mover" far away, both
// listening.
struct ZoneScene {
    testing::World world;
    BoxCollider* zone = nullptr;
    TriggerLog* zoneLog = nullptr;
    SphereCollider* moverShape = nullptr;
    PhysicsBody* mover = nullptr;
    TriggerLog* moverLog = nullptr;

    // The zone spans -1 to 1 on each axis and the mover starts at x = -10, so nothing overlaps
    // yet. Only the mover has a body; the zone is a bare collider.
    ZoneScene() {
        SceneObject& z = world.Create("Zone");
        zone = &z.AddComponent<BoxCollider>();
        zone->size = {2, 2, 2};
        zone->isTrigger = true;
        zoneLog = &z.AddComponent<TriggerLog>();
        zoneLog->label = "zone";
        SceneObject& m = world.Create("Mover");
        m.transform().SetPosition({-10, 0, 0});
        moverShape = &m.AddComponent<SphereCollider>();
        mover = &m.AddComponent<PhysicsBody>();
        mover->isKinematic = true;
        moverLog = &m.AddComponent<TriggerLog>();
        moverLog->label = "mover";
        // Runs one step while the two are still apart, so a test starts from a simulated world
        // with an empty log.
        world.Step(1);
    }
};

// GoogleTest builds a new fixture for each test, so the log starts empty. A scene local to the
// test body is destroyed before TearDown, so the pointer is still valid if a listener writes
// during that teardown.
class PhysicsEventTest : public ::testing::Test {
protected:
    void SetUp() override { g_log = &log; }
    void TearDown() override { g_log = nullptr; }
    std::vector<std::string> log;
};

TEST_F(PhysicsEventTest, TriggerEnterStayExitAsABodyMovesThrough) {
    ZoneScene s;
    EXPECT_TRUE(log.empty());
    for (int i = 0; i < 40; ++i) {  // from x = -10 to x = +10 in 0.5 m moves
        // Each 0.5 m move gets its own step. That puts the centre at -1, -0.5, 0, 0.5 and 1 inside
        // the zone's 1.5 m reach, hence the bound of more than 3 stays; one 20 m jump would never
        // overlap it.
        s.mover->MovePosition(s.mover->position() + Vector3{0.5f, 0, 0});
        s.world.Step(1);
    }
    // The vectors are compared in order, so this also fixes that the zone's listener is told
    // before the mover's, on enter and on exit alike.
    const std::vector<std::string> expect = {"zone enter Mover", "mover enter Zone",
                                             "zone exit Mover", "mover exit Zone"};
    EXPECT_EQ(log, expect);
    // Inside while |x| < 1.5 (box half 1 + radius 0.5): a handful of steps.
    EXPECT_GT(s.zoneLog->stays, 3);
    EXPECT_EQ(s.zoneLog->stays, s.moverLog->stays);
}

TEST_F(PhysicsEventTest, ExitWhenTheOtherSideLeaves) {
    struct Case {
        const char* name;
        // The lambdas capture nothing and so convert to a plain function pointer. They receive the
        // scene as an argument because each case builds its own.
        void (*leave)(ZoneScene&);
        // Who still hears the exit depends on how the collider left. Disabling only the collider
        // leaves its object listening, so both sides report; a deactivated or destroyed object
        // gets no exit and only the other side does.
        std::vector<std::string> expect;
    };
    const Case cases[] = {
        {"teleported out",
         [](ZoneScene& s) {
             s.mover->transform().SetPosition({30, 0, 0});
         },
         {"zone exit Mover", "mover exit Zone"}},
        {"its collider disabled",
         [](ZoneScene& s) { s.moverShape->SetEnabled(false); },
         {"zone exit Mover", "mover exit Zone"}},
        {"its object deactivated",
         [](ZoneScene& s) { s.mover->sceneObject().SetActive(false); },
         {"zone exit Mover"}},
        {"its object destroyed",
         [](ZoneScene& s) { Destroy(&s.mover->sceneObject()); },
         {"zone exit Mover"}},
        {"the zone disabled",
         [](ZoneScene& s) { s.zone->SetEnabled(false); },
         {"zone exit Mover", "mover exit Zone"}},
        {"the zone destroyed",
         [](ZoneScene& s) { Destroy(&s.zone->sceneObject()); },
         {"mover exit Zone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, because some cases destroy one of the objects.
        ZoneScene s;
        s.mover->transform().SetPosition({0.5f, 0, 0});
        s.world.Step(2);
        // Both enters must have arrived first, otherwise there would be no overlap to end. They
        // are then cleared so that the comparison sees exits only.
        ASSERT_EQ(log.size(), 2u);
        log.clear();
        c.leave(s);
        s.world.Step(3);
        EXPECT_EQ(log, c.expect);
        // The log belongs to the fixture and is shared by the cases, so it is emptied before the
        // next one.
        log.clear();
    }
}

TEST_F(PhysicsEventTest, TriggersMeetTriggersWhenOneHasABody) {
    ZoneScene s;
    s.moverShape->isTrigger = true;
    // The centre lies inside the zone. The mover's kinematic body is what lets this pair of
    // triggers report; the pair below has none.
    s.mover->transform().SetPosition({0, 0.5f, 0});
    s.world.Step(2);
    const std::vector<std::string> expect = {"zone enter Mover", "mover enter Zone"};
    EXPECT_EQ(log, expect);

    // Two static triggers never report each other.
    log.clear();
    SceneObject& other = s.world.Create("OtherZone");
    // This is about 1.89 m from the mover's centre, more than the two 0.5 m radii together. The
    // only overlap left to report is between the two static triggers, and that has to stay silent.
    other.transform().SetPosition({0.9f, -0.9f, 0.9f});  // inside the zone, clear of the mover
    auto& sphere = other.AddComponent<SphereCollider>();
    sphere.isTrigger = true;
    other.AddComponent<TriggerLog>().label = "other";
    s.world.Step(3);
    EXPECT_TRUE(log.empty());
}

TEST_F(PhysicsEventTest, ChildCollidersReportToTheirBodyObjectToo) {
    ZoneScene s;
    testing::World& world = s.world;
    // A second body whose collider sits on a child object; both objects listen.
    SceneObject& car = world.Create("Car");
    car.transform().SetPosition({0, 0, 20});
    auto& body = car.AddComponent<PhysicsBody>();
    body.isKinematic = true;
    car.AddComponent<TriggerLog>().label = "car";
    // The collider sits on the child and the body on the parent, so an event has two objects to
    // reach. The mover from ZoneScene stays at x = -10 and adds nothing to the log.
    SceneObject& bumper = world.Create("Bumper", &car);
    bumper.AddComponent<BoxCollider>();
    bumper.AddComponent<TriggerLog>().label = "bumper";
    // A listener that is switched off hears nothing.
    auto& off = bumper.AddComponent<TriggerLog>();
    off.label = "off";
    off.SetEnabled(false);
    world.Step(1);
    car.transform().SetPosition({0, 0, 0.5f});
    world.Step(2);
    // The zone is told once and is given the Bumper, which owns the collider, not the Car. The
    // collider's own object hears before the body's object.
    const std::vector<std::string> expect = {"zone enter Bumper", "bumper enter Zone",
                                             "car enter Zone"};
    EXPECT_EQ(log, expect);
}

TEST_F(PhysicsEventTest, CollisionsCarryRelativeVelocityContactsAndImpulse) {
    testing::World world;
    auto& groundLog = MakeGround(world).sceneObject().AddComponent<CollisionLog>();
    SphereCollider* ball = nullptr;
    // With its centre at 5.5 and a radius of 0.5 the ball falls 5 m. That takes about 1.01 s, so
    // roughly half of the two seconds is left for it to settle and fall asleep.
    PhysicsBody& body = MakeBody<SphereCollider>(world, {0, 5.5f, 0}, &ball, "Ball");
    auto& ballLog = ball->sceneObject().AddComponent<CollisionLog>();
    world.StepSeconds(2);
    // Exactly one enter on each side: a bounce that broke the contact would show up here as a
    // second one.
    ASSERT_EQ(ballLog.enters, 1);
    ASSERT_EQ(groundLog.enters, 1);
    // Dropped 5 m: it meets the ground at about √(2·g·5) m/s.
    const float impact = std::sqrt(2 * 9.81f * 5.0f);
    EXPECT_NEAR(ballLog.enterRelativeVelocity.y, impact, 0.3f);  // the ground's minus the ball's
    EXPECT_NEAR(groundLog.enterRelativeVelocity.y, -impact, 0.3f);
    EXPECT_GE(ballLog.enterContacts, 1);
    EXPECT_NEAR(ballLog.enterNormal.y, 1, 1e-3f);  // from the ground towards the ball
    EXPECT_NEAR(groundLog.enterNormal.y, -1, 1e-3f);
    EXPECT_GT(ballLog.enterImpulse.y, 0);
    // Each side gets the impulse from its own point of view, so the two must be equal and
    // opposite.
    EXPECT_NEAR(groundLog.enterImpulse.y, -ballLog.enterImpulse.y, 1e-4f);
    EXPECT_EQ(ballLog.lastOther, "Ground");
    EXPECT_GT(ballLog.stays, 10);  // resting, even asleep
    EXPECT_TRUE(body.IsSleeping());

    // The ball is asleep when its transform is moved away. The contact still has to end, once for
    // each listener.
    body.transform().SetPosition({0, 10, 0});
    world.Step(2);
    EXPECT_EQ(ballLog.exits, 1);
    EXPECT_EQ(groundLog.exits, 1);
}

TEST_F(PhysicsEventTest, ASolidTurnedTriggerFallsThroughAndReportsOverlaps) {
    testing::World world;
    MakeGround(world).sceneObject().AddComponent<TriggerLog>().label = "ground";
    BoxCollider* box = nullptr;
    PhysicsBody& crate = MakeBody<BoxCollider>(world, {0, 0.5f, 0}, &box, "Crate");
    world.StepSeconds(1);
    EXPECT_NEAR(crate.position().y, 0.5f, 1e-3f);
    // While both colliders are solid their contact goes to the collision callbacks, so the trigger
    // listener on the ground must have heard nothing.
    EXPECT_TRUE(log.empty());
    box->isTrigger = true;  // switched at run time
    // After a second at rest the crate may be asleep, and a sleeping body would not start to fall.
    crate.WakeUp();
    world.Step(3);
    // One line only, because the crate carries no listener of its own.
    const std::vector<std::string> expect = {"ground enter Crate"};
    EXPECT_EQ(log, expect);
    // A second of free fall covers about 4.9 m, which takes the crate out through the underside of
    // the ground and produces the exit.
    world.StepSeconds(1);
    EXPECT_LT(crate.position().y, -1);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "ground exit Crate");
}

TEST_F(PhysicsEventTest, IgnoredLayersNeitherCollideNorReport) {
    testing::World world;
    SceneObject& floor = world.Create("Floor");
    floor.SetLayer(Layers::NPC);
    floor.transform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().size = {20, 1, 20};
    auto& floorLog = floor.AddComponent<CollisionLog>();
    // Ignoring is the default for the last argument, and the pair has no order: the check below
    // asks with the layers swapped.
    Physics::IgnoreLayerCollision(Layers::Player, Layers::NPC);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(Layers::NPC, Layers::Player));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(Layers::NPC, Layers::Vehicle));
    PhysicsBody& player = MakeBody<BoxCollider>(world, {0, 1, 0});
    player.sceneObject().SetLayer(Layers::Player);
    // The control: same box, same floor, but not on the Player layer. It has to land where the
    // player falls through.
    PhysicsBody& crate = MakeBody<BoxCollider>(world, {5, 1, 0});
    world.StepSeconds(1);
    EXPECT_LT(player.position().y, -2);  // fell through
    EXPECT_NEAR(crate.position().y, 0.5f, 1e-3f);
    EXPECT_EQ(floorLog.enters, 1);  // the crate only

    // Switching the pair back on: they collide again.
    Physics::IgnoreLayerCollision(Layers::Player, Layers::NPC, false);
    player.transform().SetPosition({0, 1, 0});
    // A second of falling has left about 9.8 m/s downwards, which moving the transform is not
    // relied on to clear. From rest at y = 1 the box drops only 0.5 m.
    player.SetVelocity(Vector3::zero);
    world.StepSeconds(1);
    EXPECT_NEAR(player.position().y, 0.5f, 1e-3f);
}

}  // namespace
}  // namespace engine
