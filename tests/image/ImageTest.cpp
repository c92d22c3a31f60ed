/*
 * Tests the image layer: factories and their row layout, size limits and zeroed memory, palette
 * loading, crop, clone, clip scopes, colour helpers, run-length images built from test encodings,
 * and the pixel memory holders. Each test builds images through the factories or constructors and
 * checks them only through the image accessors, so stride, first row and pixel address are the
 * contract under test. The two helpers at the top write and compare pixel bytes row by row, which
 * keeps tests independent of stride and row order.
 */
#include "core/IOException.h"
#include "image/Color.h"
#include "image/ImageAttributes.h"
#include "image/ImageBARGB.h"
#include "image/ImageBI.h"
#include "image/ImageBRGB.h"
#include "image/ImageBS.h"
#include "image/ImageCARGB.h"
#include "image/ImageCRGB.h"
#include "image/ImageClipScope.h"
#include "image/ImageFactories.h"
#include "image/ImageLimits.h"
#include "image/PixelFormat.h"
#include "tests/support/image/RunLengthWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

using namespace ruvo::image;
using ruvo::imagecompo::Rect;

namespace {

// Writes seed + 7x + 13y (mod 256) into each byte of the pixel area, row by row through
// rowAddress, so bottom-up and padded layouts fill the same way; padding bytes past width *
// bytesPerPixel stay untouched.
void fillPattern(ImageBitmap& image, uint8_t seed)
{
    for (int32_t y = 0; y < image.height(); ++y)
        for (int32_t x = 0; x < image.width() * image.bytesPerPixel(); ++x)
            image.rowAddress(y)[x] = static_cast<uint8_t>(seed + x * 7 + y * 13);
}

// Compares only the width * bytesPerPixel bytes of each row, so images with different strides or
// row order count as equal when their visible pixels match, which the clone tests rely on.
bool samePixels(const ImageBitmap& a, const ImageBitmap& b)
{
    if (a.width() != b.width() || a.height() != b.height() || a.bytesPerPixel() != b.bytesPerPixel())
        return false;
    for (int32_t y = 0; y < a.height(); ++y)
        if (std::memcmp(a.rowAddress(y), b.rowAddress(y), static_cast<size_t>(a.width()) * a.bytesPerPixel()) != 0)
            return false;
    return true;
}

}

TEST(ImageFactories, StridesRowOrderAndFormats)
{
    // Top-down BRGB with 4 as the third argument: 5 pixels of 3 bytes need 15 bytes, the expected
    // stride rounds that up to 16, and row 1 starts 16 bytes after the first row.
    auto top = createImageBRGB(5, 2, 4, false);
    EXPECT_EQ(top->stride(), 16);
    EXPECT_EQ(top->pixelAddress(0, 1), top->firstRow() + 16);
    EXPECT_EQ(top->format(), PixelFormat::BRGB);
    EXPECT_EQ(top->rasterFormat(), RasterFormat::BRGB);

    // Bottom-up with 1 as the third argument: no padding and a negative stride, so row 1 lies 15
    // bytes before the first row in memory; pixel 4 at offset 12 fixes 3 bytes per pixel.
    auto bottom = createImageBRGB(5, 2, 1, true);
    EXPECT_EQ(bottom->stride(), -15);
    EXPECT_EQ(bottom->pixelAddress(0, 1) + 15, bottom->firstRow());
    EXPECT_EQ(bottom->pixelAddress(4, 0), bottom->firstRow() + 12);
    // Fresh pixels read as zero through rowAddress, which follows the negative stride.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 15; ++x)
            EXPECT_EQ(bottom->rowAddress(y)[x], 0);

    // Grey rows are padded too: 5 pixels take a stride of 8, and this format reports no raster
    // format.
    auto grey = createImageBS(5, 3);
    EXPECT_EQ(grey->stride(), 8);
    EXPECT_EQ(grey->format(), PixelFormat::BS);
    EXPECT_EQ(grey->rasterFormat(), RasterFormat::Other);
    auto argb = createImageBARGB(5, 3, false);
    EXPECT_EQ(argb->stride(), 20);
    EXPECT_EQ(argb->format(), PixelFormat::BARGB);
    EXPECT_EQ(argb->rasterFormat(), RasterFormat::BARGB);
    EXPECT_EQ(argb->bytesPerPixel(), 4);
    // An indexed image starts with an all-zero palette, checked at its last entry, 255.
    auto indexed = createImageBI(3, 1);
    EXPECT_EQ(indexed->stride(), 4);
    EXPECT_EQ(indexed->format(), PixelFormat::BI);
    EXPECT_EQ(indexed->palette()[255], 0u);

    // Factories set origin 0, a clip equal to the bounds, and mark the image as a bitmap.
    for (const Image* image : { static_cast<const Image*>(top.get()), static_cast<const Image*>(argb.get()) }) {
        EXPECT_EQ(image->originX(), 0);
        EXPECT_EQ(image->clipRect(), image->bounds());
        EXPECT_TRUE(image->isBitmap());
    }
}

TEST(ImageFactories, EmptyAndImpossibleSizes)
{
    // A 0 by 0 image is valid; a negative width and sizes whose byte count cannot be formed are
    // reported as std::bad_alloc, not as another exception type.
    auto empty = createImageBRGB(0, 0, 4, true);
    EXPECT_EQ(empty->width(), 0);
    EXPECT_THROW(createImageBARGB(-1, 4, true), std::bad_alloc);
    EXPECT_THROW(createImageBS(0x7FFFFFFF, 0x7FFFFFFF), std::bad_alloc);
    EXPECT_THROW(createImageBRGB(0x40000000, 1, 4, false), std::bad_alloc);
}

// Every factory stops at the largest image: 65536 pixels an edge and 2^26 pixels in all; the pixel
// allocator at its bytes.
TEST(ImageFactories, RefuseSizesBeyondTheLargestImage)
{
    // The limits are inclusive: an edge of exactly MaxImageEdge and 8192 x 8192 = 2^26 pixels are
    // still created.
    EXPECT_EQ(createImageBS(MaxImageEdge, 1)->width(), MaxImageEdge);
    EXPECT_EQ(createImageBI(1, MaxImageEdge)->height(), MaxImageEdge);
    EXPECT_EQ(createImageBS(8192, 8192)->height(), 8192);
    // Each refused size breaks one limit: an edge one too long, 8192 x 8193 one row past 2^26
    // pixels, and MaxImageEdge squared, far beyond it.
    const struct {
        int32_t width;
        int32_t height;
    } refused[] = { { MaxImageEdge + 1, 1 }, { 1, MaxImageEdge + 1 }, { 8192, 8193 }, { MaxImageEdge, MaxImageEdge } };
    for (const auto& size : refused) {
        // isAllowedImageSize agrees with every factory, so a size can be checked before calling
        // one.
        EXPECT_FALSE(isAllowedImageSize(size.width, size.height));
        EXPECT_THROW(createImageBS(size.width, size.height), std::bad_alloc) << size.width << " x " << size.height;
        EXPECT_THROW(createImageBI(size.width, size.height), std::bad_alloc);
        EXPECT_THROW(createImageBRGB(size.width, size.height, 4, false), std::bad_alloc);
        EXPECT_THROW(createImageBARGB(size.width, size.height, false), std::bad_alloc);
    }
    // The raw allocators refuse one byte past MaxImageBytes the same way.
    EXPECT_THROW(allocateImageMemory(MaxImageBytes + 1), std::bad_alloc);
    EXPECT_THROW(allocateZeroedImageMemory(MaxImageBytes + 1), std::bad_alloc);
}

// New pixels are 0 also where the memory held an earlier image: small blocks come back from the
// heap, large ones from fresh pages.
TEST(ImageFactories, NewPixelsAreZeroAfterEarlierImages)
{
    // One maker per factory with a square size; BRGB uses its default arguments here.
    const std::function<std::unique_ptr<ImageBitmap>(int32_t)> factories[] = {
        [](int32_t n) { return createImageBRGB(n, n); },
        [](int32_t n) { return createImageBS(n, n); },
        [](int32_t n) { return createImageBI(n, n); },
        [](int32_t n) { return createImageBARGB(n, n, true); },
    };
    for (const auto& make : factories) {
        for (int32_t n : { 8, 40, 700 }) {
            // Two rounds of the same size: the first image is dirtied by fillPattern and freed at
            // the end of its iteration, so the second round would see old bytes if a factory
            // skipped zeroing.
            for (int round = 0; round < 2; ++round) {
                std::unique_ptr<ImageBitmap> image = make(n);
                bool zero = true;
                for (int32_t y = 0; y < n; ++y) {
                    const uint8_t* row = image->rowAddress(y);
                    // Only the pixel bytes of each row are checked, not the padding.
                    zero = zero && std::all_of(row, row + n * image->bytesPerPixel(), [](uint8_t b) { return b == 0; });
                }
                EXPECT_TRUE(zero) << n << " round " << round;
                fillPattern(*image, 0x5A);
            }
        }
    }
}

TEST(ImageBI, PaletteRecordsBecomeOpaqueColours)
{
    // 300 records of 4 bytes, each byte holding its own index mod 256, with record 0 overwritten
    // below.
    std::vector<uint8_t> records(300 * 4);
    for (size_t i = 0; i < records.size(); ++i)
        records[i] = static_cast<uint8_t>(i);
    records[0] = 0x10;
    records[1] = 0x20;
    records[2] = 0x30;
    records[3] = 0x99;
    ImageMemoryPtr none;
    uint8_t pixel = 0;
    ImageBI many(none, &pixel, 1, 1, 0, 0, 4, 1, records.data(), 300);
    // The first three bytes become red, green and blue and the alpha is forced to 0xFF; the fourth
    // byte, 0x99, is dropped.
    EXPECT_EQ(many.palette()[0], 0xFF102030u);
    // Entry 255 comes from bytes 1020 to 1022, which hold 0xFC, 0xFD and 0xFE; records past the
    // 256th are not used.
    EXPECT_EQ(many.palette()[255], 0xFF000000u | 0xFCu << 16 | 0xFDu << 8 | 0xFEu);

    // With 10 records, entries 0 to 9 are set and the rest stay 0; null records leave the whole
    // palette 0.
    ImageBI few(none, &pixel, 1, 1, 0, 0, 4, 1, records.data(), 10);
    EXPECT_NE(few.palette()[9], 0u);
    EXPECT_EQ(few.palette()[10], 0u);
    ImageBI null(none, &pixel, 1, 1, 0, 0, 4, 1, nullptr, 10);
    EXPECT_EQ(null.palette()[0], 0u);
    // clone returns nullptr for this ImageBI.
    EXPECT_EQ(few.clone(), nullptr);
}

TEST(ImageBitmap, CropNarrowsTheArrayOnly)
{
    // Crop intersects with the 20 x 20 bounds: {3,4,5,100} keeps 5 x 16, a rectangle at x 30 keeps
    // nothing, and a huge width from x 18 keeps 2 columns without overflow.
    struct Case {
        Rect crop;
        int32_t width, height, firstX, firstY;
    } cases[] = {
        { { -5, -5, 10, 10 }, 5, 5, 0, 0 },
        { { 0, 0, 20, 20 }, 20, 20, 0, 0 },
        { { 30, 0, 5, 5 }, 0, 0, 0, 0 },
        { { 3, 4, 5, 100 }, 5, 16, 3, 4 },
        { { 18, 19, 0x7FFFFFFF, 0x7FFFFFFF }, 2, 1, 18, 19 },
    };
    for (const Case& c : cases) {
        auto image = createImageBARGB(20, 20, true);
        image->setOrigin(2, 3);
        // The expected first row is taken before crop with the origin already set, so crop and
        // pixelAddress are compared in the same coordinates.
        uint8_t* expected = image->pixelAddress(c.firstX, c.firstY);
        image->crop(c.crop);
        EXPECT_EQ(image->width(), c.width);
        EXPECT_EQ(image->height(), c.height);
        EXPECT_EQ(image->firstRow(), expected);
        // Crop moves the first row and shrinks the size, but the stride stays 80 (20 pixels x 4
        // bytes), and origin and clip keep their values even where the clip now reaches past the
        // smaller image.
        EXPECT_EQ(image->stride(), 80);
        EXPECT_EQ(image->originX(), 2);
        EXPECT_EQ(image->clipRect(), (Rect { 0, 0, 20, 20 }));
    }
}

TEST(ImageBitmap, CloneCopiesPixelsOriginAndClipButNotLayout)
{
    // Bottom-up, 7 pixels wide with 4 as the third argument, then filled and given an origin, a
    // clip and attributes.
    auto source = createImageBRGB(7, 3, 4, true);
    fillPattern(*source, 1);
    source->setOrigin(-4, 9);
    source->setClipRect(Rect { 1, 1, 3, 2 });
    auto attributes = std::make_unique<ImageAttributes>();
    attributes->values[7] = 5;
    source->setAttributes(std::move(attributes));
    ASSERT_EQ(source->attributes()->values[7], 5);

    auto copy = source->clone();
    auto& rgb = dynamic_cast<ImageBRGB&>(*copy);
    // The copy's stride is 21, exactly 7 x 3 bytes and positive, so it keeps neither the source's
    // padding nor its row order; origin and clip are copied, attributes are not.
    EXPECT_EQ(rgb.stride(), 21);
    EXPECT_TRUE(samePixels(rgb, *source));
    EXPECT_EQ(rgb.originX(), -4);
    EXPECT_EQ(rgb.originY(), 9);
    EXPECT_EQ(rgb.clipRect(), (Rect { 1, 1, 3, 2 }));
    EXPECT_EQ(rgb.attributes(), nullptr);

    auto argb = createImageBARGB(3, 2, true);
    fillPattern(*argb, 5);
    // After cropping to 2 columns the source keeps its 3-pixel rows; the clone holds 2 x 4 = 8
    // bytes a row.
    argb->crop(Rect { 1, 0, 2, 2 });
    auto argbCopy = argb->clone();
    EXPECT_EQ(argbCopy->stride(), 8);
    EXPECT_TRUE(samePixels(dynamic_cast<ImageBARGB&>(*argbCopy), *argb));

    auto grey = createImageBS(5, 2);
    fillPattern(*grey, 9);
    auto greyCopy = grey->clone();
    // A grey clone of 5 pixels keeps a stride of 8, the same padding the grey factory gives.
    EXPECT_EQ(greyCopy->stride(), 8);
    EXPECT_TRUE(samePixels(dynamic_cast<ImageBS&>(*greyCopy), *grey));
}

TEST(ImageClipScope, IntersectsInImageCoordinatesAndRestores)
{
    auto image = createImageBRGB(50, 50, 4, false);
    image->setOrigin(5, 5);
    image->setClipRect(Rect { 10, 10, 20, 20 });
    {
        // The scope rectangle is shifted by the origin to {5,5,10,100} and intersected with the
        // clip: x 10 to 15 and y 10 to 30, which gives {10,10,5,20}.
        ImageClipScope outer(*image, 0, 0, 10, 100);
        EXPECT_EQ(image->clipRect(), (Rect { 10, 10, 5, 20 }));
        {
            // Shifted to x 105, this rectangle misses the clip, so the clip becomes the empty
            // {0,0,0,0}.
            ImageClipScope inner(*image, 100, 0, 10, 10);
            EXPECT_EQ(image->clipRect(), (Rect { 0, 0, 0, 0 }));
        }
        // Each scope puts back the clip it found when it ends, innermost first.
        EXPECT_EQ(image->clipRect(), (Rect { 10, 10, 5, 20 }));
    }
    EXPECT_EQ(image->clipRect(), (Rect { 10, 10, 20, 20 }));
}

TEST(Color, ExtractChannelAndVisibility)
{
    const uint8_t bytes[4] = { 1, 2, 3, 4 };
    // The expectations map 32, 48 and 56 to bytes 0, 2 and 3, and a value off the 8-step grid,
    // such as 33, to 0.
    EXPECT_EQ(extractChannel(bytes, 32), 1);
    EXPECT_EQ(extractChannel(bytes, 48), 3);
    EXPECT_EQ(extractChannel(bytes, 56), 4);
    EXPECT_EQ(extractChannel(bytes, 33), 0);
    // Only the top byte decides visibility: alpha 0 with white is invisible, alpha 1 with black is
    // not.
    EXPECT_TRUE(isInvisible(0x00FFFFFF));
    EXPECT_FALSE(isInvisible(0x01000000));
}

TEST(RunLengthImages, AcceptWellFormedData)
{
    using ruvo::test::ArgbRun;
    // A 4 x 2 CRGB image built from run-length data is not a bitmap: it has no pixel addresses and
    // does not clone.
    auto rgb = ruvo::test::makeImageCRGB(ruvo::test::encodeRgbRuns({ { { 1, { 1, 2, 3 } } }, {} }), 4, 2);
    EXPECT_EQ(rgb->format(), PixelFormat::CRGB);
    EXPECT_FALSE(rgb->isBitmap());
    EXPECT_EQ(rgb->clone(), nullptr);
    EXPECT_EQ(rgb->pixelAddress(0, 0), nullptr);
    auto argb = ruvo::test::makeImageCARGB(
        ruvo::test::encodeArgbRuns({ { { ArgbRun::Kind::Transparent, 2, {} }, { ArgbRun::Kind::Alpha, 1, { 1, 2, 3, 4 } } } }), 3, 1);
    EXPECT_EQ(argb->format(), PixelFormat::CARGB);
}

TEST(RunLengthImages, RejectDataOutsideTheirBuffer)
{
    using ruvo::io::IOFormatException;
    using ruvo::test::ArgbRun;
    std::vector<uint8_t> rgb = ruvo::test::encodeRgbRuns({ { { 0, { 1, 2, 3, 4, 5, 6 } } } });
    // Each broken input fails with IOFormatException when the image is built: data cut by one
    // byte, a height of 5 with data for one row, a changed first byte, and four runs for a 2-pixel
    // row.
    std::vector<uint8_t> cut(rgb.begin(), rgb.end() - 1);
    EXPECT_THROW(ruvo::test::makeImageCRGB(cut, 2, 1), IOFormatException);
    EXPECT_THROW(ruvo::test::makeImageCRGB(rgb, 2, 5), IOFormatException); // row table beyond the data
    std::vector<uint8_t> badOffset = rgb;
    badOffset[0] = 0xFF;
    EXPECT_THROW(ruvo::test::makeImageCRGB(badOffset, 2, 1), IOFormatException);
    std::vector<uint8_t> tooManyRuns = ruvo::test::encodeRgbRuns({ { { 0, {} }, { 0, {} }, { 0, {} }, { 0, {} } } });
    EXPECT_THROW(ruvo::test::makeImageCRGB(tooManyRuns, 2, 1), IOFormatException);

    std::vector<uint8_t> argb = ruvo::test::encodeArgbRuns({ { { ArgbRun::Kind::Alpha, 2, { 1, 2, 3, 4, 5, 6, 7, 8 } } } });
    // The well-formed ARGB data is accepted first, so the later throw comes from the change alone.
    EXPECT_NO_THROW(ruvo::test::makeImageCARGB(argb, 2, 1));
    argb[7] &= ~0x40; // now 3-byte pixels: two bytes too many is fine, so make the run longer instead
    argb[6] = 3;
    EXPECT_THROW(ruvo::test::makeImageCARGB(argb, 3, 1), IOFormatException);
    // Empty data with a negative height also throws IOFormatException.
    EXPECT_THROW(ruvo::test::makeImageCARGB({}, 1, -1), IOFormatException);
}

TEST(ImageMemory, HolderMovesAndFrees)
{
    ImageMemoryPtr a;
    // The holder gets a 10-byte block; moving hands the block over and leaves the source empty.
    uint8_t* block = a.allocate(10);
    ImageMemoryPtr b(std::move(a));
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(b.get(), block);
    a = std::move(b);
    EXPECT_EQ(a.get(), block);
    a.reset(block); // the same block stays
    EXPECT_EQ(a.get(), block);
    // reset with no argument empties the holder.
    a.reset();
    EXPECT_TRUE(a.isEmpty());
}

TEST(ImageMemory, DebugBlockEndsAtItsGuard)
{
    // For 1, 4096 and 5000 bytes the block ends on a 4096-byte boundary and every byte is written;
    // freeing nullptr is accepted.
    for (size_t size : { size_t { 1 }, size_t { 4096 }, size_t { 5000 } }) {
        uint8_t* block = allocateImageMemoryDebug(size);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0xAB, size);
        EXPECT_EQ((reinterpret_cast<uintptr_t>(block) + size) % 4096, 0u);
        freeImageMemoryDebug(block);
    }
    freeImageMemoryDebug(nullptr);
}
