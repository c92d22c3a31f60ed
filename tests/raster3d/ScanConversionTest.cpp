#include "raster3d/ScanConversion.h"

#include "core/Rect.h"
#include "raster3d/ClipVertex.h"
#include "raster3d/EdgeInterpolator.h"
#include "raster3d/FloatToInt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace ruvo::gl;

namespace {

struct RecordedSpan {
    int32_t y, x0, x1;
    ClipVertex left, right;
};

std::vector<RecordedSpan> g_spans;

void recordSpan(const SpanContext*, int32_t y, int32_t x0, int32_t x1, const ClipVertex* left, const ClipVertex* right)
{
    g_spans.push_back({ y, x0, x1, *left, *right });
}

std::vector<RecordedSpan> scan(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c)
{
    g_spans.clear();
    scanConvertTriangle(a, b, c, recordSpan, nullptr);
    return g_spans;
}

ClipVertex vertexAt(float x, float y, float u = 0, float v = 0) { return { x, y, 0, 1, u, v }; }

// Adds every recorded span to a coverage grid.
void cover(std::vector<int>& grid, int width, const std::vector<RecordedSpan>& spans)
{
    for (const RecordedSpan& s : spans) {
        ASSERT_GE(s.y, 0);
        ASSERT_GE(s.x0, 0);
        ASSERT_LE(s.x1, width);
        for (int x = s.x0; x < s.x1; ++x)
            ++grid[s.y * width + x];
    }
}

}

TEST(ScanConversion, RowsAndColumnsFollowPixelCentres)
{
    std::vector<RecordedSpan> spans = scan(vertexAt(0, 0), vertexAt(10, 0), vertexAt(10, 10));
    ASSERT_EQ(spans.size(), 10u);
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(spans[y].y, y);
        EXPECT_EQ(spans[y].x0, y); // left edge x = y + 0.5 at the row centre
        EXPECT_EQ(spans[y].x1, 10);
        EXPECT_FLOAT_EQ(spans[y].left.x, y + 0.5f);
    }
    // The same triangle in the other winding gives the same spans: culling is triangle drawing's business.
    EXPECT_EQ(scan(vertexAt(0, 0), vertexAt(10, 10), vertexAt(10, 0)).size(), 10u);

    spans = scan(vertexAt(0, 0.5f), vertexAt(10, 0.5f), vertexAt(5, 1.5f));
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].y, 0);

    EXPECT_EQ(pixelCeil(10.5f), 10);
    EXPECT_EQ(pixelCeil(12.5f), 12);
    EXPECT_EQ(pixelCeil(-0.25f), 0);
    EXPECT_EQ(pixelCeil(-0.75f), -1);
    EXPECT_EQ(pixelCeil(std::nanf("")), INT32_MIN);
}

TEST(ScanConversion, FlatTopAndFlatBottomTriangles)
{
    // Flat top: the long edge and the mid-to-bottom edge only.
    std::vector<RecordedSpan> spans = scan(vertexAt(0, 0), vertexAt(8, 0), vertexAt(0, 8));
    ASSERT_EQ(spans.size(), 7u); // row 7: the right edge at 0.5 leaves no pixel centre
    EXPECT_EQ(spans[0].x0, 0);
    EXPECT_EQ(spans[0].x1, 7); // right edge at 7.5: the centre 7.5 is outside
    EXPECT_EQ(spans[6].x1, 1);

    // Flat bottom; row 0 is narrower than a pixel centre (x0 = x1) and hands on nothing.
    spans = scan(vertexAt(4, 0), vertexAt(0, 8), vertexAt(8, 8));
    ASSERT_EQ(spans.size(), 7u);
    EXPECT_EQ(spans[0].y, 1);
    EXPECT_EQ(spans[6].x0, 0);
    EXPECT_EQ(spans[6].x1, 8);

    // Zero height or zero area: nothing.
    EXPECT_TRUE(scan(vertexAt(0, 3), vertexAt(5, 3), vertexAt(9, 3)).empty());
    EXPECT_TRUE(scan(vertexAt(0, 0), vertexAt(5, 5), vertexAt(10, 10)).empty());
    EXPECT_TRUE(scan(vertexAt(0, 0), vertexAt(5, std::nanf("")), vertexAt(10, 10)).size() <= 10u);
}

TEST(ScanConversion, EndRecordsCarryInterpolatedValues)
{
    // u runs 0..10 across x, v 0..10 down y: at the row centre the edges hold the edge values.
    std::vector<RecordedSpan> spans = scan(vertexAt(0, 0, 0, 0), vertexAt(10, 0, 10, 0), vertexAt(0, 10, 0, 10));
    ASSERT_FALSE(spans.empty());
    for (const RecordedSpan& s : spans) {
        EXPECT_NEAR(s.left.v, s.y + 0.5f, 1e-4f);
        EXPECT_NEAR(s.right.u, s.right.x, 1e-4f);
        EXPECT_NEAR(s.left.u, 0.0f, 1e-4f);
    }

    EdgeInterpolator edge;
    edge.setup(2, vertexAt(0, 0, 0, 0), vertexAt(4, 8, 8, 16));
    EXPECT_EQ(edge.slope.x, 0.5f);
    EXPECT_EQ(edge.slope.y, 1.0f);
    EXPECT_EQ(edge.current.y, 2.5f);
    EXPECT_EQ(edge.current.x, 1.25f);
    EXPECT_EQ(edge.current.v, 5.0f);
}

TEST(ScanConversion, TrianglesSharingAnEdgeCoverTheirUnionExactlyOnce)
{
    const int size = 64;
    // A square whose diagonal runs through pixel centres, split along it.
    std::vector<int> grid(size * size);
    ClipVertex a = vertexAt(0.5f, 0.5f), b = vertexAt(20.5f, 0.5f), c = vertexAt(20.5f, 20.5f), d = vertexAt(0.5f, 20.5f);
    cover(grid, size, scan(a, b, c));
    cover(grid, size, scan(a, c, d));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            EXPECT_EQ(grid[y * size + x], x < 20 && y < 20 ? 1 : 0) << x << "," << y;
    }

    // A jittered triangle mesh over the square (0.5, 0.5)-(40.5, 40.5), with vertices on the half-pixel
    // lattice so that many pixel centres lie exactly on shared edges and on vertices.
    std::mt19937 random(9);
    std::uniform_int_distribution<int> jitter(-3, 3); // small enough to keep every cell convex
    const int cells = 5, spacing = 8;
    for (int round = 0; round < 50; ++round) {
        ClipVertex lattice[cells + 1][cells + 1];
        for (int j = 0; j <= cells; ++j) {
            for (int i = 0; i <= cells; ++i) {
                float x = i * spacing + 0.5f, y = j * spacing + 0.5f;
                if (i > 0 && i < cells)
                    x += jitter(random) * 0.5f;
                if (j > 0 && j < cells)
                    y += jitter(random) * 0.5f;
                lattice[j][i] = vertexAt(x, y);
            }
        }
        std::fill(grid.begin(), grid.end(), 0);
        for (int j = 0; j < cells; ++j) {
            for (int i = 0; i < cells; ++i) {
                const ClipVertex &p = lattice[j][i], &q = lattice[j][i + 1], &r = lattice[j + 1][i + 1],
                                 &s = lattice[j + 1][i];
                cover(grid, size, scan(p, q, r));
                cover(grid, size, scan(p, r, s));
            }
        }
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                ASSERT_EQ(grid[y * size + x], x < 40 && y < 40 ? 1 : 0) << "round " << round << " at " << x << "," << y;
            }
        }
    }
}

TEST(ScanConversion, ClampPointToRectMovesOnlyOvershoot)
{
    ClipVertex p { 100.0001f, -0.5f, 0.25f, 0.5f, 7, 8 };
    clampPointToRect(p, ruvo::imagecompo::Rect { 0, 0, 100, 50 });
    EXPECT_EQ(p.x, 100.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.u, 7.0f);
    EXPECT_EQ(p.v, 8.0f);
    EXPECT_EQ(p.z, 0.25f);

    ClipVertex inside { 10, 20, 0, 1, 0, 0 };
    clampPointToRect(inside, ruvo::imagecompo::Rect { 5, 5, 10, 10 });
    EXPECT_EQ(inside.x, 10.0f);
    EXPECT_EQ(inside.y, 15.0f);

    ClipVertex nan { std::nanf(""), std::nanf(""), 0, 1, 0, 0 };
    clampPointToRect(nan, ruvo::imagecompo::Rect { 0, 0, 10, 10 });
    EXPECT_TRUE(std::isnan(nan.x) && std::isnan(nan.y));
}
