#include "image/BlitKernels.h"

#include "image/BlitPixels.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ruvo::image::kernels {

#if defined(__SSE2__)

namespace {

using detail::loadArgb;
using detail::mixFloor;
using detail::storeArgb;

// d + bits 8..15 of (s - d) * w for the 16 bytes of d and s, with w per 16-bit lane of wLow (bytes
// 0 to 7) and wHigh (bytes 8 to 15). The low 16 bits of the product hold the same bits 8..15 as the
// full product, so every byte equals d + floor((s - d) * w / 256).
inline __m128i mixBytes(__m128i d, __m128i s, __m128i wLow, __m128i wHigh)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i low = _mm_mullo_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)), wLow);
    __m128i high = _mm_mullo_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)), wHigh);
    return _mm_add_epi8(d, _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8)));
}

// Spreads the 32-bit lane values w0..w3 (0 to 255) over the 16-bit lanes of their pixels' bytes.
inline void spreadWeights(__m128i w, __m128i& low, __m128i& high)
{
    __m128i both = _mm_or_si128(w, _mm_slli_epi32(w, 16));
    low = _mm_unpacklo_epi32(both, both);
    high = _mm_unpackhi_epi32(both, both);
}

inline __m128i select(__m128i mask, __m128i ifSet, __m128i ifClear)
{
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// Four 3-byte pixels to and from four 32-bit lanes (the fourth byte of each lane is 0 on load and
// ignored on store).
inline __m128i loadRgb4(const uint8_t* p)
{
    uint32_t w[3];
    std::memcpy(w, p, 12);
    return _mm_setr_epi32(static_cast<int>(w[0] & 0xFFFFFF), static_cast<int>(w[0] >> 24 | (w[1] & 0xFFFF) << 8),
        static_cast<int>(w[1] >> 16 | (w[2] & 0xFF) << 16), static_cast<int>(w[2] >> 8));
}

inline void storeRgb4(uint8_t* p, __m128i v)
{
    alignas(16) uint32_t l[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(l), v);
    uint32_t w[3] = { (l[0] & 0xFFFFFF) | l[1] << 24, (l[1] >> 8 & 0xFFFF) | l[2] << 16, (l[2] >> 16 & 0xFF) | l[3] << 8 };
    std::memcpy(p, w, 12);
}

const __m128i AlphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));

// RGB from ARGB. Opaque: sA = 0 keeps, 255 copies, else d + floor((s - d) * sA / 256).
// Translucent: w = (sA * op) >> 8, d + floor((s - d) * w / 256) (sA = 0 gives w = 0 and keeps).
template<bool Opaque>
void brgbFromBargb(uint8_t* dst, int32_t ds, const uint8_t* src, int32_t ss, int32_t width, int32_t height, uint8_t op)
{
    const __m128i opacity = _mm_set1_epi32(op);
    for (int32_t y = 0; y < height; ++y, dst += ds, src += ss) {
        uint8_t* d = dst;
        const uint8_t* s = src;
        int32_t x = 0;
        for (; x + 4 <= width; x += 4, d += 12, s += 16) {
            __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            __m128i alpha = _mm_and_si128(source, AlphaMask);
            int transparent = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128()));
            if (transparent == 0xFFFF)
                continue;
            __m128i opaque = _mm_cmpeq_epi32(alpha, AlphaMask);
            if (Opaque && _mm_movemask_epi8(opaque) == 0xFFFF) {
                storeRgb4(d, source);
                continue;
            }
            __m128i w = _mm_srli_epi32(source, 24);
            if (!Opaque)
                w = _mm_srli_epi32(_mm_mullo_epi16(w, opacity), 8);
            __m128i wLow, wHigh;
            spreadWeights(w, wLow, wHigh);
            __m128i mixed = mixBytes(loadRgb4(d), source, wLow, wHigh);
            storeRgb4(d, Opaque ? select(opaque, source, mixed) : mixed);
        }
        for (; x < width; ++x, d += 3, s += 4) {
            uint32_t a = s[3];
            if (a == 0)
                continue;
            if (Opaque && a == 255) {
                std::memcpy(d, s, 3);
                continue;
            }
            uint32_t w = Opaque ? a : a * op >> 8;
            for (int c = 0; c < 3; ++c)
                d[c] = mixFloor(d[c], s[c], w);
        }
    }
}

// ARGB from ARGB by the SIMD rules. Four pixels at a time when they share a case: every source
// transparent (keep), every source opaque at full opacity (copy), every destination transparent
// (source colour with alpha w, sources with sA = 0 keep), every destination opaque
// (d + floor((s - d) * w / 256), alpha 255). Mixed groups go pixel by pixel.
template<bool Opaque>
void bargbFromBargb(uint8_t* dst, int32_t ds, const uint8_t* src, int32_t ss, int32_t width, int32_t height, uint8_t op)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i opacity = _mm_set1_epi32(op);
    for (int32_t y = 0; y < height; ++y, dst += ds, src += ss) {
        uint8_t* d = dst;
        const uint8_t* s = src;
        int32_t x = 0;
        for (; x + 4 <= width; x += 4, d += 16, s += 16) {
            __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            __m128i sourceAlpha = _mm_and_si128(source, AlphaMask);
            __m128i sourceClear = _mm_cmpeq_epi32(sourceAlpha, zero);
            if (_mm_movemask_epi8(sourceClear) == 0xFFFF)
                continue;
            if (Opaque && _mm_movemask_epi8(_mm_cmpeq_epi32(sourceAlpha, AlphaMask)) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d), source);
                continue;
            }
            __m128i target = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
            __m128i targetAlpha = _mm_and_si128(target, AlphaMask);
            __m128i w = _mm_srli_epi32(source, 24);
            if (!Opaque)
                w = _mm_srli_epi32(_mm_mullo_epi16(w, opacity), 8);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(targetAlpha, zero)) == 0xFFFF) {
                __m128i taken = _mm_or_si128(_mm_andnot_si128(AlphaMask, source), _mm_slli_epi32(w, 24));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d), select(sourceClear, target, taken));
                continue;
            }
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(targetAlpha, AlphaMask)) == 0xFFFF) {
                __m128i wLow, wHigh;
                spreadWeights(w, wLow, wHigh);
                __m128i mixed = _mm_or_si128(mixBytes(target, source, wLow, wHigh), AlphaMask);
                if (Opaque)
                    mixed = select(_mm_cmpeq_epi32(sourceAlpha, AlphaMask), source, mixed);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d), mixed);
                continue;
            }
            for (int i = 0; i < 4; ++i) {
                uint32_t t = loadArgb(d + 4 * i);
                uint32_t p = loadArgb(s + 4 * i);
                storeArgb(d + 4 * i, Opaque ? detail::mmxArgbOverArgb(t, p) : detail::mmxArgbOverArgbAlpha(t, p, op));
            }
        }
        for (; x < width; ++x, d += 4, s += 4) {
            uint32_t t = loadArgb(d);
            uint32_t p = loadArgb(s);
            storeArgb(d, Opaque ? detail::mmxArgbOverArgb(t, p) : detail::mmxArgbOverArgbAlpha(t, p, op));
        }
    }
}

}

// Every byte d + floor((s - d) * op / 256), 16 bytes per step.
void blendBrgbBrgbMmx(uint8_t* dst, int32_t ds, const uint8_t* src, int32_t ss, int32_t width, int32_t height, uint8_t op)
{
    const __m128i w = _mm_set1_epi16(op);
    size_t bytes = static_cast<size_t>(width) * 3;
    for (int32_t y = 0; y < height; ++y, dst += ds, src += ss) {
        size_t i = 0;
        for (; i + 16 <= bytes; i += 16) {
            __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
            __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), mixBytes(d, s, w, w));
        }
        for (; i < bytes; ++i)
            dst[i] = mixFloor(dst[i], src[i], op);
    }
}

void blitBrgbBargbMmx(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    brgbFromBargb<true>(d, ds, s, ss, w, h, op);
}

void blendBrgbBargbMmx(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    brgbFromBargb<false>(d, ds, s, ss, w, h, op);
}

void blitBargbBargbMmx(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    bargbFromBargb<true>(d, ds, s, ss, w, h, op);
}

void blendBargbBargbMmx(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    bargbFromBargb<false>(d, ds, s, ss, w, h, op);
}

#else

// Without SSE2 the SIMD kernels are never chosen; these keep the link complete.
void blendBrgbBrgbMmx(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    blendBrgbBrgb(d, ds, s, ss, w, h, op);
}

void blitBrgbBargbMmx(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    blitBrgbBargb(d, ds, s, ss, w, h, op);
}

void blendBrgbBargbMmx(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    blendBrgbBargb(d, ds, s, ss, w, h, op);
}

void blitBargbBargbMmx(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    for (int32_t y = 0; y < h; ++y, d += ds, s += ss)
        for (int32_t x = 0; x < w; ++x)
            detail::storeArgb(d + 4 * x, detail::mmxArgbOverArgb(detail::loadArgb(d + 4 * x), detail::loadArgb(s + 4 * x)));
}

void blendBargbBargbMmx(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    for (int32_t y = 0; y < h; ++y, d += ds, s += ss)
        for (int32_t x = 0; x < w; ++x)
            detail::storeArgb(d + 4 * x,
                detail::mmxArgbOverArgbAlpha(detail::loadArgb(d + 4 * x), detail::loadArgb(s + 4 * x), op));
}

#endif

}
