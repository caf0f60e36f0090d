// The orbit camera's step over plain data: wrap and clamp, state timers and targets, walls,
// close range, the vehicle follow, first-person pitch and the placement.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/camera/OrbitCam.h"

namespace game {
namespace {

using engine::Quaternion;
using engine::Vector3;

constexpr float kDt = 0.02f;

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Runs the step frame after frame, feeding back what it placed, as the component does.
struct Sim {
    OrbitRig rig;
    OrbitFrame in;
    OrbitPose pose;
    OrbitCastFn cast;
    int casts = 0;

    Sim() {
        in.dt = kDt;
        in.cameraPosition = {0, 0, -16};
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            pose = StepOrbit(rig, in, cast);
            in.cameraPosition = pose.cameraPosition;
            in.cameraRotation = pose.cameraRotation;
            in.fieldOfView = pose.fieldOfView;
            if (pose.pivotMoved) {
                in.pivotPosition = pose.pivotPosition;
                in.pivotRotation = pose.pivotRotation;
            }
        }
    }
    void RunSeconds(float s) { Run(int(std::lround(s / kDt))); }
    float CameraDistance() const { return (pose.cameraPosition - rig.LookPoint).magnitude(); }
};

TEST(OrbitStep, WrapAngleIsExactAndEndsForAnyAngle) {
    struct Case {
        const char* name;
        float in, expect;
    };
    const Case cases[] = {
        {"inside", 45, 45},
        {"190 turns to -170", 190, -170},
        {"-190 turns to 170", -190, 170},
        {"180 kept", 180, 180},
        {"-180 kept", -180, -180},
        {"540 is 180", 540, 180},
        {"-540 is -180", -540, -180},
        {"two turns and a bit", 730.5f, 10.5f},
        {"not finite gives 0", std::numeric_limits<float>::quiet_NaN(), 0},
        {"infinity gives 0", std::numeric_limits<float>::infinity(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(WrapAngle(c.in), c.expect);
    }
    // Huge angles end at once (no loop of ±360) and land in range.
    for (float huge : {1e9f, -3e20f, std::numeric_limits<float>::max()}) {
        const float w = WrapAngle(huge);
        EXPECT_GE(w, -180);
        EXPECT_LE(w, 180);
    }
}

TEST(OrbitStep, WantedValuesAreWrappedThenClamped) {
    struct Case {
        const char* name;
        float rotation, tilt, distance, minRotation;
        float expectRotation, expectTilt, expectDistance;
    };
    const Case cases[] = {
        {"yaw 190 wraps to -170 before the clamp", 190, 20, 10, -180, -170, 20, 10},
        {"wrapped yaw then clamped to the limit", 190, 20, 10, -90, -90, 20, 10},
        {"pitch 350 wraps to -10", 0, 350, 10, -180, 0, -10, 10},
        {"pitch beyond the top limit", 0, 100, 10, -180, 0, 85, 10},
        {"distance beyond the far limit", 0, 20, 50, -180, 0, 20, 32},
        {"distance inside the near limit", 0, 20, 0.5f, -180, 0, 20, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sim s;
        s.in.state = TPSCamStates::Bike;  // leaves the wanted values alone
        s.rig.Rotation = c.rotation;
        s.rig.Tilt = c.tilt;
        s.rig.Distance = c.distance;
        s.rig.MinRotation = c.minRotation;
        s.Run(1);
        EXPECT_FLOAT_EQ(s.rig.Rotation, c.expectRotation);
        EXPECT_FLOAT_EQ(s.rig.Tilt, c.expectTilt);
        EXPECT_FLOAT_EQ(s.rig.Distance, c.expectDistance);
    }
}

TEST(OrbitStep, StateTimersGrowAtTheirStateRates) {
    struct Case {
        TPSCamStates state;
        float t, pt, offsett;  // per second
    };
    const Case cases[] = {
        {TPSCamStates::TPS, 3, 3, 0.01f},       {TPSCamStates::ShoulderView, 3, 3, 3},
        {TPSCamStates::AimView, 3, 3, 3},       {TPSCamStates::Car, 0.5f, 0.01f, 0.01f},
        {TPSCamStates::Bike, 0.5f, 0.5f, 0.5f}, {TPSCamStates::Tank, 0.25f, 0.25f, 0.25f},
        {TPSCamStates::Ragdoll, 10, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToString(c.state));
        Sim s;
        s.in.state = c.state;
        s.Run(5);  // 0.1 s
        EXPECT_NEAR(s.rig.t, std::min(1.0f, c.t * 0.1f), 1e-5f);
        EXPECT_NEAR(s.rig.pt, std::min(1.0f, c.pt * 0.1f), 1e-5f);
        EXPECT_NEAR(s.rig.offsett, std::min(1.0f, c.offsett * 0.1f), 1e-5f);
        // Each eases in over 1 / rate seconds and then stays exactly at 1.
        s.RunSeconds(1 / std::min({c.t, c.pt, c.offsett}) + 0.1f);
        EXPECT_EQ(s.rig.t, 1);
        EXPECT_EQ(s.rig.pt, 1);
        EXPECT_EQ(s.rig.offsett, 1);
        s.rig.resetTimer();
        EXPECT_EQ(s.rig.t + s.rig.pt + s.rig.offsett, 0);
    }
}

TEST(OrbitStep, CarPivotTimerTakesAHundredSeconds) {
    float pt = 0;
    const float rate = CamStateProfileOf(TPSCamStates::Car).ptRate;
    int frames = 0;
    for (; frames < int(99 / kDt); ++frames)
        pt = AdvanceTimer(pt, rate, kDt);
    EXPECT_LT(pt, 1);
    EXPECT_GT(pt, 0.98f);
    for (; frames < int(101 / kDt); ++frames)
        pt = AdvanceTimer(pt, rate, kDt);
    EXPECT_EQ(pt, 1);
}

TEST(OrbitStep, EachStateEasesToItsTargets) {
    struct Case {
        TPSCamStates state;
        float distance, fieldOfView;
        Vector3 offset;
        bool glides;
    };
    const Vector3 idle{0.4f, 1.85f, 0}, aim{0.6f, 1.8f, 0}, car{0, 2.5f, -1}, rag{0, 0.5f, 0};
    const Vector3 start{0, 0, 0};
    const Case cases[] = {
        {TPSCamStates::TPS, 4, 55, idle, true},
        {TPSCamStates::ShoulderView, 4, 55, idle, true},
        {TPSCamStates::AimView, 2, 40, aim, true},
        {TPSCamStates::Car, 6, 50, car, true},
        {TPSCamStates::Ragdoll, 4, 55, rag, true},
        // Bike and Tank leave distance, field of view, offset and pivot alone.
        {TPSCamStates::Bike, 10, 70, start, false},
        {TPSCamStates::Tank, 10, 70, start, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToString(c.state));
        Sim s;
        s.in.state = c.state;
        s.rig.idleOffset = idle;
        s.rig.aimOffset = aim;
        s.rig.carOffset = car;
        s.rig.ragdollOffset = rag;
        s.rig.SnapTo(10, 0, 20);
        s.in.fieldOfView = 70;
        s.in.hasNextTarget = true;
        s.in.nextTargetPosition = {5, 1, 2};
        s.in.nextTargetRotation = Quaternion::Euler(0, 90, 0);
        s.RunSeconds(30);
        EXPECT_NEAR(s.rig.Distance, c.distance, 1e-3f);
        EXPECT_NEAR(s.rig.currDistance, c.distance, 1e-3f);
        EXPECT_NEAR(s.pose.fieldOfView, c.fieldOfView, 1e-3f);
        ExpectNear(s.rig.offset, c.offset, 1e-3f);
        if (c.glides) {
            ExpectNear(s.in.pivotPosition, {5, 1, 2}, 1e-3f);
            EXPECT_LT(Quaternion::Angle(s.in.pivotRotation, Quaternion::Euler(0, 90, 0)), 0.1f);
        } else {
            EXPECT_FALSE(s.pose.pivotMoved);
            ExpectNear(s.in.pivotPosition, Vector3::zero);
        }
    }
}

TEST(OrbitStep, SphereCastHitPullsTheCameraInFrontOfTheWall) {
    Sim s;
    s.in.state = TPSCamStates::Bike;
    s.rig.SnapTo(4, 0, 0);
    s.in.cameraPosition = {0, 0, -4};
    std::vector<float> lengths;
    Vector3 origin, direction;
    float hit = 2.5f;
    s.cast = [&](const Vector3& o, const Vector3& d, float radius, float length, float& out) {
        origin = o;
        direction = d;
        lengths.push_back(length);
        EXPECT_FLOAT_EQ(radius, 0.5f);
        if (hit < 0) return false;
        out = hit;
        return true;
    };
    s.Run(1);
    // From the look point towards where the camera was, as long as the wanted distance.
    ExpectNear(origin, Vector3::zero);
    ExpectNear(direction, {0, 0, -1});
    EXPECT_FLOAT_EQ(lengths.back(), 4);
    EXPECT_TRUE(s.rig.isCollision);
    EXPECT_FLOAT_EQ(s.rig.currDistance, 2.45f);
    EXPECT_NEAR(s.CameraDistance(), 2.45f, 1e-5f);

    // A hit closer than the margin keeps the camera at the look point, never behind it.
    hit = 0.02f;
    s.Run(1);
    EXPECT_EQ(s.rig.currDistance, 0);
    ExpectNear(s.pose.cameraPosition, s.rig.LookPoint);

    // The camera on the look point casts with no direction; nothing is hit, it eases out again.
    hit = -1;
    s.Run(1);
    ExpectNear(direction, Vector3::zero);
    EXPECT_FALSE(s.rig.isCollision);
    s.RunSeconds(3);
    EXPECT_NEAR(s.rig.currDistance, 4, 1e-3f);

    // Detection off: no cast at all, and no stale collision.
    s.rig.isCollision = true;
    s.rig.CollisionDetection = false;
    const size_t before = lengths.size();
    s.Run(1);
    EXPECT_EQ(lengths.size(), before);
    EXPECT_FALSE(s.rig.isCollision);
}

TEST(OrbitStep, CloseRangeKeepsTheCameraAtOnePointEight) {
    Sim s;
    s.in.state = TPSCamStates::Bike;
    s.rig.MinDistance = 1;
    s.rig.SnapTo(1.5f, 0, 0);
    s.Run(1);
    EXPECT_FLOAT_EQ(s.rig.currDistance, 1.8f);
    EXPECT_NEAR(s.CameraDistance(), 1.8f, 1e-5f);
    // A wall nearer still wins.
    s.rig.isCollision = true;
    s.cast = [](const Vector3&, const Vector3&, float, float, float& out) {
        out = 1.0f;
        return true;
    };
    s.Run(1);
    EXPECT_FLOAT_EQ(s.rig.currDistance, 0.95f);
}

// On foot the distance is 4 in the open and follows the wall's pull; the field of view widens
// while pulled in.
TEST(OrbitStep, OnFootDistanceFollowsTheWallThenReturnsToFour) {
    Sim s;
    s.in.state = TPSCamStates::TPS;
    s.rig.idleOffset = Vector3::zero;
    s.rig.SnapTo(3, 0, 0);
    s.in.cameraPosition = {0, 0, -3};
    s.in.fieldOfView = 55;
    s.RunSeconds(4);
    EXPECT_NEAR(s.rig.Distance, 3, 1e-4f);
    EXPECT_NEAR(s.rig.currDistance, 3, 1e-4f);
    EXPECT_GT(s.pose.fieldOfView, 59.5f);
    EXPECT_LE(s.pose.fieldOfView, 60);

    // Aiming without a weapon state: the distance logic is skipped, and the view narrows
    // without a jump.
    const float maxFovStep = 5 * kDt * s.rig.CamStateDampening + 1e-4f;
    float fov = s.pose.fieldOfView;
    s.in.aim = true;
    s.in.cameraPosition = {0, 0, -3.5f};
    s.Run(1);
    EXPECT_NEAR(s.rig.Distance, 3, 1e-4f);
    EXPECT_LE(std::fabs(s.pose.fieldOfView - fov), maxFovStep);
    s.in.aim = false;

    // The wall is gone and the player walks away: the measured distance grows past 4, then
    // the open-air distance of 4 takes over and the view narrows smoothly back to 55.
    s.in.pivotPosition = {0, 0, 1.5f};
    fov = s.pose.fieldOfView;
    s.Run(1);
    EXPECT_NEAR(s.rig.Distance, 4.5f, 1e-3f);
    for (int i = 0; i < 150; ++i) {
        s.Run(1);
        EXPECT_LE(std::fabs(s.pose.fieldOfView - fov), maxFovStep);
        fov = s.pose.fieldOfView;
    }
    EXPECT_FLOAT_EQ(s.rig.Distance, 4);
    EXPECT_FLOAT_EQ(s.rig.currDistance, 4);
    EXPECT_NEAR(s.pose.fieldOfView, 55, 0.05f);
}

// The pivot faces +x (yaw 90); the camera starts behind yaw 0.
Sim Driving(float speed, float targetSpeed) {
    Sim s;
    s.in.state = TPSCamStates::Car;
    s.rig.camState = 1;
    s.rig.SnapTo(6, 0, 45);
    s.rig.targetSpeed = targetSpeed;
    s.in.pivotRotation = Quaternion::Euler(0, 90, 0);
    s.in.hasNextTarget = true;
    s.in.nextTargetRotation = s.in.pivotRotation;
    s.in.followsBody = true;
    s.in.followSpeed = speed;
    return s;
}

TEST(OrbitStep, VehicleFollowRateGrowsWithSpeed) {
    struct Case {
        const char* name;
        float speed, targetSpeed;
        float k;            // fraction per 0.02 s frame
        float yawOfTarget;  // signed way to the target yaw
    };
    const Case cases[] = {
        {"at rest: no swing", 0, 0, 0, 90},
        {"6.67 m/s: half rate", 6.67f, 20, 3 * (6.67f * 3 / 40) * kDt, 90},
        {"20 m/s: full rate", 20, 60, 3 * kDt, 90},
        {"reversing: target turned round", 20, -2, 3 * kDt, -90},
        {"creeping back slower than 1/3 m/s: not turned", 20, -0.9f, 3 * kDt, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(FollowFactor(c.speed, kDt), c.k, 1e-6f);
        Sim s = Driving(c.speed, c.targetSpeed);
        s.Run(1);
        EXPECT_EQ(s.rig.Rotation, 0);  // the wanted yaw takes the previous eased one
        EXPECT_NEAR(s.rig.currRotation, c.yawOfTarget * c.k, 1e-4f);
        EXPECT_NEAR(s.rig.currTilt, 45 + (15 - 45) * c.k, 1e-4f);
    }
    // At full rate the camera ends behind the car; at rest it never moves.
    Sim fast = Driving(20, 60);
    fast.RunSeconds(3);
    EXPECT_NEAR(fast.rig.currRotation, 90, 0.05f);
    EXPECT_NEAR(fast.rig.currTilt, 15, 0.05f);
    Sim still = Driving(0, 0);
    still.RunSeconds(3);
    EXPECT_EQ(still.rig.currRotation, 0);
}

TEST(OrbitStep, LookInputSuspendsTheFollowForOneSecond) {
    Sim s = Driving(20, 60);
    s.in.lookX = 0.5f;
    s.Run(1);
    EXPECT_TRUE(s.rig.isOrbiting);
    EXPECT_NEAR(s.rig.currRotation, 0, 1e-4f);
    s.in.lookX = 0;
    s.RunSeconds(0.9f);
    EXPECT_TRUE(s.rig.isOrbiting);
    EXPECT_NEAR(s.rig.currRotation, 0, 1e-4f);
    s.RunSeconds(0.2f);
    EXPECT_FALSE(s.rig.isOrbiting);
    EXPECT_GT(s.rig.currRotation, 1);
    // On foot (camState 0) there is no follow at all.
    Sim foot = Driving(20, 60);
    foot.rig.camState = 0;
    foot.RunSeconds(2);
    EXPECT_NEAR(foot.rig.currRotation, 0, 1e-4f);
}

TEST(OrbitStep, FollowBehindForcesTheYawWithoutTheReverseFlip) {
    Sim s;
    s.in.state = TPSCamStates::Bike;
    s.rig.FollowBehind = true;
    s.rig.FollowRotationOffset = 10;
    s.rig.targetSpeed = -5;
    s.in.pivotRotation = Quaternion::Euler(0, 90, 0);
    s.Run(1);
    EXPECT_NEAR(s.rig.Rotation, 100, 1e-4f);
    EXPECT_NEAR(s.rig.currRotation, 100, 1e-4f);
}

TEST(OrbitStep, FirstPersonPitchIsWrappedAndClamped) {
    struct Case {
        const char* name;
        float pitch, lookY, sensitivity, expect;
    };
    const Case cases[] = {
        {"level stays level", 0, 0, 1, 0},
        {"read in 0..360, used as -10", 350, 0, 1, -10},
        {"looking up lowers the pitch by half the input", 0, 10, 1, -5},
        {"sensitivity scales the input", 0, 10, 0.4f, -2},
        {"stored sensitivity 0 ignores the input", 10, 100, 0, 10},
        {"clamped at the bottom limit", 80, 0, 1, 60},
        {"clamped at the top limit", 290, 0, 1, -60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(FpsPitch(c.pitch, c.lookY, c.sensitivity, -60, 60), c.expect, 1e-4f);
    }
}

TEST(OrbitStep, PlacementOrbitsTheLookPoint) {
    struct Case {
        const char* name;
        float rotation, tilt;
        Vector3 position;  // relative to the look point
    };
    const float d = 4;
    const Case cases[] = {
        {"behind", 0, 0, {0, 0, -d}},
        {"yaw 90 looks along +x", 90, 0, {-d, 0, 0}},
        {"pitch 30 looks down from above", 0, 30, {0, d * 0.5f, -d * std::sqrt(3.0f) / 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sim s;
        s.in.state = TPSCamStates::Bike;
        s.rig.Smoothing = false;
        s.rig.offset = {0, 1.5f, 0};  // y along the pivot's up
        s.rig.Distance = d;
        s.rig.Rotation = c.rotation;
        s.rig.Tilt = c.tilt;
        s.in.pivotPosition = {1, 0, 2};
        s.Run(1);
        ExpectNear(s.rig.LookPoint, {1, 1.5f, 2});
        ExpectNear(s.pose.cameraPosition - s.rig.LookPoint, c.position);
        // The camera looks at the look point.
        ExpectNear(s.pose.cameraRotation * Vector3::forward, (-c.position).normalized());
    }
}

}  // namespace
}  // namespace game
