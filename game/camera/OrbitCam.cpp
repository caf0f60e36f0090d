/*
 * Places the camera once per frame, after the things it watches have moved. FixedUpdate samples
 * the followed body's speed; LateUpdate then picks a path by camera type. The orbit path copies
 * the scene into an OrbitFrame, lets StepOrbit advance the rig and writes the returned pose to
 * pivot, transform and field of view; the first-person path bypasses the rig. The component is
 * itself the rig, so wanted values that other components change between frames are wrapped,
 * clamped and eased at the next step. Start has to run first, because it finds the companions and
 * copies the wanted values into the eased ones.
 */
#include "game/camera/OrbitCam.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/Camera.h"
#include "engine/services/Preferences.h"
#include "game/camera/CameraManager.h"
#include "game/input/InputHandler.h"
#include "game/shell/Constants.h"

namespace game {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

namespace {

using Kind = CamStateProfile::Kind;

// Indexed by TPSCamStates.
const CamStateProfile kProfiles[] = {
    /* TPS */ {3, 3, 0.01f, Kind::Free, kOpenDistance, kOpenFieldOfView, &OrbitRig::idleOffset,
               true},
    /* ShoulderView */
    {3, 3, 3, Kind::Free, kOpenDistance, kOpenFieldOfView, &OrbitRig::idleOffset, true},
    /* AimView */ {3, 3, 3, Kind::Fixed, 2, 40, &OrbitRig::aimOffset, true},
    /* Car */ {0.5f, 0.01f, 0.01f, Kind::Fixed, 6, 50, &OrbitRig::carOffset, true},
    /* Bike */ {0.5f, 0.5f, 0.5f, Kind::Hold, 0, 0, nullptr, false},
    /* Tank */ {0.25f, 0.25f, 0.25f, Kind::Hold, 0, 0, nullptr, false},
    /* Ragdoll */ {10, 10, 10, Kind::Fixed, 4, 55, &OrbitRig::ragdollOffset, true},
};
// Zero rates stop the timers, and Hold never reads stateOffset, so the null pointer is not
// followed.
const CamStateProfile kUnknownProfile = {0, 0, 0, Kind::Hold, 0, 0, nullptr, false};

// x eases to target by r: x + (target - x) × clamp01(r).
float EaseTo(float x, float target, float r) {
    return x + (target - x) * Mathf::Clamp01(r);
}
Vector3 EaseTo(const Vector3& x, const Vector3& target, float r) {
    return Vector3::Lerp(x, target, r);
}

}  // namespace

const CamStateProfile& CamStateProfileOf(TPSCamStates state) {
    const int i = int(state);
    // The seven rows cover 0 to 6; a negative number or one from 7 up takes the fallback instead
    // of reading outside the array.
    if (i < 0 || i >= int(std::size(kProfiles))) return kUnknownProfile;
    return kProfiles[i];
}

// With wanted and current equal, the next step has no gap to smooth. The state timers are
// untouched, so a Fixed profile still draws the distance towards its own value.
void OrbitRig::SnapTo(float distance, float rotation, float tilt) {
    Distance = currDistance = distance;
    Rotation = currRotation = rotation;
    Tilt = currTilt = tilt;
}

float WrapAngle(float angle) {
    // The rig feeds its angles back into itself every frame, so a NaN let through here would stay
    // for good.
    if (!Mathf::IsFinite(angle)) return 0;
    if (angle >= -180 && angle <= 180) return angle;
    // fmod is exact, so huge angles cost nothing and lose nothing more than their float did.
    float a = std::fmod(angle, 360.0f);
    // fmod keeps the sign of its argument and stays inside ±360, so one correction is enough: 270
    // becomes -90, -190 becomes 170, and 540 leaves 180, which is kept.
    if (a > 180)
        a -= 360;
    else if (a < -180)
        a += 360;
    return a;
}

// At a rate of 3, a 0.02 s frame adds 0.06, so a transition lasts about a third of a second. A
// finished timer stays at 1 until resetTimer.
float AdvanceTimer(float timer, float rate, float dt) {
    if (timer >= 1) return 1;
    return Mathf::Min(1.0f, timer + rate * dt);
}

float FollowFactor(float speed, float dt) {
    // At 10 m/s the inner term is 0.75, so a 0.02 s frame gives 3 × 0.75 × 0.02 = 0.045. The outer
    // clamp keeps a frame longer than 1/3 s from overshooting the target.
    return Mathf::Clamp01(3 * Mathf::Min(speed * 3 / 40, 1.0f) * dt);
}

float FollowYaw(const Vector3& pivotForward, float rotationOffset, float targetSpeed,
                bool allowReverse) {
    // Only x and z count, so a nose-up vehicle keeps its heading: forward +z gives 0, +x gives 90.
    float yaw = Mathf::Atan2(pivotForward.x, pivotForward.z) * Mathf::Rad2Deg + rotationOffset;
    // targetSpeed is three times the real speed, so the turn comes at about 0.33 m/s backwards; a
    // vehicle rocking at rest does not flip the view. The sum is not wrapped and may exceed 180.
    if (allowReverse && targetSpeed < -1) yaw += 180;
    return yaw;
}

float FpsPitch(float pitch0to360, float lookY, float sensitivity, float minTilt, float maxTilt) {
    // Wrapping has to come before the clamp: 350 with lookY 10 and sensitivity 1 gives 345, which
    // wraps to -15; unwrapped it would clamp to the upper limit. Positive lookY looks up.
    const float pitch = WrapAngle(pitch0to360 + lookY * sensitivity * -0.5f);
    return Mathf::Clamp(pitch, minTilt, maxTilt);
}

float CollisionDistance(float hitDistance) {
    // A hit at 2 m gives 1.95; one at 0.03 m gives 0, since a negative distance would put the
    // camera on the far side of the look point.
    return Mathf::Max(0.0f, hitDistance - kCollisionMargin);
}

// The order of the steps matters: input is limited first, then eased, then overruled by the state
// profile, and the collision comes last so that nothing moves the camera back into a wall. Until
// step 9, isCollision still holds the previous frame's answer.
OrbitPose StepOrbit(OrbitRig& rig, const OrbitFrame& in, const OrbitCastFn& cast) {
    const float dt = in.dt;
    const CamStateProfile& profile = CamStateProfileOf(in.state);
    OrbitPose out;
    out.pivotPosition = in.pivotPosition;
    out.pivotRotation = in.pivotRotation;
    // The pose starts as a copy of the input, so a state that changes nothing hands back the same
    // pivot and field of view.
    out.fieldOfView = in.fieldOfView;

    // 1. Look point, with the camera axes the previous frame left.
    const Vector3 camRight = in.cameraRotation * Vector3::right;
    const Vector3 camForward = in.cameraRotation * Vector3::forward;
    const Vector3 pivotUp = in.pivotRotation * Vector3::up;
    // This frame's camera rotation is known only in step 10, so the offset follows the camera's
    // turn one frame late. An offset of (0.4, 1.85, 0) looks 0.4 m to the camera's right and 1.85
    // m up from the pivot.
    rig.LookPoint = in.pivotPosition + rig.offset.x * camRight + rig.offset.y * pivotUp +
                    rig.offset.z * camForward;

    // 2. State timers.
    rig.t = AdvanceTimer(rig.t, profile.tRate, dt);
    rig.pt = AdvanceTimer(rig.pt, profile.ptRate, dt);
    rig.offsett = AdvanceTimer(rig.offsett, profile.offsetRate, dt);

    // 3. Wrap, clamp, optionally force the yaw behind the pivot.
    rig.Rotation = WrapAngle(rig.Rotation);
    // Wrapping before clamping keeps a tilt of 350 as -10, inside the default limits, rather than
    // pinning it to 85.
    rig.Tilt = WrapAngle(rig.Tilt);
    rig.Distance = Mathf::Clamp(rig.Distance, rig.MinDistance, rig.MaxDistance);
    rig.Rotation = Mathf::Clamp(rig.Rotation, rig.MinRotation, rig.MaxRotation);
    rig.Tilt = Mathf::Clamp(rig.Tilt, rig.MinTilt, rig.MaxTilt);
    const Vector3 pivotForward = in.pivotRotation * Vector3::forward;
    if (rig.FollowBehind) {
        // Set after the clamps, so the yaw limits do not apply here. Writing the current value too
        // removes the easing lag, and reversing does not turn the view.
        rig.Rotation = rig.currRotation =
            FollowYaw(pivotForward, rig.FollowRotationOffset, rig.targetSpeed, false);
    }

    // 4. Manual orbiting suspends the vehicle follow for a second after the last look input.
    if (in.lookX != 0) {
        // Only horizontal look input counts; vertical input alone does not hold off the vehicle
        // follow.
        rig.isOrbiting = true;
        rig.orbitTimer = 0;
    } else {
        if (rig.orbitTimer < 1) rig.orbitTimer += dt;
        if (rig.orbitTimer >= 1) rig.isOrbiting = false;
    }

    // 5./6. Ease towards the wanted values, or swing behind the followed vehicle.
    if (in.lookX == 0 && !rig.isOrbiting && rig.camState != 0 && in.followsBody) {
        const float yaw = FollowYaw(pivotForward, rig.FollowRotationOffset, rig.targetSpeed, true);
        const float k = FollowFactor(in.followSpeed, dt);
        // The wanted angles are dragged along with the current ones, so that when the follow ends,
        // smoothing carries on from here instead of swinging back to an old angle. This also
        // discards tilt input while following.
        rig.Rotation = rig.currRotation;
        rig.Tilt = rig.currTilt;
        rig.currRotation = Mathf::LerpAngle(rig.currRotation, yaw, k);
        rig.currTilt = Mathf::LerpAngle(rig.currTilt, rig.FollowTiltOffset, k);
    } else if (rig.Smoothing) {
        rig.currRotation =
            Mathf::LerpAngle(rig.currRotation, rig.Rotation, dt * rig.RotationDampening);
        // Dampening is the share of the gap closed per second: 5 × 0.02 s closes a tenth of what
        // remains each frame, so the approach slows as it nears the target.
        rig.currDistance = Mathf::Lerp(rig.currDistance, rig.Distance, dt * rig.ZoomDampening);
        rig.currTilt = Mathf::LerpAngle(rig.currTilt, rig.Tilt, dt * rig.TiltDampening);
    } else {
        rig.currRotation = rig.Rotation;
        rig.currDistance = rig.Distance;
        rig.currTilt = rig.Tilt;
    }

    // 7. State profile.
    if (profile.glide && in.hasNextTarget) {
        // LateOrbit writes this pose back to the pivot, which makes it the next frame's input.
        // Even a small pt therefore adds up over frames, and at 1 the pivot sits on the target.
        // LookPoint was taken before the glide, so the camera sees the move a frame later.
        out.pivotPosition = Vector3::Lerp(in.pivotPosition, in.nextTargetPosition, rig.pt);
        out.pivotRotation = Quaternion::Slerp(in.pivotRotation, in.nextTargetRotation, rig.pt);
        out.pivotMoved = true;
    }
    switch (profile.kind) {
        case Kind::Fixed:
            // Each frame eases the already eased value by a growing t: from 4 towards 2, t = 0.06
            // gives 3.88, and the next frame starts there. Once t is 1 the profile's distance
            // replaces any zoom input.
            rig.Distance = EaseTo(rig.Distance, profile.distance, rig.t);
            // While the last cast was blocked, currDistance belongs to the collision step;
            // otherwise it takes the profile's distance directly, past the smoothing.
            if (!rig.isCollision) rig.currDistance = rig.Distance;
            out.fieldOfView = EaseTo(out.fieldOfView, profile.fieldOfView, rig.t);
            // The member pointer reads the offset from this rig at run time, so values set on the
            // component take effect. Free and Fixed rows need a non-null one.
            rig.offset = EaseTo(rig.offset, rig.*profile.stateOffset, rig.offsett);
            break;
        case Kind::Free: {
            rig.offset = EaseTo(rig.offset, rig.*profile.stateOffset, rig.offsett);
            // Pulled in by a wall (currDistance below the open distance): stay where the wall
            // left the camera until the pivot moves away, with a wider view.
            const bool pulledIn = !in.aim && rig.currDistance < profile.distance;
            if (pulledIn) {
                // The gap is measured from the old camera position to the new look point: with the
                // camera left at 2.5 m, a pivot stepping 0.1 m straight away gives 2.6. Once it
                // reaches the open distance, the normal case below takes over.
                rig.Distance = (in.cameraPosition - rig.LookPoint).magnitude();
                if (!rig.isCollision) rig.currDistance = rig.Distance;
                out.fieldOfView =
                    EaseTo(out.fieldOfView, kCloseFieldOfView, dt * rig.CamStateDampening);
                break;
            }
            // A state change eases in by t; afterwards the view narrows back from close range
            // at the close-range rate instead of jumping.
            const float r = rig.t < 1 ? rig.t : dt * rig.CamStateDampening;
            // With t finished, a 0.02 s frame at dampening 2 closes 4% of the gap: 60 narrows to
            // 59.8 on its way to 55.
            out.fieldOfView = EaseTo(out.fieldOfView, profile.fieldOfView, r);
            // Aiming keeps the current distance; only offset and field of view ease.
            if (in.aim) break;
            rig.Distance = EaseTo(rig.Distance, profile.distance, rig.t);
            if (!rig.isCollision) rig.currDistance = rig.Distance;
            break;
        }
        case Kind::Hold:
            break;
    }

    // 8. Close range.
    if (rig.Distance <= kCloseRange && !rig.isCollision) rig.currDistance = kCloseRange;

    // 9. Collision.
    if (rig.CollisionDetection) {
        // The cast runs towards last frame's camera but over the full wanted distance. Casting
        // only to currDistance would stop short of the wall that pulled the camera in, and the
        // flag would flip every other frame.
        const Vector3 direction = (in.cameraPosition - rig.LookPoint).normalized();
        float hitDistance = 0;
        rig.isCollision =
            cast && cast(rig.LookPoint, direction, rig.CameraRadius, rig.Distance, hitDistance);
        // Overrides the close-range minimum as well, so a near wall can bring the camera closer
        // than 1.8 m.
        if (rig.isCollision) rig.currDistance = CollisionDistance(hitDistance);
    } else {
        // Nothing is hit while detection is off; a stale flag would pin the distance.
        rig.isCollision = false;
    }

    // 10. Placement.
    out.cameraRotation = Quaternion::Euler(rig.currTilt, rig.currRotation, 0);
    // Backing off along the camera's own z keeps the look point straight ahead. Yaw 0, tilt 45 and
    // distance 16 put the camera about 11.3 m above and 11.3 m behind it.
    out.cameraPosition = rig.LookPoint + out.cameraRotation * Vector3{0, 0, -rig.currDistance};
    return out;
}

// ---------------------------------------------------------------------------------------------

void OrbitCam::Start() {
    // Used as stored: the main menu always writes one before the world opens.
    fpsSensivity = engine::Prefs::GetFloat(Constants::fpsSensivityPrefConst);
    fpsTarget = fpsHeadTarget;
    m_Camera = GetComponent<engine::Camera>();
    m_camManager = GetComponent<CameraManager>();
    if (auto* body = GetComponent<engine::PhysicsBody>()) {
        // LateUpdate writes the rotation itself, so physics must not turn the object in between.
        body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
    }
    ZavInput = InputHandler::Find();
    // Only a warning: both paths then run with zero look input.
    if (!ZavInput) engine::Log::Warning("OrbitCam: no InputHandler on the GameManager");
    // Begins at the configured view instead of easing in from the rig's built-in defaults.
    currDistance = Distance;
    currRotation = Rotation;
    currTilt = Tilt;
}

CameraManager* OrbitCam::cameraManager() const {
    return m_camManager.get();
}

engine::PhysicsBody* OrbitCam::FollowedBody() {
    engine::SceneObject* next = nextTarget.get();
    const engine::Handle h = next ? next->handle() : engine::Handle{};
    // A target without a body is remembered too, so the lookup is not repeated every frame.
    // Clearing nextTarget gives the empty handle, which drops the cached body.
    if (h != followedOf_) {
        followedOf_ = h;
        followedBody_ = next ? next->GetComponent<engine::PhysicsBody>() : nullptr;
    }
    return followedBody_.get();
}

void OrbitCam::FixedUpdate() {
    if (engine::PhysicsBody* body = FollowedBody()) {
        // The dot product gives the sign: 2 m/s backwards stores -6. A body is returned only while
        // nextTarget is set, so the dereference holds.
        targetSpeed = 3 * Vector3::Dot(body->velocity(), nextTarget->transform().forward());
    }
}

void OrbitCam::LateUpdate() {
    const CamType type = m_camManager ? m_camManager->camType : CamType::Orbit;
    switch (type) {
        case CamType::Orbit:
            LateOrbit();
            break;
        case CamType::FPS:
            LateFps();
            break;
        case CamType::Cinematic:
            break;  // someone else places the camera
    }
}

void OrbitCam::LateOrbit() {
    engine::SceneObject* pivot = Target.get();
    // Without a pivot the whole step is skipped: camera, timers and eased values stay as they are.
    if (!pivot) return;
    engine::Transform& pivotT = pivot->transform();
    engine::Transform& self = transform();

    OrbitFrame in;
    in.dt = engine::Time::deltaTime();
    if (InputHandler* input = ZavInput.get()) {
        in.lookX = input->lookX;
        in.aim = input->aim;
    }
    in.state = m_camManager ? m_camManager->tpsCamState : TPSCamStates::TPS;
    in.pivotPosition = pivotT.position();
    in.pivotRotation = pivotT.rotation();
    if (engine::SceneObject* next = nextTarget.get()) {
        in.hasNextTarget = true;
        in.nextTargetPosition = next->transform().position();
        in.nextTargetRotation = next->transform().rotation();
        if (engine::PhysicsBody* body = FollowedBody()) {
            in.followsBody = true;
            in.followSpeed = body->velocity().magnitude();
        }
    }
    in.cameraPosition = self.position();
    in.cameraRotation = self.rotation();
    engine::Camera* camera = m_Camera.get();
    if (camera) in.fieldOfView = camera->fieldOfView;

    if (AutoSetIgnoreLayers && CollisionIgnoreLayerMask == 0) {
        // Filled only while the mask is empty, so it keeps the first pivot's layer; layer 8 gives
        // 256.
        CollisionIgnoreLayerMask = 1u << unsigned(pivot->layer());
    }
    const uint32_t mask = engine::kAllLayers & ~CollisionIgnoreLayerMask;
    const OrbitCastFn cast = [pivot, mask](const Vector3& origin, const Vector3& direction,
                                           float radius, float length, float& hitDistance) {
        engine::RaycastHit hit;
        if (!engine::Physics::SphereCast(origin, radius, direction, hit, length, mask)) {
            return false;
        }
        // The orbited object must not count as a wall, or it would pull the camera into itself.
        if (hit.sceneObject() == pivot) return false;
        hitDistance = hit.distance;
        return true;
    };

    const OrbitPose pose = StepOrbit(*this, in, cast);

    // The pivot moves before the camera is placed; the other way round, a camera parented under it
    // would be carried off its computed pose.
    if (pose.pivotMoved) pivotT.SetPositionAndRotation(pose.pivotPosition, pose.pivotRotation);
    self.SetPositionAndRotation(pose.cameraPosition, pose.cameraRotation);
    if (camera) {
        camera->fieldOfView = pose.fieldOfView;
        // Distance does not change the size of an orthographic picture, so the eased distance
        // serves as the view size to keep zoom working.
        if (camera->orthographic) camera->orthographicSize = currDistance;
    }
}

void OrbitCam::LateFps() {
    engine::SceneObject* head = fpsTarget.get();
    if (!head) return;
    engine::Transform& headT = head->transform();
    const float lookY = ZavInput ? ZavInput->lookY : 0;
    Vector3 e = headT.eulerAngles();
    e.x = FpsPitch(e.x, lookY, fpsSensivity, minFpsTilt, maxFpsTilt);
    // The pitch goes to the head first and the camera then copies the head, so both show this
    // frame's input. Yaw and roll stay the head's own.
    headT.SetEulerAngles(e);
    transform().SetPositionAndRotation(headT.position(), headT.rotation());
}

void OrbitCam::DumpState(engine::StateWriter& w) const {
    w.Number("currDistance", currDistance);
    w.Number("currRotation", currRotation);
    w.Number("currTilt", currTilt);
    w.Vec3("LookPoint", LookPoint.x, LookPoint.y, LookPoint.z);
    w.Number("targetSpeed", targetSpeed);
    w.Bool("isOrbiting", isOrbiting);
}

namespace {
// Fields of the plain rig, registered as the component's own.
template <class M>
void RigField(engine::TypeBuilder<OrbitCam>& t, std::string_view name, M OrbitRig::*member) {
    // Naming OrbitCam explicitly lets the base-class member pointer convert to one of the
    // component; deduction alone would pick OrbitRig.
    t.Field<OrbitCam, M>(name, member);
}
}  // namespace

ENGINE_REGISTER_COMPONENT(OrbitCam) {
    t.Order(100);  // after every other late update: the player and vehicles have moved
    t.Field("Target", &OrbitCam::Target);
    t.Field("nextTarget", &OrbitCam::nextTarget);
    t.Field("fpsHeadTarget", &OrbitCam::fpsHeadTarget);
    t.Field("fpsTarget", &OrbitCam::fpsTarget);
    RigField(t, "minFpsTilt", &OrbitRig::minFpsTilt);
    RigField(t, "maxFpsTilt", &OrbitRig::maxFpsTilt);
    RigField(t, "offset", &OrbitRig::offset);
    RigField(t, "idleOffset", &OrbitRig::idleOffset);
    RigField(t, "aimOffset", &OrbitRig::aimOffset);
    RigField(t, "carOffset", &OrbitRig::carOffset);
    RigField(t, "ragdollOffset", &OrbitRig::ragdollOffset);
    RigField(t, "Distance", &OrbitRig::Distance);
    RigField(t, "Rotation", &OrbitRig::Rotation);
    RigField(t, "Tilt", &OrbitRig::Tilt);
    RigField(t, "Smoothing", &OrbitRig::Smoothing);
    RigField(t, "ZoomDampening", &OrbitRig::ZoomDampening);
    RigField(t, "RotationDampening", &OrbitRig::RotationDampening);
    RigField(t, "TiltDampening", &OrbitRig::TiltDampening);
    RigField(t, "CamStateDampening", &OrbitRig::CamStateDampening);
    RigField(t, "MinDistance", &OrbitRig::MinDistance);
    RigField(t, "MaxDistance", &OrbitRig::MaxDistance);
    RigField(t, "MinRotation", &OrbitRig::MinRotation);
    RigField(t, "MaxRotation", &OrbitRig::MaxRotation);
    RigField(t, "MinTilt", &OrbitRig::MinTilt);
    RigField(t, "MaxTilt", &OrbitRig::MaxTilt);
    RigField(t, "CollisionDetection", &OrbitRig::CollisionDetection);
    RigField(t, "CameraRadius", &OrbitRig::CameraRadius);
    t.Field("AutoSetIgnoreLayers", &OrbitCam::AutoSetIgnoreLayers);
    t.Field("CollisionIgnoreLayerMask", &OrbitCam::CollisionIgnoreLayerMask);
    RigField(t, "FollowBehind", &OrbitRig::FollowBehind);
    RigField(t, "FollowRotationOffset", &OrbitRig::FollowRotationOffset);
    RigField(t, "FollowTiltOffset", &OrbitRig::FollowTiltOffset);
    RigField(t, "camState", &OrbitRig::camState);
    RigField(t, "isCollision", &OrbitRig::isCollision);
    RigField(t, "t", &OrbitRig::t);
    RigField(t, "pt", &OrbitRig::pt);
    RigField(t, "offsett", &OrbitRig::offsett);
    RigField(t, "fpsSensivity", &OrbitRig::fpsSensivity);
    // The cast does the same for a method inherited from the rig.
    t.Method("resetTimer", static_cast<void (OrbitCam::*)()>(&OrbitCam::resetTimer));
}

}  // namespace game
