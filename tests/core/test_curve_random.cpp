#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "engine/core/AnimationCurve.h"
#include "engine/core/Random.h"

using namespace engine;

// ----- AnimationCurve --------------------------------------------------------------------------

TEST(AnimationCurve, EmptyAndSingleKey) {
    const AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(-1), 0);
    EXPECT_EQ(empty.Evaluate(3), 0);
    EXPECT_EQ(empty.length(), 0);
    AnimationCurve one;
    one.AddKey(2, 7);
    for (float t : {-100.0f, 0.0f, 2.0f, 5.0f})
        EXPECT_EQ(one.Evaluate(t), 7) << t;
}

TEST(AnimationCurve, LinearKeysGiveLinearValuesAndEndsClamp) {
    const AnimationCurve c = AnimationCurve::Linear(1, 10, 3, 20);
    for (float t = 1; t <= 3; t += 0.125f)
        EXPECT_NEAR(c.Evaluate(t), 10 + 5 * (t - 1), 1e-4f) << t;
    EXPECT_EQ(c.Evaluate(0), 10);
    EXPECT_EQ(c.Evaluate(-1e9f), 10);
    EXPECT_EQ(c.Evaluate(4), 20);
    EXPECT_EQ(c.Evaluate(Mathf::Infinity), 20);
    EXPECT_EQ(c.Evaluate(std::numeric_limits<float>::quiet_NaN()), 10);
    EXPECT_EQ(c.length(), 2);
    EXPECT_EQ(c.startTime(), 1);
    EXPECT_EQ(c.endTime(), 3);

    const AnimationCurve flat = AnimationCurve::Constant(0, 5, 3);
    for (float t : {-1.0f, 0.0f, 2.5f, 5.0f, 9.0f})
        EXPECT_EQ(flat.Evaluate(t), 3) << t;
    // Coincident times give a single key instead of a division by zero.
    EXPECT_EQ(AnimationCurve::Linear(2, 0, 2, 4).Evaluate(2), 4);
}

TEST(AnimationCurve, HermiteSegmentsFollowTheTangents) {
    // Keys at t = 1 and t = 3 with slopes 2 leaving the first and -1 arriving at the second.
    AnimationCurve c;
    c.AddKey({1, 0, 0, 2});
    c.AddKey({3, 1, -1, 0});
    const float h = 1e-3f;
    EXPECT_NEAR((c.Evaluate(1 + h) - c.Evaluate(1)) / h, 2, 1e-2f);
    EXPECT_NEAR((c.Evaluate(3) - c.Evaluate(3 - h)) / h, -1, 1e-2f);
    // Against the Hermite basis directly, tangents scaled by the segment length.
    for (float t = 1; t <= 3; t += 0.25f) {
        const float s = (t - 1) / 2, dt = 2;
        const float expect = (2 * s * s * s - 3 * s * s + 1) * 0 +
                             (s * s * s - 2 * s * s + s) * dt * 2 +
                             (-2 * s * s * s + 3 * s * s) * 1 + (s * s * s - s * s) * dt * -1;
        EXPECT_NEAR(c.Evaluate(t), expect, 1e-5f) << t;
    }

    const AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 2, 10);
    EXPECT_NEAR(ease.Evaluate(1), 5, 1e-5f);
    EXPECT_NEAR(ease.Evaluate(0.5f), 10 * 0.15625f, 1e-5f);            // smoothstep at a quarter
    EXPECT_NEAR((ease.Evaluate(h) - ease.Evaluate(0)) / h, 0, 2e-2f);  // flat start
}

TEST(AnimationCurve, ManyKeysPickTheRightSegment) {
    // Unsorted input is sorted; the curve passes through every key.
    AnimationCurve c({{2, 5, 0, 0}, {0, 1, 0, 0}, {1, -3, 0, 0}, {4, 0, 0, 0}});
    ASSERT_EQ(c.length(), 4);
    for (int i = 1; i < c.length(); ++i)
        EXPECT_LT(c.keys[i - 1].time, c.keys[i].time);
    for (const Keyframe& k : c.keys)
        EXPECT_FLOAT_EQ(c.Evaluate(k.time), k.value) << k.time;
    // Flat tangents: each segment stays between its two key values.
    for (float t = 0; t <= 4; t += 0.1f) {
        const float v = c.Evaluate(t);
        if (t > 1 && t < 2) {
            EXPECT_GE(v, -3);
            EXPECT_LE(v, 5);
        }
        if (t > 2 && t < 4) {
            EXPECT_GE(v, 0);
            EXPECT_LE(v, 5);
        }
    }
    // An infinite tangent makes a step that holds the left key's value.
    AnimationCurve step;
    step.AddKey({0, 1, 0, Mathf::Infinity});
    step.AddKey({1, 2, 0, 0});
    EXPECT_EQ(step.Evaluate(0.99f), 1);
    EXPECT_EQ(step.Evaluate(1), 2);
}

TEST(AnimationCurve, EditingKeys) {
    AnimationCurve c;
    EXPECT_EQ(c.AddKey(1, 10), 0);
    EXPECT_EQ(c.AddKey(3, 30), 1);
    EXPECT_EQ(c.AddKey(2, 20), 1);   // inserted in time order
    EXPECT_EQ(c.AddKey(2, 99), -1);  // one key per time
    EXPECT_EQ(c.AddKey(std::numeric_limits<float>::quiet_NaN(), 1), -1);
    EXPECT_EQ(c.length(), 3);
    EXPECT_EQ(c.keys[1].value, 20);

    EXPECT_EQ(c.MoveKey(0, {5, 50, 0, 0}), 2);  // moved past the others
    EXPECT_EQ(c.keys[2].time, 5);
    EXPECT_EQ(c.MoveKey(0, {3, 1, 0, 0}), -1);  // would collide with the key at 3
    EXPECT_EQ(c.MoveKey(7, {8, 1, 0, 0}), -1);
    EXPECT_EQ(c.length(), 3);
    c.RemoveKey(0);
    c.RemoveKey(-1);
    c.RemoveKey(10);
    EXPECT_EQ(c.length(), 2);
    EXPECT_EQ(c.keys[0].time, 3);

    EXPECT_EQ(AnimationCurve::Linear(0, 0, 1, 1), AnimationCurve::Linear(0, 0, 1, 1));
    EXPECT_NE(AnimationCurve::Linear(0, 0, 1, 1), AnimationCurve::EaseInOut(0, 0, 1, 1));
}

// ----- Random ----------------------------------------------------------------------------------

namespace {

// Draws from the process-wide streams change them for later tests: put them back.
class GlobalRandom : public testing::Test {
protected:
    void SetUp() override {
        sim_ = Random::Simulation().state();
        cos_ = Random::Cosmetic().state();
    }
    void TearDown() override {
        Random::Simulation().SetState(sim_);
        Random::Cosmetic().SetState(cos_);
    }
    RandomStream::State sim_, cos_;
};

// The multiplicative inverse of an odd number modulo 2^64 (Newton's iteration).
uint64_t InverseMod64(uint64_t a) {
    uint64_t x = a;
    for (int i = 0; i < 6; ++i)
        x *= 2 - a * x;
    return x;
}

// A state whose next NextU64() returns exactly want (xoshiro256** reads only s[1] for it).
RandomStream::State StateYielding(uint64_t want) {
    const uint64_t rotated = want * InverseMod64(9);
    const uint64_t s1 = ((rotated >> 7) | (rotated << 57)) * InverseMod64(5);
    RandomStream::State s;
    s.s[0] = 0x1234;
    s.s[1] = s1;
    s.s[2] = 0x5678;
    s.s[3] = 0x9ABC;
    return s;
}

}  // namespace

TEST(RandomStream, MatchesTheReferenceGenerators) {
    // splitmix64 from 0 and xoshiro256** from {1, 2, 3, 4}: the published reference outputs.
    // Saved replays depend on these; they must never change.
    const RandomStream fromZero(0);
    EXPECT_EQ(fromZero.state().s[0], 0xE220A8397B1DCDAFull);
    EXPECT_EQ(fromZero.state().s[1], 0x6E789E6AA1B965F4ull);
    RandomStream r;
    RandomStream::State s;
    s.s[0] = 1, s.s[1] = 2, s.s[2] = 3, s.s[3] = 4;
    r.SetState(s);
    EXPECT_EQ(r.NextU64(), 11520ull);
    EXPECT_EQ(r.NextU64(), 0ull);
    EXPECT_EQ(r.NextU64(), 1509978240ull);
    EXPECT_EQ(r.NextU64(), 1215971899390074240ull);
    // And the default seed's first output, which every unseeded run starts from.
    EXPECT_EQ(RandomStream().NextU64(), 0xB3F2AF6D0FC710C5ull);
}

TEST(RandomStream, RepeatsForASeedAndResumesFromState) {
    RandomStream a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const uint64_t x = a.NextU64();
        EXPECT_EQ(x, b.NextU64());
        differs |= x != c.NextU64();
    }
    EXPECT_TRUE(differs);

    const RandomStream::State saved = a.state();
    const int i1 = a.Range(0, 1000);
    const float f1 = a.Range(-5.0f, 5.0f);
    const Vector3 v1 = a.onUnitSphere();
    RandomStream resumed(7);
    resumed.SetState(saved);
    EXPECT_EQ(resumed.Range(0, 1000), i1);
    EXPECT_EQ(resumed.Range(-5.0f, 5.0f), f1);
    EXPECT_EQ(resumed.onUnitSphere(), v1);

    a.Seed(42);
    RandomStream fresh(42);
    EXPECT_EQ(a.NextU64(), fresh.NextU64());

    // An all-zero state would return zero for ever: it is refused.
    RandomStream z(5);
    const RandomStream::State before = z.state();
    z.SetState(RandomStream::State{});
    EXPECT_EQ(z.state(), before);
}

TEST(RandomStream, IntRangeExcludesMaxAndIsUnbiased) {
    RandomStream r(9);
    int counts[6] = {};
    const int draws = 60000;
    for (int i = 0; i < draws; ++i) {
        const int v = r.Range(10, 16);
        ASSERT_GE(v, 10);
        ASSERT_LT(v, 16);
        ++counts[v - 10];
    }
    for (int c : counts)
        EXPECT_NEAR(c, draws / 6, draws / 6 * 0.05);

    struct Case {
        const char* name;
        int min, max;
    };
    const Case cases[] = {{"single value", 3, 4},
                          {"negative", -7, -2},
                          {"full int range", INT_MIN, INT_MAX},
                          {"upper end", INT_MAX - 2, INT_MAX},
                          {"lower end", INT_MIN, INT_MIN + 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 2000; ++i) {
            const int v = r.Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
        }
    }
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(5, 2), 5);
    // A span of 2^31 + 1 rejects about half the draws: the loop must still finish, unbiased.
    int high = 0;
    for (int i = 0; i < 4000; ++i)
        high += r.Range(-2, INT_MAX) >= (INT_MAX / 2);
    EXPECT_NEAR(high, 2000, 200);
}

TEST(RandomStream, FloatRangeIncludesBothEnds) {
    RandomStream r;
    // The highest and lowest generator outputs map exactly onto the ends.
    r.SetState(StateYielding(~0ull));
    EXPECT_EQ(r.value(), 1.0f);
    r.SetState(StateYielding(~0ull));
    EXPECT_EQ(r.Range(0.1f, 0.3f), 0.3f);
    r.SetState(StateYielding(~0ull));
    EXPECT_EQ(r.Range(-2.0f, 7.0f), 7.0f);
    r.SetState(StateYielding(0));
    EXPECT_EQ(r.value(), 0.0f);
    r.SetState(StateYielding(0));
    EXPECT_EQ(r.Range(0.1f, 0.3f), 0.1f);

    RandomStream s(77);
    double sum = 0;
    for (int i = 0; i < 20000; ++i) {
        const float v = s.Range(2.0f, 5.0f);
        ASSERT_GE(v, 2.0f);
        ASSERT_LE(v, 5.0f);
        const float w = s.Range(5.0f, 2.0f);  // either order
        ASSERT_GE(w, 2.0f);
        ASSERT_LE(w, 5.0f);
        sum += v;
    }
    EXPECT_NEAR(sum / 20000, 3.5, 0.05);
    EXPECT_EQ(s.Range(4.0f, 4.0f), 4.0f);
}

TEST(RandomStream, GeometricDraws) {
    RandomStream r(3);
    Vector3 meanIn, meanOn;
    for (int i = 0; i < 5000; ++i) {
        const Vector2 c = r.insideUnitCircle();
        ASSERT_LE(c.sqrMagnitude(), 1.0f);
        const Vector3 in = r.insideUnitSphere();
        ASSERT_LE(in.sqrMagnitude(), 1.0f);
        const Vector3 on = r.onUnitSphere();
        ASSERT_NEAR(on.magnitude(), 1, 1e-5f);
        const Quaternion q = r.rotation();
        ASSERT_NEAR(Quaternion::Dot(q, q), 1, 1e-5f);
        meanIn += in;
        meanOn += on;
        const Color col = r.ColorHSV(0, 1, 0.5f, 1, 0.5f, 1);
        ASSERT_GE(col.maxColorComponent(), 0.5f - 1e-6f);
        ASSERT_LE(col.maxColorComponent(), 1.0f);
    }
    EXPECT_LT((meanIn / 5000).magnitude(), 0.05f);
    EXPECT_LT((meanOn / 5000).magnitude(), 0.05f);
}

TEST_F(GlobalRandom, InitStateRepeatsAndStaticsUseTheSimulationStream) {
    Random::InitState(1234);
    RandomStream copy;
    copy.SetState(Random::Simulation().state());
    EXPECT_EQ(Random::Range(0, 1000000), copy.Range(0, 1000000));
    EXPECT_EQ(Random::Range(-1.0f, 1.0f), copy.Range(-1.0f, 1.0f));
    EXPECT_EQ(Random::value(), copy.value());
    EXPECT_EQ(Random::insideUnitSphere(), copy.insideUnitSphere());
    EXPECT_EQ(Random::onUnitSphere(), copy.onUnitSphere());

    Random::InitState(1234);
    const uint64_t first = Random::Simulation().NextU64();
    Random::InitState(1234);
    EXPECT_EQ(Random::Simulation().NextU64(), first);
    // The two streams are seeded apart.
    Random::InitState(1234);
    EXPECT_NE(Random::Simulation().NextU64(), Random::Cosmetic().NextU64());
}

TEST_F(GlobalRandom, SimulationAndCosmeticStreamsAreIndependent) {
    Random::InitState(99);
    const RandomStream::State cosmeticBefore = Random::Cosmetic().state();
    for (int i = 0; i < 1000; ++i)
        Random::Range(0, 10);
    EXPECT_EQ(Random::Cosmetic().state(), cosmeticBefore);

    const RandomStream::State simBefore = Random::Simulation().state();
    for (int i = 0; i < 1000; ++i)
        Random::Cosmetic().insideUnitSphere();
    EXPECT_EQ(Random::Simulation().state(), simBefore);

    // Same simulation sequence whether or not cosmetic draws happen in between.
    Random::InitState(5);
    int plain[20];
    for (int& v : plain)
        v = Random::Range(0, 1000);
    Random::InitState(5);
    for (int i = 0; i < 20; ++i) {
        Random::Cosmetic().value();
        EXPECT_EQ(Random::Range(0, 1000), plain[i]);
    }
}
