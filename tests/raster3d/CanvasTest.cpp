#include "raster3d/Canvas.h"

#include "raster3d/DepthBuffer.h"

#include "image/ImageBRGB.h"

#include "tests/support/raster3d/RasterFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ruvo::test;
using ruvo::gl::DepthBuffer;
using ruvo::imagecompo::Rect;
using ruvo::screen2d::Canvas;

TEST(Canvas, ClipRectOriginAndDepthBufferOfTheWholeBitmap)
{
    std::shared_ptr<Image> bitmap = makeImage(Format::Rgb, 640, 480);
    bitmap->setOrigin(7, -3);
    bitmap->setClipRect({ 10, 20, 100, 50 });
    Canvas canvas(bitmap);
    EXPECT_EQ(canvas.getClipRect(), (Rect { 10, 20, 100, 50 }));
    EXPECT_EQ(canvas.getOffsetX(), 7);
    EXPECT_EQ(canvas.getOffsetY(), -3);
    EXPECT_EQ(canvas.existingDepthBuffer(), nullptr);

    DepthBuffer* depth = canvas.getDepthBuffer();
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->width(), 640);
    EXPECT_EQ(depth->height(), 480);
    EXPECT_EQ(depth->stride(), 2560);
    EXPECT_EQ(canvas.getDepthBuffer(), depth);
    EXPECT_EQ(canvas.existingDepthBuffer(), depth);
}

TEST(Canvas, ClearsTheDepthBufferOncePerFrame)
{
    Canvas canvas(makeImage(Format::Argb, 8, 4));
    canvas.clearDepthBufferOnce();
    DepthBuffer* depth = canvas.existingDepthBuffer();
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->pixels()[31], DepthBuffer::kClearedDepth);

    depth->pixels()[5] = 42;
    canvas.clearDepthBufferOnce();
    EXPECT_EQ(depth->pixels()[5], 42);
    canvas.endFrame();
    EXPECT_FALSE(canvas.isDepthCleared());
    canvas.clearDepthBufferOnce();
    EXPECT_EQ(depth->pixels()[5], DepthBuffer::kClearedDepth);
    EXPECT_TRUE(canvas.isDepthCleared());
}

// What an opaque component does under itself: a 2D frame makes no depth buffer; once 3D drawing has
// had the buffer, the cells of the rectangle go back to the farthest depth and the others stay.
TEST(Canvas, AreaClearsTouchOnlyADepthBufferThatWasHandedOut)
{
    Canvas canvas(makeImage(Format::Rgb, 8, 4));
    canvas.clearDepthRect({ 0, 0, 8, 4 });
    EXPECT_EQ(canvas.existingDepthBuffer(), nullptr);

    DepthBuffer* depth = canvas.getDepthBuffer();
    ASSERT_NE(depth, nullptr);
    std::fill_n(depth->pixels(), 32, 7);
    canvas.clearDepthRect({ 2, 1, 3, 2 });
    EXPECT_EQ(depth->pixels()[1 * 8 + 2], DepthBuffer::kClearedDepth);
    EXPECT_EQ(depth->pixels()[2 * 8 + 4], DepthBuffer::kClearedDepth);
    EXPECT_EQ(depth->pixels()[1 * 8 + 5], 7);
    EXPECT_EQ(depth->pixels()[3 * 8 + 2], 7);
    // A rectangle reaching past the buffer is cut to it.
    canvas.clearDepthRect({ -5, -5, 100, 100 });
    EXPECT_EQ(std::count(depth->pixels(), depth->pixels() + 32, DepthBuffer::kClearedDepth), 32);
    // Handed out again, the buffer is cleared again.
    canvas.getDepthBuffer()->pixels()[0] = 3;
    canvas.clearDepthRect({ 0, 0, 1, 1 });
    EXPECT_EQ(depth->pixels()[0], DepthBuffer::kClearedDepth);
}

TEST(Canvas, WithoutBitmap)
{
    Canvas canvas(nullptr);
    EXPECT_EQ(canvas.getClipRect(), Rect {});
    EXPECT_EQ(canvas.getOffsetX(), 0);
    EXPECT_EQ(canvas.getOffsetY(), 0);
    EXPECT_EQ(canvas.getDepthBuffer(), nullptr);
    canvas.clearDepthBufferOnce();
    EXPECT_TRUE(canvas.isDepthCleared());
}

namespace {
int g_failures = 0;
void countFailure(int32_t, int32_t) { ++g_failures; }
}

TEST(Canvas, DepthBufferThatCannotBeHadIsReportedAndRetried)
{
    // 40000 x 40000 cells need 6.4 GB: more than 32 bits of bytes, refused before allocating.
    ruvo::image::ImageMemoryPtr noMemory;
    auto huge = std::make_shared<ruvo::image::ImageBRGB>(noMemory, nullptr, 40000, 40000, 0, 0, 120000);
    ruvo::screen2d::setDepthBufferFailureHandler(countFailure);
    Canvas canvas(huge);
    EXPECT_EQ(canvas.getDepthBuffer(), nullptr);
    EXPECT_EQ(g_failures, 1);
    canvas.clearDepthBufferOnce();
    EXPECT_EQ(g_failures, 2); // tried again, nothing stored
    EXPECT_TRUE(canvas.isDepthCleared());
    EXPECT_EQ(canvas.existingDepthBuffer(), nullptr);
    ruvo::screen2d::setDepthBufferFailureHandler(nullptr);
}
