/*
 * Aims a turret and barrel at what the camera looks at, and simulates the shells fired. Each
 * physics step counts down the reload, turns the gun, moves the live shells and then handles the
 * fire input. Aim and StepShells share the ray cast helper, its scratch list and the test that
 * ignores the gun's own vehicle. Shells are slots in a fixed array: Fire claims a dead one, and a
 * hit, old age or disabling the gun frees it.
 */
#include "engine/kits/TankGunController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsBody.h"

namespace engine {

namespace {
// The nearest hit along a segment that is not part of the gun's own vehicle.
template <class IsOwn>
bool FirstForeignHit(const Vector3& from, const Vector3& dir, float length, uint32_t mask,
                     std::vector<RaycastHit>& scratch, const IsOwn& own, RaycastHit& out) {
    // All hits are gathered because a single cast could stop at the tank's own hull and hide what
    // lies behind. Taking the first foreign entry relies on the list being ordered from near to
    // far.
    Physics::RaycastAll(from, dir, scratch, length, mask);
    for (const RaycastHit& h : scratch) {
        if (own(h.collider)) continue;
        // Copied out, since the next cast reuses the scratch list.
        out = h;
        return true;
    }
    return false;
}
}  // namespace

void TankGunController::Setup() {
    Runtime& r = run_.value;
    if (r.setup) return;
    r.setup = true;
    // Rest rotations must be read before Aim first writes to these transforms, because each later
    // pose is the rest pose times the current angle.
    if (SceneObject* t = turret.get()) r.turretRest = t->transform().localRotation();
    if (SceneObject* b = barrel.get()) r.barrelRest = b->transform().localRotation();
    // A negative maxShells counts as zero, which leaves no slot and makes Fire refuse.
    r.shells.assign(size_t(std::max(0, maxShells)), Shell{});
    r.hits.reserve(16);
    if (inputMode == CarInputMode::Keyboard)
        r.input.Bind("TankGunController on \"" + name() + "\"", inputTag, inputType);
    // Starts straight ahead of the muzzle, so aimPoint has a sensible value even if no camera is
    // set.
    r.aimPoint = MuzzleTransform().position() + MuzzleTransform().forward() * aimRange;
}

void TankGunController::Start() {
    Setup();
}

// Falls back from muzzle to barrel to turret to this object, so there is a firing direction
// however few parts are assigned.
Transform& TankGunController::MuzzleTransform() const {
    if (SceneObject* m = muzzle.get()) return m->transform();
    if (SceneObject* b = barrel.get()) return b->transform();
    if (SceneObject* t = turret.get()) return t->transform();
    return transform();
}

// Two tests, because parts may share the vehicle's body or just sit beneath this object. A null
// collider counts as own, so such hits are skipped.
bool TankGunController::IsOwn(const Collider* c) const {
    if (!c) return true;
    const PhysicsBody* own = GetComponentInParent<PhysicsBody>();
    return (own && c->attachedBody() == own) || c->transform().IsChildOf(transform());
}

int TankGunController::shellsInFlight() const {
    int n = 0;
    for (const Shell& s : run_.value.shells)
        n += s.alive;
    return n;
}

// Every refusal comes before any state changes, so a failed shot costs no reload and makes no
// sound. Calling Setup here allows a shot before Start.
bool TankGunController::Fire() {
    Setup();
    Runtime& r = run_.value;
    if (!isActiveAndEnabled() || r.reload > 0) return false;
    Shell* free = nullptr;
    for (Shell& s : r.shells)
        if (!s.alive) {
            free = &s;
            break;
        }
    if (!free) return false;
    const Transform& m = MuzzleTransform();
    free->alive = true;
    free->age = 0;
    free->position = m.position();
    free->velocity = m.forward() * muzzleSpeed;
    // The shell inherits the tank's motion: fired forwards at 250 m/s from a tank doing 10 m/s, it
    // leaves at 260 m/s.
    if (const PhysicsBody* own = GetComponentInParent<PhysicsBody>())
        free->velocity += own->velocity();
    r.reload = reloadTime;
    ++r.shots;
    if (AudioSource* s = fireSound.get()) {
        if (fireClip.empty())
            s->Play();
        else
            s->PlayOneShot(fireClip, 1);
    }
    return true;
}

void TankGunController::Aim(float dt) {
    Runtime& r = run_.value;
    const SceneObject* cam = camera.get();
    if (!cam) return;  // no view to follow: the gun holds its aim
    const Vector3 origin = cam->transform().position();
    const Vector3 dir = cam->transform().forward();
    RaycastHit hit;
    auto own = [this](const Collider* c) { return IsOwn(c); };
    // With nothing in the way, the aim is a point aimRange along the view, so the gun still
    // follows the camera towards open sky.
    r.aimPoint = FirstForeignHit(origin, dir, aimRange, hitMask, r.hits, own, hit)
                     ? hit.point
                     : origin + dir * aimRange;

    if (SceneObject* t = turret.get()) {
        const Transform* parent = t->transform().parent();
        Vector3 d = r.aimPoint - t->transform().position();
        // Brings the direction into the parent's frame, and the next step removes the rest
        // rotation. Yaw is then measured from the turret's rest pose, whatever the hull's tilt.
        if (parent) d = parent->InverseTransformDirection(d);
        d = Quaternion::Inverse(r.turretRest) * d;
        // A target directly above or below gives no yaw, so the turret keeps the one it has.
        if (d.x != 0 || d.z != 0) {
            const float want = std::atan2(d.x, d.z) * Mathf::Rad2Deg;
            // Limited to the turn rate: 45 degrees/s over a 0.02 s step allows 0.9 degrees.
            r.yaw = Mathf::MoveTowardsAngle(r.yaw, want, turretTurnSpeed * dt);
            // Folds the angle back to within half a turn either way, so 190 becomes -170 and the
            // value does not grow as the turret circles.
            r.yaw = Mathf::DeltaAngle(0, r.yaw);
        }
        t->transform().SetLocalRotation(r.turretRest * Quaternion::Euler(0, r.yaw, 0));
    }
    if (SceneObject* b = barrel.get()) {
        // Read after the turret has turned, so a barrel mounted under it works from this step's
        // turret pose.
        const Transform* frame = b->transform().parent();
        Vector3 d = r.aimPoint - b->transform().position();
        if (frame) d = frame->InverseTransformDirection(d);
        d = Quaternion::Inverse(r.barrelRest) * d;
        // The horizontal distance is not negative, so the pitch stays between -90 and 90 degrees.
        // A target 30 m up and 50 m away asks for about 31 degrees, which the default limit cuts
        // to 20.
        const float flat = std::sqrt(d.x * d.x + d.z * d.z);
        const float want =
            Mathf::Clamp(std::atan2(d.y, flat) * Mathf::Rad2Deg, minElevation, maxElevation);
        r.elevation = Mathf::MoveTowards(r.elevation, want, barrelTurnSpeed * dt);
        // Positive pitch is nose down: raising the barrel is a negative turn about x.
        b->transform().SetLocalRotation(r.barrelRest * Quaternion::Euler(-r.elevation, 0, 0));
    }
}

void TankGunController::StepShells(float dt) {
    Runtime& r = run_.value;
    const Vector3 g = Physics::gravity() * shellGravity;
    auto own = [this](const Collider* c) { return IsOwn(c); };
    for (Shell& s : r.shells) {
        if (!s.alive) continue;
        s.age += dt;
        // The half g dt² term, with velocity updated after the move, gives the exact path under
        // constant gravity whatever the step length.
        const Vector3 step = s.velocity * dt + g * (0.5f * dt * dt);
        const float length = step.magnitude();
        RaycastHit hit;
        // The cast covers the whole step, so a fast shell cannot jump over a thin wall: 250 m/s at
        // 0.02 s is 5 m per step. The length test avoids dividing by zero.
        if (length > 0 &&
            FirstForeignHit(s.position, step / length, length, hitMask, r.hits, own, hit)) {
            // Freed before the callback runs, so game code called from there already sees the slot
            // as available.
            s.alive = false;
            ShellHit info;
            info.collider = hit.collider;
            // A hit on one collider of a compound body reports the body's object, so damage goes
            // to the whole and not to a part.
            info.target = hit.body ? &hit.body->sceneObject() : hit.sceneObject();
            info.point = hit.point;
            info.normal = hit.normal;
            info.damage = damage;
            // The push comes before the callback, so the body is not touched again after game code
            // has run.
            if (hit.body)
                hit.body->AddForceAtPosition(step / length * shellImpulse, hit.point,
                                             ForceMode::Impulse);
            if (onShellHit) onShellHit(info);
            continue;
        }
        s.position += step;
        s.velocity += g * dt;
        // Age is checked after the cast, so a shell can still hit something during its last step.
        if (s.age >= shellLifetime) s.alive = false;
    }
}

void TankGunController::FixedUpdate() {
    Setup();
    Runtime& r = run_.value;
    const float dt = Time::deltaTime();
    // Reload runs down here, so it pauses while the gun is disabled.
    if (r.reload > 0) r.reload -= dt;
    Aim(dt);
    StepShells(dt);
    // Firing comes last: the shot uses this step's aim, and the new shell first moves on the next
    // step.
    if (inputMode == CarInputMode::Keyboard && r.input.Read().fire) Fire();
}

// Reload time and gun angles are kept, so switching vehicles does not shorten the reload.
void TankGunController::OnDisable() {
    // Leaving the gun drops what is in flight rather than freezing it mid-air.
    for (Shell& s : run_.value.shells)
        s.alive = false;
}

void TankGunController::DumpState(StateWriter& w) const {
    w.Number("turretYaw", turretYaw());
    w.Number("barrelElevation", barrelElevation());
    w.Number("shotsFired", shotsFired());
    w.Bool("loaded", loaded());
}

// onShellHit is not registered, so the game has to set it from code.
ENGINE_REGISTER_COMPONENT(TankGunController) {
    t.Field("turret", &TankGunController::turret);
    t.Field("barrel", &TankGunController::barrel);
    t.Field("muzzle", &TankGunController::muzzle);
    t.Field("camera", &TankGunController::camera);
    t.Field("turretTurnSpeed", &TankGunController::turretTurnSpeed);
    t.Field("barrelTurnSpeed", &TankGunController::barrelTurnSpeed);
    t.Field("minElevation", &TankGunController::minElevation);
    t.Field("maxElevation", &TankGunController::maxElevation);
    t.Field("aimRange", &TankGunController::aimRange);
    t.Field("reloadTime", &TankGunController::reloadTime);
    t.Field("muzzleSpeed", &TankGunController::muzzleSpeed);
    t.Field("shellLifetime", &TankGunController::shellLifetime);
    t.Field("shellGravity", &TankGunController::shellGravity);
    t.Field("shellImpulse", &TankGunController::shellImpulse);
    t.Field("damage", &TankGunController::damage);
    t.Field("maxShells", &TankGunController::maxShells);
    t.Field("hitMask", &TankGunController::hitMask);
    t.Field("inputMode", &TankGunController::inputMode);
    t.Field("inputTag", &TankGunController::inputTag);
    t.Field("inputType", &TankGunController::inputType);
    t.Field("fireSound", &TankGunController::fireSound);
    t.Field("fireClip", &TankGunController::fireClip);
    t.Method("Fire", &TankGunController::Fire);
}

}  // namespace engine
