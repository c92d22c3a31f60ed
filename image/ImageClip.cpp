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

// Cuts [pos, pos + size) to the span; returns the new size (at most 0: nothing left).
int64_t clipFill(int64_t& pos, int64_t size, Span span)
{
    if (pos < span.low) {
        size -= span.low - pos;
        pos = span.low;
    }
    if (pos + size > span.high)
        size = span.high - pos;
    return size;
}

// Cuts the destination run [dpos, dpos + size) to the span, moving the source position with it.
int64_t clipPair(int64_t& dpos, int64_t& spos, int64_t size, Span span)
{
    int64_t d = dpos - span.low;
    if (d < 0) {
        size += d;
        dpos -= d;
        spos -= d;
    }
    if (dpos + size > span.high)
        size = span.high - dpos;
    return size;
}

}

bool clipFillRect(const Image& image, int32_t& x, int32_t& y, int32_t& width, int32_t& height)
{
    int64_t px = int64_t { x } + image.originX();
    int64_t py = int64_t { y } + image.originY();
    int64_t w = width;
    int64_t h = height;
    if (w < 0) {
        px += w;
        w = -w;
    }
    if (h < 0) {
        py += h;
        h = -h;
    }
    w = clipFill(px, w, horizontalClip(image));
    if (w <= 0)
        return false;
    h = clipFill(py, h, verticalClip(image));
    if (h <= 0)
        return false;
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
    int64_t w = clipPair(pdx, psx, width, horizontalClip(dst));
    if (w <= 0)
        return false;
    int64_t h = clipPair(pdy, psy, height, verticalClip(dst));
    if (h <= 0)
        return false;
    psx += src.originX();
    psy += src.originY();
    w = clipPair(psx, pdx, w, Span { 0, src.width() });
    if (w <= 0)
        return false;
    h = clipPair(psy, pdy, h, Span { 0, src.height() });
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
