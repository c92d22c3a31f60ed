#include "ui/ShapeDrawing.h"

#include "image/FillRectBlendMode.h"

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

}
