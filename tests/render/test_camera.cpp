// Cameras: world, screen and viewport conversions, rays, the main camera, render targets; and the
// screen and quality settings they read.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/core/Screen.h"
#include "tests/support/World.h"

namespace engine {
namespace {

// Checks that a camera's world, screen, viewport and ray conversions agree with each other, and
// that the texture, screen and quality settings behind them handle odd values. The fixture makes
// its cameras inside a test world; each test then writes camera fields or static settings and
// reads the result straight away, with no frame stepped. Points are compared one axis at a time
// within a tolerance, because they have been through float matrices. Settings calls that are given
// unusable values are checked twice: by the value that stays in force and, for several, by the
// line left in the world's log.
void ExpectNear(const Vector3& a, const Vector3& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// googletest builds a new fixture for each test, so a test starts with a world that holds none of
// the cameras an earlier test made.
class CameraTest : public ::testing::Test {
protected:
    Camera& MakeCamera(const std::string& name = "Cam") { return world.Add<Camera>(name); }
    testing::World world;
};

// Sends points through each conversion and its inverse under varied poses, projections and drawn
// areas. A mistake in one direction shows up unless the other direction makes the matching one,
// which is why the depth and the ray are checked separately.
TEST_F(CameraTest, WorldToScreenAndBackIsTheSamePoint) {
    struct Case {
        const char* name;
        Vector3 position;
        Vector3 euler;
        bool orthographic;
        float fov;
        Vector4 rect;
        const char* target;
    };
    const Case cases[] = {
        {"default", {0, 0, 0}, {0, 0, 0}, false, 60, {0, 0, 1, 1}, ""},
        {"moved and turned", {10, 3, -7}, {20, 135, 0}, false, 60, {0, 0, 1, 1}, ""},
        {"narrow and rolled", {-2, 1, 4}, {-10, 30, 15}, false, 20, {0, 0, 1, 1}, ""},
        {"wide", {0, 50, 0}, {60, 0, 0}, false, 110, {0, 0, 1, 1}, ""},
        {"orthographic map", {0, 100, 0}, {90, 0, 0}, true, 60, {0, 0, 1, 1}, ""},
        {"corner viewport", {1, 2, 3}, {0, 45, 0}, false, 60, {0.75f, 0.7f, 0.25f, 0.3f}, ""},
        {"render texture", {0, 1, 0}, {10, 0, 0}, false, 60, {0, 0, 1, 1}, "Mirror"},
    };
    // Cameras refer to their target by name, so the texture is requested before the case that
    // names it. At 256 × 128 its aspect is 2.
    RenderTexture::Get("Mirror", 256, 128);
    const Vector3 offsets[] = {{0, 0, 5}, {1, -2, 12}, {-3, 1, 40}, {0.5f, 0.25f, 0.9f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera& cam = MakeCamera(c.name);
        cam.transform().SetPosition(c.position);
        cam.transform().SetEulerAngles(c.euler);
        cam.orthographic = c.orthographic;
        // Set for every case, although just the one orthographic case has a view sized by it.
        cam.orthographicSize = 30;
        cam.fieldOfView = c.fov;
        cam.viewportRect = c.rect;
        cam.targetTexture = c.target;
        for (const Vector3& off : offsets) {
            // A point in front of the camera, expressed in its own frame.
            const Vector3 world = cam.transform().TransformPoint(off);
            const Vector3 screen = cam.WorldToScreenPoint(world);
            // Screen z is the depth along the view axis in world units, not a 0 to 1 depth value:
            // the offset {1, -2, 12} must give 12. ScreenPointToRay and ScreenToWorldPoint are
            // then fed this same vector.
            EXPECT_NEAR(screen.z, off.z, 1e-3f);
            ExpectNear(cam.ScreenToWorldPoint(screen), world, 2e-3f);
            ExpectNear(cam.ViewportToWorldPoint(cam.WorldToViewportPoint(world)), world, 2e-3f);
            // The ray through that pixel passes through the point.
            const Ray ray = cam.ScreenPointToRay(screen);
            const Vector3 toPoint = world - ray.origin;
            // The dot product is the distance along the ray to the spot nearest the point, given a
            // direction of unit length. That spot equals the point only when the ray passes
            // through it, and this holds for parallel orthographic rays too.
            ExpectNear(ray.GetPoint(Vector3::Dot(toPoint, ray.direction)), world, 2e-3f);
        }
    }
}

TEST_F(CameraTest, TheViewAxisLandsInTheMiddleOfTheDrawnArea) {
    // Fixes the screen size so that the pixel values below can be worked out by hand: the middle
    // is 640, 360.
    Screen::SetPlatformSize(1280, 720);
    Camera& cam = MakeCamera();
    cam.transform().SetPosition({5, 0, 0});
    cam.transform().SetEulerAngles({0, 90, 0});  // looking along +x
    // The camera stands at x = 5 and the point at x = 15, so the expected depth is 10.
    const Vector3 s = cam.WorldToScreenPoint({15, 0, 0});
    ExpectNear(s, {640, 360, 10}, 1e-3f);
    // The top edge of a 60° view at distance d is d·tan(30°) up.
    const float up = 10 * std::tan(30 * Mathf::Deg2Rad);
    EXPECT_NEAR(cam.WorldToViewportPoint({15, up, 0}).y, 1, 1e-4f);
    // Positive yaw turns right: a point to the camera's right is right of centre on screen.
    EXPECT_GT(cam.WorldToScreenPoint({15, 0, -3}).x, 640);

    // The rect is x, y, width, height as fractions of the screen: pixels 640 to 1280 across and 0
    // to 360 up. Its middle is 960, 180, and 640 / 360 is still 16:9.
    cam.viewportRect = {0.5f, 0, 0.5f, 0.5f};
    ExpectNear(cam.WorldToScreenPoint({15, 0, 0}), {960, 180, 10}, 1e-3f);
    EXPECT_FLOAT_EQ(cam.aspect(), 16.0f / 9.0f);
}

TEST_F(CameraTest, AspectComesFromTheTargetTextureOrTheScreen) {
    Screen::SetPlatformSize(1000, 500);
    Camera& cam = MakeCamera();
    EXPECT_FLOAT_EQ(cam.aspect(), 2);
    RenderTexture& rt = RenderTexture::Get("Minimap", 300, 300);
    // The camera keeps the texture's name, and looking that name up must lead back to the very
    // same object.
    cam.SetTargetTexture(&rt);
    EXPECT_EQ(cam.targetTexture, "Minimap");
    EXPECT_EQ(cam.targetTextureObject(), &rt);
    EXPECT_FLOAT_EQ(cam.aspect(), 1);
    EXPECT_FLOAT_EQ(cam.pixelWidth(), 300);

    // Resizing a created texture bumps its version so the app rebuilds it; bad sizes are kept out.
    rt.Create();
    const uint32_t v = rt.version();
    // The camera reads the texture's size afresh, so its aspect goes from 300 / 300 = 1 to 600 /
    // 300 = 2 without being assigned again.
    rt.SetSize(600, 300);
    EXPECT_GT(rt.version(), v);
    EXPECT_FLOAT_EQ(cam.aspect(), 2);
    // A zero width is refused as a whole and logged: the width stays 600.
    rt.SetSize(0, 300);
    EXPECT_EQ(rt.width(), 600);
    EXPECT_TRUE(world.LogContains("RenderTexture Minimap"));
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraOnAnActiveTaggedObject) {
    EXPECT_EQ(Camera::main(), nullptr);
    // Made before the tagged cameras, so picking simply the first camera would fail the test.
    Camera& untagged = MakeCamera("Untagged");
    Camera& first = MakeCamera("First");
    Camera& second = MakeCamera("Second");
    first.sceneObject().SetTag("MainCamera");
    second.sceneObject().SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), &first);
    first.SetEnabled(false);
    EXPECT_EQ(Camera::main(), &second);
    // Enabled again first, so that the inactive object alone is what rules this camera out.
    first.SetEnabled(true);
    first.sceneObject().SetActive(false);
    EXPECT_EQ(Camera::main(), &second);
    second.sceneObject().SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    (void)untagged;
}

TEST_F(CameraTest, BadCameraSettingsStillGiveAUsableView) {
    Camera& cam = MakeCamera();
    // A zero near plane, a far plane behind it, a NaN angle and an empty rect would each put a
    // division by zero or a NaN into the matrices if used as they are.
    cam.nearClipPlane = 0;
    cam.farClipPlane = -5;
    cam.fieldOfView = std::numeric_limits<float>::quiet_NaN();
    cam.viewportRect = {2, 2, 0, 0};
    const Vector3 s = cam.WorldToScreenPoint({0, 0, 10});
    EXPECT_TRUE(Mathf::IsFinite(s));
    Plane planes[6];
    cam.CalculateFrustumPlanes(planes);
    for (const Plane& p : planes)
        EXPECT_TRUE(Mathf::IsFinite(p.normal));
}

TEST_F(CameraTest, ScreenResolutionRequestsReachThePlatformOnce) {
    Screen::SetResolution(800, 600, true);
    EXPECT_EQ(Screen::width(), 800);
    EXPECT_EQ(Screen::height(), 600);
    int w = 0, h = 0;
    bool full = false;
    ASSERT_TRUE(Screen::TakeResolutionRequest(w, h, full));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_TRUE(full);
    // Taking the request also clears it, so a second call finds nothing and the platform does not
    // switch modes again.
    EXPECT_FALSE(Screen::TakeResolutionRequest(w, h, full));
    Screen::SetResolution(-1, 600, false);
    EXPECT_EQ(Screen::width(), 800);
    EXPECT_TRUE(world.LogContains("SetResolution"));
}

TEST_F(CameraTest, QualityLevelsApplyTheirPresetAndSingleSettingsStayInRange) {
    EXPECT_EQ(QualitySettings::GetQualityLevel(), QualitySettings::kDefaultLevel);
    ASSERT_EQ(QualitySettings::names().size(), 6u);
    QualitySettings::SetQualityLevel(0);
    EXPECT_EQ(QualitySettings::current().shadows, ShadowQuality::Disable);
    QualitySettings::SetQualityLevel(5);
    EXPECT_EQ(QualitySettings::current().antiAliasing, 8);
    // Six levels make 5 the highest index; 42 is clamped to it and logged.
    QualitySettings::SetQualityLevel(42);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 5);
    EXPECT_TRUE(world.LogContains("no level 42"));

    // Values between the supported steps go down, not up: 6 samples become 4, and 3 cascades
    // become 2.
    QualitySettings::SetAntiAliasing(6);
    EXPECT_EQ(QualitySettings::current().antiAliasing, 4);
    QualitySettings::SetShadowCascades(3);
    EXPECT_EQ(QualitySettings::current().shadowCascades, 2);
    QualitySettings::SetShadowDistance(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(QualitySettings::current().shadowDistance, 150);
    QualitySettings::SetTextureMipLimit(9);
    EXPECT_EQ(QualitySettings::current().textureMipLimit, 3);
    // Steps from 5 to 4, which also shows that the single changes above left the level number
    // alone.
    QualitySettings::DecreaseLevel();
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 4);
}

}  // namespace
}  // namespace engine
