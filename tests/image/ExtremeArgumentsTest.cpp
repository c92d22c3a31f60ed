/*
 * Runs 6000 seeded rounds, each building guarded destination, source, second-source and mask
 * images, sometimes moving origins or setting a clip rectangle to extreme values, then calling one
 * group of drawing, blit, blur, fade, noise or colour operations picked by n % 16. After each
 * round the canaries around the destination and source must be intact. Every argument comes from
 * one seeded TestRandom, so the case number in a failure message is enough to replay that exact
 * round.
 */
#include "image/BlendNoise.h"
#include "image/BoxBlur.h"
#include "image/ColorAdjust.h"
#include "image/CrossFade.h"
#include "image/DrawingPrimitives.h"
#include "image/ImageBitmap.h"
#include "image/LineDrawing.h"
#include "image/MaskedBlits.h"
#include "image/PixelFormat.h"
#include "image/WaveBlit.h"
#include "tests/support/image/ImageFixtures.h"

#include <gtest/gtest.h>

using namespace ruvo::image;
using namespace ruvo::test;

// Every operation with coordinates, sizes, radii and origins from the ends of the 32-bit range:
// nothing outside the pixel arrays is written and nothing overflows (the sanitizers watch).
TEST(ExtremeArguments, StayInsideTheImages)
{
    // Both ends of int32_t, the values one step inside them, large magnitudes and small values
    // near zero, so sums such as x + width or origin plus coordinate overflow unless an operation
    // clamps before adding.
    const int32_t values[] = { INT32_MIN, INT32_MIN + 1, -100000, -7, -1, 0, 1, 3, 9, 100000, INT32_MAX - 1, INT32_MAX };
    TestRandom random(77);
    // Picks one of the twelve table entries by next() modulo the table size, so every entry can
    // come up on every call.
    auto any = [&] { return values[random.next() % std::size(values)]; };
    // Gives -3 to 5: next() % 9 is 0..8, minus 3. Radii use small() + 4 (1 to 9) and round-rect
    // sizes small() + 6 (3 to 11), so the shape stays tiny while its position is extreme.
    auto small = [&] { return static_cast<int32_t>(random.next() % 9) - 3; };
    const PixelFormat formats[] = { PixelFormat::BRGB, PixelFormat::BARGB, PixelFormat::BS };
    for (int n = 0; n < 6000; ++n) {
        // The formats cycle with n, n / 3 and n / 9, so every 27 rounds each pairing of
        // destination, source and other format is met; the fourth argument, the bottom-up flag as
        // in the other fixture uses, is set on every fourth destination.
        GuardedImage dst(formats[n % 3], 7, 5, n % 4 == 0, 2);
        GuardedImage src(formats[(n / 3) % 3], 6, 4, false, 2);
        GuardedImage other(formats[(n / 9) % 3], 5, 6, false, 2);
        GuardedImage mask(PixelFormat::BS, 4, 4, false, 2);
        dst.randomize(n);
        src.randomize(n + 1);
        other.randomize(n + 2);
        mask.randomize(n + 3);
        // Every fifth round puts both origins at table values, so the origin translation itself
        // runs at the range limits.
        if (n % 5 == 0) {
            dst.image().setOrigin(any(), any());
            src.image().setOrigin(any(), any());
        }
        // Every seventh round also sets a clip rectangle from the table, which can have a negative
        // or overflowing width and height.
        if (n % 7 == 0)
            dst.image().setClipRect({ any(), any(), any(), any() });
        Image* d = &dst.image();
        const Image* s = &src.image();
        uint32_t color = random.next();
        // Each of the 16 cases runs 375 times over the 6000 rounds, under rotating formats, flags
        // and origins.
        switch (n % 16) {
        case 0:
            drawLine(d, any(), any(), any(), any(), color);
            drawLineAdd(d, any(), any(), any(), any(), color);
            break;
        case 1:
            fillRect(d, any(), any(), any(), any(), color);
            fillRectKeepAlpha(d, any(), any(), any(), any(), color);
            invertRect(d, any(), any(), any(), any());
            drawRectFrame(d, any(), any(), any(), any(), color);
            break;
        case 2:
            drawCircle(d, any(), any(), small() + 4, color);
            fillCircle(d, any(), any(), small() + 4, color);
            break;
        case 3: {
            // The frame call takes an array of colours; all twelve entries are the same.
            const uint32_t colors[12] = { color, color, color, color, color, color, color, color, color, color, color, color };
            fillRoundRect(d, any(), any(), small() + 6, small() + 6, any(), color);
            drawRoundRectFrame(d, any(), any(), small() + 6, small() + 6, small() + 3, any(), colors);
            break;
        }
        case 4:
            fillThroughMask(d, any(), any(), any(), any(), any(), any(), color, &mask.image());
            setPixel(d, any(), any(), color);
            drawPixel(d, any(), any(), color);
            break;
        case 5:
            // Case 5 sends the extremes to the rectangles and keeps the last arguments small; case
            // 6 swaps this, with a small source area near 9 x 9 at offsets of -3 to 5, so the blur
            // really touches pixels while its other arguments are extreme.
            boxBlur(d, s, any(), any(), any(), any(), any(), any(), any(), any(), any(), any(), small(), small(), any());
            break;
        case 6:
            boxBlur(d, s, small(), small(), 9, 9, small(), small(), 9, 9, any(), any(), any(), any(), any());
            break;
        case 7:
            blitHorizontalWave(d, s, any(), any(), any(), any(), any(), any(), any(), any(), any(), any(), any());
            break;
        case 8:
            // As with the blur, the horizontal wave takes extremes everywhere, while the vertical
            // one keeps its rectangle small so that its row loop runs over real pixels.
            blitVerticalWave(d, s, small(), small(), small(), small(), 8, 8, any(), any(), any(), small(), any());
            break;
        case 9:
            blitMasked(d, s, any(), any(), any(), any(), any(), any(), &mask.image(), any(), any(), any());
            break;
        case 10:
            crossFade(d, s, &other.image(), any(), any(), any(), any(), any(), any(), any(), any(), small() + 100);
            break;
        case 11:
            crossFadeMasked(d, s, &other.image(), small(), small(), any(), any(), any(), any(), 9, 9, &mask.image());
            break;
        case 12:
            crossFadeUnion(d, s, &other.image(), any(), any(), any(), any(), any(), any(), any(), any(), any());
            break;
        case 13:
            crossFadeUnion(d, s, &other.image(), small(), small(), small(), small(), small(), small(), 9, 9, 128);
            break;
        case 14:
            // The last argument runs 0 to 20 with n; the alpha variant uses fixed 24 and 20 with a
            // random seed.
            blendNoise(d, any(), any(), any(), any(), color, any(), any(), any(), any(), random.next(), n % 21);
            blendNoiseAlpha(d, any(), any(), any(), any(), color, any(), any(), any(), 24, random.next(), 20);
            break;
        case 15:
            adjustHsl(d, s, any(), any(), any(), any(), any(), any(), any(), any(), any());
            // Destination and source are the same image here, which covers the in-place path.
            colorizeHsl(d, d, any(), any(), any(), any(), any(), any(), any(), any(), any());
            tintMonochrome(d, s, any(), any(), any(), any(), any(), any(), color);
            break;
        }
        // The case number is printed so that a failing round can be replayed exactly from the
        // seeds.
        ASSERT_TRUE(dst.canariesIntact()) << "case " << n;
        ASSERT_TRUE(src.canariesIntact()) << "case " << n;
    }
}
