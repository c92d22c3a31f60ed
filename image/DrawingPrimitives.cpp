/*
 * Implements single-pixel reads and writes, rectangle fills and masked fills on BRGB, BARGB and BS
 * images. Reads map coordinates through pixelInArray and ignore the clip. Writes first pass
 * through pixelInClip, clipFillRect or clipBlitRects, so every later pixelAddress call receives
 * buffer positions. Rectangles go on to the row kernels or to fillRectNormal, while single pixels
 * and masked fills blend inline with mixFloor and the NormalBlend helpers. The grey rule in
 * rgbToGrey serves every BS write and getPixelGray.
 */
#include "image/DrawingPrimitives.h"

#include "image/BlitPixels.h"
#include "image/Color.h"
#include "image/CpuFeatures.h"
#include "image/FillKernels.h"
#include "image/FillRectBlendMode.h"
#include "image/Image.h"
#include "image/ImageClip.h"
#include "image/NormalBlend.h"
#include "image/PixelFormat.h"

#include <algorithm>
#include <cstring>

namespace ruvo::image {

namespace {

using detail::loadArgb;
using detail::mixFloor;
using detail::storeArgb;

// Buffer position of an image point inside the pixel array; false outside it.
bool pixelInArray(const Image& image, int32_t x, int32_t y, int32_t& bx, int32_t& by)
{
    // The sum is done in 64 bits so that a coordinate near INT32_MAX plus a positive origin cannot
    // wrap; it simply fails the bounds test.
    int64_t px = int64_t { x } + image.originX();
    int64_t py = int64_t { y } + image.originY();
    if (px < 0 || py < 0 || px >= image.width() || py >= image.height())
        return false;
    bx = static_cast<int32_t>(px);
    by = static_cast<int32_t>(py);
    return true;
}

// Buffer position of an image point inside the clip rectangle (and the array); false elsewhere.
bool pixelInClip(const Image& image, int32_t x, int32_t y, int32_t& bx, int32_t& by)
{
    // Running a 1 x 1 rectangle through clipFillRect gives single pixels the same clip as the
    // rectangle fills; on success bx and by hold the buffer position that pixelAddress takes.
    int32_t w = 1;
    int32_t h = 1;
    bx = x;
    by = y;
    return clipFillRect(image, bx, by, w, h);
}

uint32_t rgbToGrey(uint32_t b, uint32_t g, uint32_t r)
{
    // The weights 1, 4 and 2 sum to 7, so the result stays within 0..255: white gives 1785 / 7 =
    // 255, and pure red gives 510 / 7 = 72.
    return (b + 4 * g + 2 * r) / 7;
}

}

uint8_t greyValue(uint32_t color)
{
    return static_cast<uint8_t>(rgbToGrey(color & 0xFF, color >> 8 & 0xFF, color >> 16 & 0xFF));
}

uint32_t getPixel(const Image* image, int32_t x, int32_t y)
{
    int32_t bx;
    int32_t by;
    if (!image || !pixelInArray(*image, x, y, bx, by))
        return 0;
    const uint8_t* p = image->pixelAddress(bx, by);
    switch (image->format()) {
    case PixelFormat::BRGB:
        return 0xFF000000u | detail::loadRgb(p);
    case PixelFormat::BARGB:
        return loadArgb(p);
    case PixelFormat::BS:
        // Multiplying by 0x010101 copies the byte into blue, green and red, so the value 0x80
        // reads as 0xFF808080.
        return 0xFF000000u | p[0] * 0x010101u;
    default:
        return 0;
    }
}

uint32_t getPixelRGB(const Image* image, int32_t x, int32_t y)
{
    return getPixel(image, x, y) & 0x00FFFFFFu;
}

uint32_t getPixelAlpha(const Image* image, int32_t x, int32_t y)
{
    return getPixel(image, x, y) >> 24;
}

uint32_t getPixelGray(const Image* image, int32_t x, int32_t y)
{
    uint32_t pixel = getPixel(image, x, y);
    if (pixel == 0)
        return 0;
    return greyValue(pixel);
}

void setPixel(Image* image, int32_t x, int32_t y, uint32_t color)
{
    int32_t bx;
    int32_t by;
    if (!image || !pixelInClip(*image, x, y, bx, by))
        return;
    uint8_t* p = image->pixelAddress(bx, by);
    switch (image->format()) {
    case PixelFormat::BRGB:
        detail::storeRgb(p, color);
        break;
    case PixelFormat::BARGB:
        storeArgb(p, color);
        break;
    case PixelFormat::BS:
        p[0] = greyValue(color);
        break;
    default:
        break;
    }
}

void setPixelRGB(Image* image, int32_t x, int32_t y, uint32_t color)
{
    int32_t bx;
    int32_t by;
    if (!image || !pixelInClip(*image, x, y, bx, by))
        return;
    PixelFormat format = image->format();
    // BS is left unchanged here; on BARGB only the three colour bytes are written, so the alpha
    // byte stays.
    if (format == PixelFormat::BRGB || format == PixelFormat::BARGB)
        detail::storeRgb(image->pixelAddress(bx, by), color);
}

void setPixelAlpha(Image* image, int32_t x, int32_t y, int32_t alpha)
{
    int32_t bx;
    int32_t by;
    if (!image || !pixelInClip(*image, x, y, bx, by) || image->format() != PixelFormat::BARGB)
        return;
    // Byte 3 of an ARGB pixel holds the alpha; the clamp turns 300 into 255 and -4 into 0.
    image->pixelAddress(bx, by)[3] = static_cast<uint8_t>(std::clamp(alpha, 0, 255));
}

void drawPixel(Image* image, int32_t x, int32_t y, uint32_t color)
{
    int32_t bx;
    int32_t by;
    if (!image || !pixelInClip(*image, x, y, bx, by))
        return;
    uint32_t a = color >> 24;
    uint8_t* p = image->pixelAddress(bx, by);
    switch (image->format()) {
    case PixelFormat::BARGB: {
        uint32_t out = color;
        if (a != 255)
            blendArgbOverArgb(out, loadArgb(p), color);
        storeArgb(p, out);
        break;
    }
    case PixelFormat::BRGB: {
        // gl::blendArgbOverRgb takes its source as bytes, so the colour is first laid out as a
        // 4-byte ARGB pixel.
        uint8_t source[4];
        storeArgb(source, color);
        gl::blendArgbOverRgb(p, source);
        break;
    }
    case PixelFormat::BS:
        if (a == 255) {
            p[0] = greyValue(color);
        } else {
            // The single grey byte stands in for all three destination channels. Each colour
            // channel is mixed into it, and the result is reduced to grey again: with d = 0, the
            // colour 0x80FF0000 gives channels 0, 0 and 127, so the pixel becomes 254 / 7 = 36.
            uint32_t d = p[0];
            p[0] = static_cast<uint8_t>(rgbToGrey(mixFloor(d, color & 0xFF, a), mixFloor(d, color >> 8 & 0xFF, a),
                mixFloor(d, color >> 16 & 0xFF, a)));
        }
        break;
    default:
        break;
    }
}

void fillRect(Image* image, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color)
{
    // Alpha is tested before clipping. fillRectNormal expects a rectangle that is already clipped
    // and given in buffer coordinates, which clipFillRect provides.
    if (!image || isInvisible(color) || !clipFillRect(*image, x, y, width, height))
        return;
    fillRectNormal(FillRequest { image, x, y, width, height, color });
}

void setRect(Image* image, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color)
{
    if (!image || !clipFillRect(*image, x, y, width, height))
        return;
    // x and y are buffer coordinates from this point on.
    uint8_t* first = image->pixelAddress(x, y);
    int32_t stride = image->stride();
    switch (image->format()) {
    case PixelFormat::BRGB:
        fillRowsSolid24(first, stride, width, height, color);
        break;
    case PixelFormat::BARGB:
        fillRowsSolid32(first, stride, width, height, color);
        break;
    case PixelFormat::BS:
        for (int32_t row = 0; row < height; ++row, first += stride)
            std::memset(first, greyValue(color), static_cast<size_t>(width));
        break;
    default:
        break;
    }
}

void fillRectKeepAlpha(Image* image, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color)
{
    if (!image || isInvisible(color))
        return;
    PixelFormat format = image->format();
    if (format == PixelFormat::BRGB) {
        // An RGB pixel has no alpha byte to keep, so the ordinary fill gives the same result.
        fillRect(image, x, y, width, height, color);
        return;
    }
    if (format != PixelFormat::BARGB || !clipFillRect(*image, x, y, width, height))
        return;
    uint32_t a = color >> 24;
    uint8_t* row = image->pixelAddress(x, y);
    int32_t stride = image->stride();
    for (int32_t j = 0; j < height; ++j, row += stride) {
        uint8_t* p = row;
        for (int32_t i = 0; i < width; ++i, p += 4) {
            if (a == 255) {
                detail::storeRgb(p, color);
            } else {
                // With d = 0, s = 255 and a = 128 this gives 255 * 128 / 256 = 127.5, floored to
                // 127; byte 3 is never written.
                p[0] = mixFloor(p[0], color & 0xFF, a);
                p[1] = mixFloor(p[1], color >> 8 & 0xFF, a);
                p[2] = mixFloor(p[2], color >> 16 & 0xFF, a);
            }
        }
    }
}

void invertRect(Image* image, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!image || !clipFillRect(*image, x, y, width, height))
        return;
    PixelFormat format = image->format();
    uint8_t* row = image->pixelAddress(x, y);
    int32_t stride = image->stride();
    if (format == PixelFormat::BRGB) {
        // Every byte of the row is a colour byte; the compiler turns this into word-wide XORs.
        size_t bytes = static_cast<size_t>(width) * 3;
        for (int32_t j = 0; j < height; ++j, row += stride)
            for (size_t i = 0; i < bytes; ++i)
                row[i] = static_cast<uint8_t>(~row[i]);
    } else if (format == PixelFormat::BARGB) {
        for (int32_t j = 0; j < height; ++j, row += stride)
            for (int32_t i = 0; i < width; ++i)
                storeArgb(row + 4 * i, loadArgb(row + 4 * i) ^ 0x00FFFFFFu);
    }
}

void drawRectFrame(Image* image, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color)
{
    // In 64 bits, a negative size can be folded into the origin without overflow: x = 10 with
    // width = -4 becomes left 6 and w 4, covering columns 6 to 9.
    int64_t left = x;
    int64_t top = y;
    int64_t w = width;
    int64_t h = height;
    if (w < 0) {
        left += w;
        w = -w;
    }
    if (h < 0) {
        top += h;
        h = -h;
    }
    // The last column and row must fit in int32_t for the casts in run; a zero size draws nothing.
    if (w == 0 || h == 0 || left + w - 1 > INT32_MAX || top + h - 1 > INT32_MAX || left < INT32_MIN || top < INT32_MIN)
        return;
    // Each piece goes through fillRect, so it gets fillRect's clipping, transparency test and
    // compositing.
    auto run = [&](int64_t rx, int64_t ry, int64_t rw, int64_t rh) {
        if (rw > 0 && rh > 0)
            fillRect(image, static_cast<int32_t>(rx), static_cast<int32_t>(ry), static_cast<int32_t>(rw),
                static_cast<int32_t>(rh), color);
    };
    run(left, top, w, 1);
    run(left, top + h - 1, w, 1);
    // The side columns start one row below the top and span h - 2 rows, so they stay clear of the
    // top and bottom rows. For h of 1 or 2 that height is 0 or less, and run skips the sides.
    run(left, top + 1, 1, h - 2);
    run(left + w - 1, top + 1, 1, h - 2);
}

namespace {

// fillThroughMask per destination layout and path; Mmx selects the rules of the SIMD kernel
// (m = 0 leaves the pixel, m = 255 stores the colour) for an opaque colour on RGB.
template<bool Argb, bool Opaque, bool Mmx>
void fillThroughMaskRows(uint8_t* dstRow, int32_t dstStride, const uint8_t* maskRow, int32_t maskStride, int32_t width,
    int32_t height, uint32_t color)
{
    uint32_t a = color >> 24;
    const uint32_t s[3] = { color & 0xFF, color >> 8 & 0xFF, color >> 16 & 0xFF };
    for (int32_t j = 0; j < height; ++j, dstRow += dstStride, maskRow += maskStride) {
        uint8_t* p = dstRow;
        for (int32_t i = 0; i < width; ++i) {
            uint32_t m = maskRow[i];
            if constexpr (Argb) {
                uint32_t out;
                if constexpr (Opaque)
                    blendRgbOverArgbAlpha(static_cast<uint8_t>(m), out, loadArgb(p), color);
                else
                    blendArgbOverArgbAlpha(static_cast<uint8_t>(m), out, loadArgb(p), color);
                storeArgb(p, out);
                p += 4;
            } else {
                // A translucent colour scales the mask by its alpha: m = 128 and a = 128 give
                // 16384 / 255 = 64.
                uint32_t w = Opaque ? m : m * a / 255;
                if constexpr (Mmx) {
                    // mixFloor at weight 255 stops short of the colour (d = 0 and s = 255 give
                    // 254). This path therefore stores the colour exactly at full coverage and
                    // leaves zero coverage untouched.
                    if (m == 255) {
                        detail::storeRgb(p, color);
                        p += 3;
                        continue;
                    }
                    if (m == 0) {
                        p += 3;
                        continue;
                    }
                }
                p[0] = mixFloor(p[0], s[0], w);
                p[1] = mixFloor(p[1], s[1], w);
                p[2] = mixFloor(p[2], s[2], w);
                p += 3;
            }
        }
    }
}

}

void fillThroughMask(Image* image, int32_t x, int32_t y, int32_t maskX, int32_t maskY, int32_t width, int32_t height,
    uint32_t color, const Image* mask)
{
    if (!image || !mask || isInvisible(color) || mask->format() != PixelFormat::BS)
        return;
    PixelFormat format = image->format();
    if (format != PixelFormat::BRGB && format != PixelFormat::BARGB)
        return;
    // clipBlitRects clips the destination and mask rectangles together. It moves both corners to
    // buffer positions and gives them one shared width and height, so the two row pointers advance
    // in step.
    if (!clipBlitRects(*image, *mask, x, y, maskX, maskY, width, height))
        return;
    uint8_t* dstRow = image->pixelAddress(x, y);
    int32_t dstStride = image->stride();
    const uint8_t* maskRow = mask->pixelAddress(maskX, maskY);
    int32_t maskStride = mask->stride();
    bool opaque = color >> 24 == 255;
    // The generic lambda accepts each template instantiation as a function and calls it with the
    // shared arguments.
    auto run = [&](auto kernel) { kernel(dstRow, dstStride, maskRow, maskStride, width, height, color); };
    if (format == PixelFormat::BARGB) {
        if (opaque)
            run(fillThroughMaskRows<true, true, false>);
        else
            run(fillThroughMaskRows<true, false, false>);
    } else if (!opaque) {
        // A translucent colour on RGB always takes the per-byte rules, whatever mmxKernelsEnabled
        // reports.
        run(fillThroughMaskRows<false, false, false>);
    } else if (mmxKernelsEnabled()) {
        run(fillThroughMaskRows<false, true, true>);
    } else {
        run(fillThroughMaskRows<false, true, false>);
    }
}

}
