// The simulation side of the physics area: the only source that talks to Bullet.
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/ShapeQueries.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

namespace {

// Stands for "no body" or "no collider" wherever a slot number is kept. Slots are indexes counted
// up from 0, so the largest uint32_t value does not collide with a real one.
constexpr uint32_t kNone = UINT32_MAX;
constexpr float kConvexMargin = 0.001f;        // m: near zero so shapes rest on their true surface
// BuildTouching compares Bullet's contact distance with this for solid pairs and with 0 for
// triggers: two boxes 0.008 m apart are reported as touching, a box 0.008 m from a trigger is not.
constexpr float kContactOffset = 0.01f;        // m: solid shapes this close count as touching
constexpr float kMaxQueryDistance = 1e5f;      // m: "infinite" rays stop here
constexpr float kSleepLinear = 0.1f;           // m/s
constexpr float kSleepAngular = 0.1f;          // rad/s
constexpr float kSleepTime = 0.5f;             // s below both before a body sleeps
// User index 2 says which table user index 1 is a slot of: bodies or colliders. Describe,
// ColliderOf and CollectColliders branch on it, so an object added to Bullet's world has to carry
// both numbers.
constexpr int kBodyTag = 1, kColliderTag = 2;  // btCollisionObject user index 2

btVector3 Bt(const Vector3& v) {
    return btVector3(v.x, v.y, v.z);
}
btQuaternion Bt(const Quaternion& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
// The argument order differs on purpose of the callee: position comes first here, while
// btTransform takes the rotation first.
btTransform Bt(const Vector3& p, const Quaternion& q) {
    return btTransform(Bt(q), Bt(p));
}
Vector3 Ours(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
Quaternion Ours(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

// Friction: geometric mean; restitution: the livelier side wins.
btScalar CombineFriction(const btCollisionObject* a, const btCollisionObject* b) {
    // Frictions of 0.4 and 0.9 give sqrt(0.36) = 0.6. The floor of 0 keeps the root defined when
    // one of the two values is negative.
    return std::sqrt(std::max(btScalar(0), a->getFriction() * b->getFriction()));
}
btScalar CombineRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return std::max(a->getRestitution(), b->getRestitution());
}

// Used to detect change, so there is no tolerance: the smallest edit of a transform has to count.
// The test is on values, so 0 equals -0, and a NaN differs even from itself and reads as changed
// at each check.
bool SameBits(const Vector3& a, const Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool SameBits(const Quaternion& a, const Quaternion& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// What a collider's Bullet shape was built from; any change rebuilds it.
struct ShapeKey {
    ColliderShape type = ColliderShape::Box;
    Vector3 size;
    float radius = 0, height = 0;
    int direction = 0;
    // Meshes are compared by the lengths of their lists and not by their contents, so the check
    // costs the same for large and small meshes. New vertex values in lists of the same lengths
    // leave the key equal.
    size_t vertexCount = 0, indexCount = 0;
    std::string primitive;
    bool convex = false;
    Vector3 center;
    Vector3 scale;
    bool trigger = false;
    float friction = 0, bounciness = 0;
    int layer = 0;
    // The shape does not depend on the parent, but the owning body can. With the parent in the
    // key, moving the object under another parent makes SyncColliders place it again, and Place
    // looks its body up anew.
    Transform* parent = nullptr;

    bool operator==(const ShapeKey& o) const {
        // The string comes last, so it is compared only when the cheaper fields all match.
        return type == o.type && SameBits(size, o.size) && radius == o.radius &&
               height == o.height && direction == o.direction && vertexCount == o.vertexCount &&
               indexCount == o.indexCount && convex == o.convex && SameBits(center, o.center) &&
               SameBits(scale, o.scale) && trigger == o.trigger && friction == o.friction &&
               bounciness == o.bounciness && layer == o.layer && parent == o.parent &&
               primitive == o.primitive;
    }
};

// Resets the fields that belong to one kind of shape before filling in those of the current kind.
// SyncColliders passes the same key for one collider after another, so a radius left over from a
// sphere would make the next box look changed and rebuild it at each step.
void MakeKey(const Collider& c, ShapeKey& k) {
    k.type = c.shape();
    k.size = Vector3::zero;
    k.radius = k.height = 0;
    k.direction = 0;
    k.vertexCount = k.indexCount = 0;
    k.primitive.clear();  // keeps its capacity: no allocation per step
    k.convex = false;
    // The casts below rely on shape() naming the object's actual class.
    switch (k.type) {
        case ColliderShape::Box:
            k.size = static_cast<const BoxCollider&>(c).size;
            break;
        case ColliderShape::Sphere:
            k.radius = static_cast<const SphereCollider&>(c).radius;
            break;
        case ColliderShape::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            k.radius = cap.radius;
            k.height = cap.height;
            k.direction = cap.direction;
            break;
        }
        case ColliderShape::Mesh: {
            const auto& m = static_cast<const MeshCollider&>(c);
            k.vertexCount = m.vertices.size();
            k.indexCount = m.indices.size();
            k.primitive = m.primitive;
            k.convex = m.convex;
            break;
        }
    }
    k.center = c.center;
    // The scale is baked into the shape because Bullet's transforms carry none, so scaling the
    // object or one of its ancestors leads to a rebuild.
    k.scale = c.transform().lossyScale();
    k.trigger = c.isTrigger;
    k.friction = c.friction;
    k.bounciness = c.bounciness;
    k.layer = c.layer();
    k.parent = c.transform().parent();
}

// The pose of `from` relative to the body object `body` (an ancestor or itself), metres in
// the body's unscaled frame, composed from local values so it does not drift.
void RelativePose(const Transform& from, const Transform& body, const Vector3& localPoint,
                  Vector3& pos, Quaternion& rot) {
    // Walks up from `from` and stops before `body`. When both are the same object the loop does
    // not run: the result is the body's scale times localPoint, with no rotation.
    Vector3 p = localPoint;
    Quaternion q = Quaternion::identity;
    const Transform* t = &from;
    while (t && t != &body) {
        // Takes the point one level up: scale, then rotate, then translate. In a child with local
        // scale 2, no rotation and local position (0, 1, 0), the point (1, 0, 0) becomes (2, 1,
        // 0).
        p = t->localPosition() + t->localRotation() * Vector3::Scale(t->localScale(), p);
        q = t->localRotation() * q;
        t = t->parent();
    }
    // The body's own scale is applied, but not its position or rotation, since those are the
    // simulated pose that the result is relative to. With a body scale of 3 the point (2, 1, 0)
    // from the loop ends as (6, 3, 0).
    pos = Vector3::Scale(body.lossyScale(), p);
    rot = q;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

struct PhysicsWorld::Impl {
    // One registered collider. A static collider or a trigger has a Bullet object of its own; a
    // solid collider on a body has none and lives as a child of the body's compound. The record
    // owns the shape in both cases, so it must outlive what refers to it.
    struct ColliderRec {
        Collider* collider = nullptr;  // null: a free slot
        // Slots are reused, ids are handed out by a rising counter. That lets Alive tell whether a
        // slot still holds the same collider, and gives sort orders that do not depend on which
        // slots happened to be free.
        uint32_t id = 0;               // registration order
        uint32_t body = kNone;         // owning body slot, kNone when static
        bool placed = false;
        bool trigger = false;
        int layer = 0;
        // Scaled sizes that our own query tests work on. BuildShape writes its minimum sizes back
        // here, so queries and simulation see the same primitive.
        shapes::Dims dims;
        ShapeKey key;
        Vector3 localPos;  // shape frame: relative to the body origin, or world when static
        Quaternion localRot;
        std::unique_ptr<btCollisionShape> shape;
        // Bullet's triangle array keeps pointers into meshIndices and meshFloats instead of
        // copies, so those two must not be resized while this exists. When the collider table
        // grows the record is moved, which leaves the vectors' heap buffers where they are.
        std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
        std::vector<btScalar> meshFloats;  // scaled vertices, shape frame (Bullet reads these)
        std::vector<Vector3> meshVerts;    // the same, for our own tests
        std::vector<int> meshIndices;
        // Which of the two mesh shapes was built: a triangle tree (true) or a convex hull.
        // SyncColliders compares it with the kind needed now, and ForEachTriangle uses it to pick
        // its way of searching.
        bool meshIsBvh = false;
        std::unique_ptr<btCollisionObject> object;  // static or trigger object
        int child = -1;                             // index in the body's compound
    };

    // The Bullet side of one PhysicsBody. Two origins are in play: State::position is the object's
    // origin, while Bullet's transform sits at the centre of mass, so rb origin = position +
    // rotation * com.
    struct BodyRec {
        PhysicsBody* body = nullptr;
        uint32_t id = 0;
        std::unique_ptr<btCompoundShape> compound;
        std::unique_ptr<btRigidBody> rb;
        // The order matters: RebuildBody numbers the compound's children along this list, and the
        // body takes its friction and restitution from the first entry.
        std::vector<uint32_t> solids;    // collider slots, compound order (by id)
        std::vector<uint32_t> triggers;  // trigger collider slots (own objects)
        bool inWorld = false;
        bool rebuild = false;
        // Applied settings.
        float mass = 1;
        bool kinematic = false;
        uint32_t factors = 0;  // freeze bits as applied
        // No real gravity equals this start value, so the first ApplyGravity sees a difference and
        // passes the gravity on to Bullet.
        Vector3 appliedGravity{0, 1e30f, 0};
        uint32_t massRevision = 0;
        // The centre of mass that the compound is built around at present. Pose conversions have
        // to use this one and not State::center, which may already hold a new value that
        // SyncBodies has yet to apply.
        Vector3 com;
        // Bullet pairs whole bodies, so the pair filter can work with a union at best: parts on
        // layers 3 and 5 give the bits 0x28. ChildPairAllowed and BuildTouching decide for the
        // single colliders afterwards.
        uint32_t layers = 0;        // layers of its solid colliders
        uint32_t collidesWith = 0;  // union of their matrix rows
        // Transform pose after our last write (or read): a difference is a teleport.
        Vector3 lastPos;
        Quaternion lastRot;
        // Set after MovePosition or MoveRotation was applied. It makes ReadBack write the
        // transform for bodies it would otherwise skip: kinematic ones and those that stay asleep.
        bool writeBack = false;
        // Kept because the solver has already changed the velocities by the time events are sent.
        // Collision::relativeVelocity is meant to be the speed of approach, not the speed after
        // the bounce.
        Vector3 preVelocity;  // m/s going into the step
    };

    struct JointRec {
        CharacterJoint* joint = nullptr;
        std::unique_ptr<btConeTwistConstraint> constraint;
        // Plain pointers, valid while the constraint exists: RemoveBody drops the constraints of a
        // body before the body goes, and DropConstraint sets both to null.
        PhysicsBody* a = nullptr;
        PhysicsBody* b = nullptr;
        // The joint's frame in each body's origin frame (B: in the world when there is no body).
        btTransform frameA = btTransform::getIdentity();
        btTransform frameB = btTransform::getIdentity();
        bool haveFrames = false;  // taken once, from the poses when the joint first formed
        // The connected body the stored frames were taken for. The frames outlive DropConstraint,
        // so a joint that re-forms with the same partner returns to its first rest pose; a
        // different partner means new frames.
        PhysicsBody* framesFor = nullptr;
        uint32_t revA = 0, revB = 0;
    };

    struct WheelRec {
        WheelCollider* wheel = nullptr;
        uint32_t epoch = 0;           // bodyEpoch when its body was looked up
        Transform* parent = nullptr;  // its transform's parent then
    };

    // One touching pair of colliders, a the lower registration id.
    struct Pair {
        // Lower id in the upper 32 bits, higher id in the lower: ids 3 and 7 give
        // 0x0000000300000007. Lists sorted by it can be merged in one pass, which is how Dispatch
        // finds what began and what ended.
        uint64_t key = 0;
        uint32_t a = 0, b = 0;
        uint32_t idA = 0, idB = 0;
        bool trigger = false;
        bool reported = false;  // Enter was sent
        bool dead = false;      // Exit was sent early (a collider left)
        // A range in `contacts`, which BuildTouching refills, so it has a meaning only for pairs
        // of the current list.
        uint32_t contactBegin = 0, contactCount = 0;
        Vector3 relativeVelocity;  // for a: b's velocity minus a's
        Vector3 impulse;           // on a
    };
    // One contact point before points are grouped into pairs: a and b are collider slots ordered
    // by id, and the two indexes lead back to the point in Bullet's manifold.
    struct RawContact {
        uint64_t key;
        uint32_t a, b;
        uint32_t manifold, point;
    };
    struct ContactRec {
        Vector3 point, normalOnA;
        float separation;
        float impulse;
    };
    enum class Event : uint8_t { Enter, Stay, Exit };
    struct PendingEvent {
        Event type;
        uint32_t index;  // into touching_ (Enter, Stay) or previous_ (Exit)
    };

    // Hands the broadphase's question whether two objects may pair to ShouldPair. With such a
    // callback set, Bullet's own group and mask test is not used, so the filter arguments given
    // when objects are added decide nothing about pairs.
    class Filter : public btOverlapFilterCallback {
    public:
        explicit Filter(Impl& impl) : impl_(impl) {}
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            return impl_.ShouldPair(*static_cast<const btCollisionObject*>(p0->m_clientObject),
                                    *static_cast<const btCollisionObject*>(p1->m_clientObject));
        }

    private:
        Impl& impl_;
    };

    PhysicsWorld& owner;
    // The order of these members matters: the world is constructed with pointers to the four
    // before it, and since members are destroyed in reverse, it goes before they do.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    Filter filter{*this};

    // Indexed by slot. A record keeps its slot while in use, but adding one may move the whole
    // table, so keep the slot and not a reference across anything that can add a collider, such as
    // a callback.
    std::vector<ColliderRec> colliders;
    std::vector<uint32_t> freeColliders;
    std::vector<BodyRec> bodies;
    std::vector<uint32_t> freeBodies;
    std::vector<JointRec> joints;
    std::vector<WheelRec> wheels;
    uint32_t nextColliderId = 1;
    uint32_t nextBodyId = 1;
    uint32_t bodyEpoch = 1;  // bumped when bodies come and go (wheels re-resolve)
    // Lets FlushRebuilds return at once in the usual case. Code that sets a body's rebuild flag
    // should set this as well; without it the rebuild waits for the next SyncBodies.
    bool rebuildPending = false;
    bool refilterAll = false;
    // Colliders added since the last sync: their fields are usually set right after the
    // component is added, so queries look at these again first.
    std::vector<uint32_t> fresh;

    // Events.
    std::vector<RawContact> raw;
    std::vector<ContactRec> contacts;
    std::vector<Pair> touching;
    // In use during Dispatch: the swap there moves the last touching list in, and it is emptied at
    // the end. Both lists keep their capacity that way.
    std::vector<Pair> previous;
    std::vector<PendingEvent> events;
    // True while callbacks run. ExitPairsOf then searches `previous` too, because it can hold
    // pairs whose Exit has not been sent yet.
    bool dispatching = false;
    // One Collision per nesting level. A callback that removes a collider causes Exit callbacks
    // inside itself, and those must not overwrite the Collision the outer listener is still
    // reading. The pointers keep each one's address fixed when the list grows.
    std::vector<std::unique_ptr<Collision>> collisionScratch;
    int collisionDepth = 0;

    // Per-step scratch.
    struct WriteEntry {
        int depth;
        uint32_t id, slot;
    };
    std::vector<WriteEntry> writes;
    std::vector<int> wheelCounts;
    std::vector<uint32_t> candidates;
    struct HitRec {
        RaycastHit hit;
        uint32_t id;
    };
    std::vector<HitRec> hitScratch;
    std::vector<uint32_t> overlapScratch;
    float stepDt = 0.02f;

    explicit Impl(PhysicsWorld& o) : owner(o) {
        solver.setRandSeed(0);
        // With this off, updateAabbs refreshes the boxes of active objects and passes over static
        // and sleeping ones. Code that moves one of those has to call updateSingleAabb itself, or
        // the broadphase keeps finding it at its old place.
        world.setForceUpdateAllAabbs(false);
        world.getPairCache()->setOverlapFilterCallback(&filter);
        world.setGravity(btVector3(0, 0, 0));  // each body gets its own gravity
        btContactSolverInfo& info = world.getSolverInfo();
        // Together with the fixed seed above: the solver goes through its constraints in a set
        // order instead of shuffling them, so the same scene does not drift apart between runs for
        // that reason.
        info.m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
        info.m_numIterations = 10;
        colliders.reserve(256);
        bodies.reserve(64);
        touching.reserve(256);
        previous.reserve(256);
        raw.reserve(1024);
        contacts.reserve(1024);
        events.reserve(256);
        candidates.reserve(256);
        // Sized now so the first collision and the first crowded query of a scene allocate
        // nothing in the frame they happen in.
        candidateObjects.reserve(256);
        hitScratch.reserve(64);
        writes.reserve(64);
        wheelCounts.reserve(64);
        collisionScratch.reserve(4);
        Scratch();  // the event depth 0 one
    }

    ~Impl() {
        // Constraints go first because they refer to the rigid bodies, then the objects of the
        // colliders, then the bodies.
        for (JointRec& j : joints)
            DropConstraint(j);
        for (size_t i = 0; i < colliders.size(); ++i)
            if (colliders[i].collider) Unplace(uint32_t(i));
        for (BodyRec& b : bodies)
            if (b.rb && b.inWorld) world.removeRigidBody(b.rb.get());
        // Nothing may stay in Bullet's world once our records (declared after it) are gone.
        btCollisionObjectArray& left = world.getCollisionObjectArray();
        while (left.size() > 0)
            world.removeCollisionObject(left[left.size() - 1]);
    }

    // --- Descriptions for the pair filter ---------------------------------------------------

    struct Side {
        uint32_t body = kNone;
        bool hasBody = false, dynamic = false, trigger = false;
        uint32_t layers = 0, collidesWith = 0;
    };

    // Reduces both kinds of Bullet object to the same facts. A body object stands for its solid
    // colliders with the unions of their layers and matrix rows. A trigger on a body names that
    // body as its own, which keeps the two from being paired.
    Side Describe(const btCollisionObject& o) const {
        Side s;
        const uint32_t slot = uint32_t(o.getUserIndex());
        if (o.getUserIndex2() == kBodyTag) {
            const BodyRec& b = bodies[slot];
            s.body = slot;
            s.hasBody = true;
            s.dynamic = !b.kinematic;
            s.layers = b.layers;
            s.collidesWith = b.collidesWith;
        } else {
            const ColliderRec& c = colliders[slot];
            s.trigger = c.trigger;
            s.body = c.body;
            s.hasBody = c.body != kNone;
            s.dynamic = s.hasBody && !bodies[c.body].kinematic;
            s.layers = 1u << c.layer;
            s.collidesWith = owner.collisionMatrix_[c.layer];
        }
        return s;
    }

    bool ShouldPair(const btCollisionObject& o0, const btCollisionObject& o1) const {
        const Side a = Describe(o0), b = Describe(o1);
        if (a.body != kNone && a.body == b.body) return false;  // never within one body
        // One direction is enough because IgnoreLayerCollision keeps the matrix symmetric. A body
        // without any shape has no layer bits and so pairs with nothing.
        if ((a.layers & b.collidesWith) == 0) return false;
        // A trigger pair needs a body on at least one side, and a kinematic one will do. A solid
        // pair needs a dynamic body, so kinematic against static or against kinematic produces no
        // contacts and no events.
        if (a.trigger || b.trigger) return a.hasBody || b.hasBody;
        return a.dynamic || b.dynamic;
    }

    // --- Colliders ----------------------------------------------------------------------------

    uint32_t NewColliderSlot() {
        uint32_t slot;
        if (!freeColliders.empty()) {
            slot = freeColliders.back();
            freeColliders.pop_back();
        } else {
            slot = uint32_t(colliders.size());
            colliders.emplace_back();
        }
        return slot;
    }

    uint32_t FindOwnerBody(const Collider& c) const {
        // Starts at the collider's own object and takes the nearest body that is registered with
        // this world. A body that is not registered, for example a disabled one, is passed over,
        // and the collider then belongs to one further up or becomes static.
        for (const Transform* t = &c.transform(); t; t = t->parent()) {
            PhysicsBody* b = t->sceneObject().GetComponent<PhysicsBody>();
            if (b && b->state_.value.world == &owner) return b->state_.value.slot;
        }
        return kNone;
    }

    void Unplace(uint32_t slot) {
        // Undoes Place and does no harm to a collider that was not placed. The shape is left
        // alone, because the body's compound may still point at it.
        ColliderRec& c = colliders[slot];
        if (c.object) {
            world.removeCollisionObject(c.object.get());
            c.object.reset();
        }
        if (c.body != kNone) {
            BodyRec& b = bodies[c.body];
            // c.trigger still has to be the value the collider was placed with, as it selects the
            // list the slot was put in. Place reads the new isTrigger after this call for that
            // reason.
            auto& list = c.trigger ? b.triggers : b.solids;
            if (auto it = std::find(list.begin(), list.end(), slot); it != list.end()) {
                list.erase(it);
                if (!c.trigger) {
                    // Until the rebuild empties it, the compound keeps its pointer to this
                    // collider's shape. The rebuild therefore has to run before Bullet uses the
                    // compound again, which is why public functions and Sync end in FlushRebuilds
                    // after placing or unplacing.
                    b.rebuild = true;
                    rebuildPending = true;
                }
            }
        }
        c.placed = false;
        c.child = -1;
        c.body = kNone;
        if (c.collider) c.collider->slot_.value.body = nullptr;
    }

    void BuildShape(ColliderRec& c, bool dynamicBody) {
        const Collider& col = *c.collider;
        // The old shape goes before anything is rewritten: a triangle mesh refers to the mesh
        // interface, and that in turn to the index and vertex lists that are filled again below.
        c.shape.reset();
        c.meshInterface.reset();
        c.meshIsBvh = false;
        const Vector3 scale = c.key.scale;
        c.dims = shapes::ScaledDims(col, scale);
        switch (c.dims.kind) {
            case shapes::Kind::Box: {
                Vector3 h = c.dims.halfExtents;
                // A size of 0 on an axis becomes a half extent of 0.001 m, so a flat box still has
                // a volume and a surface to rest on. The result is stored back in dims for the
                // queries.
                h = Vector3::Max(h, {kConvexMargin, kConvexMargin, kConvexMargin});
                c.dims.halfExtents = h;
                auto box = std::make_unique<btBoxShape>(Bt(h));
                // Bullet's box holds its margin inside its half extents, so this small value
                // sharpens the corners and leaves the outer size as given.
                box->setMargin(kConvexMargin);
                c.shape = std::move(box);
                break;
            }
            case shapes::Kind::Sphere:
                c.dims.radius = std::max(c.dims.radius, kConvexMargin);
                c.shape = std::make_unique<btSphereShape>(c.dims.radius);
                break;
            case shapes::Kind::Capsule: {
                c.dims.radius = std::max(c.dims.radius, kConvexMargin);
                // Bullet's capsule height is the distance between the centres of the two end
                // spheres. With radius 0.5 and halfHeight 0.5 the argument is 1, and the whole
                // capsule is 2 m tall.
                const float r = c.dims.radius, h = 2 * c.dims.halfHeight;
                if (c.dims.axis == 0)
                    c.shape = std::make_unique<btCapsuleShapeX>(r, h);
                else if (c.dims.axis == 2)
                    c.shape = std::make_unique<btCapsuleShapeZ>(r, h);
                else
                    c.shape = std::make_unique<btCapsuleShape>(r, h);
                break;
            }
            case shapes::Kind::Mesh: {
                const auto& mesh = static_cast<const MeshCollider&>(col);
                std::vector<Vector3> verts;
                // The shape stays null. Place still marks the collider as placed, so SyncColliders
                // finds its key unchanged and the warning is not repeated at each step.
                if (!mesh.GetTriangles(verts, c.meshIndices)) {
                    Log::Warning("MeshCollider on " + col.sceneObject().name() +
                                 ": no triangles (give vertices and indices or a primitive)");
                    c.meshVerts.clear();
                    c.meshFloats.clear();
                    c.meshIndices.clear();
                    break;
                }
                if (!mesh.vertices.empty() && mesh.indices.size() != c.meshIndices.size())
                    Log::Warning("MeshCollider on " + col.sceneObject().name() +
                                 ": triangles with indices outside the vertex list are ignored");
                c.meshVerts.resize(verts.size());
                c.meshFloats.resize(verts.size() * 3);
                for (size_t i = 0; i < verts.size(); ++i) {
                    // The scale goes into the vertices, once for both copies, so the shape frame
                    // needs nothing but a position and a rotation.
                    const Vector3 v = Vector3::Scale(scale, verts[i]);
                    c.meshVerts[i] = v;
                    c.meshFloats[i * 3] = v.x;
                    c.meshFloats[i * 3 + 1] = v.y;
                    c.meshFloats[i * 3 + 2] = v.z;
                }
                // Bullet's triangle mesh shape is not made for objects moved by forces, so a solid
                // mesh on a dynamic body gets the hull of its points. Static, kinematic and
                // trigger meshes keep their triangles unless marked convex; Place passes
                // dynamicBody = false for triggers.
                if (mesh.convex || dynamicBody) {
                    if (!mesh.convex && dynamicBody)
                        Log::Warning("MeshCollider on " + col.sceneObject().name() +
                                     ": a dynamic body collides with its convex hull");
                    auto hull = std::make_unique<btConvexHullShape>(
                        c.meshFloats.data(), int(c.meshVerts.size()), int(3 * sizeof(btScalar)));
                    hull->setMargin(kConvexMargin);
                    c.shape = std::move(hull);
                } else {
                    // The hull above copies its points, but this reads meshIndices and meshFloats
                    // in place. Both must have their final size and content before it is made.
                    c.meshInterface = std::make_unique<btTriangleIndexVertexArray>(
                        int(c.meshIndices.size() / 3), c.meshIndices.data(), int(3 * sizeof(int)),
                        int(c.meshVerts.size()), c.meshFloats.data(), int(3 * sizeof(btScalar)));
                    c.shape = std::make_unique<btBvhTriangleMeshShape>(c.meshInterface.get(), true);
                    c.meshIsBvh = true;
                }
                break;
            }
        }
        if (c.shape) {
            // The slot is worked out from the record's address, so c must be an element of the
            // table. ChildPairAllowed reads it back from a child shape to find the collider's
            // layer.
            c.shape->setUserIndex(int(&c - colliders.data()));
            c.shape->setUserIndex2(kColliderTag);
        }
    }

    // Puts a collider into the simulation where it belongs now (static, trigger or compound).
    void Place(uint32_t slot) {
        // Runs while the record still holds the old body and trigger flag, which tell it where to
        // remove the slot from. The lines below overwrite both.
        Unplace(slot);
        ColliderRec& c = colliders[slot];
        Collider& col = *c.collider;
        MakeKey(col, c.key);
        c.trigger = col.isTrigger;
        c.layer = col.layer();
        c.body = FindOwnerBody(col);
        col.slot_.value.body = c.body != kNone ? bodies[c.body].body : nullptr;
        // Reads the component's live flag, not the applied one in the record, just as the mesh
        // check in SyncColliders does. If the two looked at different flags, the check would find
        // a mismatch and place the mesh again.
        const bool dynamicBody = c.body != kNone && !bodies[c.body].body->isKinematic;
        BuildShape(c, dynamicBody && !c.trigger);
        c.placed = true;
        if (!c.shape) return;  // an empty mesh: registered, never touches anything
        const Transform& t = col.transform();
        const Vector3 s = c.key.scale;
        const Vector3 centre =
            c.dims.kind == shapes::Kind::Mesh ? Vector3::zero : Vector3::Scale(s, col.center);
        if (c.body != kNone) {
            BodyRec& b = bodies[c.body];
            RelativePose(t, b.body->transform(),
                         c.dims.kind == shapes::Kind::Mesh ? Vector3::zero : col.center, c.localPos,
                         c.localRot);
            // Triggers stay out of the compound, so a body gains or loses one without a rebuild
            // and they add nothing to its mass. In return their object has to be moved after the
            // body, which PlaceTrigger does.
            if (c.trigger) {
                b.triggers.push_back(slot);
                MakeObject(c, slot, true);
                // The pose is set before the object is added because adding it computes its
                // broadphase box from the transform.
                PlaceTrigger(c, b);
                AddObject(c);
            } else {
                auto at = std::lower_bound(
                    b.solids.begin(), b.solids.end(), c.id,
                    [&](uint32_t s2, uint32_t id) { return colliders[s2].id < id; });
                // Inserted by id, so the order of the children does not depend on the order of
                // placing: with ids 2 and 9 in the list, id 5 goes between them even when it is
                // placed last.
                b.solids.insert(at, slot);
                b.rebuild = true;
                rebuildPending = true;
            }
        } else {
            const Quaternion r = t.rotation();
            c.localPos = t.position() + r * centre;
            c.localRot = r;
            MakeObject(c, slot, false);
            c.object->setWorldTransform(Bt(c.localPos, c.localRot));
            AddObject(c);
        }
    }

    void MakeObject(ColliderRec& c, uint32_t slot, bool onBody) {
        c.object = std::make_unique<btCollisionObject>();
        btCollisionObject& o = *c.object;
        o.setCollisionShape(c.shape.get());
        o.setUserIndex(int(slot));
        o.setUserIndex2(kColliderTag);
        o.setFriction(c.collider->friction);
        o.setRestitution(c.collider->bounciness);
        // An object on a body is flagged kinematic since we move it along with the body. A static
        // one stays where it is until SyncColliders finds that its transform has changed.
        int flags =
            onBody ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        // Bullet still finds the contacts of such an object, which BuildTouching needs, but the
        // solver gives them no force.
        if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        o.setCollisionFlags(flags);
        // Triggers on bodies are checked every step; static geometry only when touched.
        o.forceActivationState(onBody ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    }

    void AddObject(ColliderRec& c) {
        world.addCollisionObject(c.object.get(), btBroadphaseProxy::DefaultFilter,
                                 btBroadphaseProxy::AllFilter);
    }

    void PlaceTrigger(ColliderRec& c, const BodyRec& b) {
        // Sets the transform and leaves the broadphase box as it is. Objects of body triggers are
        // never deactivated, so the next updateAabbs brings the box up to date.
        const PhysicsBody::State& s = b.body->state_.value;
        c.object->setWorldTransform(
            Bt(s.position + s.rotation * c.localPos, s.rotation * c.localRot));
    }

    // World pose of a collider's shape frame as the simulation sees it now.
    void ShapePose(const ColliderRec& c, Vector3& p, Quaternion& q) const {
        if (c.body == kNone) {
            p = c.localPos;
            q = c.localRot;
            return;
        }
        // Starts from the mirrored state and not from the transform, so queries between steps
        // agree with what the simulation last computed, even if game code has moved the object
        // since.
        const PhysicsBody::State& s = bodies[c.body].body->state_.value;
        p = s.position + s.rotation * c.localPos;
        q = s.rotation * c.localRot;
    }

    // A slot alone does not identify a collider. If id 5 leaves slot 2 and id 9 takes it over,
    // Alive(2, 5) is false and the old pair is not mistaken for one with the newcomer.
    bool Alive(uint32_t slot, uint32_t id) const {
        return slot < colliders.size() && colliders[slot].collider && colliders[slot].id == id;
    }

    // --- Bodies -------------------------------------------------------------------------------

    static uint32_t FreezeBits(const PhysicsBody& b) {
        // Packs the six switches into one number, so SyncBodies sees a change with a single
        // comparison: rotation x and position y frozen give 1 + 16 = 17.
        return (b.freezeRotationX ? 1u : 0u) | (b.freezeRotationY ? 2u : 0u) |
               (b.freezeRotationZ ? 4u : 0u) | (b.freezePositionX ? 8u : 0u) |
               (b.freezePositionY ? 16u : 0u) | (b.freezePositionZ ? 32u : 0u);
    }

    // m³ of a collider's shape (a mesh counts as its bounding box).
    static float Volume(const ColliderRec& c) {
        const float r = c.dims.radius;
        float v = 0;
        switch (c.dims.kind) {
            case shapes::Kind::Box:
                v = 8 * c.dims.halfExtents.x * c.dims.halfExtents.y * c.dims.halfExtents.z;
                break;
            case shapes::Kind::Sphere:
                v = 4.0f / 3.0f * Mathf::PI * r * r * r;
                break;
            case shapes::Kind::Capsule:
                // A cylinder between the sphere centres plus two half spheres. Radius 0.5 and
                // halfHeight 0.5 give about 0.785 + 0.524 = 1.309 m³.
                v = Mathf::PI * r * r * (2 * c.dims.halfHeight) +
                    4.0f / 3.0f * Mathf::PI * r * r * r;
                break;
            case shapes::Kind::Mesh: {
                btVector3 lo, hi;
                c.shape->getAabb(btTransform::getIdentity(), lo, hi);
                const btVector3 e = hi - lo;
                v = e.x() * e.y() * e.z();
                break;
            }
        }
        // With this floor a body that has at least one shape has a total volume above zero, so the
        // divisions by it in ComputeMassProperties are defined.
        return std::max(v, 1e-9f);
    }

    // Centre of mass and inertia from the solid colliders (uniform density).
    void ComputeMassProperties(const BodyRec& b, Vector3& com, Vector3& inertia) const {
        // Two passes: the first finds the centre of mass, the second adds up the inertia about it.
        // Parts of volume 1 and 3 at x = 0 and x = 4 give a centre at x = (0 + 12) / 4 = 3.
        float totalVolume = 0;
        Vector3 weighted;
        for (uint32_t slot : b.solids) {
            const ColliderRec& c = colliders[slot];
            if (!c.shape) continue;
            const float v = Volume(c);
            totalVolume += v;
            weighted += c.localPos * v;
        }
        if (totalVolume <= 0) {
            com = Vector3::zero;
            inertia = Vector3::one * b.mass;  // no shape to spread the mass over
            return;
        }
        com = weighted / totalVolume;
        Vector3 sum;
        for (uint32_t slot : b.solids) {
            const ColliderRec& c = colliders[slot];
            if (!c.shape) continue;
            // The mass is shared out by volume: for 8 kg over volumes 1 and 3 the parts get 2 kg
            // and 6 kg.
            const float m = b.mass * Volume(c) / totalVolume;
            btVector3 li(0, 0, 0);
            if (c.dims.kind == shapes::Kind::Mesh) {
                // The hull's box: a fair stand-in for the spread of its mass.
                btVector3 lo, hi;
                c.shape->getAabb(btTransform::getIdentity(), lo, hi);
                const btVector3 e = hi - lo;
                // The inertia of a solid box from its full edge lengths: m / 12 times the sum of
                // the squares of the two edges across the axis.
                li = btVector3(e.y() * e.y() + e.z() * e.z(), e.x() * e.x() + e.z() * e.z(),
                               e.x() * e.x() + e.y() * e.y()) *
                     (m / 12);
            } else {
                c.shape->calculateLocalInertia(m, li);
            }
            // The part's inertia turned into the body frame (diagonal kept), moved to the centre
            // of mass.
            const btMatrix3x3 R(Bt(c.localRot));
            const Vector3 d = c.localPos - com;
            for (int k = 0; k < 3; ++k) {
                float ikk = 0;
                // The diagonal of R * I * transpose(R) for a diagonal I. The terms off the
                // diagonal are dropped, as Bullet's bodies take a diagonal inertia.
                for (int j = 0; j < 3; ++j)
                    ikk += R[k][j] * R[k][j] * li[j];
                // Parallel axis theorem: the mass times the squared distance from axis k through
                // the centre. A 2 kg part 3 m away along x adds nothing about x and 18 kg·m² about
                // y and z.
                ikk += m * (d.sqrMagnitude() - d[k] * d[k]);
                sum[k] += ikk;
            }
        }
        // Bullet reads an inertia of 0 as infinite, which would stop the body from turning about
        // that axis, so a tiny positive value is the least that is passed on.
        inertia = Vector3::Max(sum, Vector3::one * 1e-6f);
    }

    void RebuildBody(uint32_t slot) {
        // Builds the Bullet body again from the current settings and colliders. It is taken out of
        // the world first and added at the end, so Bullet forms its pairs anew with the layers and
        // the kind of body that are set in between. Pose and, for a dynamic body, velocity are
        // carried over.
        BodyRec& b = bodies[slot];
        PhysicsBody& body = *b.body;
        PhysicsBody::State& s = body.state_.value;
        b.rebuild = false;
        if (b.inWorld) {
            world.removeRigidBody(b.rb.get());
            b.inWorld = false;
        }
        if (std::isfinite(body.mass) && body.mass > 0) b.mass = body.mass;
        b.kinematic = body.isKinematic;
        // Compound children in registration order.
        while (b.compound->getNumChildShapes() > 0)
            b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
        b.layers = 0;
        b.collidesWith = 0;
        Vector3 autoCom, autoInertia;
        ComputeMassProperties(b, autoCom, autoInertia);
        // The automatic values are computed in any case, but replace the centre or the inertia
        // only where the game has not set its own.
        if (!s.customCenter) s.center = autoCom;
        if (!s.customInertia) s.inertia = autoInertia;
        b.com = s.center;
        b.massRevision = s.massRevision;
        int index = 0;
        for (uint32_t cs : b.solids) {
            ColliderRec& c = colliders[cs];
            // A collider without a shape gets no child, and the index does not advance, so child
            // numbers stay without gaps and match the compound's own.
            if (!c.shape) {
                c.child = -1;
                continue;
            }
            // Bullet takes the compound's origin as the centre of mass, so the children are
            // shifted by -com. With the centre at (0, 1, 0), a collider at (0, 3, 0) becomes a
            // child at (0, 2, 0).
            b.compound->addChildShape(Bt(c.localPos - b.com, c.localRot), c.shape.get());
            c.child = index++;
            b.layers |= 1u << c.layer;
            b.collidesWith |= owner.collisionMatrix_[c.layer];
        }
        // Mapping compound child index -> collider slot, so contacts name their collider.
        childMap(b).assign(size_t(index), kNone);
        for (uint32_t cs : b.solids)
            if (colliders[cs].child >= 0) childMap(b)[size_t(colliders[cs].child)] = cs;
        btRigidBody& rb = *b.rb;
        rb.setCollisionShape(b.compound.get());
        const btVector3 oldVel = rb.getLinearVelocity(), oldAng = rb.getAngularVelocity();
        if (b.kinematic) {
            // A mass of 0 makes Bullet set the static flag, so the flags have to be corrected
            // after this call and not before it.
            rb.setMassProps(0, btVector3(0, 0, 0));
            rb.setCollisionFlags((rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                                 ~btCollisionObject::CF_STATIC_OBJECT);
            rb.forceActivationState(DISABLE_DEACTIVATION);
        } else {
            rb.setCollisionFlags(rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                            btCollisionObject::CF_STATIC_OBJECT));
            rb.setMassProps(b.mass, Bt(s.inertia));
            // Left over from being kinematic. In this state Bullet ignores plain requests for
            // another one, so it has to be forced; otherwise the body could never fall asleep
            // again.
            if (rb.getActivationState() == DISABLE_DEACTIVATION)
                rb.forceActivationState(ACTIVE_TAG);
            // A body that was asleep stays asleep through a rebuild, so a changed setting alone
            // does not set a resting pile in motion.
            if (!s.sleeping) rb.activate(true);
        }
        ApplyFactors(b);
        // Without this flag addRigidBody would replace the body's gravity with the world's, which
        // the constructor set to zero.
        rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        // setGravity works out a force from the mass of the moment, so it has to be called again
        // after the mass may have changed. The impossible value makes the comparison in
        // ApplyGravity fail.
        b.appliedGravity = Vector3{0, 1e30f, 0};
        ApplyGravity(b);
        const btTransform pose = Bt(s.position + s.rotation * b.com, s.rotation);
        rb.setWorldTransform(pose);
        // Bullet derives a kinematic body's velocity from the difference between this transform
        // and the world transform. With both equal the rebuild itself does not count as motion.
        rb.setInterpolationWorldTransform(pose);
        // A body that turns dynamic goes on with the velocity Bullet had derived from its
        // kinematic motion. One that turns kinematic starts from zero, because its velocity then
        // follows from how its pose changes.
        rb.setLinearVelocity(b.kinematic ? btVector3(0, 0, 0) : oldVel);
        rb.setAngularVelocity(b.kinematic ? btVector3(0, 0, 0) : oldAng);
        rb.setInterpolationLinearVelocity(rb.getLinearVelocity());
        rb.setInterpolationAngularVelocity(rb.getAngularVelocity());
        // setMassProps changes the local inertia alone. This derives the world version for the
        // current rotation, which FlushBodies reads to turn torques into angular velocity.
        rb.updateInertiaTensor();
        // Bullet has one friction and one restitution per object, so a body with several solid
        // colliders uses those of the one with the lowest id.
        if (!b.solids.empty()) {
            const ColliderRec& first = colliders[b.solids.front()];
            rb.setFriction(first.collider->friction);
            rb.setRestitution(first.collider->bounciness);
        }
        world.addRigidBody(b.rb.get(), btBroadphaseProxy::DefaultFilter,
                           btBroadphaseProxy::AllFilter);
        b.inWorld = true;
        for (uint32_t ts : b.triggers) {
            ColliderRec& c = colliders[ts];
            if (c.object) {
                // Pairs of a trigger depend on its body's kind: re-add it.
                world.removeCollisionObject(c.object.get());
                PlaceTrigger(c, b);
                AddObject(c);
            }
        }
        // Comes last because UpdateJointFrames skips bodies that are not in the world, and because
        // the joint frames depend on the new centre of mass.
        RefreshJointsOf(body);
    }

    // By body slot: compound child index to collider slot. RebuildBody fills a body's map and
    // ColliderOf reads it.
    std::vector<std::vector<uint32_t>> childMaps;
    std::vector<uint32_t>& childMap(const BodyRec& b) {
        // The slot comes from the record's address, so b must be an element of `bodies`. Growing
        // the outer list may move the maps, so do not hold on to one while asking for another
        // body's.
        const size_t slot = size_t(&b - bodies.data());
        if (childMaps.size() <= slot) childMaps.resize(slot + 1);
        return childMaps[slot];
    }

    void ApplyFactors(BodyRec& b) {
        const PhysicsBody& body = *b.body;
        // A factor of 0 makes Bullet ignore forces and impulses along or about that world axis.
        // FlushBodies multiplies the velocities by the same factors, since it writes them
        // directly.
        b.factors = FreezeBits(body);
        b.rb->setAngularFactor(btVector3(body.freezeRotationX ? 0 : 1, body.freezeRotationY ? 0 : 1,
                                         body.freezeRotationZ ? 0 : 1));
        b.rb->setLinearFactor(btVector3(body.freezePositionX ? 0 : 1, body.freezePositionY ? 0 : 1,
                                        body.freezePositionZ ? 0 : 1));
    }

    void ApplyGravity(BodyRec& b) {
        const Vector3 g = b.body->useGravity && !b.kinematic ? owner.gravity_ : Vector3::zero;
        // SyncBodies calls this for each body at each sync, which is how a new world gravity or a
        // changed useGravity reaches Bullet. Mostly nothing has changed and it ends here.
        if (SameBits(g, b.appliedGravity)) return;
        b.appliedGravity = g;
        b.rb->setGravity(Bt(g));
    }

    void FlushRebuilds() {
        if (!rebuildPending) return;
        // Cleared before the loop, so a rebuild requested while it runs would not be lost. Bodies
        // are rebuilt in slot order.
        rebuildPending = false;
        for (size_t i = 0; i < bodies.size(); ++i)
            if (bodies[i].body && bodies[i].rebuild) RebuildBody(uint32_t(i));
    }

    // Sets the simulated pose of a body's origin. A teleport keeps the velocity and makes no
    // motion; a kinematic move is motion the solver sees (it pushes).
    void SetBodyPose(BodyRec& b, const Vector3& pos, const Quaternion& rot, bool teleport) {
        PhysicsBody::State& s = b.body->state_.value;
        s.position = pos;
        s.rotation = rot;
        const btTransform t = Bt(pos + rot * b.com, rot);
        b.rb->setWorldTransform(t);
        // For a kinematic move this transform stays at the old pose, and Bullet takes the
        // difference over the step as velocity: 0.1 m in a step of 0.02 s is 5 m/s, which dynamic
        // bodies in the way then feel. For a teleport both are equal, so there is no motion.
        if (teleport) b.rb->setInterpolationWorldTransform(t);
        if (!b.kinematic) b.rb->activate(true);
        s.sleeping = false;
        for (uint32_t ts : b.triggers)
            if (colliders[ts].object) PlaceTrigger(colliders[ts], b);
        // Done by hand so that queries find the body at its new place without waiting for the next
        // step.
        world.updateSingleAabb(b.rb.get());
    }

    // --- Joints -------------------------------------------------------------------------------

    void DropConstraint(JointRec& j) {
        if (!j.constraint) return;
        // Out of the world before it is freed, as Bullet keeps a plain pointer. The frames in the
        // record are not touched, so the joint can form again with its old rest pose.
        world.removeConstraint(j.constraint.get());
        j.constraint.reset();
        j.a = j.b = nullptr;
    }

    void RefreshJointsOf(const PhysicsBody& body) {
        for (JointRec& j : joints)
            if (j.constraint && (j.a == &body || j.b == &body)) UpdateJointFrames(j);
    }

    // Returns null for no body, a body that is not registered here, or one that has not been added
    // to Bullet yet. The joint code takes null as "not simulated now".
    BodyRec* RecOf(PhysicsBody* body) {
        if (!body || body->state_.value.world != &owner) return nullptr;
        BodyRec& b = bodies[body->state_.value.slot];
        return b.inWorld ? &b : nullptr;
    }

    void UpdateJointFrames(JointRec& j) {
        BodyRec* a = RecOf(j.a);
        if (!a) return;
        BodyRec* b = j.b ? RecOf(j.b) : nullptr;
        // Stored frames are relative to the body's origin, Bullet's to the centre of mass, so com
        // is subtracted: an anchor at (0, 1.5, 0) with the centre at (0, 1, 0) becomes (0, 0.5,
        // 0). Without a second body, frame B stays a world pose.
        const btTransform fa = btTransform(btQuaternion::getIdentity(), Bt(-a->com)) * j.frameA;
        btTransform fb = j.frameB;
        if (b) fb = btTransform(btQuaternion::getIdentity(), Bt(-b->com)) * j.frameB;
        j.constraint->setFrames(fa, fb);
        j.revA = a->massRevision;
        j.revB = b ? b->massRevision : 0;
    }

    // Forms the Bullet constraint once the bodies it needs are simulated. Each early return leaves
    // the constraint null, and SyncJoints tries again at the next sync.
    void MakeConstraint(JointRec& j) {
        CharacterJoint& joint = *j.joint;
        PhysicsBody* bodyA = joint.body();
        BodyRec* a = RecOf(bodyA);
        if (!a) return;
        PhysicsBody* bodyB = joint.connectedBody.get();
        BodyRec* b = bodyB ? RecOf(bodyB) : nullptr;
        if (bodyB && !b) return;  // wait until the other body is simulated
        if (b == a) return;
        if (!j.haveFrames || j.framesFor != bodyB) {
            // Joint frame in A's origin frame: x = twist axis, y = swing axis.
            Vector3 x = joint.axis.normalized(), y = joint.swingAxis;
            // A zero axis has no direction to build a frame from, so the x axis is used in its
            // place.
            if (x == Vector3::zero) x = Vector3::right;
            Vector3::OrthoNormalize(x, y);
            const Vector3 z = Vector3::Cross(x, y);
            // btMatrix3x3 takes its values row by row, so writing x.x, y.x, z.x first makes the
            // three axes its columns.
            const btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
            Vector3 anchorPos;
            Quaternion anchorRot;
            // The joint may sit on an object below its body, so the anchor and the joint's
            // rotation are carried up to the body's frame first.
            RelativePose(joint.transform(), bodyA->transform(), joint.anchor, anchorPos, anchorRot);
            const btTransform frameA(btMatrix3x3(Bt(anchorRot)) * basis, Bt(anchorPos));
            const PhysicsBody::State& sa = bodyA->state_.value;
            const btTransform jointWorld = Bt(sa.position, sa.rotation) * frameA;
            if (b) {
                const PhysicsBody::State& sb = bodyB->state_.value;
                // The same world frame seen from B. Both sides agree at this moment, so the pose
                // in which the joint first forms is the one its limits are measured from.
                j.frameB = Bt(sb.position, sb.rotation).inverse() * jointWorld;
            } else {
                j.frameB = jointWorld;
            }
            // Bullet's twist range is symmetric: centre ours by turning A's frame.
            const float low = std::min(joint.lowTwistLimit, joint.highTwistLimit);
            const float high = std::max(joint.lowTwistLimit, joint.highTwistLimit);
            // For limits of -20 and 70 degrees the middle is 25, and A's frame is turned by that
            // much about the twist axis. The limit set further down is then 45 degrees to either
            // side.
            const float mid = 0.5f * (low + high) * Mathf::Deg2Rad;
            j.frameA = frameA * btTransform(btQuaternion(btVector3(1, 0, 0), mid));
            j.haveFrames = true;
            j.framesFor = bodyB;
        }
        const btTransform fa = btTransform(btQuaternion::getIdentity(), Bt(-a->com)) * j.frameA;
        if (b) {
            const btTransform fb = btTransform(btQuaternion::getIdentity(), Bt(-b->com)) * j.frameB;
            j.constraint = std::make_unique<btConeTwistConstraint>(*a->rb, *b->rb, fa, fb);
        } else {
            j.constraint = std::make_unique<btConeTwistConstraint>(*a->rb, fa);
            // The constructor for a single body derives the fixed frame from where the body is
            // now. Setting the stored one keeps the joint attached to its first place in the world
            // when it is formed again later.
            j.constraint->setFrames(fa, j.frameB);
        }
        const float low = std::min(joint.lowTwistLimit, joint.highTwistLimit);
        const float high = std::max(joint.lowTwistLimit, joint.highTwistLimit);
        // The sign of a limit is ignored and the result is kept between 0.01 rad and half a turn:
        // 30 and -30 degrees both give about 0.524 rad, and 0 still leaves 0.01 rad of play.
        auto span = [](float deg) {
            return std::clamp(std::fabs(deg) * Mathf::Deg2Rad, 0.01f, Mathf::PI);
        };
        // Bullet's first swing span turns about the frame's z, the second about its y.
        j.constraint->setLimit(span(joint.swing2Limit), span(joint.swing1Limit),
                               std::max(0.5f * (high - low) * Mathf::Deg2Rad, 0.01f));
        // Bullet compares the impulse of one step, so the force is multiplied by the step length:
        // 500 N at 0.02 s is 10 N·s. An infinite or negative breakForce sets no threshold.
        if (std::isfinite(joint.breakForce) && joint.breakForce >= 0)
            j.constraint->setBreakingImpulseThreshold(joint.breakForce * stepDt);
        // The second argument turns collisions between the two linked bodies off, hence the
        // negation.
        world.addConstraint(j.constraint.get(), !joint.enableCollision);
        j.a = bodyA;
        j.b = b ? bodyB : nullptr;
        j.revA = a->massRevision;
        j.revB = b ? b->massRevision : 0;
    }

    void SyncJoints() {
        for (JointRec& j : joints) {
            if (!j.joint || j.joint->state_.value.broken) continue;
            if (j.constraint) {
                BodyRec* a = RecOf(j.a);
                BodyRec* b = j.b ? RecOf(j.b) : nullptr;
                // The constraint no longer fits if one of its bodies has left the simulation or
                // the joint now names other bodies. It is dropped, and MakeConstraint below tries
                // the new combination in the same pass.
                const bool lost = !a || (j.b && !b) || j.joint->connectedBody.get() != j.b ||
                                  j.joint->body() != j.a;
                if (lost) {
                    DropConstraint(j);
                } else {
                    // The centre of mass has moved since the frames were computed. The constraint
                    // is kept and gets corrected frames, so what it has built up in the solver is
                    // not thrown away.
                    if (a->massRevision != j.revA || (b && b->massRevision != j.revB))
                        UpdateJointFrames(j);
                    continue;
                }
            }
            MakeConstraint(j);
        }
    }

    void CheckBrokenJoints() {
        // Bullet disables a constraint whose impulse in a step went over the threshold. The broken
        // mark is what stops SyncJoints from forming the joint again.
        for (JointRec& j : joints)
            if (j.constraint && !j.constraint->isEnabled()) {
                DropConstraint(j);
                j.joint->state_.value.broken = true;
            }
    }

    // --- Sync: bring the scene's changes into the simulation ----------------------------------

    void SyncColliders() {
        // Polls the registered colliders. A changed key or the wrong kind of mesh shape means a
        // new placement; otherwise at most the pose is updated. The key is declared outside the
        // loop to keep its string's memory.
        ShapeKey key;
        for (size_t i = 0; i < colliders.size(); ++i) {
            ColliderRec& c = colliders[i];
            if (!c.collider) continue;
            MakeKey(*c.collider, key);
            // A mesh on a body that turned dynamic (or back) needs the other kind of shape.
            const bool wantHull = c.dims.kind == shapes::Kind::Mesh && c.body != kNone &&
                                  !c.trigger && !bodies[c.body].body->isKinematic;
            const bool meshMismatch = c.dims.kind == shapes::Kind::Mesh && c.shape &&
                                      c.meshIsBvh != !(c.key.convex || wantHull);
            if (!c.placed || !(key == c.key) || meshMismatch) {
                Place(uint32_t(i));
                continue;
            }
            if (!c.shape) continue;
            const Collider& col = *c.collider;
            const Transform& t = col.transform();
            if (c.body == kNone) {
                const Quaternion r = t.rotation();
                const Vector3 centre = c.dims.kind == shapes::Kind::Mesh
                                           ? Vector3::zero
                                           : Vector3::Scale(c.key.scale, col.center);
                const Vector3 p = t.position() + r * centre;
                if (!SameBits(p, c.localPos) || !SameBits(r, c.localRot)) {
                    c.localPos = p;
                    c.localRot = r;
                    c.object->setWorldTransform(Bt(p, r));
                    // Needed because static objects sleep and updateAabbs passes over them.
                    world.updateSingleAabb(c.object.get());
                }
                continue;
            }
            BodyRec& b = bodies[c.body];
            // Here the pose relative to the body depends on the centre and the scale, and both are
            // part of the key, so a change was already handled by Place above.
            if (&col.sceneObject() == &b.body->sceneObject()) continue;  // fixed in the body
            Vector3 p;
            Quaternion r;
            RelativePose(t, b.body->transform(),
                         c.dims.kind == shapes::Kind::Mesh ? Vector3::zero : col.center, p, r);
            if (SameBits(p, c.localPos) && SameBits(r, c.localRot)) continue;
            c.localPos = p;
            c.localRot = r;
            // A trigger moves its own object. The compound is left alone when a rebuild is due:
            // its children may include a shape that has been deleted, and the rebuild uses the new
            // localPos anyway.
            if (c.trigger) {
                PlaceTrigger(c, b);
            } else if (c.child >= 0 && !b.rebuild) {
                // Moving parts (hit boxes on animated bones) move within the compound.
                b.compound->updateChildTransform(c.child, Bt(p - b.com, r), true);
                // By hand again, as the body may be asleep. Moving a part this way does not
                // recompute the centre of mass or the inertia.
                if (b.inWorld) world.updateSingleAabb(b.rb.get());
            }
        }
    }

    void SyncBodies() {
        for (size_t i = 0; i < bodies.size(); ++i) {
            BodyRec& b = bodies[i];
            if (!b.body) continue;
            PhysicsBody& body = *b.body;
            PhysicsBody::State& s = body.state_.value;
            // A mass that is zero, negative or not finite does not count as a change, so b.mass
            // stays positive and FlushBodies can divide by it.
            const bool massChanged =
                std::isfinite(body.mass) && body.mass > 0 && body.mass != b.mass;
            if (b.rebuild || body.isKinematic != b.kinematic ||
                (massChanged && !body.isKinematic)) {
                // Leaving kinematic keeps the speed it was moved with (a ragdoll taking over
                // from the animation carries on).
                RebuildBody(uint32_t(i));
            } else if (massChanged) {
                // A kinematic body has mass 0 in Bullet, so there is nothing to pass on. The value
                // is kept in the record for the time it turns dynamic.
                b.mass = body.mass;
            }
            if (FreezeBits(body) != b.factors) ApplyFactors(b);
            ApplyGravity(b);
            // Teleports through the transform.
            const Transform& t = body.transform();
            const Vector3 p = t.position();
            const Quaternion r = t.rotation();
            // Compared with what ReadBack read from the transform after writing it, not with the
            // simulated pose. Going through a parent's transform can round the numbers, and that
            // must not look like a teleport.
            if (!SameBits(p, b.lastPos) || !SameBits(r, b.lastRot)) {
                b.lastPos = p;
                b.lastRot = r;
                // For a kinematic body the last argument is false: a changed transform is its way
                // of moving, so it pushes what it meets. A dynamic body is set down at the new
                // pose and keeps its velocity.
                SetBodyPose(b, p, r, !b.kinematic);
            }
            // A new centre of mass: the body origin stays, the mass moves inside it.
            if (s.massRevision != b.massRevision && b.inWorld) {
                if (!s.customInertia || !s.customCenter) {
                    Vector3 autoCom, autoInertia;
                    ComputeMassProperties(b, autoCom, autoInertia);
                    if (!s.customCenter) s.center = autoCom;
                    if (!s.customInertia) s.inertia = autoInertia;
                }
                const Vector3 oldCom = b.com;
                b.com = s.center;
                b.massRevision = s.massRevision;
                for (uint32_t cs : b.solids) {
                    const ColliderRec& c = colliders[cs];
                    if (c.child >= 0)
                        b.compound->updateChildTransform(c.child,
                                                         Bt(c.localPos - b.com, c.localRot), false);
                }
                // The children were updated without refreshing the compound's bounds, so it is
                // done once here and not once per child.
                b.compound->recalculateLocalAabb();
                btRigidBody& rb = *b.rb;
                if (!b.kinematic) {
                    const btVector3 w = rb.getAngularVelocity();
                    const btVector3 shift = Bt(s.rotation * (b.com - oldCom));
                    // Bullet's linear velocity is that of the centre of mass. When the centre
                    // moves, the velocity there has to be used, or the body would change its
                    // motion: spinning at 2 rad/s about z with the centre shifted 1 m along x adds
                    // 2 m/s along y.
                    rb.setLinearVelocity(rb.getLinearVelocity() + w.cross(shift));
                    rb.setMassProps(b.mass, Bt(s.inertia));
                    rb.updateInertiaTensor();
                }
                const btTransform pose = Bt(s.position + s.rotation * b.com, s.rotation);
                rb.setWorldTransform(pose);
                rb.setInterpolationWorldTransform(pose);
                world.updateSingleAabb(b.rb.get());
                RefreshJointsOf(body);
            }
        }
    }

    void Sync() {
        // The order matters. Placing colliders marks bodies for a rebuild, so those are flushed
        // before SyncBodies updates poses and centres. Joints come last, as they need their bodies
        // in the world with final centres of mass. `fresh` can be emptied at once because
        // SyncColliders checks its colliders along with the rest.
        fresh.clear();
        if (refilterAll) RefilterAll();
        SyncColliders();
        FlushRebuilds();
        SyncBodies();
        FlushRebuilds();
        SyncJoints();
    }

    // A changed collision matrix: every pair is decided again.
    void RefilterAll() {
        // Bullet asks the filter when a pair forms and then keeps the pair. Taking the objects out
        // and adding them again drops the old pairs and has the question asked with the new
        // matrix; for bodies the rebuild does this and also renews the layer unions.
        refilterAll = false;
        for (size_t i = 0; i < bodies.size(); ++i)
            if (bodies[i].body) {
                bodies[i].rebuild = true;
                rebuildPending = true;
            }
        for (size_t i = 0; i < colliders.size(); ++i)
            if (colliders[i].collider && colliders[i].object) {
                world.removeCollisionObject(colliders[i].object.get());
                AddObject(colliders[i]);
            }
        FlushRebuilds();
    }

    // --- The step -----------------------------------------------------------------------------

    void RunWheels(float dt) {
        if (wheels.empty()) return;
        // Counting is a pass of its own because a wheel is told how many wheels its body has: with
        // four on a car, the first one already has to receive 4.
        wheelCounts.assign(bodies.size(), 0);
        for (WheelRec& w : wheels) {
            if (!w.wheel) continue;
            WheelCollider::State& ws = w.wheel->state_.value;
            Transform* parent = w.wheel->transform().parent();
            if (w.epoch != bodyEpoch || w.parent != parent) {
                // Bodies came or went, or the wheel moved in the hierarchy: look again.
                PhysicsBody* body = w.wheel->GetComponentInParent<PhysicsBody>();
                ws.body = body && body->state_.value.world == &owner ? body : nullptr;
                w.epoch = bodyEpoch;
                w.parent = parent;
            }
            if (ws.body) ++wheelCounts[ws.body->state_.value.slot];
        }
        for (WheelRec& w : wheels) {
            if (!w.wheel) continue;
            PhysicsBody* body = w.wheel->state_.value.body;
            w.wheel->StepWheel(owner, dt, body ? wheelCounts[body->state_.value.slot] : 0);
        }
    }

    void FlushBodies(float dt) {
        for (size_t i = 0; i < bodies.size(); ++i) {
            BodyRec& b = bodies[i];
            if (!b.body || !b.inWorld) continue;
            PhysicsBody& body = *b.body;
            PhysicsBody::State& s = body.state_.value;
            btRigidBody& rb = *b.rb;
            // Turns what the setters collected since the last step into a pose and velocities for
            // Bullet. If just one half of the pose is pending, the other is taken from the
            // simulated pose.
            if (s.movePositionPending || s.moveRotationPending) {
                const Vector3 p = s.movePositionPending ? s.movePosition : s.position;
                const Quaternion r = s.moveRotationPending ? s.moveRotation : s.rotation;
                s.movePositionPending = s.moveRotationPending = false;
                SetBodyPose(b, p, r, !b.kinematic);
                b.writeBack = true;
            }
            if (b.kinematic) {
                // Forces on a kinematic body are dropped here and not kept, so they do not break
                // loose when it turns dynamic later.
                ClearAccumulators(s);
                s.velocityDirty = s.angularDirty = s.wakeRequest = s.sleepRequest = false;
                b.preVelocity = Ours(rb.getLinearVelocity());
                continue;
            }
            // Handled before the wake request, so a body with both ends up awake, but with its
            // earlier velocities and forces gone.
            if (s.sleepRequest) {
                s.sleepRequest = false;
                rb.setLinearVelocity(btVector3(0, 0, 0));
                rb.setAngularVelocity(btVector3(0, 0, 0));
                rb.setActivationState(ISLAND_SLEEPING);
                ClearAccumulators(s);
                s.velocityDirty = s.angularDirty = false;
            }
            if (s.wakeRequest) {
                s.wakeRequest = false;
                rb.activate(true);
            }
            // What has piled up for a body that is still asleep is discarded. Wheel forces end
            // here, as they do not ask for the body to be woken.
            if (rb.getActivationState() == ISLAND_SLEEPING) {
                ClearAccumulators(s);
                s.velocityDirty = s.angularDirty = false;
                b.preVelocity = Vector3::zero;
                continue;
            }
            // A velocity set by the game replaces the simulated one, and the forces and impulses
            // of the same step are added on top of it.
            btVector3 v = s.velocityDirty ? Bt(s.velocity) : rb.getLinearVelocity();
            btVector3 w = s.angularDirty ? Bt(s.angularVelocity) : rb.getAngularVelocity();
            s.velocityDirty = s.angularDirty = false;
            const float invMass = 1.0f / b.mass;
            // For 2 kg and a step of 0.02 s, a force of 10 N adds 10 / 2 * 0.02 = 0.1 m/s, and an
            // impulse of 10 N·s adds 5 m/s. Acceleration and velocity change leave the mass out.
            v += Bt(s.force * invMass + s.acceleration) * dt + Bt(s.linearImpulse * invMass) +
                 Bt(s.velocityChange);
            const btMatrix3x3& invI = rb.getInvInertiaTensorWorld();
            // Torque and angular impulse go through the inverse inertia in world axes; the two
            // modes that ignore mass are added directly.
            w += invI * (Bt(s.torque) * dt + Bt(s.angularImpulse)) +
                 Bt(s.angularAcceleration) * dt + Bt(s.angularVelocityChange);
            ClearAccumulators(s);
            // Removes motion on frozen axes, including velocity the game has just set there.
            v *= rb.getLinearFactor();
            w *= rb.getAngularFactor();
            // With drag 10 and a step of 0.02 s the velocity is multiplied by 0.8. With drag 60
            // the factor would be -0.2; the floor of 0 stops the body and keeps it from being
            // thrown backwards. Bullet's own damping is set to 0 in AddBody, so nothing is damped
            // twice.
            v *= std::max(0.0f, 1.0f - body.drag * dt);
            w *= std::max(0.0f, 1.0f - body.angularDrag * dt);
            const float maxW = std::isfinite(body.maxAngularVelocity)
                                   ? std::max(0.0f, body.maxAngularVelocity)
                                   : 1e30f;
            // Shortens the vector and keeps its direction: 14 rad/s with a maximum of 7 is halved.
            // If the maximum is not finite, the square of 1e30 overflows to infinity and the test
            // is never true, which means no limit.
            if (w.length2() > maxW * maxW) w *= maxW / w.length();
            rb.setLinearVelocity(v);
            rb.setAngularVelocity(w);
            b.preVelocity = Ours(v);
        }
    }

    static void ClearAccumulators(PhysicsBody::State& s) {
        s.force = s.torque = s.linearImpulse = s.angularImpulse = Vector3::zero;
        s.acceleration = s.angularAcceleration = Vector3::zero;
        s.velocityChange = s.angularVelocityChange = Vector3::zero;
    }

    static int Depth(const Transform& t) {
        int d = 0;
        for (const Transform* p = t.parent(); p; p = p->parent())
            ++d;
        return d;
    }

    void ReadBack() {
        writes.clear();
        for (size_t i = 0; i < bodies.size(); ++i) {
            BodyRec& b = bodies[i];
            if (!b.body || !b.inWorld) continue;
            PhysicsBody::State& s = b.body->state_.value;
            btRigidBody& rb = *b.rb;
            if (b.kinematic) {
                s.velocity = Ours(rb.getLinearVelocity());
                s.angularVelocity = Ours(rb.getAngularVelocity());
                s.sleeping = false;
                // A kinematic body's transform normally leads and the simulation follows, so it is
                // written only after MovePosition or MoveRotation.
                if (b.writeBack) writes.push_back({Depth(b.body->transform()), b.id, uint32_t(i)});
                continue;
            }
            const bool sleeping = rb.getActivationState() == ISLAND_SLEEPING;
            const bool wasSleeping = s.sleeping;
            s.sleeping = sleeping;
            if (sleeping) {
                s.velocity = s.angularVelocity = Vector3::zero;
                // Nothing has changed since the last step. In the step in which a body falls
                // asleep this is not taken, so its final pose still reaches the transform.
                if (wasSleeping && !b.writeBack) continue;
            } else {
                s.velocity = Ours(rb.getLinearVelocity());
                s.angularVelocity = Ours(rb.getAngularVelocity());
            }
            const btTransform& t = rb.getWorldTransform();
            const Quaternion r = Ours(t.getRotation());
            s.rotation = r;
            // Goes back from the centre of mass to the object's origin, the reverse of position +
            // rotation * com.
            s.position = Ours(t.getOrigin()) - r * b.com;
            writes.push_back({Depth(b.body->transform()), b.id, uint32_t(i)});
        }
        // Parents first, so a child body's pose is written against its parent's new one.
        std::sort(writes.begin(), writes.end(), [](const WriteEntry& x, const WriteEntry& y) {
            return x.depth != y.depth ? x.depth < y.depth : x.id < y.id;
        });
        for (const WriteEntry& e : writes) {
            BodyRec& b = bodies[e.slot];
            b.writeBack = false;
            const PhysicsBody::State& s = b.body->state_.value;
            b.body->transform().SetPositionAndRotation(s.position, s.rotation);
        }
        // Read the poses back once all are written: that is what a teleport is compared with.
        for (const WriteEntry& e : writes) {
            BodyRec& b = bodies[e.slot];
            const Transform& t = b.body->transform();
            b.lastPos = t.position();
            b.lastRot = t.rotation();
            // Trigger objects are not part of the compound, so they are moved to the body's new
            // pose here, ready for the updateAabbs that follows in Step.
            for (uint32_t ts : b.triggers)
                if (colliders[ts].object) PlaceTrigger(colliders[ts], b);
        }
    }

    void Step(float dt) {
        // Written this way so that a NaN is refused as well as zero and negative values.
        if (!(dt > 0)) return;
        // Set before Sync, because MakeConstraint uses it to turn a break force into an impulse.
        stepDt = dt;
        Sync();
        RunWheels(dt);
        FlushBodies(dt);
        // Bullet calls ChildPairAllowed through a plain function pointer without any context, so
        // the world that is stepping is left here for it to find.
        CurrentStepping() = this;
        // With 0 substeps Bullet advances by exactly dt in one step and neither saves up time nor
        // interpolates. The engine's fixed step is already the clock.
        world.stepSimulation(dt, 0, dt);
        CurrentStepping() = nullptr;
        CheckBrokenJoints();
        ReadBack();
        // Queries between steps see the new poses.
        world.updateAabbs();
    }

    static Impl*& CurrentStepping() {
        // Per thread, so worlds stepped on different threads do not see each other here.
        static thread_local Impl* current = nullptr;
        return current;
    }

    static bool ChildPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
        // The layer check for single parts of a compound, which the pair filter cannot make.
        // Anything it cannot trace to a collider of the stepping world is let through;
        // BuildTouching checks the layers again before it reports a contact.
        Impl* impl = CurrentStepping();
        if (!impl || s0->getUserIndex2() != kColliderTag || s1->getUserIndex2() != kColliderTag)
            return true;
        const auto a = size_t(s0->getUserIndex()), b = size_t(s1->getUserIndex());
        if (a >= impl->colliders.size() || b >= impl->colliders.size()) return true;
        return impl->owner.LayersCollide(impl->colliders[a].layer, impl->colliders[b].layer);
    }

    // --- Events -------------------------------------------------------------------------------

    uint32_t ColliderOf(const btCollisionObject* o, int index) {
        const uint32_t slot = uint32_t(o->getUserIndex());
        // The object is a single collider, so the index, which can be a triangle number for a
        // mesh, has no say.
        if (o->getUserIndex2() == kColliderTag) return slot;
        BodyRec& b = bodies[slot];
        const std::vector<uint32_t>& map = childMap(b);
        if (index >= 0 && size_t(index) < map.size()) return map[size_t(index)];
        // The index does not name a child. With just one child there is no doubt which collider is
        // meant; with several the answer is kNone, and BuildTouching skips the point.
        return map.size() == 1 ? map[0] : kNone;
    }

    Vector3 VelocityOf(uint32_t colliderSlot) const {
        const ColliderRec& c = colliders[colliderSlot];
        if (c.body == kNone) return Vector3::zero;
        const BodyRec& b = bodies[c.body];
        // A kinematic body's velocity is worked out during the step, so the mirrored value is the
        // one to use. For a dynamic body that value already includes the collision response, and
        // the one saved before the step is taken.
        return b.kinematic ? b.body->state_.value.velocity : b.preVelocity;
    }

    // Three stages: collect the contact points that count, sort them so that the points of one
    // pair lie next to each other, then fold each run into one Pair with its range in `contacts`.
    // A pair may come from several manifolds.
    void BuildTouching() {
        raw.clear();
        contacts.clear();
        const int n = dispatcher.getNumManifolds();
        for (int m = 0; m < n; ++m) {
            const btPersistentManifold* man = dispatcher.getManifoldByIndexInternal(m);
            const int count = man->getNumContacts();
            if (count == 0) continue;
            const btCollisionObject* o0 = man->getBody0();
            const btCollisionObject* o1 = man->getBody1();
            for (int p = 0; p < count; ++p) {
                const btManifoldPoint& pt = man->getContactPoint(p);
                const uint32_t c0 = ColliderOf(o0, pt.m_index0);
                const uint32_t c1 = ColliderOf(o1, pt.m_index1);
                if (c0 == kNone || c1 == kNone || c0 == c1) continue;
                const ColliderRec& a = colliders[c0];
                const ColliderRec& b = colliders[c1];
                if (!a.collider || !b.collider) continue;
                const bool trigger = a.trigger || b.trigger;
                // Bullet keeps points that still have a small gap, so the distance has to be
                // checked: a trigger needs real overlap, while solids may be up to 0.01 m apart,
                // which keeps a resting contact from flickering.
                if (pt.getDistance() > (trigger ? 0.0f : kContactOffset)) continue;
                // Bodies are paired by the unions of their layers, so a point can still belong to
                // two colliders whose layers ignore each other.
                if (!owner.LayersCollide(a.layer, b.layer)) continue;
                const bool swap = b.id < a.id;
                const uint32_t lo = swap ? c1 : c0, hi = swap ? c0 : c1;
                raw.push_back({(uint64_t(colliders[lo].id) << 32) | colliders[hi].id, lo, hi,
                               uint32_t(m), uint32_t(p)});
            }
        }
        // Manifold and point number break ties, so no two entries compare equal and the order of
        // the contacts is fully determined.
        std::sort(raw.begin(), raw.end(), [](const RawContact& x, const RawContact& y) {
            if (x.key != y.key) return x.key < y.key;
            return x.manifold != y.manifold ? x.manifold < y.manifold : x.point < y.point;
        });
        touching.clear();
        for (size_t i = 0; i < raw.size();) {
            const RawContact& first = raw[i];
            Pair pair;
            pair.key = first.key;
            pair.a = first.a;
            pair.b = first.b;
            pair.idA = colliders[first.a].id;
            pair.idB = colliders[first.b].id;
            pair.trigger = colliders[first.a].trigger || colliders[first.b].trigger;
            pair.contactBegin = uint32_t(contacts.size());
            pair.relativeVelocity = VelocityOf(first.b) - VelocityOf(first.a);
            for (; i < raw.size() && raw[i].key == first.key; ++i) {
                // A trigger event carries no contact data, but the loop still has to run past the
                // points of the pair to reach the next one.
                if (pair.trigger) continue;
                const btPersistentManifold* man =
                    dispatcher.getManifoldByIndexInternal(int(raw[i].manifold));
                const btManifoldPoint& pt = man->getContactPoint(int(raw[i].point));
                // Bullet's normal points from body 1 to body 0: orient it towards a.
                const bool aIsBody0 = ColliderOf(man->getBody0(), pt.m_index0) == first.a;
                const Vector3 n = Ours(pt.m_normalWorldOnB) * (aIsBody0 ? 1.0f : -1.0f);
                ContactRec rec;
                rec.point = Ours((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
                rec.normalOnA = n;
                rec.separation = pt.getDistance();
                rec.impulse = pt.getAppliedImpulse();
                contacts.push_back(rec);
                // Sums up the normal impulses; friction is not part of them. FillCollision negates
                // the sum for b.
                pair.impulse += n * rec.impulse;
            }
            pair.contactCount = uint32_t(contacts.size()) - pair.contactBegin;
            touching.push_back(pair);
        }
    }

    void Dispatch() {
        previous.swap(touching);  // previous: what the game was told; touching: rebuilt below
        BuildTouching();
        events.clear();
        size_t i = 0, j = 0;
        // Merges two lists sorted by key. If A and B were touching before and B and C are now, the
        // result is Exit for A, Stay for B and Enter for C, in key order.
        while (i < previous.size() || j < touching.size()) {
            if (j == touching.size() ||
                (i < previous.size() && previous[i].key < touching[j].key)) {
                if (!previous[i].dead) events.push_back({Event::Exit, uint32_t(i)});
                ++i;
            } else if (i == previous.size() || touching[j].key < previous[i].key) {
                events.push_back({Event::Enter, uint32_t(j)});
                ++j;
            } else {
                // The Exit for this pair was already sent between the dispatches, so its contact
                // starts over with an Enter.
                if (previous[i].dead) {
                    events.push_back({Event::Enter, uint32_t(j)});
                } else if (previous[i].trigger != touching[j].trigger) {
                    // A collider switched between solid and trigger: one kind ends, one begins.
                    events.push_back({Event::Exit, uint32_t(i)});
                    events.push_back({Event::Enter, uint32_t(j)});
                } else {
                    touching[j].reported = true;
                    events.push_back({Event::Stay, uint32_t(j)});
                    previous[i].dead = true;  // carried on in touching, no exit pending
                }
                ++i;
                ++j;
            }
        }
        dispatching = true;
        for (const PendingEvent& e : events) {
            Pair& p = e.type == Event::Exit ? previous[e.index] : touching[e.index];
            // Checked right before sending, because a callback earlier in this loop may have
            // removed one of the colliders, and a new one may have taken its slot.
            if (p.dead || !Alive(p.a, p.idA) || !Alive(p.b, p.idB)) continue;
            // Both marks are set before the callbacks run. If a listener removes a collider from
            // inside its Exit, the pair is already dead and no second Exit goes out; from inside
            // its Enter, the pair counts as reported and gets its Exit.
            if (e.type == Event::Exit) p.dead = true;
            if (e.type == Event::Enter) p.reported = true;
            Send(p, e.type, colliders[p.a].collider->attachedBody(),
                 colliders[p.b].collider->attachedBody());
        }
        dispatching = false;
        // Pairs whose collider left during the callbacks are gone already.
        std::erase_if(touching, [&](const Pair& p) {
            return p.dead || !Alive(p.a, p.idA) || !Alive(p.b, p.idB);
        });
        previous.clear();
    }

    // Exits for a collider leaving the world, sent now while both sides still exist.
    void ExitPairsOf(uint32_t slot, Collider& leaving, PhysicsBody* leavingBody) {
        auto exitIn = [&](std::vector<Pair>& list, bool onlyReported) {
            for (size_t k = 0; k < list.size(); ++k) {
                Pair& p = list[k];
                if (p.dead || (p.a != slot && p.b != slot)) continue;
                // A pair whose Enter is still waiting in the event list is dropped without a word,
                // so no listener gets an Exit without an Enter before it.
                if (onlyReported && !p.reported) {
                    p.dead = true;
                    continue;
                }
                p.dead = true;
                const uint32_t other = p.a == slot ? p.b : p.a;
                const uint32_t otherId = p.a == slot ? p.idB : p.idA;
                if (!Alive(other, otherId)) continue;
                Collider& o = *colliders[other].collider;
                // The leaving collider and its body are passed in by the caller, because Unplace
                // has already cleared the collider's link to its body.
                if (p.a == slot)
                    Send(p, Event::Exit, leavingBody, o.attachedBody(), &leaving, &o);
                else
                    Send(p, Event::Exit, o.attachedBody(), leavingBody, &o, &leaving);
            }
        };
        exitIn(touching, true);
        // During a dispatch the pairs that have ended but are not yet announced are in `previous`.
        // Their Enter went out in an earlier dispatch, so they are not held to the reported flag.
        // Pairs that go on were marked dead there and are handled through `touching`.
        if (dispatching) exitIn(previous, false);
    }

    template <class Fn>
    static void ToListeners(SceneObject& object, uint32_t bit, Fn&& fn) {
        const auto& list = object.components();
        for (size_t i = 0; i < list.size(); ++i) {
            Component* c = list[i].get();
            // The callback bits of the type rule out components without such a handler before any
            // virtual call. Whether the component is active is asked just before its call, as an
            // earlier callback may have switched it off.
            if ((c->type().callbacks & bit) && c->isActiveAndEnabled()) fn(*c);
        }
    }

    // Calls fn on the listeners of one side: the collider's object, then its body's object.
    template <class Fn>
    static void ToSide(Collider& self, PhysicsBody* selfBody, uint32_t bit, Fn&& fn) {
        SceneObject& own = self.sceneObject();
        ToListeners(own, bit, fn);
        // Skipped when the body is on the collider's own object, which would otherwise hear of the
        // event twice.
        if (selfBody && &selfBody->sceneObject() != &own)
            ToListeners(selfBody->sceneObject(), bit, fn);
    }

    Collision& Scratch() {
        // Makes the entry for the current depth when it is first needed and keeps it, so nested
        // events allocate the first time that depth is reached.
        if (size_t(collisionDepth) >= collisionScratch.size()) {
            collisionScratch.push_back(std::make_unique<Collision>());
            collisionScratch.back()->contacts.reserve(8);
        }
        return *collisionScratch[size_t(collisionDepth)];
    }

    // Tells the pair from one side's point of view. The stored values are those of a, so b gets
    // them negated: a normal of (0, 1, 0) on a is (0, -1, 0) on b, and impulse and relative
    // velocity turn round in the same way.
    void FillCollision(Collision& c, const Pair& p, bool forA, Collider& self, Collider& other,
                       PhysicsBody* otherBody, Event type) {
        c.collider = &other;
        c.body = otherBody;
        c.sceneObject = &other.sceneObject();
        const float sign = forA ? 1.0f : -1.0f;
        c.relativeVelocity = p.relativeVelocity * sign;
        c.contacts.clear();
        c.impulse = Vector3::zero;
        // An ending pair usually comes from the list of the dispatch before, and its range would
        // point into `contacts` that have been refilled since. An Exit therefore has no contacts
        // and no impulse.
        if (type == Event::Exit) return;
        c.impulse = p.impulse * sign;
        for (uint32_t k = 0; k < p.contactCount; ++k) {
            const ContactRec& r = contacts[p.contactBegin + k];
            c.contacts.push_back({r.point, r.normalOnA * sign, r.separation, &self, &other});
        }
    }

    void Send(const Pair& p, Event type, PhysicsBody* bodyA, PhysicsBody* bodyB,
              Collider* ca = nullptr, Collider* cb = nullptr) {
        // ca and cb are given when one of the colliders is leaving; otherwise the slots are looked
        // up.
        Collider& a = ca ? *ca : *colliders[p.a].collider;
        Collider& b = cb ? *cb : *colliders[p.b].collider;
        if (p.trigger) {
            auto call = [type](Component& c, Collider& other) {
                switch (type) {
                    case Event::Enter:
                        c.OnTriggerEnter(other);
                        break;
                    case Event::Stay:
                        c.OnTriggerStay(other);
                        break;
                    case Event::Exit:
                        c.OnTriggerExit(other);
                        break;
                }
            };
            ToSide(a, bodyA, kOnTrigger, [&](Component& c) { call(c, b); });
            ToSide(b, bodyB, kOnTrigger, [&](Component& c) { call(c, a); });
            return;
        }
        auto call = [type](Component& c, const Collision& col) {
            switch (type) {
                case Event::Enter:
                    c.OnCollisionEnter(col);
                    break;
                case Event::Stay:
                    c.OnCollisionStay(col);
                    break;
                case Event::Exit:
                    c.OnCollisionExit(col);
                    break;
            }
        };
        // The same Collision is filled for a's listeners and then again for b's, and it is reused
        // by later events. A listener that wants to keep the data has to copy it.
        Collision& scratch = Scratch();
        // Raised while the callbacks run, so an event sent from inside one uses the next entry. It
        // is lowered again after both sides have been told.
        ++collisionDepth;
        FillCollision(scratch, p, true, a, b, bodyB, type);
        ToSide(a, bodyA, kOnCollision, [&](Component& c) { call(c, scratch); });
        FillCollision(scratch, p, false, b, a, bodyA, type);
        ToSide(b, bodyB, kOnCollision, [&](Component& c) { call(c, scratch); });
        --collisionDepth;
    }

    // --- Queries ------------------------------------------------------------------------------

    struct RayCandidates : btBroadphaseRayCallback {
        std::vector<const btCollisionObject*>* objects;
        bool process(const btBroadphaseProxy* proxy) override {
            objects->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            return true;
        }
    };
    struct AabbCandidates : btBroadphaseAabbCallback {
        std::vector<const btCollisionObject*>* objects;
        bool process(const btBroadphaseProxy* proxy) override {
            objects->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            return true;
        }
    };
    std::vector<const btCollisionObject*> candidateObjects;

    void GatherRay(const Vector3& o, const Vector3& d, float length, float radius) {
        candidateObjects.clear();
        RayCandidates cb;
        cb.objects = &candidateObjects;
        const btVector3 from = Bt(o), to = Bt(o + d * length);
        const btVector3 dir = Bt(d);
        for (int k = 0; k < 3; ++k) {
            // Bullet's ray test wants the inverse direction prepared. For a component of 0 a very
            // large number takes the place of the division.
            cb.m_rayDirectionInverse[k] = dir[k] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[k];
            cb.m_signs[k] = cb.m_rayDirectionInverse[k] < 0;
        }
        // d has length 1, so this is the length of the ray.
        cb.m_lambda_max = dir.dot(to - from);
        const btVector3 r(radius, radius, radius);
        // The boxes are widened by the radius on each side, which makes this ray test serve for a
        // swept sphere too.
        broadphase.rayTest(from, to, cb, -r, r);
        // Colliders in registration order, so ties break the same way every run.
        CollectColliders();
    }

    void GatherAabb(const Vector3& lo, const Vector3& hi) {
        candidateObjects.clear();
        AabbCandidates cb;
        cb.objects = &candidateObjects;
        broadphase.aabbTest(Bt(lo), Bt(hi), cb);
        CollectColliders();
    }

    // Expands the objects found into collider slots. A body contributes its solid colliders
    // together, including ones far from the query; the exact tests weed those out. Triggers on
    // bodies have their own objects and come in through the first branch.
    void CollectColliders() {
        candidates.clear();
        for (const btCollisionObject* o : candidateObjects) {
            const uint32_t slot = uint32_t(o->getUserIndex());
            if (o->getUserIndex2() == kColliderTag) {
                candidates.push_back(slot);
            } else if (o->getUserIndex2() == kBodyTag) {
                for (uint32_t c : bodies[slot].solids)
                    candidates.push_back(c);
            }
        }
        std::sort(candidates.begin(), candidates.end(),
                  [&](uint32_t x, uint32_t y) { return colliders[x].id < colliders[y].id; });
    }

    bool Accept(const ColliderRec& c, uint32_t mask, QueryTriggers triggers,
                const PhysicsBody* ignore) const {
        // Placed but without a shape is the case of a mesh with no triangles.
        if (!c.collider || !c.placed || !c.shape) return false;
        // The live flags, so a layer or trigger switch counts before the next step.
        if (!((mask >> c.collider->layer()) & 1u)) return false;
        if (c.collider->isTrigger && triggers == QueryTriggers::Ignore) return false;
        if (ignore && c.body != kNone && bodies[c.body].body == ignore) return false;
        return true;
    }

    // Passes triangles in the shape's frame to fn. A triangle tree is asked for those near the
    // ray, the sweep or the box; without a tree the stored list is gone through from start to end.
    // In both cases fn can receive triangles that are not hit and has to test them itself.
    template <class Fn>
    void ForEachTriangle(const ColliderRec& c, const Vector3& lo, const Vector3& hi,
                         const Vector3* rayFrom, const Vector3* rayTo, float sweepRadius, Fn&& fn) {
        struct Cb : btTriangleCallback {
            Fn* fn;
            void processTriangle(btVector3* t, int, int index) override {
                (*fn)(Ours(t[0]), Ours(t[1]), Ours(t[2]), index);
            }
        } cb;
        cb.fn = &fn;
        if (c.meshIsBvh) {
            auto* mesh = static_cast<btBvhTriangleMeshShape*>(c.shape.get());
            if (rayFrom && sweepRadius <= 0) {
                mesh->performRaycast(&cb, Bt(*rayFrom), Bt(*rayTo));
            } else if (rayFrom) {
                const btVector3 r(sweepRadius, sweepRadius, sweepRadius);
                mesh->performConvexcast(&cb, Bt(*rayFrom), Bt(*rayTo), -r, r);
            } else {
                mesh->processAllTriangles(&cb, Bt(lo), Bt(hi));
            }
            return;
        }
        // Three indexes make a triangle, so the one starting at index 6 is number 2, the same
        // numbering the tree uses.
        for (size_t i = 0; i + 2 < c.meshIndices.size(); i += 3)
            fn(c.meshVerts[size_t(c.meshIndices[i])], c.meshVerts[size_t(c.meshIndices[i + 1])],
               c.meshVerts[size_t(c.meshIndices[i + 2])], int(i / 3));
    }

    // The nearest hit of a ray or a swept sphere (radius > 0) on one collider.
    bool CastCollider(const ColliderRec& c, const Vector3& o, const Vector3& d, float maxDistance,
                      float radius, shapes::Hit& hit, int& triangle) {
        Vector3 p;
        Quaternion q;
        ShapePose(c, p, q);
        // Stays -1 unless a mesh triangle is hit.
        triangle = -1;
        if (c.dims.kind != shapes::Kind::Mesh) {
            bool inside = false;
            return radius > 0 ? shapes::SphereCastShape(c.dims, p, q, o, d, maxDistance, radius,
                                                        hit, inside)
                              : shapes::RayShape(c.dims, p, q, o, d, maxDistance, hit, inside);
        }
        // For a mesh the ray is taken into the shape's frame, so the vertices need no
        // transforming. That frame has no scale, so distances are the same in both and only the
        // point and the normal have to be turned back.
        const Quaternion inv = Quaternion::Inverse(q);
        const Vector3 lo = inv * (o - p), ld = inv * d;
        const Vector3 lt = lo + ld * maxDistance;
        bool found = false;
        shapes::Hit best;
        ForEachTriangle(c, {}, {}, &lo, &lt, radius,
                        [&](const Vector3& a, const Vector3& b, const Vector3& e, int index) {
                            shapes::Hit h;
                            // The limit shrinks to the best hit so far, so farther triangles drop
                            // out early.
                            const float limit = found ? best.distance : maxDistance;
                            if (radius > 0) {
                                const Vector3 cp = shapes::ClosestPointOnTriangle(lo, a, b, e);
                                if ((cp - lo).sqrMagnitude() < radius * radius)
                                    return;  // starts in it
                                if (!shapes::SphereCastTriangle(lo, ld, limit, radius, a, b, e, h))
                                    return;
                            } else if (!shapes::RayTriangle(lo, ld, limit, a, b, e, h)) {
                                return;
                            }
                            if (!found || h.distance < best.distance) {
                                best = h;
                                found = true;
                                triangle = index;
                            }
                        });
        if (!found) return false;
        hit.distance = best.distance;
        hit.normal = q * best.normal;
        hit.point = p + q * best.point;
        return true;
    }

    void FillHit(RaycastHit& out, uint32_t slot, const shapes::Hit& h, int triangle) const {
        const ColliderRec& c = colliders[slot];
        out.point = h.point;
        out.normal = h.normal;
        out.distance = h.distance;
        out.collider = c.collider;
        out.body = c.body != kNone ? bodies[c.body].body : nullptr;
        out.triangleIndex = triangle;
    }

    void RefreshFresh() {
        if (fresh.empty()) return;
        ShapeKey key;
        for (uint32_t slot : fresh) {
            ColliderRec& c = colliders[slot];
            // The collider may have left again since it was added. If its slot was reused, the
            // slot is listed twice, and the second visit finds the key unchanged.
            if (!c.collider) continue;
            MakeKey(*c.collider, key);
            if (!(key == c.key)) Place(slot);
        }
        fresh.clear();
        // A placement may have marked a body, and queries look at its list and compound, so it is
        // rebuilt now and not at the next step.
        FlushRebuilds();
    }

    bool Cast(const Vector3& origin, const Vector3& direction, float radius, RaycastHit& out,
              float maxDistance, uint32_t mask, QueryTriggers triggers, const PhysicsBody* ignore) {
        // The nearest hit of a ray (radius 0) or a swept sphere. On false `out` is left as it was.
        RefreshFresh();
        // Normalised, so distances come out in metres however long the caller's direction is.
        const Vector3 d = direction.normalized();
        // The negated comparisons also refuse NaN. An infinite maxDistance is allowed and is cut
        // to kMaxQueryDistance below; with infinity itself, a zero component of d would give NaN
        // in the end point.
        if (d == Vector3::zero || !Mathf::IsFinite(origin) || !(maxDistance >= 0) ||
            !(radius >= 0) || !std::isfinite(radius))
            return false;
        const float length = std::min(maxDistance, kMaxQueryDistance);
        GatherRay(origin, d, length, radius);
        bool found = false;
        shapes::Hit best;
        uint32_t bestSlot = 0;
        int bestTri = -1;
        for (uint32_t slot : candidates) {
            const ColliderRec& c = colliders[slot];
            if (!Accept(c, mask, triggers, ignore)) continue;
            shapes::Hit h;
            int tri;
            // The best distance so far is the limit for the next collider. Candidates come in id
            // order and a hit must be strictly nearer to replace the best, so of two equal hits
            // the older collider wins.
            if (!CastCollider(c, origin, d, found ? best.distance : length, radius, h, tri))
                continue;
            if (!found || h.distance < best.distance) {
                found = true;
                best = h;
                bestSlot = slot;
                bestTri = tri;
            }
        }
        if (found) FillHit(out, bestSlot, best, bestTri);
        return found;
    }

    int CastAll(const Vector3& origin, const Vector3& direction, std::vector<RaycastHit>& out,
                float maxDistance, uint32_t mask, QueryTriggers triggers) {
        // Emptied before the input is checked, so bad input gives an empty list and 0 and no
        // leftovers from an earlier call.
        out.clear();
        RefreshFresh();
        const Vector3 d = direction.normalized();
        if (d == Vector3::zero || !Mathf::IsFinite(origin) || !(maxDistance >= 0)) return 0;
        const float length = std::min(maxDistance, kMaxQueryDistance);
        GatherRay(origin, d, length, 0);
        hitScratch.clear();
        for (uint32_t slot : candidates) {
            const ColliderRec& c = colliders[slot];
            if (!Accept(c, mask, triggers, nullptr)) continue;
            shapes::Hit h;
            int tri;
            // Gives one hit per collider, its nearest. Each is tested over the full length, since
            // a nearer collider does not hide those behind it.
            if (!CastCollider(c, origin, d, length, 0, h, tri)) continue;
            HitRec r;
            FillHit(r.hit, slot, h, tri);
            r.id = c.id;
            hitScratch.push_back(r);
        }
        // Nearest first, and by id at equal distance, which makes the order the same from run to
        // run.
        std::sort(hitScratch.begin(), hitScratch.end(), [](const HitRec& x, const HitRec& y) {
            return x.hit.distance != y.hit.distance ? x.hit.distance < y.hit.distance : x.id < y.id;
        });
        for (const HitRec& r : hitScratch)
            out.push_back(r.hit);
        return int(out.size());
    }

    int Overlap(const Vector3& center, float radius, std::vector<Collider*>& out, uint32_t mask,
                QueryTriggers triggers) {
        out.clear();
        RefreshFresh();
        if (!Mathf::IsFinite(center) || !(radius >= 0) || !std::isfinite(radius)) return 0;
        const Vector3 r{radius, radius, radius};
        // The box around the sphere gives candidates; a collider near one of its corners can still
        // be out of reach and is tested exactly below.
        GatherAabb(center - r, center + r);
        for (uint32_t slot : candidates) {
            const ColliderRec& c = colliders[slot];
            if (!Accept(c, mask, triggers, nullptr)) continue;
            Vector3 p;
            Quaternion q;
            ShapePose(c, p, q);
            bool touches = false;
            if (c.dims.kind != shapes::Kind::Mesh) {
                touches = shapes::SphereOverlapsShape(c.dims, p, q, center, radius);
            } else {
                // A sphere looks the same from any rotation, so it is enough to move its centre
                // into the mesh's frame and keep the radius.
                const Vector3 lc = Quaternion::Inverse(q) * (center - p);
                ForEachTriangle(c, lc - r, lc + r, nullptr, nullptr, 0,
                                [&](const Vector3& a, const Vector3& b, const Vector3& e, int) {
                                    if (touches) return;
                                    const Vector3 cp = shapes::ClosestPointOnTriangle(lc, a, b, e);
                                    // Measures the distance to the nearest point of the triangle,
                                    // so a mesh counts as its surface. A distance of exactly the
                                    // radius is a touch.
                                    touches = (cp - lc).sqrMagnitude() <= radius * radius;
                                });
            }
            if (touches) out.push_back(c.collider);
        }
        return int(out.size());
    }
};

// ---------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(&engine) {
    for (uint32_t& row : collisionMatrix_)
        row = kAllLayers;
    // Process-wide Bullet settings; the same values for every world.
    gDeactivationTime = kSleepTime;
    gCalculateCombinedFrictionCallback = &CombineFriction;
    gCalculateCombinedRestitutionCallback = &CombineRestitution;
    gCompoundChildShapePairCallback = &Impl::ChildPairAllowed;
    gCompoundCompoundChildShapePairCallback = &Impl::ChildPairAllowed;
    // Made before the hooks, as both lead to it through Step and DispatchEvents.
    impl_ = std::make_unique<Impl>(*this);
    stepHook_ =
        engine.AddHook(Stage::FixedPhysics, [this] { Step(engine_->time().fixedDeltaTime()); });
    eventHook_ = engine.AddHook(Stage::FixedEvents, [this] { DispatchEvents(); });
}

PhysicsWorld::~PhysicsWorld() {
    // The hooks capture `this`, so they are taken out before anything is torn down.
    engine_->RemoveHook(stepHook_);
    engine_->RemoveHook(eventHook_);
    // Components still pointing here (only possible if objects outlive the engine's teardown)
    // forget the world.
    for (auto& c : impl_->colliders)
        if (c.collider) c.collider->slot_.value = {};
    for (auto& b : impl_->bodies)
        if (b.body) b.body->state_.value.world = nullptr;
    for (auto& j : impl_->joints)
        if (j.joint) j.joint->state_.value.world = nullptr;
    for (auto& w : impl_->wheels)
        if (w.wheel) w.wheel->state_.value.world = nullptr;
}

PhysicsWorld* PhysicsWorld::Current() {
    Engine* e = Engine::CurrentOrNull();
    // Null when there is no current engine, so callers have to check.
    return e ? &e->GetSubsystem<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::SetGravity(const Vector3& g) {
    // Input that is not finite leaves the old gravity in place. Bodies get a new value at the next
    // sync, through ApplyGravity.
    if (Mathf::IsFinite(g)) gravity_ = g;
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || b < 0 || a >= Layers::Count || b >= Layers::Count) return;
    const bool was = GetIgnoreLayerCollision(a, b);
    if (was == ignore) return;
    if (ignore) {
        // Both rows are changed together: ignoring layers 3 and 5 clears bit 5 in row 3 and bit 3
        // in row 5. ShouldPair tests one direction and relies on this.
        collisionMatrix_[a] &= ~(1u << b);
        collisionMatrix_[b] &= ~(1u << a);
    } else {
        collisionMatrix_[a] |= 1u << b;
        collisionMatrix_[b] |= 1u << a;
    }
    // The existing pairs are decided again at the next Sync, so contacts can last until then.
    impl_->refilterAll = true;
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || b < 0 || a >= Layers::Count || b >= Layers::Count) return false;
    return !((collisionMatrix_[a] >> b) & 1u);
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
    // The masks keep the shift within the 32 bits of a row.
    return (collisionMatrix_[a & 31] >> (b & 31)) & 1u;
}

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                           float maxDistance, uint32_t layerMask, QueryTriggers triggers,
                           const PhysicsBody* ignore) {
    // A radius of 0 makes Cast test a ray.
    return impl_->Cast(origin, direction, 0, hit, maxDistance, layerMask, triggers, ignore);
}

int PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction,
                             std::vector<RaycastHit>& out, float maxDistance, uint32_t layerMask,
                             QueryTriggers triggers) {
    return impl_->CastAll(origin, direction, out, maxDistance, layerMask, triggers);
}

bool PhysicsWorld::SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                              RaycastHit& hit, float maxDistance, uint32_t layerMask,
                              QueryTriggers triggers, const PhysicsBody* ignore) {
    return impl_->Cast(origin, direction, radius, hit, maxDistance, layerMask, triggers, ignore);
}

int PhysicsWorld::OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& out,
                                uint32_t layerMask, QueryTriggers triggers) {
    return impl_->Overlap(center, radius, out, layerMask, triggers);
}

void PhysicsWorld::SyncTransforms() {
    // Brings changes of the scene into the simulation without advancing time, for a query that
    // must see objects moved since the last step.
    impl_->Sync();
}

void PhysicsWorld::Step(float dt) {
    impl_->Step(dt);
}

void PhysicsWorld::DispatchEvents() {
    impl_->Dispatch();
}

int PhysicsWorld::bodyCount() const {
    int n = 0;
    for (auto& b : impl_->bodies)
        n += b.body ? 1 : 0;
    return n;
}

int PhysicsWorld::colliderCount() const {
    int n = 0;
    for (auto& c : impl_->colliders)
        n += c.collider ? 1 : 0;
    return n;
}

int PhysicsWorld::touchingPairCount() const {
    // As of the last dispatch. A pair that has ended since because a collider was removed is
    // counted until the next one.
    return int(impl_->touching.size());
}

void PhysicsWorld::AddBody(PhysicsBody& body) {
    PhysicsBody::State& s = body.state_.value;
    // A body that is already registered, here or in another world, is left as it is.
    if (s.world) return;
    Impl& m = *impl_;
    uint32_t slot;
    if (!m.freeBodies.empty()) {
        slot = m.freeBodies.back();
        m.freeBodies.pop_back();
    } else {
        slot = uint32_t(m.bodies.size());
        m.bodies.emplace_back();
    }
    Impl::BodyRec& b = m.bodies[slot];
    // The slot may have been used before, so no setting of its former body may remain.
    b = Impl::BodyRec{};
    b.body = &body;
    b.id = m.nextBodyId++;
    b.compound = std::make_unique<btCompoundShape>(true, 4);
    // The compound is not a collider itself. A tag of 0 makes ChildPairAllowed let it through
    // instead of reading a slot from it.
    b.compound->setUserIndex(-1);
    b.compound->setUserIndex2(0);
    // The mass of 0 is a placeholder; RebuildBody sets mass, inertia and flags before the body
    // enters the world.
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b.compound.get());
    b.rb = std::make_unique<btRigidBody>(info);
    b.rb->setUserIndex(int(slot));
    b.rb->setUserIndex2(kBodyTag);
    b.rb->setSleepingThresholds(kSleepLinear, kSleepAngular);
    // Drag is applied by FlushBodies with the component's own rule, so Bullet's damping stays off.
    b.rb->setDamping(0, 0);
    // Has to be set before the colliders are placed, because FindOwnerBody accepts a body by this
    // pointer.
    s.world = this;
    s.slot = slot;
    s.sleeping = false;
    const Transform& t = body.transform();
    s.position = t.position();
    s.rotation = t.rotation();
    // The transform's values are noted as already seen; otherwise the first SyncBodies would take
    // them for a teleport.
    b.lastPos = s.position;
    b.lastRot = s.rotation;
    b.kinematic = body.isKinematic;
    b.rebuild = true;
    m.rebuildPending = true;
    ++m.bodyEpoch;
    // Colliders below it that now belong to it.
    std::vector<Collider*> below;
    body.sceneObject().GetComponentsInChildren<Collider>(below);
    // Place looks up the owner again, so a collider with a nearer body stays with that one.
    // Colliders not registered yet are skipped and find the body when they are added.
    for (Collider* c : below)
        if (c->slot_.value.world == this) m.Place(c->slot_.value.slot);
    m.FlushRebuilds();
}

void PhysicsWorld::RemoveBody(PhysicsBody& body) {
    PhysicsBody::State& s = body.state_.value;
    if (s.world != this) return;
    Impl& m = *impl_;
    const uint32_t slot = s.slot;
    Impl::BodyRec& b = m.bodies[slot];
    // Constraints refer to the Bullet body, so they are removed while it still exists.
    for (Impl::JointRec& j : m.joints)
        if (j.a == &body || j.b == &body) m.DropConstraint(j);
    if (b.inWorld) m.world.removeRigidBody(b.rb.get());
    b.inWorld = false;
    // Its colliders stay: they become static or join a body further up.
    std::vector<uint32_t> orphans = b.solids;
    orphans.insert(orphans.end(), b.triggers.begin(), b.triggers.end());
    // Cleared before the colliders are placed again, so FindOwnerBody passes over this body and
    // finds one further up or none.
    s.world = nullptr;
    s.slot = UINT32_MAX;
    b.body = nullptr;
    b.solids.clear();
    b.triggers.clear();
    for (uint32_t c : orphans) {
        m.colliders[c].body = kNone;  // the body is gone: nothing to detach from
        m.Unplace(c);
    }
    // The Bullet body goes before the compound it uses, and both go before the orphans are placed
    // again, because Place deletes the shapes the compound points at.
    b.rb.reset();
    b.compound.reset();
    m.freeBodies.push_back(slot);
    ++m.bodyEpoch;
    for (uint32_t c : orphans)
        if (m.colliders[c].collider) m.Place(c);
    m.FlushRebuilds();
}

void PhysicsWorld::MarkBodyDirty(PhysicsBody& body) {
    if (body.state_.value.world != this) return;
    // Takes effect when the rebuilds are next flushed, at the latest in the next sync.
    impl_->bodies[body.state_.value.slot].rebuild = true;
    impl_->rebuildPending = true;
}

void PhysicsWorld::AddCollider(Collider& collider) {
    detail::ColliderSlot& s = collider.slot_.value;
    if (s.world) return;
    Impl& m = *impl_;
    const uint32_t slot = m.NewColliderSlot();
    Impl::ColliderRec& c = m.colliders[slot];
    c = Impl::ColliderRec{};
    c.collider = &collider;
    c.id = m.nextColliderId++;
    s.world = this;
    s.slot = slot;
    m.Place(slot);
    // The component's fields may still be set after this call, so the next query compares the key
    // once more (RefreshFresh).
    m.fresh.push_back(slot);
    m.FlushRebuilds();
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
    detail::ColliderSlot& s = collider.slot_.value;
    if (s.world != this) return;
    Impl& m = *impl_;
    const uint32_t slot = s.slot;
    // Read now, because Unplace clears the link and the Exit events still need the body.
    PhysicsBody* body = collider.attachedBody();
    m.Unplace(slot);
    // Empties the compound of this collider's shape before the shape is deleted below.
    m.FlushRebuilds();
    // The collider is out of the simulation by now, but its record still names it, so listeners
    // get two existing colliders.
    m.ExitPairsOf(slot, collider, body);
    // Looked up here and not earlier: a callback may have added colliders, which can move the
    // table and would leave an older reference dangling.
    Impl::ColliderRec& c = m.colliders[slot];
    c.collider = nullptr;
    c.shape.reset();
    c.meshInterface.reset();
    c.id = 0;
    // The slot is released after the callbacks, so a collider added by one of them cannot take it
    // while exits for this one are being sent.
    m.freeColliders.push_back(slot);
    s = {};
}

void PhysicsWorld::AddJoint(CharacterJoint& joint) {
    if (joint.state_.value.world) return;
    Impl& m = *impl_;
    uint32_t slot = 0;
    while (slot < m.joints.size() && m.joints[slot].joint)
        ++slot;
    if (slot == m.joints.size()) m.joints.emplace_back();
    // A fresh record has no frames, so a joint that is removed and added again takes its rest pose
    // from where the bodies are then. The constraint itself is made at the next sync.
    m.joints[slot] = Impl::JointRec{};
    m.joints[slot].joint = &joint;
    joint.state_.value.world = this;
    joint.state_.value.slot = slot;
}

void PhysicsWorld::RemoveJoint(CharacterJoint& joint) {
    if (joint.state_.value.world != this) return;
    Impl::JointRec& j = impl_->joints[joint.state_.value.slot];
    // The constraint leaves Bullet's world while both bodies are still there. The record stays as
    // a free slot, so other joints keep their slot numbers.
    impl_->DropConstraint(j);
    j.joint = nullptr;
    joint.state_.value.world = nullptr;
    joint.state_.value.slot = UINT32_MAX;
}

void PhysicsWorld::AddWheel(WheelCollider& wheel) {
    WheelCollider::State& s = wheel.state_.value;
    if (s.world) return;
    Impl& m = *impl_;
    uint32_t slot = 0;
    while (slot < m.wheels.size() && m.wheels[slot].wheel)
        ++slot;
    if (slot == m.wheels.size()) m.wheels.emplace_back();
    // The record's epoch is 0 and bodyEpoch starts at 1, so RunWheels looks up the wheel's body
    // the first time it sees it.
    m.wheels[slot] = Impl::WheelRec{};
    m.wheels[slot].wheel = &wheel;
    s.world = this;
    s.slot = slot;
}

void PhysicsWorld::RemoveWheel(WheelCollider& wheel) {
    WheelCollider::State& s = wheel.state_.value;
    if (s.world != this) return;
    // A null wheel marks the slot as free; RunWheels skips it and AddWheel may use it again.
    impl_->wheels[s.slot].wheel = nullptr;
    s.world = nullptr;
    s.slot = UINT32_MAX;
    s.body = nullptr;
}

}  // namespace engine
