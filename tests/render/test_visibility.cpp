// Visibility: OnBecameVisible/OnBecameInvisible on the edges as cameras turn, renderers are
// disabled, and cameras that do not count look on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "tests/support/World.h"

namespace engine {
namespace {

// Counts the visibility callbacks its object receives.
class VisibilityWatcher : public Behaviour {
public:
    int visible = 0;
    int invisible = 0;
    // Not owned. Several watchers can share one list to record the order of their calls; it has to
    // outlive the steps in which they may be called.
    std::vector<std::string>* order = nullptr;
    void OnBecameVisible() override {
        ++visible;
        if (order) order->push_back(name() + " visible");
    }
    void OnBecameInvisible() override {
        ++invisible;
        if (order) order->push_back(name() + " invisible");
    }
};

// Destroys another object the first time it becomes visible.
class Destroyer : public Behaviour {
public:
    SceneObject* victim = nullptr;
    void OnBecameVisible() override {
        if (victim) Engine::Current().DestroyImmediate(victim);
        // Cleared so that a later visible edge does not destroy the same object twice.
        victim = nullptr;
    }
};

class VisibilityTest : public ::testing::Test {
protected:
    // A box with a watcher at position.
    VisibilityWatcher& Box(const std::string& name, const Vector3& position) {
        SceneObject& o = world.Create(name);
        o.transform().SetPosition(position);
        o.AddComponent<MeshRenderer>();
        return o.AddComponent<VisibilityWatcher>();
    }
    // The camera stands at the origin looking along +z, so boxes at positive z are in front of it.
    // With counts false it still renders but has no say in visibility.
    Camera& MakeCamera(const std::string& name, bool counts = true) {
        SceneObject& o = world.Create(name);
        Camera& c = o.AddComponent<Camera>();
        c.countsForVisibility = counts;
        return c;
    }

    testing::World world;
};

// The callbacks mark changes, not states: three frames in view give one call, not three.
TEST_F(VisibilityTest, CameraTurningAwayAndBackGivesOneEdgeEach) {
    Camera& cam = MakeCamera("Cam");
    VisibilityWatcher& w = Box("Box", {0, 0, 10});
    auto& r = *w.GetComponent<MeshRenderer>();

    world.Step(3);
    EXPECT_EQ(w.visible, 1);
    EXPECT_EQ(w.invisible, 0);
    EXPECT_TRUE(r.isVisible());

    // Half a turn puts the box behind the camera, while the box itself never moves.
    cam.transform().SetEulerAngles({0, 180, 0});
    world.Step(3);
    EXPECT_EQ(w.visible, 1);
    EXPECT_EQ(w.invisible, 1);
    EXPECT_FALSE(r.isVisible());

    cam.transform().SetEulerAngles({0, 0, 0});
    world.Step(3);
    EXPECT_EQ(w.visible, 2);
    EXPECT_EQ(w.invisible, 1);
}

TEST_F(VisibilityTest, DisablingARendererMakesItInvisibleAndEnablingBringsItBack) {
    MakeCamera("Cam");
    VisibilityWatcher& w = Box("Box", {0, 0, 10});
    auto& r = *w.GetComponent<MeshRenderer>();
    world.Step();
    ASSERT_EQ(w.visible, 1);

    r.SetEnabled(false);
    // The flag drops as soon as the renderer is disabled, before any frame runs; the callback is
    // checked after the next steps.
    EXPECT_FALSE(r.isVisible());
    world.Step(2);
    EXPECT_EQ(w.invisible, 1);

    r.SetEnabled(true);
    world.Step(2);
    EXPECT_EQ(w.visible, 2);
    EXPECT_EQ(w.invisible, 1);

    // Off and on again within one frame: the object still hears both edges, in order.
    std::vector<std::string> order;
    w.order = &order;
    r.SetEnabled(false);
    r.SetEnabled(true);
    // Comparing the state at the end of this frame with the last one would show no change, so the
    // disabling has to be remembered until the callbacks go out.
    world.Step();
    EXPECT_EQ(order, (std::vector<std::string>{"Box invisible", "Box visible"}));
}

TEST_F(VisibilityTest, CamerasThatDoNotCountNeverMakeARendererVisible) {
    Camera& minimap = MakeCamera("Minimap", false);
    minimap.orthographic = true;
    // A half height of 50 easily covers the box, so the box stays unseen because the camera does
    // not count, not because it misses.
    minimap.orthographicSize = 50;
    VisibilityWatcher& w = Box("Box", {0, 0, 10});
    world.Step(2);
    EXPECT_EQ(w.visible, 0);
    EXPECT_FALSE(w.GetComponent<MeshRenderer>()->isVisible());

    Camera& main = MakeCamera("Main");
    world.Step();
    EXPECT_EQ(w.visible, 1);

    // The minimap still sees the box, but only counting cameras keep it visible.
    main.SetEnabled(false);
    world.Step();
    EXPECT_EQ(w.invisible, 1);
    // With the main camera disabled, the minimap alone is left, and it is not included in this
    // number.
    EXPECT_EQ(RenderSystem::Current().lastCountingCameras(), 0);
}

// At depth 10 the view reaches 10 · tan(30°) = 5.77 up and 5.77 · 16 / 9 = 10.26 sideways. So x =
// 8 is inside, while x = 30 and y = 12 are outside by far more than a box's size. A box that only
// partly reaches into the view counts as seen.
TEST_F(VisibilityTest, FrustumAndCullingMaskDecideWhatIsSeen) {
    struct Case {
        const char* name;
        Vector3 position;
        int layer;
        bool seen;
    };
    // Camera at the origin looking along +z: fov 60 (vertical), 16:9 screen, near 0.3, far 50.
    const Case cases[] = {
        {"straight ahead", {0, 0, 10}, 0, true},
        {"right, inside the wide horizontal view", {8, 0, 10}, 0, true},
        {"far right", {30, 0, 10}, 0, false},
        {"behind", {0, 0, -10}, 0, false},
        {"above the vertical view", {0, 12, 10}, 0, false},
        {"straddling the far plane", {0, 0, 50.3f}, 0, true},
        {"beyond the far plane", {0, 0, 52}, 0, false},
        {"touching the camera", {0, 0, 0.5f}, 0, true},
        {"on a layer the camera skips", {0, 0, 10}, 5, false},
    };
    Camera& cam = MakeCamera("Cam");
    cam.farClipPlane = 50;
    // One bit per layer: clearing bit 5 hides layer 5 and leaves the others drawn, so the last
    // case fails on its layer although it stands straight ahead.
    cam.cullingMask = ~(1 << 5);
    // Filled in the order of the cases, so the same index finds a box and its expected result.
    std::vector<VisibilityWatcher*> boxes;
    for (const Case& c : cases) {
        VisibilityWatcher& w = Box(c.name, c.position);
        w.sceneObject().SetLayer(c.layer);
        boxes.push_back(&w);
    }
    // All the boxes are judged in a single frame, so each seen box has had exactly one visible
    // edge.
    world.Step();
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(boxes[i]->GetComponent<MeshRenderer>()->isVisible(), cases[i].seen);
        EXPECT_EQ(boxes[i]->visible, cases[i].seen ? 1 : 0);
    }
}

TEST_F(VisibilityTest, OnlyEnabledComponentsOfActiveObjectsHearTheEdges) {
    MakeCamera("Cam");
    VisibilityWatcher& w = Box("Box", {0, 0, 10});
    // A second watcher on the same object, so the two differ only in being enabled.
    VisibilityWatcher& off = w.sceneObject().AddComponent<VisibilityWatcher>();
    off.SetEnabled(false);
    world.Step();
    EXPECT_EQ(w.visible, 1);
    EXPECT_EQ(off.visible, 0);

    // Deactivating the object resets its state without calling anyone.
    w.sceneObject().SetActive(false);
    world.Step();
    EXPECT_EQ(w.invisible, 0);
    w.sceneObject().SetActive(true);
    world.Step();
    // A second visible edge with no invisible one between them: code that pairs the two calls must
    // also allow for its object being deactivated.
    EXPECT_EQ(w.visible, 2);
}

// Destroying an object removes its renderer while the visibility callbacks are still being handed
// out, so that pass must not go on using a renderer that has gone.
TEST_F(VisibilityTest, ACallbackMayDestroyAnotherRendererInTheSamePass) {
    MakeCamera("Cam");
    SceneObject& a = world.Create("A");
    a.transform().SetPosition({-1, 0, 10});
    a.AddComponent<MeshRenderer>();
    Destroyer& d = a.AddComponent<Destroyer>();
    VisibilityWatcher& b = Box("B", {1, 0, 10});
    d.victim = &b.sceneObject();
    // From here on the reference b may dangle, so the checks look the object up by name and count
    // the renderers instead of reading its counters.
    world.Step(3);
    EXPECT_EQ(world.engine().Find("B"), nullptr);
    EXPECT_EQ(RenderSystem::Current().renderers().size(), 1u);
}

TEST_F(VisibilityTest, AClonedRendererReportsItsOwnEdges) {
    MakeCamera("Cam");
    VisibilityWatcher& original = Box("Box", {0, 0, 10});
    world.Step();
    ASSERT_EQ(original.visible, 1);
    SceneObject& clone = world.engine().Instantiate(original.sceneObject());
    auto* cw = clone.GetComponent<VisibilityWatcher>();
    cw->visible = 0;  // the counter was copied with the watcher
    // Visibility is not copied with the fields: the clone starts out unseen although the original
    // is in view, and so gets an edge of its own in the next frame.
    EXPECT_FALSE(clone.GetComponent<MeshRenderer>()->isVisible());
    world.Step();
    EXPECT_EQ(cw->visible, 1);
    EXPECT_EQ(original.visible, 1);
}

TEST_F(VisibilityTest, LinesAreSeenWhereTheirPointsAre) {
    Camera& cam = MakeCamera("Cam");
    cam.farClipPlane = 100;
    SceneObject& o = world.Create("Route");
    o.transform().SetPosition({0, 0, -50});  // behind the camera
    auto& line = o.AddComponent<LineRenderer>();
    auto& w = o.AddComponent<VisibilityWatcher>();
    // The object sits behind the camera and its points in front, so the line is seen only if its
    // bounds come from the points and not from the transform.
    line.positions = {{-1, 0, 20}, {1, 0, 30}};  // world space: in front
    world.Step();
    EXPECT_EQ(w.visible, 1);
    // The same points now lie at z = -50 + 20 = -30 and -50 + 30 = -20, both behind the camera.
    line.useWorldSpace = false;  // now relative to the object: behind
    world.Step();
    EXPECT_EQ(w.invisible, 1);
}

TEST_F(VisibilityTest, BoundsFollowTheTransformAndTheMesh) {
    SceneObject& o = world.Create("Pole");
    o.transform().SetPosition({5, 0, 0});
    o.transform().SetLocalScale({2, 3, 2});
    o.transform().SetEulerAngles({0, 0, 90});  // lying along x
    auto& r = o.AddComponent<MeshRenderer>();
    r.mesh = PrimitiveType::Cylinder;  // 1 wide, 2 tall: 2 × 6 × 2 scaled, turned onto x
    // World bounds are aligned to the world axes and cover the scaled, turned mesh, so the height
    // of 2 · 3 = 6 shows up along x.
    const Bounds b = r.bounds();
    EXPECT_NEAR(b.center.x, 5, 1e-4);
    EXPECT_NEAR(b.size().x, 6, 1e-4);
    EXPECT_NEAR(b.size().y, 2, 1e-4);
    EXPECT_NEAR(b.size().z, 2, 1e-4);

    // Supplying vertices and indices switches the mesh type to Custom, so the cylinder's size no
    // longer applies.
    r.SetMesh({{0, 0, 0}, {1, 2, 0}, {0, 0, 4}}, {0, 1, 2});
    EXPECT_EQ(r.mesh, PrimitiveType::Custom);
    // Local bounds take the smallest and largest vertex value on each axis, before the pole's
    // scale and rotation: the maximum {1, 2, 4} combines the second and third vertices.
    const Bounds local = r.localBounds();
    EXPECT_EQ(local.min(), (Vector3{0, 0, 0}));
    EXPECT_EQ(local.max(), (Vector3{1, 2, 4}));
}

}  // namespace
}  // namespace engine
