#include "image/DrawingPrimitives.h"

#include "image/FillKernels.h"
#include "image/Image.h"
#include "image/ImageClip.h"
#include "image/PixelFormat.h"

#include <cstring>

namespace ruvo::image {

namespace {

uint8_t greyOf(uint32_t color)
{
    uint32_t b = color & 0xFF;
    uint32_t g = color >> 8 & 0xFF;
    uint32_t r = color >> 16 & 0xFF;
    return static_cast<uint8_t>((b + 4 * g + 2 * r) / 7);
}

}

void setRect(Image* dst, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color)
{
    if (!dst || !clipFillRect(*dst, x, y, width, height))
        return;
    uint8_t* first = dst->pixelAddress(x, y);
    int32_t stride = dst->stride();
    switch (dst->format()) {
    case PixelFormat::BRGB:
        fillRowsSolid24(first, stride, width, height, color);
        break;
    case PixelFormat::BARGB:
        fillRowsSolid32(first, stride, width, height, color);
        break;
    case PixelFormat::BS:
        for (int32_t row = 0; row < height; ++row, first += stride)
            std::memset(first, greyOf(color), static_cast<size_t>(width));
        break;
    default:
        break;
    }
}

}
