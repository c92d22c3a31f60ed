#include "image/WaveBlit.h"

#include "image/DrawingPrimitives.h"
#include "image/FloatToInt.h"
#include "image/Image.h"
#include "image/ImageClip.h"
#include "image/PixelFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ruvo::image {

namespace {

constexpr double Pi = 3.14159265358979323846;

// The wave blit after clipping, in buffer coordinates, with the axes named for the horizontal
// wave: "along" is the axis the rows are shifted on (x for the horizontal wave, y for the
// vertical one), "across" the axis the rows follow each other on.
struct WaveParams {
    Image* dst;
    const Image* src;
    int64_t along;       // destination position of the source rectangle along the shift
    int64_t across;      // destination position of the first drawn row
    int64_t srcAlong;
    int64_t srcAcross;
    int64_t length;      // pixels per row
    int64_t rows;
    int64_t amplitude;
    int64_t period;
    int64_t phase;
    int64_t bandStart;
    int64_t bandLength;
    int64_t phaseOffset; // rows cut at the start by clipping
};

int64_t waveOffset(const WaveParams& p, int64_t row)
{
    double theta = (2.0 * Pi / static_cast<double>(p.period)) * static_cast<double>(p.phaseOffset + row)
        + static_cast<double>(p.phase) * Pi / 180.0;
    int64_t s = truncateToInt(static_cast<double>(p.amplitude) * std::sin(theta));
    return s < -p.amplitude ? -p.amplitude : std::min(s, p.amplitude);
}

// Draws every row: 0 over the band, then the shifted source row where it falls into the band.
template<bool Vertical, bool ArgbSource>
void drawWaveRows(const WaveParams& p)
{
    constexpr int srcBytes = ArgbSource ? 4 : 3;
    intptr_t dstStride = p.dst->stride();
    intptr_t srcStride = p.src->stride();
    // Byte steps along a row in each image.
    intptr_t dAlong = Vertical ? dstStride : 4;
    intptr_t sAlong = Vertical ? srcStride : srcBytes;
    auto dstAt = [&](int64_t along, int64_t across) {
        return Vertical ? p.dst->pixelAddress(static_cast<int32_t>(across), static_cast<int32_t>(along))
                        : p.dst->pixelAddress(static_cast<int32_t>(along), static_cast<int32_t>(across));
    };
    auto srcAt = [&](int64_t along, int64_t across) {
        return Vertical ? p.src->pixelAddress(static_cast<int32_t>(across), static_cast<int32_t>(along))
                        : p.src->pixelAddress(static_cast<int32_t>(along), static_cast<int32_t>(across));
    };
    int64_t bandEnd = p.bandStart + p.bandLength;
    for (int64_t i = 0; i < p.rows; ++i) {
        int64_t start = p.along + waveOffset(p, i);
        int64_t from = std::clamp(start, p.bandStart, bandEnd);
        int64_t to = std::clamp(start + p.length, from, bandEnd);
        uint8_t* d = dstAt(p.bandStart, p.across + i);
        int64_t c = p.bandStart;
        for (; c < from; ++c, d += dAlong)
            std::memset(d, 0, 4);
        if (from < to) {
            const uint8_t* s = srcAt(p.srcAlong + (from - start), p.srcAcross + i);
            for (; c < to; ++c, d += dAlong, s += sAlong) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = ArgbSource ? s[3] : 255;
            }
        }
        for (; c < bandEnd; ++c, d += dAlong)
            std::memset(d, 0, 4);
    }
}

template<bool Vertical>
void waveBlit(Image* dst, const Image* src, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h,
    int32_t amplitude, int32_t period, int32_t phase, int32_t bandPos, int32_t bandLength)
{
    if (!dst || !src)
        return;
    // Named for the horizontal wave; the vertical one swaps the axes.
    int64_t along = int64_t { Vertical ? y : x } + (Vertical ? dst->originY() : dst->originX());
    int64_t across = int64_t { Vertical ? x : y } + (Vertical ? dst->originX() : dst->originY());
    int64_t srcAlong = int64_t { Vertical ? sy : sx } + (Vertical ? src->originY() : src->originX());
    int64_t srcAcross = int64_t { Vertical ? sx : sy } + (Vertical ? src->originX() : src->originY());
    int64_t length = Vertical ? h : w;
    int64_t rows = Vertical ? w : h;
    int64_t band = int64_t { bandPos } + (Vertical ? dst->originY() : dst->originX());
    int64_t bandLen = bandLength;
    const auto& clip = dst->clipRect();
    int64_t alongLow = std::max(Vertical ? clip.y : clip.x, 0);
    int64_t alongHigh = Vertical ? std::min<int64_t>(int64_t { clip.y } + clip.height, dst->height())
                                 : std::min<int64_t>(int64_t { clip.x } + clip.width, dst->width());
    int64_t acrossLow = std::max(Vertical ? clip.x : clip.y, 0);
    int64_t acrossHigh = Vertical ? std::min<int64_t>(int64_t { clip.x } + clip.width, dst->width())
                                  : std::min<int64_t>(int64_t { clip.y } + clip.height, dst->height());
    // The band, cut to the clip rectangle.
    bandLen = cutRun(band, bandLen, alongLow, alongHigh);
    if (bandLen <= 0)
        return;
    // The band's rows: the requested rows cut to the clip rectangle.
    int64_t rowsStart = across;
    int64_t rowsCount = rows;
    rowsCount = cutRun(rowsStart, rowsCount, acrossLow, acrossHigh);
    if (rowsCount <= 0)
        return;
    // Source columns (along the rows).
    if (srcAlong < 0) {
        length += srcAlong;
        along -= srcAlong;
        srcAlong = 0;
    }
    length = std::min<int64_t>(length, (Vertical ? src->height() : src->width()) - srcAlong);
    // Rows, cut to the source and then to the band's rows; the phase offset counts the rows cut.
    int64_t phaseOffset = 0;
    rows = cutRun(srcAcross, rows, 0, Vertical ? src->width() : src->height(), across, phaseOffset);
    rows = cutRun(across, rows, rowsStart, rowsStart + rowsCount, srcAcross, phaseOffset);
    int64_t amp = amplitude;
    // Clears a block given as (along, across, length along, rows) in buffer coordinates.
    auto clear = [&](int64_t a, int64_t c, int64_t la, int64_t lc) {
        if (la <= 0 || lc <= 0)
            return;
        int64_t bx = Vertical ? c : a, by = Vertical ? a : c;
        int64_t bw = Vertical ? lc : la, bh = Vertical ? la : lc;
        setRect(dst, static_cast<int32_t>(bx - dst->originX()), static_cast<int32_t>(by - dst->originY()),
            static_cast<int32_t>(bw), static_cast<int32_t>(bh), 0);
    };
    bool reaches = along + length + amp > band && along - amp < band + bandLen;
    if (length <= 0 || rows <= 0 || !reaches) {
        clear(band, rowsStart, bandLen, rowsCount);
        return;
    }
    clear(band, rowsStart, bandLen, across - rowsStart);
    clear(band, across + rows, bandLen, rowsStart + rowsCount - across - rows);
    if (dst->format() != PixelFormat::BARGB)
        return;
    WaveParams p { dst, src, along, across, srcAlong, srcAcross, length, rows, amp, std::max(period, 1), phase, band,
        bandLen, phaseOffset };
    if (src->format() == PixelFormat::BARGB)
        drawWaveRows<Vertical, true>(p);
    else if (src->format() == PixelFormat::BRGB)
        drawWaveRows<Vertical, false>(p);
}

}

void blitHorizontalWave(Image* dst, const Image* src, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h,
    int32_t amplitude, int32_t period, int32_t phase, int32_t bandX, int32_t bandWidth)
{
    waveBlit<false>(dst, src, x, y, sx, sy, w, h, amplitude, period, phase, bandX, bandWidth);
}

void blitVerticalWave(Image* dst, const Image* src, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h,
    int32_t amplitude, int32_t period, int32_t phase, int32_t bandY, int32_t bandHeight)
{
    waveBlit<true>(dst, src, x, y, sx, sy, w, h, amplitude, period, phase, bandY, bandHeight);
}

}
