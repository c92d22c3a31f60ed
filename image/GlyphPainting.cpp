#include "image/GlyphPainting.h"

#include "image/DrawingPrimitives.h"
#include "image/ImageBS.h"

namespace ruvo::image {

void paintGlyphMask(Image* dst, int32_t penX, int32_t penY, uint32_t color, const ImageBS* coverage)
{
    if (!dst || !coverage)
        return;
    // Coverage buffer pixel (0, 0) is coverage coordinate (-originX, -originY).
    int32_t left = -coverage->originX();
    int32_t top = -coverage->originY();
    // A pen far outside the image wraps rather than overflows; such a glyph lands nowhere visible.
    auto x = static_cast<int32_t>(static_cast<uint32_t>(penX) + static_cast<uint32_t>(left));
    auto y = static_cast<int32_t>(static_cast<uint32_t>(penY) + static_cast<uint32_t>(top));
    fillThroughMask(dst, x, y, left, top, coverage->width(), coverage->height(), color, coverage);
}

}
