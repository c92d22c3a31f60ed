/*
 * Narrows shape geometry, computed in 64 bits, onto the 32-bit image primitives. A coordinate is
 * passed on only after it has been bounded or checked, so no int32 conversion here can wrap
 * around.
 */
#include "ui/ShapeDrawing.h"

#include "image/Blit.h"
#include "image/DrawingPrimitives.h"
#include "image/Image.h"

#include <algorithm>

namespace ruvo::qiv {

namespace {

// Far outside any image, yet with room to add a width without overflowing 32 bits.
constexpr int64_t CoordinateLimit = int64_t(1) << 29;

}

void fillBox(image::Image& target, int64_t x, int64_t y, int64_t width, int64_t height, uint32_t color)
{
    if (width <= 0 || height <= 0)
        return;
    // Clamps the edges rather than the size, so the visible part of the band stays in place. For
    // example, x = −2^40 with width 2^40 + 100 fills from −2^29 to 100, and the width then fits in
    // 32 bits.
    int64_t left = std::clamp(x, -CoordinateLimit, CoordinateLimit);
    int64_t top = std::clamp(y, -CoordinateLimit, CoordinateLimit);
    int64_t right = std::clamp(x + width, -CoordinateLimit, CoordinateLimit);
    int64_t bottom = std::clamp(y + height, -CoordinateLimit, CoordinateLimit);
    // A band lying wholly beyond the limit collapses to zero width here and is skipped.
    if (right <= left || bottom <= top)
        return;
    image::fillRect(&target, int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top), color);
}

void drawWholeImage(image::Image& target, const image::Image& source, int64_t x, int64_t y, int32_t opacity)
{
    // An image is skipped rather than clamped, because moving its origin would draw it in the
    // wrong place.
    if (x < -CoordinateLimit || x > CoordinateLimit || y < -CoordinateLimit || y > CoordinateLimit)
        return;
    image::drawImageWithOpacity(&target, &source, int32_t(x), int32_t(y), opacity);
}

int32_t pixelAlpha(const image::Image& image, int64_t x, int64_t y)
{
    // Coordinates beyond 32 bits are treated like points outside the pixel array.
    if (!fitsInt32(x) || !fitsInt32(y))
        return 0;
    return int32_t(image::getPixelAlpha(&image, int32_t(x), int32_t(y)));
}

}
