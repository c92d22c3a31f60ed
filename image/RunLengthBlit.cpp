#include "image/BlitKernels.h"

#include "image/BlitPixels.h"
#include "image/RunLengthData.h"

#include <algorithm>
#include <cstring>

namespace ruvo::image::kernels {

namespace {

enum class RunKind { Opaque, Alpha };

// Walks source row `row` of checked run-length data from its start, passing over the pixels before
// column sx and cutting those at or after sx + width. span(dst pixel index, first source pixel,
// pixel count, kind) receives each drawn piece; transparent pixels are passed over.
template<bool ArgbRuns, typename Span>
void walkRow(const uint8_t* data, int32_t row, int32_t sx, int32_t width, Span span)
{
    const uint8_t* p = data + readRunLengthU32(data + static_cast<size_t>(row) * 4);
    uint32_t runs = readRunLengthU16(p);
    p += 2;
    int64_t pos = 0;
    int64_t end = int64_t { sx } + width;
    for (uint32_t i = 0; i < runs && pos < end; ++i) {
        int64_t count;
        int pixelBytes;
        if constexpr (ArgbRuns) {
            uint16_t header = readRunLengthU16(p);
            p += 2;
            count = header & RunLengthMask;
            if (!(header & RunHasPixels)) {
                pos += count;
                continue;
            }
            pixelBytes = header & RunHasAlpha ? 4 : 3;
        } else {
            pos += readRunLengthU16(p);
            count = readRunLengthU16(p + 2);
            p += 4;
            pixelBytes = 3;
        }
        int64_t low = std::max<int64_t>(pos, sx);
        int64_t high = std::min<int64_t>(pos + count, end);
        if (low < high)
            span(static_cast<int32_t>(low - sx), p + (low - pos) * pixelBytes, static_cast<int32_t>(high - low),
                pixelBytes == 4 ? RunKind::Alpha : RunKind::Opaque);
        p += count * pixelBytes;
        pos += count;
    }
}

template<bool ArgbRuns, typename Span>
void walkRows(uint8_t* dst, int32_t dstStride, const uint8_t* data, int32_t sx, int32_t sy, int32_t width, int32_t height,
    Span span)
{
    for (int32_t y = 0; y < height; ++y, dst += dstStride)
        walkRow<ArgbRuns>(data, sy + y, sx, width, [&](int32_t at, const uint8_t* pixels, int32_t count, RunKind kind) {
            span(dst + static_cast<size_t>(at) * 3, pixels, count, kind);
        });
}

}

void blitBrgbCrgb(uint8_t* dst, int32_t dstStride, const uint8_t* data, int32_t sx, int32_t sy, int32_t width, int32_t height)
{
    walkRows<false>(dst, dstStride, data, sx, sy, width, height,
        [](uint8_t* d, const uint8_t* s, int32_t count, RunKind) { std::memcpy(d, s, static_cast<size_t>(count) * 3); });
}

// 3-byte runs are copied; 4-byte runs c = d + floor((s - d) * sA / 256) for every sA.
void blitBrgbCargb(uint8_t* dst, int32_t dstStride, const uint8_t* data, int32_t sx, int32_t sy, int32_t width, int32_t height)
{
    walkRows<true>(dst, dstStride, data, sx, sy, width, height, [](uint8_t* d, const uint8_t* s, int32_t count, RunKind kind) {
        if (kind == RunKind::Opaque) {
            std::memcpy(d, s, static_cast<size_t>(count) * 3);
            return;
        }
        for (int32_t i = 0; i < count; ++i, d += 3, s += 4)
            for (int c = 0; c < 3; ++c)
                d[c] = detail::mixFloor(d[c], s[c], s[3]);
    });
}

// 3-byte runs c = d + floor((s - d) * op / 256); 4-byte runs with w = (sA * op) >> 8.
void blendBrgbCargb(uint8_t* dst, int32_t dstStride, const uint8_t* data, int32_t sx, int32_t sy, int32_t width,
    int32_t height, uint8_t opacity)
{
    walkRows<true>(dst, dstStride, data, sx, sy, width, height,
        [opacity](uint8_t* d, const uint8_t* s, int32_t count, RunKind kind) {
            int step = kind == RunKind::Alpha ? 4 : 3;
            for (int32_t i = 0; i < count; ++i, d += 3, s += step) {
                uint32_t w = kind == RunKind::Alpha ? uint32_t { s[3] } * opacity >> 8 : opacity;
                for (int c = 0; c < 3; ++c)
                    d[c] = detail::mixFloor(d[c], s[c], w);
            }
        });
}

}
