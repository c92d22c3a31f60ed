/*
 * Clips fills and blits to what can actually be written. Coordinates first get the destination
 * origin added. Then cutRun trims each axis against the clip rectangle, which is itself limited to
 * the pixel array. A blit trims the destination first and then the source array, and each cut
 * moves the other side's positions by the same amount. All sums are 64-bit, so inputs near the
 * int32 range cannot wrap.
 */
#include "image/ImageClip.h"

#include "image/Image.h"

#include <algorithm>

namespace ruvo::image {

namespace {

// The part of the clip rectangle that lies inside the pixel array. A clip rectangle may reach past
// the array after a crop or a direct assignment; writes must not.
struct Span {
    int64_t low;
    int64_t high;
};

// Example: a clip at x = -5 with width 20 on an image 10 wide gives the span [0, 10).
Span horizontalClip(const Image& image)
{
    const auto& clip = image.clipRect();
    return { std::max<int64_t>(clip.x, 0), std::min<int64_t>(int64_t { clip.x } + clip.width, image.width()) };
}

Span verticalClip(const Image& image)
{
    const auto& clip = image.clipRect();
    return { std::max<int64_t>(clip.y, 0), std::min<int64_t>(int64_t { clip.y } + clip.height, image.height()) };
}

}

bool clipFillRect(const Image& image, int32_t& x, int32_t& y, int32_t& width, int32_t& height)
{
    int64_t px = int64_t { x } + image.originX();
    int64_t py = int64_t { y } + image.originY();
    int64_t w = width;
    int64_t h = height;
    // Example: x = 10 with width -4 becomes px = 6 and w = 4, which covers columns 6 to 9.
    if (w < 0) {
        px += w;
        w = -w;
    }
    if (h < 0) {
        py += h;
        h = -h;
    }
    Span across = horizontalClip(image);
    w = cutRun(px, w, across.low, across.high);
    if (w <= 0)
        return false;
    Span down = verticalClip(image);
    h = cutRun(py, h, down.low, down.high);
    if (h <= 0)
        return false;
    // The narrowing casts cannot lose bits: each position lies at or after a low of at least 0,
    // and each size ends at or before a high no larger than the image size.
    x = static_cast<int32_t>(px);
    y = static_cast<int32_t>(py);
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

bool clipBlitRects(const Image& dst, const Image& src, int32_t& dx, int32_t& dy, int32_t& sx, int32_t& sy, int32_t& width,
    int32_t& height)
{
    int64_t pdx = int64_t { dx } + dst.originX();
    int64_t pdy = int64_t { dy } + dst.originY();
    int64_t psx = sx;
    int64_t psy = sy;
    Span across = horizontalClip(dst);
    // psx travels with pdx, so cutting the left edge of the destination skips the same number of
    // source columns.
    int64_t w = cutRun(pdx, width, across.low, across.high, psx);
    if (w <= 0)
        return false;
    Span down = verticalClip(dst);
    int64_t h = cutRun(pdy, height, down.low, down.high, psy);
    if (h <= 0)
        return false;
    // The source origin is added only after the destination cut, because the source is bounded in
    // buffer coordinates. Example: pdx = 0, psx = -3, w = 10 becomes psx = 0, pdx = 3, w = 7.
    psx += src.originX();
    psy += src.originY();
    w = cutRun(psx, w, 0, src.width(), pdx);
    if (w <= 0)
        return false;
    h = cutRun(psy, h, 0, src.height(), pdy);
    if (h <= 0)
        return false;
    dx = static_cast<int32_t>(pdx);
    dy = static_cast<int32_t>(pdy);
    sx = static_cast<int32_t>(psx);
    sy = static_cast<int32_t>(psy);
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

}
