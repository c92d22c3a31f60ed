/*
 * Pixel addressing, cropping and copying for bitmaps whose pixels sit at firstRow + y * stride + x
 * * bytesPerPixel. Subclasses' clone() methods make a new image of the same size and call
 * copyInto.
 */
#include "image/ImageBitmap.h"

#include <algorithm>
#include <cstring>

namespace ruvo::image {

ImageBitmap::ImageBitmap(ImageMemoryPtr& holder, uint8_t* firstRow, int32_t width, int32_t height, int32_t originX,
    int32_t originY, int32_t stride, int32_t bytesPerPixel)
    : Image(holder, firstRow, width, height, originX, originY)
    , m_stride(stride)
    , m_bytesPerPixel(bytesPerPixel)
{
}

uint8_t* ImageBitmap::pixelAddress(int32_t x, int32_t y) const
{
    return firstRow() + static_cast<intptr_t>(x) * m_bytesPerPixel + static_cast<intptr_t>(y) * m_stride;
}

// Each edge is clamped to [0, size]. For example, width 100 with r.x = -10 and r.width = 30 gives
// x0 = 0 and x1 = 20. A rectangle that covers the whole array leaves the image unchanged. One with
// no area leaves a 0 x 0 array at the old firstRow.
void ImageBitmap::crop(const Rect& r)
{
    // 64-bit sums: a rectangle near the int range must not wrap.
    auto low = [](int64_t v, int32_t size) { return v < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(v, size)); };
    int32_t x0 = low(r.x, width());
    int32_t y0 = low(r.y, height());
    int32_t x1 = low(int64_t { r.x } + r.width, width());
    int32_t y1 = low(int64_t { r.y } + r.height, height());
    if (x0 == 0 && y0 == 0 && x1 == width() && y1 == height())
        return;
    if (x0 < x1 && y0 < y1)
        setArray(pixelAddress(x0, y0), x1 - x0, y1 - y0);
    else
        setArray(firstRow(), 0, 0);
}

void ImageBitmap::copyInto(ImageBitmap& copy, size_t rowBytes) const
{
    // Rows are addressed through rowAddress on both sides, so a negative stride is followed and
    // only the rowBytes of pixel data are copied. Row padding is not copied.
    for (int32_t y = 0; y < height(); ++y)
        std::memcpy(copy.rowAddress(y), rowAddress(y), rowBytes);
    copy.setOrigin(originX(), originY());
    copy.setClipRect(clipRect());
}

}
