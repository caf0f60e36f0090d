#pragma once
// The third-person camera: orbits a pivot object at a distance, yaw and pitch, eases towards a
// per-state profile (on foot, aiming, driving, ragdoll ...), keeps out of walls with a sphere
// cast and swings behind a driven vehicle. In first-person type it copies a head object instead.
//
// The logic is a step over plain data (OrbitRig + OrbitFrame -> OrbitPose) so it can be tested
// without a scene; the component gathers the world's answers, runs the step and applies it.
#include <cstdint>
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/camera/CamType.h"
#include "game/camera/TPSCamStates.h"

namespace engine {
class Camera;
class PhysicsBody;
class SceneObject;
}  // namespace engine

namespace game {

class CameraManager;
class InputHandler;

// Tunables and eased values of the orbit camera. Angles in degrees, distances in m.
struct OrbitRig {
    // Look-point offset from the pivot: x along the camera's right, y along the pivot's up, z
    // along the camera's forward. Eased towards the state's offset.
    engine::Vector3 offset;
    engine::Vector3 idleOffset{0.4f, 1.85f, 0};  // offset on foot
    engine::Vector3 aimOffset{0.6f, 1.8f, 0};    // offset while aiming
    engine::Vector3 carOffset;                   // offset in the car state
    engine::Vector3 ragdollOffset;               // offset while ragdolled

    float Distance = 16;          // wanted distance from the look point
    float Rotation = 0;           // wanted yaw, clockwise from world forward
    float Tilt = 45;              // wanted pitch, positive looks down
    bool Smoothing = true;        // ease current towards wanted values
    float ZoomDampening = 5;      // easing rate of the distance, 1/s
    float RotationDampening = 5;  // easing rate of the yaw, 1/s
    float TiltDampening = 5;      // easing rate of the pitch, 1/s
    float CamStateDampening = 2;  // easing rate of the close-range field of view, 1/s
    float MinDistance = 2, MaxDistance = 32;
    float MinRotation = -180, MaxRotation = 180;
    float MinTilt = -15, MaxTilt = 85;
    bool CollisionDetection = true;    // keep the camera out of geometry
    float CameraRadius = 0.5f;         // radius of the collision sphere cast
    bool FollowBehind = false;         // force the yaw behind the pivot every frame
    float FollowRotationOffset = 0;    // yaw added to the vehicle-follow target
    float FollowTiltOffset = 15;       // pitch the vehicle follow eases to
    int camState = 0;                  // 1 while the player drives a car, motorbike or bicycle
    bool isCollision = false;          // the last sphere cast hit something
    float t = 0, pt = 0, offsett = 0;  // state-transition timers, 0..1
    float fpsSensivity = 0;            // first-person pitch sensitivity (from the settings)
    float minFpsTilt = -60, maxFpsTilt = 60;  // first-person pitch limits

    // Eased values actually used for the placement.
    float currDistance = 16, currRotation = 0, currTilt = 45;
    engine::Vector3 LookPoint;  // world point looked at, this frame
    float targetSpeed = 0;      // 3 × the followed body's forward speed, m/s (sampled per step)
    bool isOrbiting = false;    // look input seen within the last second
    float orbitTimer = 0;       // s since the last look input, counted up to 1

    // Sets the wanted and the current distance, yaw and pitch at once (no easing).
    void SnapTo(float distance, float rotation, float tilt);
    // Restarts the three state timers: a new state's profile eases in from the start.
    void resetTimer() { t = pt = offsett = 0; }
};

// What the world says this frame.
struct OrbitFrame {
    float dt = 0;  // frame time, s
    float lookX = 0;
    bool aim = false;
    TPSCamStates state = TPSCamStates::TPS;
    engine::Vector3 pivotPosition;  // world
    engine::Quaternion pivotRotation;
    bool hasNextTarget = false;  // where the pivot glides to
    engine::Vector3 nextTargetPosition;
    engine::Quaternion nextTargetRotation;
    bool followsBody = false;        // the next target has a physics body
    float followSpeed = 0;           // its speed, m/s
    engine::Vector3 cameraPosition;  // as placed by the previous frame
    engine::Quaternion cameraRotation;
    float fieldOfView = 60;  // degrees
};

// The sphere cast from the look point: origin, unit direction (zero when the camera sits on the
// look point), length. Returns true with the distance of a hit that counts (not the pivot).
using OrbitCastFn =
    std::function<bool(const engine::Vector3& origin, const engine::Vector3& direction,
                       float radius, float length, float& hitDistance)>;

// Where the step puts things.
struct OrbitPose {
    bool pivotMoved = false;
    engine::Vector3 pivotPosition;
    engine::Quaternion pivotRotation;
    engine::Vector3 cameraPosition;
    engine::Quaternion cameraRotation;
    float fieldOfView = 60;
};

// One state's easing profile.
struct CamStateProfile {
    enum class Kind {
        Free,   // TPS, ShoulderView: distance follows walls, fixed at 4 in the open
        Fixed,  // AimView, Car, Ragdoll: distance and field of view ease to the targets
        Hold,   // Bike, Tank: the state leaves distance, field of view and offset alone
    };
    float tRate, ptRate, offsetRate;  // timer growth, 1/s
    Kind kind;
    float distance;                          // m (Fixed)
    float fieldOfView;                       // degrees (Free and Fixed)
    engine::Vector3 OrbitRig::*stateOffset;  // offset target; null for Hold
    bool glide;                              // the pivot glides to the next target
};
// The profile of a state; an unknown number holds everything still.
const CamStateProfile& CamStateProfileOf(TPSCamStates state);

// On foot, the distance in the open and the fields of view.
inline constexpr float kOpenDistance = 4;         // m
inline constexpr float kOpenFieldOfView = 55;     // degrees
inline constexpr float kCloseFieldOfView = 60;    // degrees, while pulled in
inline constexpr float kCloseRange = 1.8f;        // m, the nearest the camera comes without a hit
inline constexpr float kCollisionMargin = 0.05f;  // m kept in front of a hit

// Into -180..180 (either end kept); exact for any finite angle. Not finite gives 0.
float WrapAngle(float angle);
// A state timer after dt: grows by rate × dt, never beyond 1.
float AdvanceTimer(float timer, float rate, float dt);
// Fraction of the way the camera swings behind a vehicle this frame: full rate 3/s from 40/3
// m/s on, proportionally less below, none at rest.
float FollowFactor(float speed, float dt);
// Yaw behind the pivot, degrees: its forward's heading plus the offset; turned round when the
// followed body reverses (targetSpeed below -1).
float FollowYaw(const engine::Vector3& pivotForward, float rotationOffset, float targetSpeed,
                bool allowReverse);
// First-person pitch after the look input: pitch0to360 as read from the head object.
float FpsPitch(float pitch0to360, float lookY, float sensitivity, float minTilt, float maxTilt);
// Camera distance for a sphere-cast hit: a margin in front of it, never behind the look point.
float CollisionDistance(float hitDistance);

// One frame of the orbit logic. rig is read and updated; cast may be empty (no geometry).
OrbitPose StepOrbit(OrbitRig& rig, const OrbitFrame& in, const OrbitCastFn& cast);

class OrbitCam : public engine::Behaviour, public OrbitRig {
public:
    engine::Ref<engine::SceneObject> Target;      // the pivot orbited; re-parented by CameraManager
    engine::Ref<engine::SceneObject> nextTarget;  // what the pivot glides to
    engine::Ref<engine::SceneObject> fpsHeadTarget;  // head object for the first-person view
    engine::Ref<engine::SceneObject> fpsTarget;  // the one in use; set from fpsHeadTarget at start
    bool AutoSetIgnoreLayers = false;            // fill an empty ignore mask with the pivot's layer
    uint32_t CollisionIgnoreLayerMask = 0;       // layers the sphere cast ignores (bit i = layer i)

    // Binds the scene: settings, companions, the input handler.
    void Start() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void DumpState(engine::StateWriter& w) const override;

    // The camera manager on the same object (found at start), or null.
    CameraManager* cameraManager() const;

private:
    void LateOrbit();
    void LateFps();
    engine::PhysicsBody* FollowedBody();

    engine::Ref<engine::Camera> m_Camera;
    engine::Ref<CameraManager> m_camManager;
    engine::Ref<InputHandler> ZavInput;
    // The body of nextTarget, looked up again only when nextTarget changes.
    engine::Ref<engine::PhysicsBody> followedBody_;
    engine::Handle followedOf_;
};

}  // namespace game
