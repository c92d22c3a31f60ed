/*
 * Checks boxBlur against a reference that sums every window from scratch, then against worked
 * examples and edge cases. naiveBlur copies the destination and visits each destination pixel
 * inside the clip and buffer. It adds the source pixels of the window that lie in the clamped
 * source rectangle, then divides by the given divisor, not by the covered count. Greyscale and RGB
 * pairs divide plain sums, through a 16-bit reciprocal when the window and divisor are small,
 * while pairs involving ARGB average colours weighted by alpha. The random test draws 600 cases
 * over five format pairs, origins, clips and out-of-range arguments.
 */
#include "image/BoxBlur.h"
#include "image/DrawingPrimitives.h"
#include "image/ImageBitmap.h"
#include "image/ImageFactories.h"
#include "image/PixelFormat.h"
#include "tests/support/image/ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace ruvo::image;
using namespace ruvo::test;

namespace {

// Destination rectangle, source rectangle, window centre for the first destination pixel, radii
// and divisor, in the order boxBlur takes them.
struct BlurArgs {
    int32_t x, y, w, h, sx, sy, sw, sh, cx, cy, rx, ry, divisor;
};

// The blur computed pixel by pixel from its definition: every window summed afresh.
std::vector<uint8_t> naiveBlur(const ImageBitmap& dst, const ImageBitmap& src, BlurArgs a)
{
    std::vector<uint8_t> out(static_cast<size_t>(dst.height()) * dst.width() * dst.bytesPerPixel());
    // Starting from a packed copy keeps every pixel the blur skips at its old value.
    for (int32_t y = 0; y < dst.height(); ++y)
        std::copy_n(dst.pixelAddress(0, y), dst.width() * dst.bytesPerPixel(), out.begin() + static_cast<ptrdiff_t>(y) * dst.width() * dst.bytesPerPixel());
    // A divisor of 0 or less counts as 1.
    int64_t divisor = std::max(a.divisor, 1);
    bool grey = src.format() == PixelFormat::BS;
    // If either side is ARGB, colours are averaged weighted by alpha, and an RGB source then
    // counts as alpha 255.
    bool weighted = src.format() == PixelFormat::BARGB || dst.format() == PixelFormat::BARGB;
    int64_t area = (2 * int64_t { a.rx } + 1) * (2 * int64_t { a.ry } + 1);
    // The fast variant multiplies by 65536 / divisor and shifts by 16, so it can land one below
    // the plain quotient. With divisor 5 the reciprocal is 13107, and five pixels of 200 give 1000
    // × 13107 >> 16 = 199.
    bool fast = !weighted && a.rx >= 0 && a.ry >= 0 && area < 256 && divisor < 256;
    const auto& clip = dst.clipRect();
    // The source rectangle is cut to the image in buffer coordinates, and a negative size counts
    // as 0. Window pixels outside it add nothing, but the divisor stays the same.
    int32_t sx0 = std::max(a.sx + src.originX(), 0), sy0 = std::max(a.sy + src.originY(), 0);
    int32_t sx1 = std::min(a.sx + src.originX() + std::max(a.sw, 0), src.width());
    int32_t sy1 = std::min(a.sy + src.originY() + std::max(a.sh, 0), src.height());
    for (int32_t j = 0; j < a.h; ++j)
        for (int32_t i = 0; i < a.w; ++i) {
            int32_t X = a.x + i + dst.originX(), Y = a.y + j + dst.originY();
            if (X < std::max(clip.x, 0) || X >= std::min(clip.x + clip.width, dst.width()) || Y < std::max(clip.y, 0)
                || Y >= std::min(clip.y + clip.height, dst.height()))
                continue;
            int64_t sums[4] = {};
            // The centre moves one source pixel per destination pixel. A negative radius empties
            // the loops, so the pixel becomes 0.
            int32_t cx = a.cx + src.originX() + i, cy = a.cy + src.originY() + j;
            for (int32_t v = std::max(cy - a.ry, sy0); v <= std::min(cy + a.ry, sy1 - 1); ++v)
                for (int32_t u = std::max(cx - a.rx, sx0); u <= std::min(cx + a.rx, sx1 - 1); ++u) {
                    const uint8_t* s = src.pixelAddress(u, v);
                    if (grey) {
                        sums[0] += s[0];
                    } else {
                        int64_t alpha = src.format() == PixelFormat::BARGB ? s[3] : 255;
                        sums[0] += alpha;
                        for (int c = 0; c < 3; ++c)
                            sums[c + 1] += weighted ? s[c] * alpha : s[c];
                    }
                }
            uint8_t* d = out.data() + (static_cast<size_t>(Y) * dst.width() + X) * dst.bytesPerPixel();
            auto scale = [&](int64_t s) {
                int64_t v = fast ? (s * (65536 / divisor)) >> 16 : s / divisor;
                return static_cast<uint8_t>(std::min<int64_t>(v, 255));
            };
            if (grey) {
                d[0] = scale(sums[0]);
            } else if (!weighted) {
                for (int c = 0; c < 3; ++c)
                    d[c] = scale(sums[c + 1]);
            } else {
                // Alpha is the alpha sum over the divisor, capped at 255, while colours divide by
                // the alpha sum itself. A zero alpha gives zero colours, which also avoids
                // dividing by a zero alpha sum.
                int64_t alpha = std::min<int64_t>(sums[0] / divisor, 255);
                for (int c = 0; c < 3; ++c)
                    d[c] = alpha == 0 ? 0 : static_cast<uint8_t>(std::min<int64_t>(sums[c + 1] / sums[0], 255));
                // An RGB destination has no alpha byte to store.
                if (dst.format() == PixelFormat::BARGB)
                    d[3] = static_cast<uint8_t>(alpha);
            }
        }
    return out;
}

void blur(ImageBitmap& dst, const ImageBitmap& src, BlurArgs a)
{
    boxBlur(&dst, &src, a.x, a.y, a.w, a.h, a.sx, a.sy, a.sw, a.sh, a.cx, a.cy, a.rx, a.ry, a.divisor);
}

}

TEST(BoxBlur, MatchesTheWindowSumsOverRandomCases)
{
    TestRandom random(7);
    auto pick = [&](int32_t low, int32_t high) { return low + static_cast<int32_t>(random.next() % uint32_t(high - low + 1)); };
    const PixelFormat pairs[][2] = {
        { PixelFormat::BS, PixelFormat::BS },
        { PixelFormat::BRGB, PixelFormat::BRGB },
        { PixelFormat::BRGB, PixelFormat::BARGB },
        { PixelFormat::BARGB, PixelFormat::BRGB },
        { PixelFormat::BARGB, PixelFormat::BARGB },
    };
    // The ranges below include negative sizes, radii and divisors and rectangles reaching past
    // both images.
    for (int n = 0; n < 600; ++n) {
        const auto& pair = pairs[n % 5];
        GuardedImage dst(pair[0], pick(1, 30), pick(1, 24), n % 7 == 0, 3);
        GuardedImage src(pair[1], pick(1, 30), pick(1, 24), n % 5 == 0, 2);
        dst.randomize(n);
        src.randomize(n + 1000);
        if (n % 3 == 0)
            dst.image().setClipRect({ pick(0, 5), pick(0, 5), pick(0, 30), pick(0, 30) });
        if (n % 4 == 0) {
            dst.image().setOrigin(pick(-3, 3), pick(-3, 3));
            src.image().setOrigin(pick(-3, 3), pick(-3, 3));
        }
        BlurArgs a { pick(-8, 20), pick(-8, 20), pick(-2, 36), pick(-2, 30), pick(-8, 20), pick(-8, 20), pick(-3, 34),
            pick(-3, 28), pick(-12, 30), pick(-12, 30), pick(-2, 9), pick(-2, 9), pick(-5, 400) };
        // Every sixth case forces non-negative radii and a divisor of 1 to 255, so unweighted
        // pairs reach the fast reciprocal path.
        if (n % 6 == 0) {
            a.rx = pick(0, 7);
            a.ry = pick(0, 7);
            a.divisor = pick(1, 255);
        }
        // The reference is taken first because the blur writes into dst.
        auto expected = naiveBlur(dst.image(), src.image(), a);
        blur(dst.image(), src.image(), a);
        ASSERT_EQ(dst.pixels(), expected) << "case " << n;
        ASSERT_TRUE(dst.canariesIntact());
    }
}

TEST(BoxBlur, WorkedExamples)
{
    // One opaque white pixel spread over 3 x 3.
    auto one = createImageBARGB(1, 1, true);
    setPixel(one.get(), 0, 0, 0xFFFFFFFF);
    // One white pixel over a 3 × 3 window: alpha 255 / 9 = 28, and the weighted colour 255 × 255 /
    // 255 stays 255.
    for (auto [divisor, expected] : { std::pair { 9, 0x1CFFFFFFu }, std::pair { 1, 0xFFFFFFFFu } }) {
        auto out = createImageBARGB(3, 3, true);
        // Centre (−1, −1) with radius 1 puts the single source pixel in the window of all nine
        // outputs.
        boxBlur(out.get(), one.get(), 0, 0, 3, 3, 0, 0, 1, 1, -1, -1, 1, 1, divisor);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 3; ++x)
                EXPECT_EQ(getPixel(out.get(), x, y), expected);
    }

    // A constant 200 with radii 2, 0 and divisor 5 (reciprocal 13107): the source spans columns 2
    // to 8 of the destination.
    auto flat = createImageBS(7, 1);
    setRect(flat.get(), 0, 0, 7, 1, 0xFFC8C8C8);
    ASSERT_EQ(flat->pixelAddress(0, 0)[0], 200);
    auto out = createImageBS(11, 1);
    // Output x sums source columns x − 4 to x. The ends see one pixel, giving 200 × 13107 >> 16 =
    // 39, and three pixels give 119.
    boxBlur(out.get(), flat.get(), 0, 0, 11, 1, 0, 0, 7, 1, -2, 0, 2, 0, 5);
    const uint8_t expected[11] = { 39, 79, 119, 159, 199, 199, 199, 159, 119, 79, 39 };
    for (int32_t x = 0; x < 11; ++x)
        EXPECT_EQ(out->pixelAddress(x, 0)[0], expected[x]) << x;

    // Fast and general variants: windows of 225 and 255 pixels multiply, 289 divides.
    struct Case {
        int32_t value, rx, ry, divisor, result;
    } cases[] = { { 200, 7, 7, 225, 199 }, { 15, 8, 7, 255, 14 }, { 15, 8, 8, 255, 17 } };
    // 200 over 15 × 15 gives 45000 × 291 >> 16 = 199, and 15 over 17 × 15 gives 3825 × 257 >> 16 =
    // 14. A 17 × 17 window exceeds the fast limit, so 4335 / 255 = 17.
    for (const Case& c : cases) {
        auto source = createImageBS(40, 40);
        setRect(source.get(), 0, 0, 40, 40, uint32_t(c.value) * 0x010101u);
        auto target = createImageBS(1, 1);
        boxBlur(target.get(), source.get(), 0, 0, 1, 1, 0, 0, 40, 40, 20, 20, c.rx, c.ry, c.divisor);
        EXPECT_EQ(target->pixelAddress(0, 0)[0], c.result) << c.rx << "," << c.ry;
    }
}

TEST(BoxBlur, ClearsForAnEmptySourceOrANegativeRadius)
{
    for (int32_t variant = 0; variant < 2; ++variant) {
        GuardedImage dst(PixelFormat::BARGB, 6, 6);
        GuardedImage src(PixelFormat::BARGB, 4, 4);
        dst.randomize(3);
        src.randomize(4);
        // A source rectangle at (10, 10) lies outside the 4 × 4 source, so every window is empty.
        if (variant == 0)
            boxBlur(&dst.image(), &src.image(), 1, 1, 4, 4, 10, 10, 4, 4, 0, 0, 1, 1, 9); // source outside
        else
            boxBlur(&dst.image(), &src.image(), 1, 1, 4, 4, 0, 0, 4, 4, 0, 0, -1, 2, 9);
        // Every covered pixel is cleared to 0, while a pixel outside the rectangle keeps its
        // random value.
        for (int32_t y = 1; y < 5; ++y)
            for (int32_t x = 1; x < 5; ++x)
                EXPECT_EQ(getPixel(&dst.image(), x, y), 0u);
        EXPECT_NE(getPixel(&dst.image(), 0, 0), 0u);
    }
    // Large windows keep exact sums.
    auto source = createImageBARGB(300, 300, false);
    setRect(source.get(), 0, 0, 300, 300, 0xFFFFFFFF);
    auto target = createImageBARGB(1, 1, true);
    // All 90000 pixels fall in the window, so the colour sums reach 255 × 255 × 90000, past 32
    // bits, and still give 255 after the division.
    boxBlur(target.get(), source.get(), 0, 0, 1, 1, 0, 0, 300, 300, 150, 150, 200, 200, 90000);
    EXPECT_EQ(getPixel(target.get(), 0, 0), 0xFFFFFFFFu);
}

// The divisor is taken whole: one past 32 bits is not its low word, and a blur far wider than its
// picture divides the window sums by the whole window, not by the part the picture covers.
TEST(BoxBlur, DivisorsPast32BitsAndWideWindowsOfSmallPictures)
{
    auto white = createImageBARGB(16, 16, false);
    setRect(white.get(), 0, 0, 16, 16, 0xFFFFFFFF);
    auto grey = createImageBS(16, 16);
    setRect(grey.get(), 0, 0, 16, 16, 0xFFFFFFFF);
    struct Case {
        int32_t radius;
        int64_t divisor;
        uint32_t argb;
        uint8_t grey;
    } cases[] = {
        { 2400, 23049601, 0, 0 },                       // 4801 x 4801: 256 x 255 / 23,049,601 is 0
        { 2400, (int64_t { 1 } << 32) + 1, 0, 0 },      // not 1
        { 2400, 65280, 0x01FFFFFF, 1 },                 // the sums themselves: 256 x 255
        { 20, 256, 0xFFFFFFFF, 255 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.divisor);
        auto argbOut = createImageBARGB(3, 3, true);
        // With centre 7 of a 16-pixel image, each radius puts the whole picture in every window,
        // so the sums are always 65280. The last case gives 65280 / 256 = 255.
        boxBlur(argbOut.get(), white.get(), 0, 0, 3, 3, 0, 0, 16, 16, 7, 7, c.radius, c.radius, c.divisor);
        auto greyOut = createImageBS(3, 3);
        boxBlur(greyOut.get(), grey.get(), 0, 0, 3, 3, 0, 0, 16, 16, 7, 7, c.radius, c.radius, c.divisor);
        EXPECT_EQ(getPixel(argbOut.get(), 1, 1), c.argb);
        EXPECT_EQ(greyOut->pixelAddress(1, 1)[0], c.grey);
    }
}
