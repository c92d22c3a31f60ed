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
    fillThroughMask(dst, penX + left, penY + top, left, top, coverage->width(), coverage->height(), color, coverage);
}

}
