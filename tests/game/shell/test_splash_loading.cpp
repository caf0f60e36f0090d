// The splash fade and the loading screen, driven frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Widgets.h"
#include "game/shell/LoadingManager.h"
#include "game/shell/SplashManager.h"
#include "tests/game/shell/ShellFixture.h"

namespace game {
namespace {

using engine::Image;
using engine::Ref;
using engine::Slider;
using engine::Text;
using testing::ShellWorld;

// --- Splash ------------------------------------------------------------------------------------

TEST(SplashTest, FadesInThenOutAndRequestsTheNextSceneOnceAtTheEnd) {
    struct Case {
        const char* name;
        float speed;  // fades per second
        float dt;     // s per frame
    };
    const Case cases[] = {
        {"speed 1, 60 fps", 1, 0.016f},
        {"speed 2, 60 fps", 2, 0.016f},
        {"speed 1, slow frames", 1, 0.3f},
        {"speed 2, slow frames", 2, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellWorld w;
        w.SetScenes({{"Next", "Next.json"}});
        auto& image = w.world.Add<Image>("Splash");
        auto& splash = w.world.Add<SplashManager>("SplashManager");
        splash.splash = &image;
        splash.speed = c.speed;
        splash.nextSceneName = "Next";
        // Kept across the switch, so a second request would show.
        w.world.engine().DontDestroyOnLoad(splash.sceneObject());

        // Each fade lasts the first whole number of frames that reaches 1 / speed seconds.
        const int fadeFrames = int(std::ceil(1.0 / (double(c.dt) * c.speed)));
        EXPECT_GE(fadeFrames * c.dt, 1 / c.speed - 1e-4f);
        EXPECT_LT((fadeFrames - 1) * c.dt, 1 / c.speed);
        float lastAlpha = -1;
        for (int frame = 1; frame <= 3 * fadeFrames; ++frame) {
            const bool fadingIn = splash.isFadein;
            w.world.Step(1, c.dt);
            if (frame <= fadeFrames) {
                ASSERT_TRUE(fadingIn) << "frame " << frame;
                EXPECT_EQ(w.scenes().loadCount(), 0) << "frame " << frame;
                EXPECT_FALSE(w.scenes().loading()) << "frame " << frame;
                EXPECT_NEAR(image.color.a, engine::Mathf::Min(1.0f, frame * c.dt * c.speed), 1e-4f);
                EXPECT_GT(image.color.a, lastAlpha);
                lastAlpha = image.color.a;
                EXPECT_EQ(image.color.r, 1);
            } else if (frame < 2 * fadeFrames) {
                EXPECT_FALSE(splash.isFadein);
                EXPECT_EQ(w.scenes().loadCount(), 0) << "frame " << frame;
                EXPECT_NEAR(image.color.a, 1 - (frame - fadeFrames) * c.dt * c.speed, 1e-4f);
            } else {
                // Requested in the last fade-out frame, switched at its end, never again.
                EXPECT_EQ(w.scenes().loadCount(), 1) << "frame " << frame;
                EXPECT_EQ(w.scenes().activeSceneName(), "Next");
                EXPECT_TRUE(splash.sceneLoad);
            }
        }
        EXPECT_EQ(w.world.engine().Find("Splash"), nullptr);  // the splash scene is gone
    }
}

// --- Loading screen ------------------------------------------------------------------------------

struct LoadingScreen {
    LoadingManager* manager = nullptr;
    Ref<Slider> slider;
    Ref<Text> tip;
    Ref<Image> spinner;
};

LoadingScreen MakeLoadingScreen(engine::testing::World& world, const std::string& scene,
                                std::vector<std::string> tips) {
    LoadingScreen s;
    s.slider = &world.Add<Slider>("Bar");
    auto& tip = world.Add<Text>("Tip");
    tip.text = "before";
    s.tip = &tip;
    s.spinner = &world.Add<Image>("Spinner");
    s.manager = &world.Add<LoadingManager>("Loading");
    s.manager->GameScene = scene;
    s.manager->loadingSlider = s.slider;
    s.manager->tipText = s.tip;
    s.manager->SpinnerImg = s.spinner;
    s.manager->tips = std::move(tips);
    return s;
}

TEST(LoadingTest, TheSliderShowsTheRisingProgressUntilTheGameSceneTakesOver) {
    ShellWorld w;
    w.SetScenes({{"Big", "Big.json"}});
    w.scenes().SetAsyncBudget(4);  // a few objects a frame: the load spans several frames
    LoadingScreen s = MakeLoadingScreen(w.world, "Big", {"one tip"});
    s.manager->spinSpeed = 90;

    std::vector<float> shown;
    float progressBefore = 0;  // the load's progress at the end of the previous frame
    for (int frame = 0; frame < 100 && w.scenes().activeSceneName() != "Big"; ++frame) {
        w.world.Step(1, 0.02f);
        if (!s.slider) break;  // the loading scene went with the switch
        EXPECT_FLOAT_EQ(s.slider->value(), progressBefore) << "frame " << frame;
        shown.push_back(s.slider->value());
        progressBefore = s.manager->operation().progress();
        // The spinner turns at its speed, counter-clockwise for a positive one.
        EXPECT_NEAR(s.manager->t, 90 * 0.02f * (frame + 1), 1e-3f);
        EXPECT_NEAR(engine::Mathf::DeltaAngle(s.spinner->rotation(), s.manager->t), 0, 1e-2f);
    }
    EXPECT_EQ(w.scenes().activeSceneName(), "Big");
    ASSERT_GE(shown.size(), 4u);
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_GT(shown[i], shown[i - 1]) << "frame " << i;
    EXPECT_GT(shown.back(), 0.5f);
    EXPECT_LT(shown.back(), 1.0f);
}

TEST(LoadingTest, TipsAreChosenFromTheListAndRepeatWithTheSeed) {
    const std::vector<std::string> tips = {"a", "b", "c", "d", "e"};
    auto pick = [&](uint64_t seed, std::vector<std::string> list, int screens) {
        ShellWorld w(seed);
        w.SetScenes({{"Big", "Big.json"}});
        w.scenes().SetAsyncBudget(1);  // still loading after the first frame
        std::vector<Ref<Text>> texts;
        for (int i = 0; i < screens; ++i)
            texts.push_back(MakeLoadingScreen(w.world, "Big", list).tip);
        w.world.Step(1);  // Start: each screen picks its tip
        std::vector<std::string> picked;
        for (auto& t : texts)
            picked.push_back(t ? t->text : "(gone)");
        return picked;
    };

    // A seeded run reaches every tip, and the same seed gives the same tips.
    const std::vector<std::string> picked = pick(7, tips, 60);
    EXPECT_EQ(std::set<std::string>(picked.begin(), picked.end()),
              std::set<std::string>(tips.begin(), tips.end()));
    EXPECT_EQ(pick(7, tips, 60), picked);

    // A single tip is always that one; an empty list leaves the text alone.
    for (uint64_t seed : {1u, 2u, 3u}) {
        EXPECT_EQ(pick(seed, {"only"}, 3), std::vector<std::string>(3, "only"));
        EXPECT_EQ(pick(seed, {}, 2), std::vector<std::string>(2, "before"));
    }
}

TEST(LoadingTest, AGameSceneThatCannotLoadIsReportedOnceAndTheScreenStays) {
    ShellWorld w;
    w.SetScenes({{"Next", "Next.json"}});
    LoadingScreen s = MakeLoadingScreen(w.world, "Nowhere", {"tip"});
    w.world.Step(30);
    int reports = 0;
    for (const std::string& line : w.world.logLines())
        reports += line.find("LoadingManager: cannot load \"Nowhere\"") != std::string::npos;
    EXPECT_EQ(reports, 1);
    ASSERT_TRUE(s.tip);
    EXPECT_EQ(s.tip->text, "tip");
    EXPECT_EQ(w.scenes().loadCount(), 0);
}

}  // namespace
}  // namespace game
