// The focus and exposure steps over plain values.
#include <gtest/gtest.h>

#include <cmath>

#include "game/camera/AutoExposureHost.h"
#include "game/camera/AutoFocus.h"

namespace game {
namespace {

constexpr float kDt = 0.02f;

TEST(FocusStep, FocusesBehindTheHitOrAtTheFarClip) {
    EXPECT_FLOAT_EQ(FocusTarget(true, 10, 0.5f, 1000), 10.5f);
    EXPECT_FLOAT_EQ(FocusTarget(false, 0, 0.5f, 1000), 1000);
    // Eases by step time × damp: a tenth of the way per 0.02 s step at damp 5.
    EXPECT_FLOAT_EQ(FocusStep(0, 10.5f, kDt, 5), 1.05f);
    float focus = 0;
    for (int i = 0; i < 100; ++i)
        focus = FocusStep(focus, 10.5f, kDt, 5);
    EXPECT_NEAR(focus, 10.5f, 1e-3f);
    EXPECT_EQ(FocusStep(3, 10.5f, kDt, 0), 3);  // damp 0 holds the focus
}

// Blends once and returns the contrast at the end, with the frames it took.
float BlendUntilDone(ExposureBlend& b, float contrast, int& frames) {
    frames = 0;
    while (b.isAutoExposuring && frames < 10000) {
        b.Step(kDt, 5, contrast);
        ++frames;
    }
    return contrast;
}

TEST(ExposureBlend, EnterBlendsToTheAreaInFourSeconds) {
    ExposureBlend b;
    float contrast = 1;
    EXPECT_FALSE(b.Step(kDt, 5, contrast));  // idle until an area is entered
    b.Enter(contrast, 2);
    for (int i = 0; i < 100; ++i)
        b.Step(kDt, 5, contrast);
    EXPECT_NEAR(contrast, 1.5f, 1e-3f);  // halfway at 2 s
    int frames = 0;
    contrast = BlendUntilDone(b, contrast, frames);
    EXPECT_NEAR(100 + frames, 4 / kDt, 1.5f);
    EXPECT_FLOAT_EQ(contrast, 2);
    EXPECT_EQ(b.time, 0);
}

TEST(ExposureBlend, LeavingEarlyTurnsBackFromTheContrastReached) {
    ExposureBlend b;
    float contrast = 1;
    b.Enter(contrast, 3);
    for (int i = 0; i < 50; ++i)
        b.Step(kDt, 5, contrast);  // 1 s in
    const float reached = contrast;
    EXPECT_NEAR(reached, 1.5f, 1e-3f);
    b.Exit(contrast);
    EXPECT_FLOAT_EQ(b.lastexposure, reached);
    EXPECT_FLOAT_EQ(b.newexposure, 1);  // the value from before the area
    // No jump: the first frame moves by one frame's share of the way back.
    b.Step(kDt, 5, contrast);
    EXPECT_NEAR(contrast, reached + (1 - reached) * kDt * 0.25f, 1e-5f);
    int frames = 0;
    contrast = BlendUntilDone(b, contrast, frames);
    EXPECT_NEAR(1 + frames, 4 / kDt, 1.5f);
    EXPECT_FLOAT_EQ(contrast, 1);
}

}  // namespace
}  // namespace game
