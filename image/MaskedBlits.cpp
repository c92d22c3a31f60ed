/*
 * Implements the masked blits. Both public entry points feed maskedBlit, which moves every
 * rectangle into buffer coordinates. clipMaskedBlit then cuts the rectangle to the destination
 * clip and the source array, and paints the bands the mask misses through blitReplaceAlpha.
 * Finally maskRows runs over the part the mask covers. One MaskedRect carries the destination,
 * source and mask positions together, so every clip step shifts all three by the same amount.
 */
#include "image/MaskedBlits.h"

#include "image/Blit.h"
#include "image/Image.h"
#include "image/PixelFormat.h"

#include <algorithm>
#include <cstring>

namespace ruvo::image {

namespace {

// A masked blit after clipping, in buffer coordinates (64-bit so that no sum of a coordinate and
// an origin can wrap).
struct MaskedRect {
    // x, y are the destination, sx, sy the source and mx, my the mask, all in buffer coordinates;
    // w and h are shared by all three.
    int64_t x, y, sx, sy, w, h, mx, my;
};

// Half-open range [low, high) of buffer positions allowed along one axis.
struct Span {
    int64_t low;
    int64_t high;
};

// Cuts [pos, pos + size) to the span and moves the other two positions with it; returns the size.
int64_t clipAlong(int64_t& pos, int64_t& other1, int64_t& other2, int64_t size, Span span)
{
    // Moving the start by d shortens the run by d and keeps the three positions aligned, e.g. pos
    // -3, size 10, low 0 gives pos 0, size 7.
    if (pos < span.low) {
        int64_t d = span.low - pos;
        size -= d;
        pos += d;
        other1 += d;
        other2 += d;
    }
    // The result may be zero or negative when the run misses the span; callers treat size <= 0 as
    // nothing to draw.
    if (pos + size > span.high)
        size = span.high - pos;
    return size;
}

// Draws a band of the rectangle (buffer coordinates) with blitReplaceAlpha, which takes image
// coordinates again.
void replaceBand(Image* dst, const Image* src, const MaskedRect& r, int64_t left, int64_t top, int64_t w, int64_t h,
    int32_t opacity)
{
    // Empty bands are common: a band is zero wide whenever the mask reaches that edge.
    if (w <= 0 || h <= 0)
        return;
    // Subtracting the origins turns the buffer positions back into the image coordinates that
    // blitReplaceAlpha takes.
    blitReplaceAlpha(dst, src, static_cast<int32_t>(r.x + left - dst->originX()), static_cast<int32_t>(r.y + top - dst->originY()),
        static_cast<int32_t>(r.sx + left - src->originX()), static_cast<int32_t>(r.sy + top - src->originY()),
        static_cast<int32_t>(w), static_cast<int32_t>(h), opacity);
}

// Clips to the destination's clip rectangle (within its array) and to the source array; draws the
// parts outside the mask with the outside value and leaves r covering the part inside the mask.
bool clipMaskedBlit(Image* dst, const Image* src, const Image& mask, MaskedRect& r, int32_t outside)
{
    const auto& clip = dst->clipRect();
    // The clip rectangle is intersected with the pixel array, so the spans stay inside the buffer
    // even when the clip rectangle does not.
    Span columns { std::max<int64_t>(clip.x, 0), std::min<int64_t>(int64_t { clip.x } + clip.width, dst->width()) };
    Span rows { std::max<int64_t>(clip.y, 0), std::min<int64_t>(int64_t { clip.y } + clip.height, dst->height()) };
    r.w = clipAlong(r.x, r.sx, r.mx, r.w, columns);
    r.h = clipAlong(r.y, r.sy, r.my, r.h, rows);
    if (r.w <= 0 || r.h <= 0)
        return false;
    // Clipping to the source after the destination keeps the mask offset in step with both cuts.
    r.w = clipAlong(r.sx, r.x, r.mx, r.w, Span { 0, src->width() });
    r.h = clipAlong(r.sy, r.y, r.my, r.h, Span { 0, src->height() });
    if (r.w <= 0 || r.h <= 0)
        return false;
    // With no overlap with the mask, the whole clipped rectangle takes the outside opacity and
    // nothing is left for maskRows.
    if (r.mx + r.w <= 0 || r.my + r.h <= 0 || r.mx >= mask.width() || r.my >= mask.height()) {
        replaceBand(dst, src, r, 0, 0, r.w, r.h, outside);
        return false;
    }
    // Rows and columns of r that fall before or past the mask, e.g. my = -2, h = 10 and mask
    // height 6 give top 2, bottom 2, middle 6.
    int64_t top = std::max<int64_t>(0, -r.my);
    int64_t bottom = std::max<int64_t>(0, r.my + r.h - mask.height());
    int64_t left = std::max<int64_t>(0, -r.mx);
    int64_t right = std::max<int64_t>(0, r.mx + r.w - mask.width());
    int64_t middle = r.h - top - bottom;
    // The top and bottom bands span the full width, while the left and right bands cover only the
    // middle rows, so no pixel is painted twice.
    replaceBand(dst, src, r, 0, 0, r.w, top, outside);
    replaceBand(dst, src, r, 0, r.h - bottom, r.w, bottom, outside);
    replaceBand(dst, src, r, 0, top, left, middle, outside);
    replaceBand(dst, src, r, r.w - right, top, right, middle, outside);
    // Shrinking r to the mask-covered middle lets maskRows index mask rows and columns starting
    // inside the mask.
    r.x += left;
    r.sx += left;
    r.mx += left;
    r.y += top;
    r.sy += top;
    r.my += top;
    r.w -= left + right;
    r.h = middle;
    return true;
}

// table, when given, maps every mask value first.
template<int SrcBytes, bool Lut>
void maskRows(Image* dst, const Image* src, const Image& mask, const MaskedRect& r, const uint8_t* table)
{
    for (int64_t row = 0; row < r.h; ++row) {
        uint8_t* d = dst->pixelAddress(static_cast<int32_t>(r.x), static_cast<int32_t>(r.y + row));
        const uint8_t* s = src->pixelAddress(static_cast<int32_t>(r.sx), static_cast<int32_t>(r.sy + row));
        const uint8_t* m = mask.pixelAddress(static_cast<int32_t>(r.mx), static_cast<int32_t>(r.my + row));
        for (int64_t i = 0; i < r.w; ++i, d += 4, s += SrcBytes) {
            // Source channels are read into locals before any destination byte is written, which
            // lets dst and src be the same image and rectangle.
            uint8_t b = s[0], g = s[1], red = s[2];
            uint8_t weight = Lut ? table[m[i]] : m[i];
            // Truncating scale: source alpha 200 and weight 128 give 25600 / 255 = 100.
            uint8_t alpha = SrcBytes == 4 ? static_cast<uint8_t>(uint32_t { s[3] } * weight / 255) : weight;
            d[0] = b;
            d[1] = g;
            d[2] = red;
            d[3] = alpha;
        }
    }
}

}

namespace {

void maskedBlit(Image* dst, const Image* src, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width,
    int32_t height, const Image* mask, int32_t outsideValue, int32_t maskX, int32_t maskY, const uint8_t* table)
{
    if (!dst || !src)
        return;
    if (!mask || mask->format() != PixelFormat::BS) {
        blitReplaceAlpha(dst, src, x, y, sx, sy, width, height, outsideValue);
        return;
    }
    // Only the masked path clamps, e.g. 300 becomes 255 for every band drawn outside the mask.
    int32_t outside = std::clamp(outsideValue, 0, 255);
    MaskedRect r { int64_t { x } + dst->originX(), int64_t { y } + dst->originY(), int64_t { sx } + src->originX(),
        int64_t { sy } + src->originY(), width, height, int64_t { maskX } + mask->originX(),
        int64_t { maskY } + mask->originY() };
    if (!clipMaskedBlit(dst, src, *mask, r, outside))
        return;
    // Checked after clipping, so the bands outside the mask are drawn for any destination format
    // while the inside is written only to BARGB.
    if (dst->format() != PixelFormat::BARGB)
        return;
    // Sources other than BARGB and BRGB leave the mask-covered part untouched.
    if (src->format() == PixelFormat::BARGB)
        table ? maskRows<4, true>(dst, src, *mask, r, table) : maskRows<4, false>(dst, src, *mask, r, table);
    else if (src->format() == PixelFormat::BRGB)
        table ? maskRows<3, true>(dst, src, *mask, r, table) : maskRows<3, false>(dst, src, *mask, r, table);
}

}

void blitMasked(Image* dst, const Image* src, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width,
    int32_t height, const Image* mask, int32_t outsideValue, int32_t maskX, int32_t maskY)
{
    maskedBlit(dst, src, x, y, sx, sy, width, height, mask, outsideValue, maskX, maskY, nullptr);
}

void blitMaskedLut(Image* dst, const Image* src, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width,
    int32_t height, const Image* mask, int32_t outsideValue, int32_t maskX, int32_t maskY, const uint8_t* table,
    uint32_t tableLength)
{
    if (!table || tableLength == 0) {
        blitMasked(dst, src, x, y, sx, sy, width, height, mask, outsideValue, maskX, maskY);
        return;
    }
    // The kernel indexes a local copy of the table.
    uint8_t local[256] = {};
    std::memcpy(local, table, std::min<uint32_t>(tableLength, 256));
    maskedBlit(dst, src, x, y, sx, sy, width, height, mask, outsideValue, maskX, maskY, local);
}

}
