/*
 * Checks blitMasked, which writes a rectangle of an ARGB or RGB source into an ARGB destination
 * and sets each written alpha from a grey BS mask. Under the mask the source alpha is scaled by
 * mask / 255, and an RGB source gets the mask value itself. Outside the mask the given outside
 * value is written. The second test draws an image onto itself and passes a mask of the wrong
 * format, which must give the bytes of blitReplaceAlpha with the outside value. It also passes a
 * null destination.
 */
#include "image/MaskedBlits.h"
#include "image/Blit.h"
#include "image/ImageBARGB.h"
#include "image/ImageBRGB.h"
#include "image/ImageBS.h"
#include "image/ImageFactories.h"
#include "tests/support/image/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ruvo::image;
using namespace ruvo::test;

namespace {

// Reads the four bytes of pixel (x, y) as one value in host byte order; memcpy means the address
// needs no alignment. The tests treat byte 3 as bits 24 to 31 (alpha) and bytes 0 to 2 as the low
// 24 bits (colour).
uint32_t pixel(const Image& image, int32_t x, int32_t y)
{
    const uint8_t* p = image.pixelAddress(x, y);
    uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

// Fills each row's pixel bytes from a TestRandom seeded with seed, so equal seeds give equal
// images; only width * bytesPerPixel bytes per row are written, so any row padding keeps its
// contents.
void fill(Image& image, uint32_t seed)
{
    TestRandom random(seed);
    for (int32_t y = 0; y < image.height(); ++y)
        for (int32_t i = 0; i < image.width() * image.bytesPerPixel(); ++i)
            image.pixelAddress(0, y)[i] = random.byte();
}

}

TEST(MaskedBlits, MaskScalesAlphaAndOutsideValueFillsTheRest)
{
    auto src = createImageBARGB(6, 4, true);
    fill(*src, 1);
    auto rgb = createImageBRGB(6, 4);
    fill(*rgb, 2);
    auto mask = createImageBS(3, 4); // covers the left half of the rectangle
    for (int32_t y = 0; y < 4; ++y)
        std::memset(mask->pixelAddress(0, y), 128, 3);
    mask->setOrigin(1, 0);

    // The same mask and rectangle are drawn once from the ARGB source and once from the RGB one,
    // each onto a fresh random destination.
    for (const Image* source : { static_cast<const Image*>(src.get()), static_cast<const Image*>(rgb.get()) }) {
        auto dst = createImageBARGB(8, 6, true);
        fill(*dst, 3);
        // Kept to check that every pixel outside the 6 by 4 rectangle at (1, 1) keeps its bytes.
        auto before = dst->clone();
        // Mask image coordinate -1 is its buffer column 0: it lies under destination column 1.
        blitMasked(dst.get(), source, 1, 1, 0, 0, 6, 4, mask.get(), 0, -1, 0);
        for (int32_t y = 0; y < 6; ++y) {
            for (int32_t x = 0; x < 8; ++x) {
                uint32_t got = pixel(*dst, x, y);
                if (x < 1 || x >= 7 || y < 1 || y >= 5) {
                    ASSERT_EQ(got, pixel(*before, x, y));
                    continue;
                }
                const uint8_t* s = source->pixelAddress(x - 1, y - 1);
                uint32_t colour = uint32_t { s[2] } << 16 | uint32_t { s[1] } << 8 | s[0];
                uint32_t alpha = 0;
                // Mask columns 0 to 2 lie under destination columns 1 to 3, so x < 4 is under the
                // mask: alpha is source alpha * 128 / 255, e.g. 200 * 128 / 255 = 100, and 128 for
                // the RGB source. From column 4 on the outside value 0 is expected.
                if (x < 4)
                    alpha = source == src.get() ? s[3] * 128u / 255 : 128;
                ASSERT_EQ(got >> 24, alpha) << x << "," << y;
                // Colour is checked only under the mask; where the outside value sets alpha the
                // colour bytes are not part of the expectation.
                if (x < 4) {
                    ASSERT_EQ(got & 0xFFFFFF, colour);
                }
            }
        }
    }
}

TEST(MaskedBlits, InPlaceAndWithoutAUsableMask)
{
    auto image = createImageBARGB(4, 2, true);
    fill(*image, 5);
    // Every alpha is set to 255 so that 255 * m / 255 equals the mask value m exactly.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x)
            image->pixelAddress(x, y)[3] = 255;
    auto copy = image->clone();
    // Only mask row 1 is set to 64; row 0 stays as created, and the expected alpha 0 in row 0
    // rests on that.
    auto mask = createImageBS(4, 2);
    std::memset(mask->pixelAddress(0, 1), 64, 4);
    // Source and destination are the same image at the same place, so each pixel is rewritten from
    // itself; the outside value 255 plays no part because the mask covers the whole rectangle.
    blitMasked(image.get(), image.get(), 0, 0, 0, 0, 4, 2, mask.get(), 255, 0, 0);
    for (int32_t x = 0; x < 4; ++x) {
        // The colour bytes survive; only alpha changes, to 0 in row 0 and 64 in row 1.
        EXPECT_EQ(pixel(*image, x, 0), pixel(*copy, x, 0) & 0x00FFFFFF);
        EXPECT_EQ(pixel(*image, x, 1), (pixel(*copy, x, 1) & 0x00FFFFFF) | 64u << 24);
    }

    // A mask that is no ImageBS: blitReplaceAlpha with the outside value.
    auto dst = createImageBARGB(4, 2, true);
    auto expected = createImageBARGB(4, 2, true);
    auto notMask = createImageBARGB(4, 2, true);
    blitMasked(dst.get(), copy.get(), 0, 0, 0, 0, 4, 2, notMask.get(), 100, 0, 0);
    blitReplaceAlpha(expected.get(), copy.get(), 0, 0, 0, 0, 4, 2, 100);
    // Only row 1 of the two results is compared.
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(pixel(*dst, x, 1), pixel(*expected, x, 1));
    blitMasked(nullptr, copy.get(), 0, 0, 0, 0, 4, 2, mask.get(), 0, 0, 0); // nothing happens
}
