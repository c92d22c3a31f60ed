#include "image/LineDrawing.h"

#include "image/Color.h"
#include "image/Image.h"
#include "image/BlitPixels.h"
#include "image/PixelFormat.h"

#include <algorithm>

namespace ruvo::image {

namespace {

using detail::loadArgb;
using detail::storeArgb;
using Wide = __int128;

// The line in buffer coordinates, 64-bit so that any two 32-bit end points plus origin fit.
struct LineRecord {
    int64_t x1;
    int64_t y1;
    int64_t x2;
    int64_t y2;
    uint32_t color;
};

enum class Rule { Paint, Add };

uint8_t sat(uint32_t v)
{
    return static_cast<uint8_t>(v > 255 ? 255 : v);
}

// The colour rule of each (operation, layout, path), applied to one pixel.
template<Rule R, bool Argb, bool Opaque>
inline void drawOne(uint8_t* p, uint32_t color)
{
    const uint32_t a = color >> 24;
    const uint32_t s[3] = { color & 0xFF, color >> 8 & 0xFF, color >> 16 & 0xFF };
    if constexpr (R == Rule::Paint) {
        if constexpr (Argb) {
            uint32_t out = color;
            if constexpr (!Opaque)
                blendArgbOverArgb(out, loadArgb(p), color);
            storeArgb(p, out);
        } else if constexpr (Opaque) {
            detail::storeRgb(p, color);
        } else {
            for (int c = 0; c < 3; ++c)
                p[c] = detail::mixFloor(p[c], s[c], a);
        }
    } else {
        if constexpr (Argb) {
            uint32_t da = p[3];
            for (int c = 0; c < 3; ++c)
                p[c] = sat((Opaque ? s[c] : s[c] * a / 255) + p[c] * da / 255);
            p[3] = 255;
        } else {
            for (int c = 0; c < 3; ++c)
                p[c] = sat(p[c] + (Opaque ? s[c] : s[c] * a / 255));
        }
    }
}

// ceil(n / d) and floor(n / d) for d > 0.
Wide floorDiv(Wide n, Wide d)
{
    Wide q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

Wide ceilDiv(Wide n, Wide d)
{
    return -floorDiv(-n, d);
}

// What the walker needs: the first pixel drawn, its byte steps, the error term and the count.
struct Walk {
    int64_t startX;
    int64_t startY;
    int64_t count;
    int64_t error;
    int64_t twiceMajor;
    int64_t twiceMinor;
    bool majorIsX;
    int minorSign;
};

// Plans the walk from the end point with the smaller major coordinate (P0), clipped by index: the
// first and last k whose pixel lies inside the inclusive bounds. False when nothing is drawn.
bool planWalk(const LineRecord& line, int64_t left, int64_t top, int64_t right, int64_t bottom, Walk& walk)
{
    int64_t dx = line.x2 - line.x1;
    int64_t dy = line.y2 - line.y1;
    if (dx == 0 && dy == 0)
        return false;
    bool majorIsX = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    // Major and minor coordinates of both ends; P0 is the end with the smaller major coordinate.
    int64_t a1 = majorIsX ? line.x1 : line.y1;
    int64_t b1 = majorIsX ? line.y1 : line.x1;
    int64_t a2 = majorIsX ? line.x2 : line.y2;
    int64_t b2 = majorIsX ? line.y2 : line.x2;
    if (a2 < a1) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    int64_t majorLow = majorIsX ? left : top;
    int64_t majorHigh = majorIsX ? right : bottom;
    int64_t minorLow = majorIsX ? top : left;
    int64_t minorHigh = majorIsX ? bottom : right;
    int64_t length = a2 - a1;
    int sigma = b2 >= b1 ? 1 : -1;
    int64_t across = (b2 - b1) * sigma;
    // Index range along the major axis.
    Wide kLow = std::max<Wide>(0, Wide { majorLow } - a1);
    Wide kHigh = std::min<Wide>(length, Wide { majorHigh } - a1);
    // Offset range m along the minor axis: sigma * m within [minorLow - b1, minorHigh - b1].
    Wide mLow = sigma > 0 ? Wide { minorLow } - b1 : Wide { b1 } - minorHigh;
    Wide mHigh = sigma > 0 ? Wide { minorHigh } - b1 : Wide { b1 } - minorLow;
    Wide twoL = Wide { 2 } * length;
    if (across == 0) {
        if (mLow > 0 || mHigh < 0)
            return false;
    } else {
        // m(k) = floor((2kc + L - 1) / 2L) is non-decreasing: m(k) >= mLow from the first k below,
        // m(k) <= mHigh up to the last.
        Wide twoC = Wide { 2 } * across;
        kLow = std::max(kLow, ceilDiv(twoL * mLow - length + 1, twoC));
        kHigh = std::min(kHigh, floorDiv(twoL * mHigh + length, twoC));
    }
    if (kLow > kHigh)
        return false;
    Wide m = floorDiv(Wide { 2 } * kLow * across + length - 1, twoL);
    int64_t startMajor = static_cast<int64_t>(a1 + kLow);
    int64_t startMinor = static_cast<int64_t>(b1 + sigma * m);
    walk.startX = majorIsX ? startMajor : startMinor;
    walk.startY = majorIsX ? startMinor : startMajor;
    walk.count = static_cast<int64_t>(kHigh - kLow + 1);
    // e = 2c (k + 1) - L (2m + 1); the next pixel steps across when e > 0.
    walk.error = static_cast<int64_t>(Wide { 2 } * across * (kLow + 1) - Wide { length } * (2 * m + 1));
    walk.twiceMajor = 2 * length;
    walk.twiceMinor = 2 * across;
    walk.majorIsX = majorIsX;
    walk.minorSign = sigma;
    return true;
}

template<Rule R, bool Argb, bool Opaque>
void walkLine(Image& image, const Walk& walk, uint32_t color)
{
    constexpr int pixelBytes = Argb ? 4 : 3;
    intptr_t stride = image.stride();
    intptr_t stepX = pixelBytes;
    intptr_t majorStep = walk.majorIsX ? stepX : stride;
    intptr_t minorStep = (walk.majorIsX ? stride : stepX) * walk.minorSign;
    uint8_t* p = image.pixelAddress(static_cast<int32_t>(walk.startX), static_cast<int32_t>(walk.startY));
    int64_t e = walk.error;
    for (int64_t n = walk.count;;) {
        drawOne<R, Argb, Opaque>(p, color);
        if (--n == 0)
            break;
        if (e > 0) {
            p += minorStep;
            e -= walk.twiceMajor;
        }
        p += majorStep;
        e += walk.twiceMinor;
    }
}

template<Rule R>
void drawLineWith(Image* image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color)
{
    if (!image || isInvisible(color))
        return;
    PixelFormat format = image->format();
    if (format != PixelFormat::BRGB && format != PixelFormat::BARGB)
        return;
    LineRecord line { int64_t { x1 } + image->originX(), int64_t { y1 } + image->originY(),
        int64_t { x2 } + image->originX(), int64_t { y2 } + image->originY(), color };
    // The clip rectangle within the pixel array, inclusive bounds.
    const auto& clip = image->clipRect();
    int64_t left = std::max<int64_t>(clip.x, 0);
    int64_t top = std::max<int64_t>(clip.y, 0);
    int64_t right = std::min<int64_t>(int64_t { clip.x } + clip.width, image->width()) - 1;
    int64_t bottom = std::min<int64_t>(int64_t { clip.y } + clip.height, image->height()) - 1;
    Walk walk;
    if (left > right || top > bottom || !planWalk(line, left, top, right, bottom, walk))
        return;
    bool opaque = color >> 24 == 255;
    if (format == PixelFormat::BRGB) {
        if (opaque)
            walkLine<R, false, true>(*image, walk, color);
        else
            walkLine<R, false, false>(*image, walk, color);
    } else {
        if (opaque)
            walkLine<R, true, true>(*image, walk, color);
        else
            walkLine<R, true, false>(*image, walk, color);
    }
}

}

void drawLine(Image* image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color)
{
    drawLineWith<Rule::Paint>(image, x1, y1, x2, y2, color);
}

void drawLineAdd(Image* image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color)
{
    drawLineWith<Rule::Add>(image, x1, y1, x2, y2, color);
}

}
