/*
 * Checks a 4 x 4 float matrix used with row vectors, a point multiplied on the left, so
 * translation sits in row 3. The tests cover the set operations, the order of products and their
 * tolerance of aliased operands, inversion with its failure cases, and a look-at rotation basis. A
 * double-precision apply() is the reference. Exact equality is required where results are rounded
 * once from double, and random cases use tolerances.
 */
#include "raster3d/Matrix4.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

using namespace ruvo::gl;

namespace {

struct Point {
    float x, y, z, w;
};

// The row vector p multiplied by m, in double so that it can serve as a reference.
Point apply(const Point& p, const Matrix4& m)
{
    // Summing in double leaves a single rounding, so exact float comparisons against this
    // reference are meaningful.
    double out[4];
    for (int c = 0; c < 4; ++c)
        out[c] = double(p.x) * m(0, c) + double(p.y) * m(1, c) + double(p.z) * m(2, c) + double(p.w) * m(3, c);
    return { float(out[0]), float(out[1]), float(out[2]), float(out[3]) };
}

// Elements are filled in order, row by row; a translation's offsets therefore land in elements 12
// to 14, which apply() picks up through a w of 1.
Matrix4 fromRows(std::initializer_list<float> values)
{
    Matrix4 m;
    int i = 0;
    for (float v : values)
        m.e[i++] = v;
    return m;
}

Matrix4 identity() { return Matrix4 {}.setIdentity(); }

void expectNear(const Matrix4& a, const Matrix4& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.e[i], b.e[i], tolerance) << "element " << i;
}

void expectBasis(const RotationBasis& b, std::initializer_list<float> rows)
{
    int i = 0;
    for (float v : rows) {
        EXPECT_EQ(b.e[i], v) << "element " << i;
        ++i;
    }
}

}

TEST(Matrix4, SetOperationsFillEveryElement)
{
    float s = float(std::sin(0.5)), c = float(std::cos(0.5));
    // Each case starts from a default or previously set matrix, so an element an operation fails
    // to write would show; the basis case starts from a scale of 9 to prove that row 3 and column
    // 3 are reset to identity.
    struct Case {
        const char* name;
        Matrix4 made;
        Matrix4 expected;
    } cases[] = {
        { "zero", Matrix4 {}.setIdentity().setZero(), fromRows({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }) },
        { "translation", Matrix4 {}.setTranslation(1, 2, 3), fromRows({ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1 }) },
        { "scale", Matrix4 {}.setScale(2, -3, 4, 5), fromRows({ 2, 0, 0, 0, 0, -3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5 }) },
        { "rotation x", Matrix4 {}.setRotationX(0.5f), fromRows({ 1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1 }) },
        { "rotation y", Matrix4 {}.setRotationY(0.5f), fromRows({ c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1 }) },
        { "rotation z", Matrix4 {}.setRotationZ(0.5f), fromRows({ c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 }) },
        { "rotation x 0", Matrix4 {}.setRotationX(0), identity() },
        { "rotation y 0", Matrix4 {}.setRotationY(0), identity() },
        { "rotation z 0", Matrix4 {}.setRotationZ(0), identity() },
        { "basis", Matrix4 {}.setScale(9, 9, 9, 9).setRotationBasis(RotationBasis { { 1, 2, 3, 4, 5, 6, 7, 8, 9 } }),
            fromRows({ 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1 }) },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.made, k.expected);
    }

    // sin and cos are taken in double and rounded, not in float.
    float angle = 1.2345678f;
    Matrix4 z;
    z.setRotationZ(angle);
    EXPECT_EQ(z(0, 1), float(std::sin(double(angle))));
    // Row 0 of the z rotation is (cos, sin, 0, 0), so the x axis turns toward +y.
    Point x = apply({ 1, 0, 0, 1 }, z);
    EXPECT_EQ(x.x, float(std::cos(double(angle))));
    EXPECT_EQ(x.y, float(std::sin(double(angle))));
}

TEST(Matrix4, ProductsApplyTheLeftOperandFirst)
{
    Matrix4 t, s, ts, st;
    t.setTranslation(1, 0, 0);
    s.setScale(2, 2, 2, 1);
    ts.setProduct(t, s);
    st.setProduct(s, t);
    EXPECT_EQ(apply({ 1, 0, 0, 1 }, ts).x, 4.0f); // (1 + 1) * 2
    EXPECT_EQ(apply({ 1, 0, 0, 1 }, st).x, 3.0f); // 1 * 2 + 1

    // Accumulation in place appends, and prepending in place works too.
    Matrix4 m = s;
    // The result aliases the left operand, and the test shows the in-place product equals the one
    // into a separate matrix.
    m.setProduct(m, t);
    EXPECT_EQ(m, st);
    m = s;
    m.setProduct(t, m);
    EXPECT_EQ(m, ts);
}

TEST(Matrix4, ProductsToleratePermittedAliasing)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-4, 4);
    Matrix4 a, b;
    for (int i = 0; i < 16; ++i) {
        a.e[i] = value(random);
        b.e[i] = value(random);
    }
    Matrix4 expected;
    expected.setProduct(a, b);

    Matrix4 free;
    multiplyMatrix(free, a, b);
    EXPECT_EQ(free, expected);

    Matrix4 aliasA = a;
    // The free function returns its first argument, which here also aliases the left operand.
    EXPECT_EQ(&multiplyMatrix(aliasA, aliasA, b), &aliasA);
    EXPECT_EQ(aliasA, expected);

    Matrix4 aliasB = b;
    aliasB.setProduct(a, aliasB);
    EXPECT_EQ(aliasB, expected);

    Matrix4 square;
    square.setProduct(a, a);
    Matrix4 both = a;
    // Both operands and the result are one matrix, which must still give the square.
    both.setProduct(both, both);
    EXPECT_EQ(both, square);
}

TEST(Matrix4, InverseOfRandomWellConditionedMatrices)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-1, 1);
    for (int round = 0; round < 200; ++round) {
        // A dominant diagonal keeps the matrix well conditioned.
        Matrix4 m;
        for (int i = 0; i < 16; ++i)
            m.e[i] = value(random);
        // Each diagonal element ends at least 4 in size while the other three in its row sum to at
        // most 3, so every matrix is strictly diagonally dominant and invertible.
        for (int d = 0; d < 4; ++d)
            m(d, d) += (value(random) < 0 ? -5.0f : 5.0f);
        std::optional<Matrix4> inv = invertMatrix(m);
        ASSERT_TRUE(inv.has_value());
        Matrix4 product;
        product.setProduct(m, *inv);
        expectNear(product, identity(), 1e-5f);
        product.setProduct(*inv, m);
        expectNear(product, identity(), 1e-5f);
    }
}

TEST(Matrix4, InverseEdgeCases)
{
    EXPECT_EQ(invertMatrix(identity()), identity());
    EXPECT_FALSE(invertMatrix(Matrix4 {}.setZero()).has_value());
    // Rows 0 and 1 are equal, so the determinant is zero.
    Matrix4 equalRows = fromRows({ 1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 7, 2, 5, 0, 1, 1 });
    EXPECT_FALSE(invertMatrix(equalRows).has_value());
    Matrix4 nan = identity();
    nan(2, 2) = std::nanf("");
    EXPECT_FALSE(invertMatrix(nan).has_value());

    std::optional<Matrix4> inv = invertMatrix(Matrix4 {}.setScale(100, -100, 100, 1));
    ASSERT_TRUE(inv.has_value());
    // 1e-9 is far below float spacing near 0.01, so the inverse must be the rounded reciprocal.
    expectNear(*inv, Matrix4 {}.setScale(0.01f, -0.01f, 0.01f, 1), 1e-9f);

    // Rows 0 to 2 of a conjugated translation stay exactly the identity.
    Matrix4 m;
    m.setScale(100, -100, 100, 1);
    Matrix4 bone;
    bone.setTranslation(1, 2, 3);
    Matrix4 conjugated;
    // Scaling down, translating by (1, 2, 3) and scaling back up moves the offset to (100, -200,
    // 300).
    conjugated.setProduct(*inv, bone).setProduct(conjugated, m);
    EXPECT_EQ(conjugated, Matrix4 {}.setTranslation(100, -200, 300));
}

TEST(Matrix4, LookAtBasisDegenerateAndAxisCases)
{
    struct Case {
        Vector3 from, to;
        std::initializer_list<float> rows;
    } cases[] = {
        { { 0, 0, 0 }, { 0, 0, 5 }, { 1, 0, 0, 0, 1, 0, 0, 0, 1 } },
        { { 0, 0, 0 }, { 0, 5, 0 }, { 1, 0, 0, 0, 0, -1, 0, 1, 0 } },
        { { 0, 0, 0 }, { 0, -5, 0 }, { 1, 0, 0, 0, 0, 1, 0, -1, 0 } },
        { { 3, 3, 3 }, { 3, 3, 3 }, { 1, 0, 0, 0, 1, 0, 0, 0, 1 } },
        { { 0, 0, 0 }, { 5, 0, 0 }, { 0, 0, -1, 0, 1, 0, 1, 0, 0 } },
        { { 0, 0, 0 }, { 5e-7f, 3, 0 }, { 1, 0, 0, 0, 0, -1, 0, 1, 0 } },
        { { 1, 1, 1 }, { 1, 1 - 1e-7f, 1 }, { 1, 0, 0, 0, 1, 0, 0, 0, 1 } },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "to " << k.to.x << " " << k.to.y << " " << k.to.z);
        // The cases cover straight up and straight down, from equal to to, which gives the
        // identity, and targets a few 1e-7 away from the vertical or from the start, handled like
        // those cases.
        expectBasis(makeLookAtBasis(k.from, k.to), k.rows);
    }
}

TEST(Matrix4, LookAtBasisIsOrthonormalAndRightHanded)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-10, 10);
    for (int round = 0; round < 200; ++round) {
        Vector3 from { value(random), value(random), value(random) };
        Vector3 to { value(random), value(random), value(random) };
        RotationBasis b = makeLookAtBasis(from, to);
        // Rows are read in double so that the dot products add no float error of their own.
        auto row = [&](int r) { return std::array<double, 3> { b(r, 0), b(r, 1), b(r, 2) }; };
        auto dot = [](auto p, auto q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; };
        for (int r = 0; r < 3; ++r) {
            EXPECT_NEAR(dot(row(r), row(r)), 1.0, 1e-5);
            // Pairing each row with the next one, wrapping around, covers all three pairs once.
            EXPECT_NEAR(dot(row(r), row((r + 1) % 3)), 0.0, 1e-5);
        }
        auto r0 = row(0), r1 = row(1), r2 = row(2);
        // The cross product of rows 0 and 1 must equal row 2, which makes the basis right-handed.
        std::array<double, 3> cross { r0[1] * r1[2] - r0[2] * r1[1], r0[2] * r1[0] - r0[0] * r1[2],
            r0[0] * r1[1] - r0[1] * r1[0] };
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(cross[i], r2[i], 1e-5);
        // The third row points toward the target.
        double d[3] = { double(to.x) - from.x, double(to.y) - from.y, double(to.z) - from.z };
        double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(r2[i], d[i] / len, 1e-5);
    }
}
