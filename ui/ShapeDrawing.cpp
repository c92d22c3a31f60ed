#include "ui/ShapeDrawing.h"

#include "image/Blit.h"
#include "image/FillRectBlendMode.h"
#include "image/Image.h"
#include "image/PixelFormat.h"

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
    int64_t left = std::clamp(x, -CoordinateLimit, CoordinateLimit);
    int64_t top = std::clamp(y, -CoordinateLimit, CoordinateLimit);
    int64_t right = std::clamp(x + width, -CoordinateLimit, CoordinateLimit);
    int64_t bottom = std::clamp(y + height, -CoordinateLimit, CoordinateLimit);
    if (right <= left || bottom <= top)
        return;
    image::fillRectBlendMode(&target, int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top), color, 0);
}

void drawWholeImage(image::Image& target, const image::Image& source, int64_t x, int64_t y, int32_t opacity)
{
    if (x < -CoordinateLimit || x > CoordinateLimit || y < -CoordinateLimit || y > CoordinateLimit)
        return;
    image::drawImageWithOpacity(&target, &source, int32_t(x), int32_t(y), opacity);
}

int32_t pixelAlpha(const image::Image& image, int64_t x, int64_t y)
{
    int64_t bx = x + image.originX();
    int64_t by = y + image.originY();
    if (bx < 0 || by < 0 || bx >= image.width() || by >= image.height())
        return 0;
    switch (image.format()) {
    case image::PixelFormat::BRGB:
    case image::PixelFormat::BS:
        return 255;
    case image::PixelFormat::BARGB:
        return image.pixelAddress(int32_t(bx), int32_t(by))[3];
    default:
        return 0;
    }
}

}
