/*
 * Checks the engine's vector, quaternion, matrix, geometry, colour and scalar maths against
 * hand-worked values, using GoogleTest. The first tests fix the conventions that later ones build
 * on: +Z is forward, +Y is up, angles are in degrees unless converted, and the right-hand factor
 * of a product acts first. Many tests loop over a table or a sweep and attach a trace to each row,
 * so a failure names the input that caused it. Small helpers compare vectors, rotations and
 * matrices within a tolerance and print the mismatch. Each test builds its own values and shares
 * no state with the others, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Math.h"

using namespace engine;

namespace {

// The tolerance is absolute and applies to each component separately, so tests with large
// coordinates pass a wider one. A NaN component makes its comparison false and therefore fails the
// check. Returning an AssertionResult lets EXPECT_TRUE print both vectors.
testing::AssertionResult Near(const Vector3& a, const Vector3& b, float tol = 1e-5f) {
    if (Mathf::Abs(a.x - b.x) <= tol && Mathf::Abs(a.y - b.y) <= tol &&
        Mathf::Abs(a.z - b.z) <= tol)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                       << b.x << ", " << b.y << ", " << b.z << ")";
}

// Same rotation (q and -q count as equal).
testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b,
                                      float tolDeg = 1e-3f) {
    // Measuring the angle between the two makes the sign of the components irrelevant; comparing
    // x, y, z and w directly would reject q against -q. The tolerance is in degrees.
    const float angle = Quaternion::Angle(a, b);
    if (angle <= tolDeg) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "rotations differ by " << angle << " degrees";
}

testing::AssertionResult MatrixNear(const Matrix4x4& a, const Matrix4x4& b, float tol = 1e-4f) {
    // Walks the raw storage and stops at the first mismatch. The index is column * 4 + row, so a
    // reported element 13 is row 1 of column 3, the y translation.
    for (int i = 0; i < 16; ++i)
        if (Mathf::Abs(a.m[i] - b.m[i]) > tol)
            return testing::AssertionFailure()
                   << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
    return testing::AssertionSuccess();
}

// The three single-axis helpers take degrees and go through AngleAxis rather than Euler, so the
// Euler tests have something separate to compare with.
Quaternion Yaw(float d) {
    return Quaternion::AngleAxis(d, Vector3::up);
}
Quaternion Pitch(float d) {
    return Quaternion::AngleAxis(d, Vector3::right);
}
Quaternion Roll(float d) {
    return Quaternion::AngleAxis(d, Vector3::forward);
}

}  // namespace

// The game's numbers assume these; a change here silently turns every camera and vehicle.
TEST(MathConventions, RotationTable) {
    struct Case {
        const char* name;
        Quaternion q;
        Vector3 v, expect;
    };
    // The two product rows use the same factors in both orders. In Yaw(90) * Pitch(90), pitch
    // first takes up to forward and yaw then takes forward to right. Swapped, yaw leaves up where
    // it is and pitch takes it to forward. The {0, 5, 0} axis must act like a unit one, since an
    // unscaled axis would give a quaternion that also stretches vectors.
    const Case cases[] = {
        {"positive yaw turns right", Quaternion::Euler(0, 90, 0), Vector3::forward, Vector3::right},
        {"positive pitch is nose down", Quaternion::Euler(90, 0, 0), Vector3::forward,
         Vector3::down},
        {"positive roll turns +x to +y", Quaternion::Euler(0, 0, 90), Vector3::right, Vector3::up},
        {"AngleAxis about up", Quaternion::AngleAxis(90, Vector3::up), Vector3::forward,
         Vector3::right},
        {"AngleAxis normalises its axis", Quaternion::AngleAxis(90, Vector3{0, 5, 0}),
         Vector3::forward, Vector3::right},
        {"q1 * q2 applies q2 first", Yaw(90) * Pitch(90), Vector3::up, Vector3::right},
        {"and q1 second", Pitch(90) * Yaw(90), Vector3::up, Vector3::forward},
        {"negative yaw turns left", Quaternion::Euler(0, -90, 0), Vector3::forward, Vector3::left},
        {"half turn", Quaternion::Euler(0, 180, 0), Vector3::forward, Vector3::back},
        {"identity", Quaternion::identity, Vector3{1, 2, 3}, Vector3{1, 2, 3}},
    };
    for (const Case& c : cases) {
        // The trace lives until the end of the iteration, so a failed expectation prints the name
        // of its own row.
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Near(c.q * c.v, c.expect));
    }
    // With right = (1, 0, 0) and up = (0, 1, 0), the z component is 1 * 1 - 0 * 0 = 1, which is
    // forward. Swapping the arguments would flip the sign.
    EXPECT_EQ(Vector3::Cross(Vector3::right, Vector3::up), Vector3::forward);
    EXPECT_EQ(Vector3::Cross(Vector3::up, Vector3::forward), Vector3::right);
}

TEST(MathConventions, EulerAppliesZThenXThenY) {
    // The triples mix signs, a yaw close to a half turn and a roll beyond 180, because a wrong
    // order can go unnoticed when only one angle is non-zero.
    const Vector3 triples[] = {{30, 40, 50}, {-20, 170, 10}, {80, -60, 200}, {0, 0, 0}};
    for (const Vector3& e : triples) {
        SCOPED_TRACE(testing::Message() << e.x << ", " << e.y << ", " << e.z);
        // The rightmost factor acts first, so this product rolls, then pitches, then yaws. The
        // limit is ten times tighter than the helper's default.
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e), Yaw(e.y) * Pitch(e.x) * Roll(e.z), 1e-4f));
    }
}

TEST(MathConventions, RoundHalvesToEven) {
    struct Case {
        float in, expect;
    };
    // A half goes to the even neighbour: 2.5 gives 2 but 3.5 gives 4, and the negative rows mirror
    // this. For -0.5 a result of negative zero also passes, because it compares equal to 0. 1e9 is
    // exact as a float and still fits in an int, so the cast of the expected value is well
    // defined.
    const Case cases[] = {{2.5f, 2},  {3.5f, 4}, {-2.5f, -2}, {-3.5f, -4}, {0.5f, 0},    {1.5f, 2},
                          {-0.5f, 0}, {2.4f, 2}, {2.6f, 3},   {-2.6f, -3}, {1e9f, 1e9f}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Mathf::Round(c.in), c.expect);
        EXPECT_EQ(Mathf::RoundToInt(c.in), int(c.expect));
    }
    // Sign has no zero result: zero counts as positive. Code that multiplies by it, as the
    // SmoothDamp test does, never loses its value to a factor of 0.
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.1f), -1.0f);
}

TEST(MathfInt, ConversionsClampInsteadOfOverflowing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Casting NaN or an out-of-range float to int is undefined in C++, so these functions have to
    // deal with such input before the cast. NaN becomes 0, and values too large in either
    // direction become the nearest int limit.
    EXPECT_EQ(Mathf::RoundToInt(nan), 0);
    EXPECT_EQ(Mathf::FloorToInt(1e20f), std::numeric_limits<int>::max());
    EXPECT_EQ(Mathf::CeilToInt(-1e20f), std::numeric_limits<int>::min());
    // Floor moves towards negative infinity and not towards zero, so -0.5 gives -1 where a plain
    // cast would give 0.
    EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
    EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
    EXPECT_EQ(Mathf::CeilToInt(Mathf::Infinity), std::numeric_limits<int>::max());
}

TEST(QuaternionEuler, RoundTripsOverASweep) {
    // Pitch runs from -89 to 87 and stays off the poles, where yaw and roll can't be told apart.
    // Yaw and roll go beyond one full turn on purpose, to show that extra turns drop out.
    for (float x = -89; x <= 89; x += 11)
        for (float y = -180; y <= 540; y += 37)
            for (float z = -360; z <= 360; z += 41) {
                SCOPED_TRACE(testing::Message() << x << ", " << y << ", " << z);
                const Quaternion q = Quaternion::Euler(x, y, z);
                const Vector3 e = q.eulerAngles();
                // The range is half open: a result of exactly 360 is a failure, since it should be
                // reported as 0.
                for (int i = 0; i < 3; ++i) {
                    EXPECT_GE(e[i], 0.0f);
                    EXPECT_LT(e[i], 360.0f);
                }
                // The angles come back in [0, 360), so they are compared modulo a turn. A pitch of
                // -89 reads as 271, which differs by 360 and gives a DeltaAngle of 0.
                EXPECT_NEAR(Mathf::DeltaAngle(e.x, x), 0, 1e-3f);
                EXPECT_NEAR(Mathf::DeltaAngle(e.y, y), 0, 1e-3f);
                EXPECT_NEAR(Mathf::DeltaAngle(e.z, z), 0, 1e-3f);
                EXPECT_TRUE(SameRotation(Quaternion::Euler(e), q));
            }
}

TEST(QuaternionEuler, StraightUpOrDownStillRoundTripsTheRotation) {
    // At a vertical pitch, yaw and roll turn about the same line, so many triples describe one
    // rotation: pitch 90, yaw 45, roll 30 is the same as pitch 90, yaw 15, roll 0. Hence only the
    // rebuilt rotation is compared, not the separate angles. The values just short of 90 cover the
    // region where the extraction is least precise.
    for (float pitch : {90.0f, -90.0f, 89.99f, -89.999f})
        for (float y = 0; y < 360; y += 45)
            for (float z : {0.0f, 30.0f, -100.0f}) {
                SCOPED_TRACE(testing::Message() << pitch << ", " << y << ", " << z);
                const Quaternion q = Quaternion::Euler(pitch, y, z);
                const Vector3 e = q.eulerAngles();
                EXPECT_TRUE(SameRotation(Quaternion::Euler(e), q, 2e-3f));
                EXPECT_LT(e.x, 360.0f);
                EXPECT_LT(e.y, 360.0f);
                EXPECT_LT(e.z, 360.0f);
            }
    // Exactly vertical keeps the roll at zero so a camera looking down reads as pure yaw.
    const Vector3 e = Quaternion::Euler(90, 30, 0).eulerAngles();
    EXPECT_NEAR(e.x, 90, 1e-3f);
    EXPECT_NEAR(e.y, 30, 1e-3f);
    EXPECT_NEAR(e.z, 0, 1e-3f);
}

TEST(QuaternionEuler, SmallNegativeAnglesWrapAndIdentityIsZero) {
    EXPECT_EQ(Quaternion::identity.eulerAngles(), Vector3::zero);
    // Negative angles come back with 360 added: -10 as 350, -90 as 270 and -1 as 359.
    const Vector3 e = Quaternion::Euler(-10, -90, -1).eulerAngles();
    EXPECT_NEAR(e.x, 350, 1e-3f);
    EXPECT_NEAR(e.y, 270, 1e-3f);
    EXPECT_NEAR(e.z, 359, 1e-3f);
}

TEST(QuaternionLookRotation, ForwardMapsToTheDirectionWithUpKeptUp) {
    // Most of these aren't unit length, so LookRotation has to normalise: {-3, 0, 4} has length 5
    // and must give (-0.6, 0, 0.8). The set also covers straight back and a steep dive, both of
    // which still have a defined horizontal right axis.
    const Vector3 dirs[] = {{0, 0, 1}, {1, 0, 0},     {0, 0, -1},        {-3, 0, 4},
                            {1, 1, 1}, {0.2f, -5, 1}, {-1, 0.01f, -0.2f}};
    for (const Vector3& d : dirs) {
        SCOPED_TRACE(testing::Message() << d.x << ", " << d.y << ", " << d.z);
        const Quaternion q = Quaternion::LookRotation(d);
        EXPECT_TRUE(Near(q * Vector3::forward, d.normalized()));
        // The dot product of a quaternion with itself is its squared length, so 1 means it is a
        // pure rotation without scale.
        EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
        // No roll: right stays horizontal and up stays on the upper side.
        EXPECT_NEAR((q * Vector3::right).y, 0, 1e-5f);
        EXPECT_GT((q * Vector3::up).y, 0);
    }
    EXPECT_TRUE(
        SameRotation(Quaternion::LookRotation(Vector3::right), Quaternion::Euler(0, 90, 0)));
    // The direction drops as much as it advances, so the pitch is 45 degrees, positive because
    // positive pitch is nose down.
    EXPECT_TRUE(
        SameRotation(Quaternion::LookRotation(Vector3{0, -1, 1}), Quaternion::Euler(45, 0, 0)));
    // A custom up rolls the result.
    const Quaternion rolled = Quaternion::LookRotation(Vector3::forward, Vector3::left);
    // Left is perpendicular to forward, so the requested up can be met exactly. The result is a
    // positive roll of 90, which takes +y to -x.
    EXPECT_TRUE(Near(rolled * Vector3::up, Vector3::left));
}

TEST(QuaternionLookRotation, DegenerateInputsGiveValidRotations) {
    // A zero vector has no direction, and one of length 1e-9 is treated the same way; both fall
    // back to identity instead of dividing by a near-zero length.
    EXPECT_EQ(Quaternion::LookRotation(Vector3::zero), Quaternion::identity);
    EXPECT_EQ(Quaternion::LookRotation(Vector3{1e-9f, 0, 0}), Quaternion::identity);
    struct Case {
        const char* name;
        Vector3 forward, up;
    };
    // In these rows up is parallel to forward or is zero, so their cross product vanishes and
    // gives no right axis. Another axis has to be chosen, and whichever it is, forward must still
    // map to the requested direction.
    const Case cases[] = {
        {"straight up", Vector3::up, Vector3::up},
        {"straight down", Vector3::down, Vector3::up},
        {"along a custom up", Vector3::right, Vector3::right},
        {"zero up", Vector3{0, 0, 2}, Vector3::zero},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        // ASSERT ends the whole test here, since the checks after it mean nothing once a component
        // is NaN or infinite.
        ASSERT_TRUE(Mathf::IsFinite(q));
        EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
        EXPECT_TRUE(Near(q * Vector3::forward, c.forward.normalized()));
    }
    // Looking straight down is a pure pitch, as a top-down camera expects.
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::down), Quaternion::Euler(90, 0, 0)));
}

TEST(QuaternionFromTo, TurnsFromOntoTo) {
    // The pairs cover a right angle, no turn at all, two exact opposites and a general case of
    // unequal lengths. For opposites the cross product is zero, so the axis has to come from
    // elsewhere.
    const Vector3 pairs[][2] = {{{1, 0, 0}, {0, 1, 0}},
                                {{0, 0, 1}, {0, 0, 1}},
                                {{0, 0, 1}, {0, 0, -3}},
                                {{1, 0, 0}, {-1, 0, 0}},
                                {{1, 2, 3}, {-3, 1, 0.5f}}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(testing::Message() << p[0].x << "," << p[0].y << "," << p[0].z << " -> "
                                        << p[1].x << "," << p[1].y << "," << p[1].z);
        const Quaternion q = Quaternion::FromToRotation(p[0], p[1]);
        EXPECT_TRUE(Near(q * p[0].normalized(), p[1].normalized(), 1e-5f));
        // Reaching the target isn't enough, because a rotation with extra twist about it would
        // also do so. Requiring the rotation's angle to equal the angle between the vectors, 90
        // for the first pair, proves that the turn is the shortest one.
        EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, q), Vector3::Angle(p[0], p[1]), 1e-2f);
    }
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::zero, Vector3::up), Quaternion::identity);
}

TEST(QuaternionOps, InverseAngleAxisAndAngle) {
    const Quaternion q = Quaternion::Euler(20, -70, 130);
    EXPECT_TRUE(SameRotation(Quaternion::Inverse(q) * q, Quaternion::identity));
    EXPECT_TRUE(Near(Quaternion::Inverse(q) * (q * Vector3{1, 2, 3}), Vector3{1, 2, 3}));

    float angle = 0;
    Vector3 axis;
    // The axis goes in with length sqrt(2) and must come out as a unit vector, about (0.707,
    // 0.707, 0), with the angle still in degrees.
    Quaternion::AngleAxis(75, Vector3{1, 1, 0}).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 75, 1e-3f);
    EXPECT_TRUE(Near(axis, Vector3{1, 1, 0}.normalized()));
    // A zero turn has no particular axis, so only its length is checked: callers can rely on
    // getting a usable unit vector.
    Quaternion::identity.ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0);
    EXPECT_NEAR(axis.magnitude(), 1, 1e-6f);

    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, Yaw(30)), 30, 1e-3f);
    // The headings are 340 apart as plain numbers but only 20 across the back, and Angle reports
    // the smaller.
    EXPECT_NEAR(Quaternion::Angle(Yaw(170), Yaw(-170)), 20, 1e-3f);
    // q and -q are the same rotation.
    const Quaternion neg{-q.x, -q.y, -q.z, -q.w};
    EXPECT_NEAR(Quaternion::Angle(q, neg), 0, 1e-3f);
    // Small angles stay accurate (acos of the dot would return 0 or 0.03 here).
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, Yaw(0.01f)), 0.01f, 1e-4f);
    // A zero quaternion can't be scaled to unit length; identity is the fallback, so no NaN comes
    // from dividing by zero.
    EXPECT_EQ(Quaternion::Normalize(Quaternion{0, 0, 0, 0}), Quaternion::identity);
}

TEST(QuaternionOps, SlerpTakesTheShortPathAndClamps) {
    const Quaternion a = Yaw(0), b = Yaw(90);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), Yaw(45)));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.25f), Yaw(22.5f)));
    // A fraction above 1 stops at b, while the unclamped form carries on at the same rate: 2 * 90
    // = 180 degrees.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 2.0f), b));
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(a, b, 2.0f), Yaw(180)));
    const Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    // negB is the same rotation as b, but its dot product with a is negative. Without flipping one
    // sign the blend would take the 270 degree way round, and its midpoint would be a yaw of -135
    // instead of 45.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, negB, 0.5f), Yaw(45)));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, negB, 0.5f), Yaw(45)));
    // 350 -> 10 goes through 0, not through 180.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(Yaw(350), Yaw(10), 0.5f), Quaternion::identity));
    // With equal endpoints the angle between them is zero, and the usual slerp weights would
    // divide by sin(0).
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, a, 0.3f), a));
}

TEST(QuaternionOps, RotateTowardsStepsByAtMostTheLimit) {
    Quaternion q = Quaternion::identity;
    const Quaternion target = Quaternion::Euler(0, 100, 0);
    int steps = 0;
    // The loop ends on equality, so RotateTowards has to land on the target and not just come near
    // it. The cap of 100 steps keeps a failure from looping forever.
    while (q != target && steps < 100) {
        const Quaternion next = Quaternion::RotateTowards(q, target, 15);
        // The small margin allows for rounding in the measured angle; the step itself must not
        // exceed 15 degrees.
        EXPECT_LE(Quaternion::Angle(q, next), 15.0f + 1e-3f);
        q = next;
        ++steps;
    }
    EXPECT_EQ(steps, 7);  // 6 full steps of 15 then the last 10
    EXPECT_EQ(q, target);
}

TEST(Matrix, TRSMatchesTransformMaths) {
    const Vector3 pos{10, -2, 3}, scale{2, 3, 0.5f};
    const Quaternion rot = Quaternion::Euler(30, 60, -45);
    const Matrix4x4 m = Matrix4x4::TRS(pos, rot, scale);
    const Vector3 points[] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 3}, {-4, 0.5f, 7}};
    for (const Vector3& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y << ", " << p.z);
        // Scale acts first, then rotation, then translation. The point (1, 2, 3) becomes (2, 6,
        // 1.5) before it is rotated and moved by pos. The scale is uneven and the rotation mixes
        // all three axes, so another order would give different points.
        EXPECT_TRUE(Near(m.MultiplyPoint3x4(p), pos + rot * Vector3::Scale(scale, p), 1e-4f));
        EXPECT_TRUE(Near(m.MultiplyPoint(p), pos + rot * Vector3::Scale(scale, p), 1e-4f));
        // A direction has no position, so MultiplyVector leaves the translation out while scale
        // and rotation still apply.
        EXPECT_TRUE(Near(m.MultiplyVector(p), rot * Vector3::Scale(scale, p), 1e-4f));
    }
    // Column-major layout: translation in m[12..14], addressed as (row, 3).
    EXPECT_EQ(m.m[12], 10);
    EXPECT_EQ(m(1, 3), -2);
    EXPECT_EQ(m.GetColumn(3), (Vector4{10, -2, 3, 1}));
    EXPECT_EQ(m.GetPosition(), pos);
    // The rotation can be recovered only after the scale is divided out of the first three
    // columns. All scale factors here are positive, so the split into rotation and scale is
    // unique.
    EXPECT_TRUE(SameRotation(m.rotation(), rot));
    EXPECT_TRUE(Near(m.lossyScale(), scale));
    // Composition: (A * B) p == A (B p).
    const Matrix4x4 b = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(0, 90, 0), {1, 1, 1});
    // By hand, b turns (1, 1, 1) into (1, 1, -1) and then moves it to (2, 3, 2), which is the
    // point that m receives. The product has to give the same result in one step.
    EXPECT_TRUE(Near((m * b).MultiplyPoint(Vector3{1, 1, 1}),
                     m.MultiplyPoint(b.MultiplyPoint(Vector3{1, 1, 1})), 1e-4f));
}

TEST(Matrix, InverseUndoesAndSingularGivesZero) {
    const Matrix4x4 m =
        Matrix4x4::TRS({1500, 20, -3000}, Quaternion::Euler(10, 200, 5), {1.5f, 0.5f, 2});
    // Translations of thousands of metres leave float products a few ulps (1e-4) off.
    EXPECT_TRUE(MatrixNear(m * m.inverse(), Matrix4x4::identity, 1e-3f));
    // Both orders are checked because rounding differs between them: in one, the large translation
    // is multiplied by the inverse's scale and rotation, in the other the reverse.
    EXPECT_TRUE(MatrixNear(m.inverse() * m, Matrix4x4::identity, 1e-3f));
    EXPECT_TRUE(
        Near(m.inverse().MultiplyPoint(m.MultiplyPoint(Vector3{3, 4, 5})), {3, 4, 5}, 1e-3f));
    // A perspective matrix has a bottom row other than (0, 0, 0, 1), so this needs the full 4x4
    // inverse; a shortcut for affine matrices would fail here.
    const Matrix4x4 p = Matrix4x4::Perspective(60, 1.5f, 0.3f, 1000);
    EXPECT_TRUE(MatrixNear(p * p.inverse(), Matrix4x4::identity));
    // A zero scale on y flattens space and makes the determinant 0, so no inverse exists. The zero
    // matrix is the agreed result, which callers can test for.
    EXPECT_EQ(Matrix4x4::Scale({1, 0, 1}).inverse(), Matrix4x4::zero);
    EXPECT_NEAR(Matrix4x4::Scale({2, 3, 4}).determinant(), 24, 1e-5f);

    Matrix4x4 t = Matrix4x4::identity;
    // Column 3 holds the translation, and transposing moves it to row 3. Distinct numbers reveal a
    // swap of rows and columns.
    t.SetColumn(3, {5, 6, 7, 1});
    EXPECT_EQ(t.transpose().GetRow(3), (Vector4{5, 6, 7, 1}));
    EXPECT_EQ(t.transpose().transpose(), t);
    // A default-constructed matrix is all zeros, not identity, so it has to be filled before it is
    // used as a transform.
    EXPECT_EQ(Matrix4x4{}, Matrix4x4::zero);
}

TEST(Matrix, ProjectionsMapAViewLookingAlongPlusZ) {
    const float nearZ = 0.5f, farZ = 100, fov = 60, aspect = 2;
    const Matrix4x4 p = Matrix4x4::Perspective(fov, aspect, nearZ, farZ);
    // MultiplyPoint divides by w, so depth comes out between -1 at the near plane and 1 at the far
    // plane.
    EXPECT_TRUE(Near(p.MultiplyPoint({0, 0, nearZ}), {0, 0, -1}, 1e-5f));
    EXPECT_TRUE(Near(p.MultiplyPoint({0, 0, farZ}), {0, 0, 1}, 1e-4f));
    // A point on the top edge of the field of view lands on y = 1; x right stays right.
    const float d = 10, halfH = d * std::tan(fov * 0.5f * Mathf::Deg2Rad);
    // The field of view is vertical. At depth 10 half the visible height is 10 * tan(30 degrees),
    // about 5.77, and half the width is twice that, about 11.55, because the aspect is 2.
    const Vector3 top = p.MultiplyPoint({0, halfH, d});
    const Vector3 corner = p.MultiplyPoint({halfH * aspect, -halfH, d});
    EXPECT_NEAR(top.y, 1, 1e-5f);
    EXPECT_NEAR(corner.x, 1, 1e-5f);
    EXPECT_NEAR(corner.y, -1, 1e-5f);
    // Depth must grow with distance, though not evenly: with these planes 10 maps to about 0.91
    // and 20 to about 0.96.
    EXPECT_GT(p.MultiplyPoint({0, 0, 20}).z, p.MultiplyPoint({0, 0, 10}).z);

    const Matrix4x4 o = Matrix4x4::Ortho(-4, 4, -2, 2, 1, 11);
    EXPECT_TRUE(Near(o.MultiplyPoint({-4, -2, 1}), {-1, -1, -1}));
    EXPECT_TRUE(Near(o.MultiplyPoint({4, 2, 11}), {1, 1, 1}));
    // Without perspective, depth is linear, so 6, halfway between the planes at 1 and 11, maps to
    // 0.
    EXPECT_TRUE(Near(o.MultiplyPoint({0, 0, 6}), {0, 0, 0}));
}

TEST(Matrix, LookAtIsWorldFromCamera) {
    const Vector3 eye{3, 4, -5}, target{-2, 0, 7};
    const Matrix4x4 m = Matrix4x4::LookAt(eye, target, Vector3::up);
    const float dist = Vector3::Distance(eye, target);
    // The camera's own origin lands on the eye and a point straight ahead at the right distance
    // lands on the target. The matrix thus goes from camera to world, and its inverse is the one
    // that brings world points into view space.
    EXPECT_TRUE(Near(m.MultiplyPoint({0, 0, 0}), eye, 1e-5f));
    EXPECT_TRUE(Near(m.MultiplyPoint({0, 0, dist}), target, 1e-4f));
    EXPECT_NEAR(m.MultiplyVector(Vector3::right).y, 0, 1e-5f);
    EXPECT_TRUE(Near(m.inverse().MultiplyPoint(target), {0, 0, dist}, 1e-4f));
}

TEST(Geometry, BoundsBasics) {
    // The constructor takes a centre and a full size, while extents holds half the size. This box
    // therefore runs from the origin to (2, 4, 6).
    Bounds b({1, 2, 3}, {2, 4, 6});
    EXPECT_EQ(b.extents, (Vector3{1, 2, 3}));
    EXPECT_EQ(b.min(), (Vector3{0, 0, 0}));
    EXPECT_EQ(b.max(), (Vector3{2, 4, 6}));
    EXPECT_EQ(b.size(), (Vector3{2, 4, 6}));
    EXPECT_TRUE(b.Contains({2, 4, 6}));  // faces count as inside
    EXPECT_FALSE(b.Contains({2.01f, 4, 6}));
    // Only the side that the point lies beyond moves: min x goes from 0 to -1, and the other faces
    // stay put.
    b.Encapsulate(Vector3{-1, 1, 1});
    EXPECT_EQ(b.min(), (Vector3{-1, 0, 0}));
    // The added box spans (-1, 9, -1) to (1, 11, 1), so it raises max y to 11 and also lowers min
    // z to -1, which the next result depends on.
    b.Encapsulate(Bounds({0, 10, 0}, {2, 2, 2}));
    EXPECT_EQ(b.max(), (Vector3{2, 11, 6}));
    // The amount is added to the full size, half on each side, so min goes from (-1, 0, -1) to
    // (-2, -1, -2).
    b.Expand(2);
    EXPECT_EQ(b.min(), (Vector3{-2, -1, -2}));
    b.SetMinMax({0, 0, 0}, {1, 1, 1});
    EXPECT_EQ(b.center, (Vector3{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(b, Bounds::FromMinMax({0, 0, 0}, {1, 1, 1}));

    const Bounds unit({0, 0, 0}, {2, 2, 2});
    EXPECT_TRUE(unit.Intersects(Bounds({2, 0, 0}, {2, 2, 2})));  // touching
    EXPECT_FALSE(unit.Intersects(Bounds({2.1f, 0, 0}, {2, 2, 2})));
    EXPECT_TRUE(unit.Intersects(Bounds({0, 0, 0}, {0.1f, 0.1f, 0.1f})));  // nested
    // Each component is clamped to the range -1 to 1 on its own; a point already inside comes back
    // unchanged.
    EXPECT_EQ(unit.ClosestPoint({5, 0.5f, -3}), (Vector3{1, 0.5f, -1}));
    EXPECT_EQ(unit.ClosestPoint({0.2f, 0.3f, 0.4f}), (Vector3{0.2f, 0.3f, 0.4f}));
    // The point is 3 beyond the box in x and 4 beyond it in y, so the squared distance is 9 + 16 =
    // 25.
    EXPECT_FLOAT_EQ(unit.SqrDistance({4, 5, 0}), 9 + 16);
    EXPECT_EQ(unit.SqrDistance({0.5f, 0, 0}), 0);
}

TEST(Geometry, BoundsIntersectRayTable) {
    const Bounds box({0, 0, 0}, {2, 2, 2});
    struct Case {
        const char* name;
        Vector3 origin, direction;
        bool hit;
        float distance;
    };
    // Distances are measured in world units along the normalised direction, so {0, 0, 7} still
    // gives 4. A ray that starts inside reports 0. In the row along a face, the origin sits on x =
    // 1 and the direction has no x part, so a test that divides by the direction would meet 0 / 0;
    // the face must still count as a hit.
    const Case cases[] = {
        {"head on", {0, 0, -5}, {0, 0, 1}, true, 4},
        {"unnormalised direction", {0, 0, -5}, {0, 0, 7}, true, 4},
        {"diagonal to the corner", {-2, -2, -2}, {1, 1, 1}, true, std::sqrt(3.0f)},
        {"from inside", {0.5f, 0, 0}, {1, 0, 0}, true, 0},
        {"pointing away", {0, 0, -5}, {0, 0, -1}, false, 0},
        {"passes beside", {2, 0, -5}, {0, 0, 1}, false, 0},
        {"parallel along a face", {1, 0, -5}, {0, 0, 1}, true, 4},
        {"parallel outside", {0, 1.5f, -5}, {0, 0, 1}, false, 0},
        {"grazes an edge", {-3, 1, 0}, {1, 0, 0}, true, 2},
        {"box behind", {0, 0, 5}, {0, 0, 1}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from -1 proves that the distance is written on a miss too, where the table
        // expects 0.
        float d = -1;
        EXPECT_EQ(box.IntersectRay(Ray(c.origin, c.direction), d), c.hit);
        EXPECT_NEAR(d, c.distance, 1e-5f);
    }
}

TEST(Geometry, RayAndPlane) {
    // The ray normalises its direction, so GetPoint(2) moves two units, from z = 3 to 5, and not
    // twenty.
    const Ray ray({1, 2, 3}, {0, 0, 10});
    EXPECT_EQ(ray.direction, Vector3::forward);
    EXPECT_EQ(ray.GetPoint(2), (Vector3{1, 2, 5}));

    const Plane ground(Vector3{0, 3, 0}, Vector3{0, 1, 0});  // y = 1, normal up
    EXPECT_EQ(ground.normal, Vector3::up);
    // The stored distance is minus the dot product of the normal and a point on the plane, here
    // -1. The signed distance of a point is then dot(normal, point) + distance: for y = 4 that is
    // 4 - 1 = 3.
    EXPECT_FLOAT_EQ(ground.distance, -1);
    EXPECT_FLOAT_EQ(ground.GetDistanceToPoint({5, 4, -2}), 3);
    EXPECT_FLOAT_EQ(ground.GetDistanceToPoint({0, -1, 0}), -2);
    EXPECT_TRUE(ground.GetSide({0, 2, 0}));
    EXPECT_FALSE(ground.GetSide({0, 0, 0}));
    EXPECT_EQ(ground.ClosestPointOnPlane({3, 7, 4}), (Vector3{3, 1, 4}));

    struct Case {
        const char* name;
        Ray ray;
        bool hit;
        float enter;
    };
    // The slanted ray has to drop 2 units at 45 degrees, so it travels 2 * sqrt(2). When the plane
    // lies behind the origin the result is false but enter still holds the signed distance, -4;
    // when the ray is parallel it is 0. Callers therefore need the return value and can't judge by
    // enter alone.
    const Case cases[] = {
        {"down onto it", Ray({0, 5, 0}, {0, -1, 0}), true, 4},
        {"slanted", Ray({0, 3, 0}, {1, -1, 0}), true, 2 * std::sqrt(2.0f)},
        {"from below", Ray({0, -1, 0}, {0, 1, 0}), true, 2},
        {"plane behind", Ray({0, 5, 0}, {0, 1, 0}), false, -4},
        {"parallel", Ray({0, 5, 0}, {1, 0, 0}), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float enter = 99;
        EXPECT_EQ(ground.Raycast(c.ray, enter), c.hit);
        EXPECT_NEAR(enter, c.enter, 1e-5f);
        // Only a hit promises that the reported distance leads to a point on the plane.
        if (c.hit) {
            EXPECT_NEAR(ground.GetDistanceToPoint(c.ray.GetPoint(enter)), 0, 1e-5f);
        }
    }

    // Three points: the normal follows Cross(b - a, c - a).
    const Plane tri({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    EXPECT_TRUE(Near(tri.normal, Vector3::up));
    EXPECT_NEAR(tri.distance, 0, 1e-6f);
    // Three points on a line have a zero cross product and so define no normal; the ray must miss
    // instead of dividing by zero.
    const Plane line({0, 0, 0}, {1, 0, 0}, {2, 0, 0});
    float enter = 0;
    EXPECT_FALSE(line.Raycast(Ray({0, 1, 0}, {0, -1, 0}), enter));
}

TEST(Mathf, AnglesAndRepeatAreExactForLargeValues) {
    struct Case {
        float current, target, expect;
    };
    // A half turn is reported as +180. From -1e9 to 0 the difference is 1e9, which leaves 280
    // after whole turns are removed, and the short way is then -80. At such sizes a float division
    // followed by a floor would lose the remainder.
    const Case delta[] = {{0, 90, 90},           {350, 10, 20},      {10, 350, -20},
                          {0, 180, 180},         {0, 3600 + 90, 90}, {-720, 45, 45},
                          {1e7f, 1e7f + 10, 10}, {-1e9f, 0, -80},    {3e38f, 3e38f, 0}};
    for (const Case& c : delta) {
        SCOPED_TRACE(testing::Message() << c.current << " -> " << c.target);
        const float d = Mathf::DeltaAngle(c.current, c.target);
        EXPECT_GE(d, -180.0f);
        EXPECT_LE(d, 180.0f);
        EXPECT_NEAR(d, c.expect, 1e-3f);
    }
    // Repeat against the double-precision remainder for values far outside the period.
    const float values[] = {-0.5f, 7.25f, 1e6f + 0.5f, -1e9f, 3e38f, -3e38f, 359.9999f};
    for (float v : values) {
        SCOPED_TRACE(v);
        const float r = Mathf::Repeat(v, 360);
        // The remainder from fmod is exact but keeps the sign of its input, so a negative one is
        // moved up by a turn: -0.5 becomes 359.5.
        double expect = std::fmod(double(v), 360.0);
        if (expect < 0) expect += 360;
        EXPECT_GE(r, 0.0f);
        // The upper bound is strict: 359.9999 must not round up to 360, because callers may rely
        // on the result staying below the length.
        EXPECT_LT(r, 360.0f);
        EXPECT_NEAR(r, expect, 1e-3);
    }
    EXPECT_FLOAT_EQ(Mathf::Repeat(-0.5f, 3), 2.5f);
    // A zero length would mean dividing by zero; the result is defined as 0.
    EXPECT_EQ(Mathf::Repeat(5, 0), 0);
    // The value climbs to 2 and falls back over a period of 4, so 3.5 is on the way down at 4 -
    // 3.5 = 0.5. A value of -0.5 wraps to the same place.
    EXPECT_FLOAT_EQ(Mathf::PingPong(3.5f, 2), 0.5f);
    EXPECT_FLOAT_EQ(Mathf::PingPong(1.5f, 2), 1.5f);
    EXPECT_FLOAT_EQ(Mathf::PingPong(-0.5f, 2), 0.5f);

    EXPECT_NEAR(Mathf::DeltaAngle(Mathf::LerpAngle(350, 10, 0.5f), 0), 0, 1e-4f);
    // The result isn't wrapped: it continues from the start angle, so the end is 350 + 20 = 370
    // and not 10. The previous check uses DeltaAngle for that reason, since its midpoint is 360.
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(350, 10, 2), 370);
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350, 10, 5), 355);
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350, 10, 50), 370);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 10, 3), 3);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, -10, 30), -10);
}

TEST(Mathf, InterpolationHelpers) {
    EXPECT_FLOAT_EQ(Mathf::Lerp(2, 4, 0.5f), 3);
    EXPECT_FLOAT_EQ(Mathf::Lerp(2, 4, 2), 4);
    EXPECT_FLOAT_EQ(Mathf::Lerp(2, 4, -1), 2);
    EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(2, 4, 2), 6);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2, 4, 3.5f), 0.75f);
    // A reversed range works as well: (3.5 - 4) / (2 - 4) = 0.25. When both ends are equal, as in
    // the next check, the division is avoided and the result is 0.
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(4, 2, 3.5f), 0.25f);
    EXPECT_EQ(Mathf::InverseLerp(3, 3, 5), 0);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 0.5f), 5);
    // The curve is 3t^2 - 2t^3: at t = 0.25 it gives 0.1875 - 0.03125 = 0.15625, so the value is
    // 1.5625.
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 0.25f), 10 * (3 * 0.0625f - 2 * 0.015625f));
    EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
    EXPECT_EQ(Mathf::Clamp01(-2.0f), 0);
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
    // A tolerance that only scales with the inputs would be 0 here, and a strict comparison would
    // then call two zeros different.
    EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
    EXPECT_FALSE(Mathf::IsFinite(Vector3{0, Mathf::Infinity, 0}));
    EXPECT_TRUE(Mathf::IsFinite(Vector3{1, 2, 3}));
}

TEST(Mathf, SmoothDampConvergesWithoutOvershoot) {
    // The steps range from a tiny part of the smoothing time to ten times as long (0.5 against
    // 0.05), where a plain spring integration would swing past the target or blow up.
    for (float smoothTime : {0.05f, 0.3f, 1.0f, 3.0f})
        for (float dt : {0.001f, 0.02f, 0.1f, 0.5f})
            for (float target : {10.0f, -4.0f}) {
                SCOPED_TRACE(testing::Message() << "smoothTime " << smoothTime << " dt " << dt
                                                << " target " << target);
                float x = 0, v = 0;
                // Simulates about ten smoothing times, enough to settle. The extra 2 gives the
                // coarsest case 10 * 0.05 / 0.5 + 2 = 3 steps.
                const int steps = int(10 * smoothTime / dt) + 2;
                for (int i = 0; i < steps; ++i) {
                    const float prev = x;
                    // The velocity is passed by reference and carries the motion from one call to
                    // the next, so each moving value needs its own variable that lives as long as
                    // the motion.
                    x = Mathf::SmoothDamp(x, target, v, smoothTime, Mathf::Infinity, dt);
                    ASSERT_TRUE(std::isfinite(v));
                    // Monotonic approach, never past the target.
                    ASSERT_LE(Mathf::Abs(target - x), Mathf::Abs(target - prev) + 1e-6f);
                    // Multiplying by the target's sign lets one check serve both directions: with
                    // a target of -4, the remaining gap is negative and becomes positive.
                    ASSERT_GE((target - x) * Mathf::Sign(target), -1e-6f);
                }
                EXPECT_NEAR(x, target, Mathf::Abs(target) * 1e-3f);
            }
}

TEST(Mathf, SmoothDampHonoursMaxSpeedAndZeroSteps) {
    float x = 0, v = 0;
    for (int i = 0; i < 50; ++i) {
        const float prev = x;
        // At a speed limit of 5, a step of 0.02 may move the value by at most 0.1, however far
        // away the target is.
        x = Mathf::SmoothDamp(x, 1000, v, 0.5f, 5, 0.02f);
        EXPECT_LE(x - prev, 5 * 0.02f + 1e-4f);
    }
    // A zero step (paused game) leaves value and velocity alone and never yields NaN.
    float vel = 3;
    EXPECT_EQ(Mathf::SmoothDamp(2, 2, vel, 0.3f, Mathf::Infinity, 0), 2);
    EXPECT_EQ(vel, 3);
    Vector3 vv{1, 0, 0};
    EXPECT_EQ(Vector3::SmoothDamp({1, 2, 3}, {1, 2, 3}, vv, 0.3f, Mathf::Infinity, 0),
              (Vector3{1, 2, 3}));
    EXPECT_TRUE(Mathf::IsFinite(vv));

    // Angles take the short way: 350 -> 10 passes 0, not 180.
    float a = 350, av = 0;
    for (int i = 0; i < 200; ++i) {
        // The angle keeps counting past 360 and settles near 370, so the final comparison is made
        // modulo a turn.
        a = Mathf::SmoothDampAngle(a, 10, av, 0.2f, Mathf::Infinity, 0.02f);
        EXPECT_GE(a, 350.0f);
        EXPECT_LE(a, 370.01f);
    }
    EXPECT_NEAR(Mathf::DeltaAngle(a, 10), 0, 1e-2f);

    Vector3 pos{0, 0, 0}, vel3;
    const Vector3 target{3, -4, 12};
    for (int i = 0; i < 500; ++i) {
        pos = Vector3::SmoothDamp(pos, target, vel3, 0.4f, Mathf::Infinity, 0.02f);
        // Motion starts at the origin, so the target vector is also the direction of travel. A
        // positive dot product would mean that pos has crossed the plane through the target at
        // right angles to that path.
        ASSERT_LE(Vector3::Dot(pos - target, target), 1e-4f);  // never past the target
    }
    EXPECT_TRUE(Near(pos, target, 1e-3f));
}

TEST(Mathf, PerlinNoiseIsDeterministicSmoothAndBounded) {
    // The extremes start the wrong way round, so the first sample replaces both unless it is
    // itself at a limit.
    float lo = 1, hi = 0;
    for (int i = 0; i < 4000; ++i) {
        // The samples run from x = -300 to about 392 and y = 12 to about 379, which takes in
        // negative coordinates and several lattice cells beyond 256, where the pattern repeats.
        const float x = i * 0.173f - 300, y = i * 0.0917f + 12;
        const float n = Mathf::PerlinNoise(x, y);
        ASSERT_GE(n, 0.0f);
        ASSERT_LE(n, 1.0f);
        ASSERT_EQ(n, Mathf::PerlinNoise(x, y));
        // Continuous: a tiny step changes little.
        ASSERT_NEAR(Mathf::PerlinNoise(x + 1e-3f, y), n, 0.01f);
        lo = Mathf::Min(lo, n);
        hi = Mathf::Max(hi, n);
    }
    EXPECT_LT(lo, 0.25f);  // not a constant
    EXPECT_GT(hi, 0.75f);
    EXPECT_FLOAT_EQ(Mathf::PerlinNoise(3, 7), 0.5f);  // gradient noise is zero on the lattice
    // The pattern repeats every 256 units on both axes: 0.3 + 256 = 256.3 and 0.4 - 256 = -255.6.
    // The tolerance covers the precision lost in the larger coordinates.
    EXPECT_NEAR(Mathf::PerlinNoise(0.3f, 0.4f), Mathf::PerlinNoise(256.3f, -255.6f), 1e-4f);
    // These coordinates are far outside the int range, so finding the lattice cell must not depend
    // on a direct cast.
    const float huge = Mathf::PerlinNoise(1e12f, -3e20f);
    EXPECT_TRUE(huge >= 0 && huge <= 1);
}

TEST(VectorOps, LengthsAndDirections) {
    EXPECT_EQ((Vector3{3, 0, 4}).magnitude(), 5);
    EXPECT_EQ((Vector3{3, 0, 4}).normalized(), (Vector3{0.6f, 0, 0.8f}));
    EXPECT_EQ(Vector3::zero.normalized(), Vector3::zero);
    // Lengths this small count as zero, so callers get a zero vector back instead of a direction
    // made of rounding noise.
    EXPECT_EQ((Vector3{1e-6f, 0, 0}).normalized(), Vector3::zero);
    EXPECT_EQ((Vector2{1e-6f, 0}).normalized(), Vector2::zero);
    Vector3 n{0, 0, -2};
    n.Normalize();
    EXPECT_EQ(n, Vector3::back);

    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::forward, Vector3::right), 90);
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::forward, Vector3::back), 180);
    EXPECT_EQ(Vector3::Angle(Vector3::zero, Vector3::back), 0);
    // The true angle is atan(0.001), about 0.0573 degrees. Its cosine is so close to 1 that a
    // float acos would lose much of it.
    EXPECT_NEAR(Vector3::Angle(Vector3::forward, Vector3{0.001f, 0, 1}), 0.0573f, 1e-4f);
    // The sign follows the cross product of the two vectors against the axis: forward to right
    // about up is positive, matching positive yaw. In 2D, going from right to up is positive.
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward, Vector3::right, Vector3::up), 90);
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward, Vector3::left, Vector3::up), -90);
    EXPECT_FLOAT_EQ(Vector2::SignedAngle(Vector2::right, Vector2::up), 90);

    // The length of the second vector must not matter: 4 * 2 / (2 * 2) = 2, times (0, 2, 0) gives
    // (0, 4, 0).
    EXPECT_EQ(Vector3::Project({3, 4, 5}, {0, 2, 0}), (Vector3{0, 4, 0}));
    EXPECT_EQ(Vector3::Project({3, 4, 5}, Vector3::zero), Vector3::zero);
    EXPECT_EQ(Vector3::ProjectOnPlane({3, 4, 5}, Vector3::up), (Vector3{3, 0, 5}));
    EXPECT_EQ(Vector3::Reflect({1, -1, 0}, Vector3::up), (Vector3{1, 1, 0}));
    EXPECT_TRUE(Near(Vector3::ClampMagnitude({30, 0, 40}, 5), {3, 0, 4}));
    EXPECT_EQ(Vector3::ClampMagnitude({1, 0, 0}, 5), (Vector3{1, 0, 0}));
    EXPECT_TRUE(Near(Vector3::MoveTowards({0, 0, 0}, {0, 10, 0}, 3), {0, 3, 0}));
    EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {0, 1, 0}, 3), (Vector3{0, 1, 0}));
    EXPECT_EQ(Vector3::Lerp({0, 0, 0}, {2, 4, 6}, 1.5f), (Vector3{2, 4, 6}));
    EXPECT_EQ(Vector3::LerpUnclamped({0, 0, 0}, {2, 4, 6}, 1.5f), (Vector3{3, 6, 9}));
    EXPECT_EQ(Vector3::Min({1, 5, 3}, {2, 4, 6}), (Vector3{1, 4, 3}));
    EXPECT_EQ(Vector3::Scale({1, 2, 3}, {2, 2, -1}), (Vector3{2, 4, -3}));
    EXPECT_EQ((2.0f * Vector3{1, 2, 3}), (Vector3{2, 4, 6}));
    EXPECT_EQ((Vector3{2, 4, 6}) / 2, (Vector3{1, 2, 3}));
    Vector3 v{1, 2, 3};
    v[1] = 7;
    EXPECT_EQ(v.y, 7);
    // The second component of the Vector2 becomes z, not y, which puts a flat map position on the
    // ground; xz() reads it back the same way.
    EXPECT_EQ(Vector3::FromXZ(Vector2{1, 2}), (Vector3{1, 0, 2}));
    EXPECT_EQ((Vector3{1, 2, 3}).xz(), (Vector2{1, 3}));
    EXPECT_EQ(Vector3::FromXY(Vector2{1, 2}), (Vector3{1, 2, 0}));
}

TEST(VectorOps, RotateTowardsAndSlerp) {
    // Turning by at most the angle limit while the length moves by at most its limit.
    const Vector3 r =
        Vector3::RotateTowards(Vector3::forward * 2, Vector3::right * 5, 30 * Mathf::Deg2Rad, 1);
    // Angle and length are limited separately: the direction turns 30 of the 90 degrees, and the
    // length goes from 2 towards 5 by at most 1, giving 3.
    EXPECT_NEAR(Vector3::Angle(Vector3::forward, r), 30, 1e-3f);
    EXPECT_GT(r.x, 0);
    EXPECT_NEAR(r.magnitude(), 3, 1e-5f);
    EXPECT_TRUE(
        Near(Vector3::RotateTowards(Vector3::forward, Vector3::right, 10, 10), Vector3::right));
    const Vector3 opposite =
        Vector3::RotateTowards(Vector3::forward, Vector3::back, 90 * Mathf::Deg2Rad, 0);
    // Opposite vectors leave the plane of the turn open, so only the amount turned is checked and
    // not which way it goes.
    EXPECT_NEAR(Vector3::Angle(opposite, Vector3::forward), 90, 1e-3f);

    const Vector3 half = Vector3::Slerp(Vector3::forward * 2, Vector3::right * 4, 0.5f);
    // The length is blended on its own, halfway between 2 and 4, while the direction covers half
    // of the 90 degrees. A straight blend would give a shorter vector.
    EXPECT_NEAR(half.magnitude(), 3, 1e-5f);
    EXPECT_NEAR(Vector3::Angle(half, Vector3::forward), 45, 1e-3f);
    EXPECT_TRUE(Near(Vector3::Slerp(Vector3::forward, Vector3::right, 3), Vector3::right));
    const Vector3 flip = Vector3::Slerp(Vector3::forward, Vector3::back, 0.5f);
    // A straight blend of opposite vectors passes through zero at the midpoint; here the vector
    // has to keep its length and swing out sideways.
    EXPECT_NEAR(flip.magnitude(), 1, 1e-5f);
    EXPECT_NEAR(Vector3::Dot(flip, Vector3::forward), 0, 1e-5f);

    Vector3 normal{0, 2, 0}, tangent{1, 1, 0};
    // Both arguments are changed in place. The normal keeps its direction and is scaled to unit
    // length; the tangent loses its part along the normal, so (1, 1, 0) becomes (1, 0, 0).
    Vector3::OrthoNormalize(normal, tangent);
    EXPECT_TRUE(Near(normal, Vector3::up));
    EXPECT_TRUE(Near(tangent, Vector3::right));
}

TEST(ColorOps, HsvRoundTripAndArithmetic) {
    struct Case {
        const char* name;
        Color rgb;
        float h, s, v;
    };
    // Hue is a fraction of a full turn. Pale orange has maximum 1 and minimum 0.5, so saturation
    // is 0.5 and hue is (0.75 - 0.5) / 0.5 / 6 = 1/12. White and black have no hue, and black
    // would also divide by a zero maximum for saturation; these are defined as 0.
    const Case cases[] = {
        {"red", Color::red, 0, 1, 1},
        {"green", Color::green, 1.0f / 3, 1, 1},
        {"blue", Color::blue, 2.0f / 3, 1, 1},
        {"white", Color::white, 0, 0, 1},
        {"black", Color::black, 0, 0, 0},
        {"dark magenta", {0.5f, 0, 0.5f, 1}, 5.0f / 6, 1, 0.5f},
        {"pale orange", {1, 0.75f, 0.5f, 1}, 1.0f / 12, 0.5f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float h, s, v;
        Color::RGBToHSV(c.rgb, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-5f);
        EXPECT_NEAR(s, c.s, 1e-5f);
        EXPECT_NEAR(v, c.v, 1e-5f);
        const Color back = Color::HSVToRGB(h, s, v);
        EXPECT_NEAR(back.r, c.rgb.r, 1e-5f);
        EXPECT_NEAR(back.g, c.rgb.g, 1e-5f);
        EXPECT_NEAR(back.b, c.rgb.b, 1e-5f);
    }
    EXPECT_EQ(Color::HSVToRGB(1, 1, 1), Color::red);  // hue wraps
    // Scaling a colour scales its alpha too, so half of opaque white is also half transparent.
    EXPECT_EQ(Color::white * 0.5f, (Color{0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(Color::red * Color::gray, (Color{0.5f, 0, 0, 1}));
    EXPECT_EQ(Color::Lerp(Color::black, Color::white, 2), Color::white);
    EXPECT_EQ(Color::Lerp(Color::clear, Color::white, 0.5f), (Color{0.5f, 0.5f, 0.5f, 0.5f}));
}
