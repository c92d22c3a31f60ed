/*
 * Checks clipping of homogeneous vertices against the near plane z = 0, the far plane z = w and
 * viewport edges scaled by w, which the random test checks as 0 ≤ x ≤ 100 w and 0 ≤ y ≤ 100 w.
 * TriangleClip runs the full triangle path through two scratch ranges and a result range. The
 * cases cover vertices passed through unchanged, interpolated cut points, vertices lying on a
 * plane, empty results, growth by one vertex per plane, truncation at output capacity, and random
 * triangles whose outputs must satisfy every plane.
 */
#include "raster3d/Clipping.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace ruvo::gl;

namespace {

// Clips with triangle drawing's three ranges of 9, on the heap so that an overrun is caught exactly.
struct TriangleClip {
    // Nine is the largest polygon the shown cases reach: three vertices plus at most one for each
    // of the six planes.
    std::unique_ptr<ClipVertex[]> scratch1 { new ClipVertex[9] };
    std::unique_ptr<ClipVertex[]> scratch2 { new ClipVertex[9] };
    std::unique_ptr<ClipVertex[]> result { new ClipVertex[9] };

    std::vector<ClipVertex> run(const std::vector<ClipVertex>& in, float left = 0, float top = 0, float right = 100,
        float bottom = 100)
    {
        // The clipper returns the end of what it wrote into result, so the vector built from it
        // holds exactly the surviving vertices.
        ClipVertex* end = clipTriangle(in.data(), in.data() + in.size(), scratch1.get(), scratch1.get() + 9,
            scratch2.get(), scratch2.get() + 9, result.get(), result.get() + 9, left, top, right, bottom);
        return { result.get(), end };
    }
};

// Comparing raw bytes also catches a recomputed component that differs in its last bit or in the
// sign of zero.
bool bitIdentical(const ClipVertex& a, const ClipVertex& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// With w defaulting to 1, x and y are already viewport coordinates and z is compared directly
// against 0 and 1.
ClipVertex at(float x, float y, float z, float w = 1, float u = 0, float v = 0) { return { x, y, z, w, u, v }; }

}

TEST(Clipping, TriangleInsideEveryPlaneComesOutBitIdentical)
{
    std::vector<ClipVertex> in { at(10.1f, 20, 0.3f, 1, 0.1f, 0.2f), at(90, 30, 0, 1, 1, 0), at(50, 99, 1, 1, 0.5f, 1) };
    std::vector<ClipVertex> out = TriangleClip {}.run(in);
    ASSERT_EQ(out.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(bitIdentical(out[i], in[i])) << i;
}

TEST(Clipping, NearPlaneCutsInterpolateEveryComponent)
{
    // One vertex behind z = 0: a quadrilateral; its new points lie on z = 0 with u interpolated.
    std::vector<ClipVertex> one { at(10, 10, -1, 1, 0, 0), at(90, 10, 1, 1, 1, 0), at(50, 90, 1, 1, 0, 1) };
    std::vector<ClipVertex> out = TriangleClip {}.run(one);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].z, 0.0f); // leaving through the edge from vertex 2 to vertex 0
    // z runs from 1 at (50, 90) to -1 at (10, 10), so z = 0 falls halfway, at x = 30, y = 50.
    EXPECT_EQ(out[0].x, 30.0f);
    EXPECT_EQ(out[0].y, 50.0f);
    EXPECT_EQ(out[1].z, 0.0f); // entering through the edge from vertex 0 to vertex 1
    // Halfway from (10, 10, z -1, u 0) to (90, 10, z 1, u 1) gives x = 50 and u = 0.5.
    EXPECT_EQ(out[1].x, 50.0f);
    EXPECT_EQ(out[1].u, 0.5f);
    EXPECT_TRUE(bitIdentical(out[2], one[1]));
    EXPECT_TRUE(bitIdentical(out[3], one[2]));

    // Two behind: a smaller triangle.
    std::vector<ClipVertex> two { at(10, 10, -1), at(90, 10, -1), at(50, 90, 1) };
    // Only vertex 2 survives, joined by one cut point on each of its two edges.
    EXPECT_EQ(TriangleClip {}.run(two).size(), 3u);
}

TEST(Clipping, VertexOnAPlaneIsKeptOnceAndFarPlaneKeepsZEqualW)
{
    // Vertex 0 lies on the left edge (x = 0), vertex 2 on the far plane (z = w).
    std::vector<ClipVertex> in { at(0, 50, 0.5f), at(90, 10, 0.5f), at(60, 90, 2, 2) };
    std::vector<ClipVertex> out = TriangleClip {}.run(in);
    EXPECT_EQ(out.size(), 3u);

    ClipVertex buffer[4];
    std::vector<ClipVertex> onNear { at(0, 0, -1), at(10, 0, 0), at(0, 10, 1) };
    // Vertex 1 sits exactly on z = 0 and is kept, so the only new point is the cut between
    // vertices 2 and 0 that replaces vertex 0.
    ClipVertex* end = clipPolygonNearPlane(onNear.data(), onNear.data() + 3, buffer, buffer + 4);
    ASSERT_EQ(end - buffer, 3); // the intersection equal to the vertex on the plane is not added twice
    EXPECT_TRUE(bitIdentical(buffer[1], onNear[1]));

    // nextafter gives the smallest float above 1, so vertex 1 lies just past z = w = 1 and is
    // still cut, replacing it with two points.
    std::vector<ClipVertex> beyondFar { at(10, 10, 0.5f), at(90, 10, std::nextafter(1.0f, 2.0f)), at(50, 90, 0.5f) };
    end = clipPolygonFarPlane(beyondFar.data(), beyondFar.data() + 3, buffer, buffer + 4);
    EXPECT_EQ(end - buffer, 4);
}

TEST(Clipping, EmptyResults)
{
    TriangleClip clip;
    EXPECT_TRUE(clip.run({ at(110, 10, 0.5f), at(190, 10, 0.5f), at(150, 90, 0.5f) }).empty()); // right of viewport
    EXPECT_TRUE(clip.run({ at(10, 10, -1), at(90, 10, -1), at(50, 90, -2) }).empty());         // behind
    EXPECT_TRUE(clip.run({ at(10, 10, 0.5f), at(90, 90, 0.5f) }).empty());                     // two vertices
    // A sliver that the left edge cuts down to two vertices.
    EXPECT_TRUE(clip.run({ at(-10, 10, 0.5f), at(0, 20, 0.5f), at(-10, 30, 0.5f) }).empty());
    // With left and right both 0 the viewport has no width, so nothing survives.
    EXPECT_TRUE(clip.run({ at(10, 10, 0.5f), at(90, 10, 0.5f), at(50, 90, 0.5f) }, 0, 0, 0, 100).empty());
}

TEST(Clipping, EveryStageAddsOneVertexUpToNine)
{
    // Vertex 1 lies behind the near plane, vertex 2 beyond the far plane, and x and y stray past
    // both sides of 0 to 100, so each of the six planes cuts off a corner.
    std::vector<ClipVertex> in { at(80, -20, 0.5f), at(-50, 120, -0.5f), at(130, 50, 1.5f) };
    ClipVertex s1[9];
    ClipVertex* end = clipPolygonNearPlane(in.data(), in.data() + 3, s1, s1 + 9);
    EXPECT_EQ(end - s1, 4);
    std::vector<ClipVertex> out = TriangleClip {}.run(in);
    EXPECT_EQ(out.size(), 9u);
}

TEST(Clipping, OutputCapacityCutsThePolygonShort)
{
    // Only vertex 0 lies behind, so the full result replaces it with two cut points, giving five.
    Vector4 quad[4] = { { 0, 0, -1, 1 }, { 10, 0, 1, 1 }, { 10, 10, 1, 1 }, { 0, 10, 1, 1 } };
    Vector4 out[5];
    EXPECT_EQ(clipPolygonNear(quad, quad + 4, out, out + 5) - out, 5);
    Vector4 small[4];
    Vector4* end = clipPolygonNear(quad, quad + 4, small, small + 4);
    EXPECT_EQ(end - small, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(small[i].x, out[i].x);
        EXPECT_EQ(small[i].z, out[i].z);
    }
    // An empty input and an output range with no room both return the output's start.
    EXPECT_EQ(clipPolygonNear(quad, quad, out, out + 5), out);
    EXPECT_EQ(clipPolygonNear(quad, quad + 4, out, out), out);
}

TEST(Clipping, RandomTrianglesSatisfyEveryPlane)
{
    // A fixed seed keeps the 5000 triangles the same on every run.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> xy(-300, 400), z(-2, 3), w(0.5f, 2);
    TriangleClip clip;
    int clipped = 0;
    for (int round = 0; round < 5000; ++round) {
        std::vector<ClipVertex> in;
        for (int i = 0; i < 3; ++i) {
            float ww = w(random);
            // x and y are drawn as screen positions from -300 to 400 and then multiplied by w, so
            // after division by w many fall outside 0 to 100.
            in.push_back(at(xy(random) * ww, xy(random) * ww, z(random), ww, 0, 0));
        }
        std::vector<ClipVertex> out = clip.run(in, 0, 0, 100, 100);
        ASSERT_LE(out.size(), 9u);
        if (out.empty())
            continue;
        ++clipped;
        ASSERT_GE(out.size(), 3u);
        for (const ClipVertex& p : out) {
            // Coordinates reach 100 w, so the tolerance grows with w: at w = 2 it is 1e-3 × 200 =
            // 0.2.
            float tolerance = 1e-3f * std::max(1.0f, std::fabs(p.w) * 100);
            EXPECT_GE(p.z, -tolerance);
            EXPECT_GE(p.w - p.z, -tolerance);
            EXPECT_GE(p.x, -tolerance);
            EXPECT_GE(p.y, -tolerance);
            EXPECT_GE(100 * p.w - p.x, -tolerance);
            EXPECT_GE(100 * p.w - p.y, -tolerance);
        }
    }
    // Requiring at least 500 survivors keeps the plane checks from passing on mostly empty
    // results.
    EXPECT_GT(clipped, 500);
}
