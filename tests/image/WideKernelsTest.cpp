// The kernels on wider vectors (SSSE3 or AVX2, the widest the processor has) against the SSE2 ones
// they stand in for: the same bytes for every width (whole vectors and the rest of a row), opacity
// and kind of alpha.
#include "image/BlitKernels.h"
#include "image/CpuFeatures.h"
#include "image/CrossFadeKernels.h"
#include "image/ImageFactories.h"
#include "image/SubpixelCoordTable.h"
#include "image/SubpixelFilter.h"
#include "image/SubpixelStretch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace ruvo::image;

namespace {

// Restores the wide-kernel switch.
struct WideKernelSwitch {
    // Saved on construction and written back on destruction, so a failing ASSERT that leaves the
    // test early still resets the global switch for later tests.
    uint8_t saved = useWideKernels;
    ~WideKernelSwitch() { useWideKernels = saved; }
};

TEST(WideKernels, RgbFromArgbBlendsGiveTheBytesOfTheSse2Kernels)
{
    // Skips rather than fails where the processor lacks the wide kernels.
    if (!wideKernelsUsable(CpuFeatures::Ssse3))
        GTEST_SKIP() << "no SSSE3 kernels on this processor";
    WideKernelSwitch restore;
    std::mt19937 random(52);
    // Alpha drawn from: anything, only 0 and 255, mostly opaque, all opaque, all transparent, and
    // runs of 16 pixels transparent, opaque or anything in turn (groups that take different
    // shortcuts side by side).
    auto alpha = [&](int kind, size_t pixel) -> uint8_t {
        uint8_t a = static_cast<uint8_t>(random());
        switch (kind) {
        case 0:
            return a;
        case 1:
            return a & 1 ? 255 : 0;
        case 2:
            return a < 16 ? a : 255;
        case 3:
            return 255;
        case 4:
            return 0;
        default:
            // Kind 5: pixels 0 to 15 of a row are transparent, 16 to 31 opaque, 32 to 47 anything,
            // repeating.
            return pixel / 16 % 3 == 0 ? 0 : pixel / 16 % 3 == 1 ? 255 : a;
        }
    };
    // Widths around 16, 32 and 64 give whole vectors, one pixel short and one over, so both the
    // vector loop and the tail run.
    for (int32_t width : { 1, 5, 15, 16, 17, 31, 32, 33, 47, 64, 100, 127, 128, 200 }) {
        for (int kind = 0; kind < 6; ++kind) {
            for (int opacity : { 255, 254, 200, 128, 1 }) {
                const int32_t height = 3;
                // Strides exceed a packed row by 8 and 5 bytes. These gap bytes are compared too,
                // so a write past the width in only one mode shows as a difference.
                const int32_t ss = width * 4 + 8;
                const int32_t ds = width * 3 + 5;
                std::vector<uint8_t> src(static_cast<size_t>(ss) * height);
                // The pixel number restarts each row, so kind 5 runs line up per row; gap bytes at
                // positions 3 mod 4 also get alpha values.
                for (size_t i = 0; i < src.size(); ++i)
                    src[i] = i % 4 == 3 ? alpha(kind, i % static_cast<size_t>(ss) / 4) : static_cast<uint8_t>(random());
                std::vector<uint8_t> narrow(static_cast<size_t>(ds) * height);
                for (uint8_t& b : narrow)
                    b = static_cast<uint8_t>(random());
                // Both modes start from the same destination bytes.
                std::vector<uint8_t> wide = narrow;
                // Opacity 255 uses the blit kernel, any other opacity the blend kernel.
                auto kernel = opacity == 255 ? kernels::blitBrgbBargbMmx : kernels::blendBrgbBargbMmx;
                // Only useWideKernels differs between the two calls.
                useWideKernels = 0;
                kernel(narrow.data(), ds, src.data(), ss, width, height, static_cast<uint8_t>(opacity));
                useWideKernels = 1;
                kernel(wide.data(), ds, src.data(), ss, width, height, static_cast<uint8_t>(opacity));
                ASSERT_EQ(narrow, wide) << "width " << width << ", alpha kind " << kind << ", opacity " << opacity;
            }
        }
    }
}

TEST(WideKernels, VerticalFilterRowsGiveTheBytesOfTheSse2Kernel)
{
    if (!wideKernelsUsable(CpuFeatures::Avx2))
        GTEST_SKIP() << "no AVX2 kernels on this processor";
    WideKernelSwitch restore;
    std::mt19937 random(53);
    for (size_t bytes : { size_t { 1 }, size_t { 31 }, size_t { 32 }, size_t { 33 }, size_t { 47 }, size_t { 64 }, size_t { 100 },
             size_t { 11520 } }) {
        // Weights on both sides of 32768, where the filter corrects the signed multiply.
        for (uint32_t f : { 0u, 1u, 255u, 32767u, 32768u, 40000u, 65535u }) {
            std::vector<uint8_t> upper(bytes), lower(bytes), narrow(bytes), wide(bytes);
            for (size_t i = 0; i < bytes; ++i) {
                upper[i] = static_cast<uint8_t>(random());
                // Every seventh byte has equal upper and lower values, so cases where both inputs
                // agree are included.
                lower[i] = i % 7 == 0 ? upper[i] : static_cast<uint8_t>(random());
            }
            useWideKernels = 0;
            subpixel::lerpBytesSse2(narrow.data(), upper.data(), lower.data(), bytes, f);
            useWideKernels = 1;
            subpixel::lerpBytesSse2(wide.data(), upper.data(), lower.data(), bytes, f);
            ASSERT_EQ(narrow, wide) << bytes << " bytes, weight " << f;
        }
    }
}

TEST(WideKernels, CrossFadeRowsGiveTheBytesOfTheSse2Kernel)
{
    if (!wideKernelsUsable(CpuFeatures::Avx2))
        GTEST_SKIP() << "no AVX2 kernels on this processor";
    WideKernelSwitch restore;
    std::mt19937 random(54);
    // Whole vectors, the rest of a row after them, and a row of an 800-pixel frame; weights at both
    // ends, where one product is 0 or 256 times a byte.
    for (size_t bytes : { size_t { 1 }, size_t { 31 }, size_t { 32 }, size_t { 33 }, size_t { 79 }, size_t { 2400 } }) {
        for (uint32_t k : { 0u, 1u, 127u, 128u, 255u, 256u }) {
            std::vector<uint8_t> a(bytes), b(bytes), narrow(bytes), wide(bytes);
            for (size_t i = 0; i < bytes; ++i) {
                // Bytes of 255 every fifth and every third position give the largest products.
                a[i] = i % 5 == 0 ? 255 : static_cast<uint8_t>(random());
                b[i] = i % 3 == 0 ? 255 : static_cast<uint8_t>(random());
            }
            useWideKernels = 0;
            kernels::crossFadeBytesSse2(narrow.data(), a.data(), b.data(), bytes, k);
            useWideKernels = 1;
            kernels::crossFadeBytesSse2(wide.data(), a.data(), b.data(), bytes, k);
            ASSERT_EQ(narrow, wide) << bytes << " bytes, weight " << k;
        }
    }
}

TEST(WideKernels, HorizontalFilterRowsGiveTheBytesOfTheSse2Kernels)
{
    if (!wideKernelsUsable(CpuFeatures::Avx2))
        GTEST_SKIP() << "no AVX2 kernels on this processor";
    // No switch to restore: the wide path here is the plan object called directly, and
    // useWideKernels is never changed.
    std::mt19937 random(54);
    auto between = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    int planned = 0;
    for (int round = 0; round < 600; ++round) {
        // Odd rounds use 4-byte pixels and even rounds 3-byte; every fifth round uses a source of
        // at most 12 pixels.
        const int bytes = round % 2 ? 4 : 3;
        const int32_t sourceWidth = 1 + static_cast<int32_t>(random() % (round % 5 ? 300 : 12));
        // Upscales, the same size, and downscales up to twice (the steepest ones get no plan).
        const double sourceSize = between(1, sourceWidth + 2);
        const double destinationSize = sourceSize * between(0.5, round % 3 ? 6.0 : 1.5);
        const double sourcePosition = between(-3, sourceWidth);
        const double destinationPosition = between(-20, 20);
        // The first destination column lies up to 7 past the integer part of the destination
        // position; up to 700 columns follow.
        const int32_t first = static_cast<int32_t>(destinationPosition) + static_cast<int32_t>(random() % 8);
        const int32_t end = first + 1 + static_cast<int32_t>(random() % 700);
        SubpixelCoordTable columns(
            destinationPosition, destinationSize, sourcePosition, sourceSize, first, end, 0, sourceWidth);
        // Tables with no columns are skipped.
        if (columns.empty())
            continue;
        // The row ends where the image's memory ends: a load past it would be caught.
        std::vector<uint8_t> source(static_cast<size_t>(sourceWidth) * bytes);
        for (uint8_t& b : source)
            b = static_cast<uint8_t>(random());
        const size_t outBytes = static_cast<size_t>(columns.size()) * bytes;
        // Both outputs carry SimdSlack extra bytes for the kernels; the resize below drops them,
        // so only the columns' bytes are compared.
        std::vector<uint8_t> narrow(outBytes + subpixel::SimdSlack), wide(outBytes + subpixel::SimdSlack);
        subpixel::WideResamplePlan plan;
        // Rounds where build refuses a plan are skipped and not counted.
        if (!plan.build(columns, columns.size(), sourceWidth, bytes))
            continue;
        ++planned;
        if (bytes == 3)
            subpixel::resampleRowRgbSse2(narrow.data(), columns.size(), source.data(), sourceWidth, columns);
        else
            subpixel::resampleRowArgbSse2(narrow.data(), columns.size(), source.data(), sourceWidth, columns);
        plan.resampleRow(wide.data(), source.data(), columns);
        narrow.resize(outBytes);
        wide.resize(outBytes);
        ASSERT_EQ(narrow, wide) << "round " << round << ": " << bytes << " bytes, source " << sourceWidth << ", scale "
                                << destinationSize / sourceSize << ", " << columns.size() << " columns";
    }
    // More than half of the 600 rounds must reach the comparison.
    EXPECT_GT(planned, 300);
    // The screen's upscale has a plan; a downscale to a quarter has none.
    subpixel::WideResamplePlan plan;
    // 800 source pixels onto 3840 columns of 3-byte pixels builds a plan.
    EXPECT_TRUE(plan.build(SubpixelCoordTable(0, 3840, 0, 800, 0, 3840, 0, 800), 3840, 800, 3));
    // 800 onto 200 with 4-byte pixels is refused, and the refusal leaves the plan unusable even
    // though the build before succeeded.
    EXPECT_FALSE(plan.build(SubpixelCoordTable(0, 200, 0, 800, 0, 200, 0, 800), 200, 800, 4));
    EXPECT_FALSE(plan.usable());
}

// Whole stretches with and without the wide kernels, over random sizes, positions and clips.
TEST(WideKernels, SubpixelStretchesGiveTheBytesOfTheSse2Kernels)
{
    if (!wideKernelsUsable(CpuFeatures::Avx2))
        GTEST_SKIP() << "no AVX2 kernels on this processor";
    WideKernelSwitch restore;
    std::mt19937 random(55);
    auto between = [&](int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random); };
    auto fill = [&](Image& image) {
        for (int32_t y = 0; y < image.height(); ++y) {
            uint8_t* row = image.pixelAddress(0, y);
            for (int32_t x = 0; x < image.width() * image.bytesPerPixel(); ++x)
                row[x] = static_cast<uint8_t>(random());
        }
    };
    for (int round = 0; round < 150; ++round) {
        // Every third round uses an ARGB source and the rest RGB; odd rounds use an ARGB
        // destination.
        std::shared_ptr<Image> src = round % 3 == 0 ? std::shared_ptr<Image>(createImageBARGB(between(1, 120), between(1, 90), false))
                                                    : std::shared_ptr<Image>(createImageBRGB(between(1, 120), between(1, 90)));
        fill(*src);
        const int32_t width = between(1, 400);
        const int32_t height = between(1, 200);
        std::shared_ptr<Image> narrow = round % 2 ? std::shared_ptr<Image>(createImageBARGB(width, height, false))
                                                  : std::shared_ptr<Image>(createImageBRGB(width, height));
        fill(*narrow);
        // The wide destination starts as a copy of the narrow one.
        std::shared_ptr<Image> wide(narrow->clone());
        // Destination positions are in quarter pixels and sizes in half pixels; source positions
        // and sizes are in quarter pixels, positions starting at -1.
        const double dx = between(-30, 30) / 4.0;
        const double dy = between(-30, 30) / 4.0;
        const double dw = between(4, 4 * width) / 2.0;
        const double dh = between(4, 4 * height) / 2.0;
        const double sx = between(-4, 4 * src->width()) / 4.0;
        const double sy = between(-4, 4 * src->height()) / 4.0;
        const double sw = between(4, 4 * src->width()) / 4.0;
        const double sh = between(4, 4 * src->height()) / 4.0;
        // Three rounds in four use full opacity, the fourth a value from 1 to 254.
        const int32_t opacity = round % 4 ? 255 : between(1, 254);
        // The clip's corner lies inside the image; its width and height are random up to the
        // image's.
        const ruvo::imagecompo::Rect clip { between(0, width - 1), between(0, height - 1), between(1, width),
            between(1, height) };
        for (auto* dst : { narrow.get(), wide.get() }) {
            // Set per destination; the restore object resets it once the test ends.
            useWideKernels = dst == wide.get() ? 1 : 0;
            dst->setClipRect(clip);
            stretchBlitSubpixel(dst, src.get(), dx, dy, dw, dh, sx, sy, sw, sh, opacity);
        }
        for (int32_t y = 0; y < height; ++y) {
            // Only width * bytesPerPixel bytes of each row are compared, so any padding after a
            // row is not.
            ASSERT_EQ(std::memcmp(narrow->pixelAddress(0, y), wide->pixelAddress(0, y),
                          static_cast<size_t>(width) * narrow->bytesPerPixel()),
                0)
                << "round " << round << ", row " << y;
        }
    }
}

}
