#include "image/BlitKernels.h"

#include "image/BlitPixels.h"

#include <cstring>

#if defined(__SSE2__)
#include "image/CpuFeatures.h"

#include <emmintrin.h>
#include <immintrin.h>
#include <tmmintrin.h>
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

const __m128i AlphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));

// The low three bytes of four 32-bit lanes packed into bytes 0 to 11 (bytes 12 to 15 are 0).
inline __m128i packRgb4(__m128i v)
{
    const __m128i low24 = _mm_set1_epi64x(0x0000000000FFFFFF);
    const __m128i next24 = _mm_set1_epi64x(0x0000FFFFFF000000);
    // Per 64-bit lane: p0 | p1 << 24 (6 bytes).
    __m128i pairs = _mm_or_si128(_mm_and_si128(v, low24), _mm_and_si128(_mm_srli_epi64(v, 8), next24));
    const __m128i bytes0to5 = _mm_set_epi32(0, 0, 0x0000FFFF, -1);
    const __m128i bytes6to11 = _mm_set_epi32(0, -1, static_cast<int>(0xFFFF0000u), 0);
    return _mm_or_si128(_mm_and_si128(pairs, bytes0to5), _mm_and_si128(_mm_srli_si128(pairs, 2), bytes6to11));
}

// Sixteen pixels' packed 12-byte groups joined into 48 consecutive bytes.
inline void joinGroups(const __m128i g[4], __m128i out[3])
{
    out[0] = _mm_or_si128(g[0], _mm_slli_si128(g[1], 12));
    out[1] = _mm_or_si128(_mm_srli_si128(g[1], 4), _mm_slli_si128(g[2], 8));
    out[2] = _mm_or_si128(_mm_srli_si128(g[2], 8), _mm_slli_si128(g[3], 4));
}

// RGB from ARGB, 16 pixels (48 destination bytes) per step. Opaque: sA = 0 keeps, 255 copies, else
// d + floor((s - d) * sA / 256). Translucent: w = (sA * op) >> 8 and d + floor((s - d) * w / 256)
// (sA = 0 gives w = 0 and keeps). The colours and the weights are packed to the destination's
// 3-byte layout, so that every destination byte meets its source byte and its pixel's weight.
template<bool Opaque>
void brgbFromBargb(uint8_t* dst, int32_t ds, const uint8_t* src, int32_t ss, int32_t width, int32_t height, uint8_t op)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i opacity = _mm_set1_epi32(op);
    for (int32_t y = 0; y < height; ++y, dst += ds, src += ss) {
        uint8_t* d = dst;
        const uint8_t* s = src;
        int32_t x = 0;
        for (; x + 16 <= width; x += 16, d += 48, s += 64) {
            __m128i source[4];
            __m128i any = zero;
            __m128i all = AlphaMask;
            for (int i = 0; i < 4; ++i) {
                source[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * i));
                any = _mm_or_si128(any, source[i]);
                all = _mm_and_si128(all, source[i]);
            }
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(any, AlphaMask), zero)) == 0xFFFF)
                continue;
            __m128i colour[4];
            for (int i = 0; i < 4; ++i)
                colour[i] = packRgb4(source[i]);
            __m128i packedColour[3];
            joinGroups(colour, packedColour);
            if (Opaque && _mm_movemask_epi8(_mm_cmpeq_epi32(all, AlphaMask)) == 0xFFFF) {
                for (int i = 0; i < 3; ++i)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * i), packedColour[i]);
                continue;
            }
            __m128i weight[4];
            for (int i = 0; i < 4; ++i) {
                __m128i w = _mm_srli_epi32(source[i], 24);
                if (!Opaque)
                    w = _mm_srli_epi32(_mm_mullo_epi16(w, opacity), 8);
                // w in each of the pixel's three colour bytes.
                weight[i] = packRgb4(_mm_or_si128(_mm_or_si128(w, _mm_slli_epi32(w, 8)), _mm_slli_epi32(w, 16)));
            }
            __m128i packedWeight[3];
            joinGroups(weight, packedWeight);
            for (int i = 0; i < 3; ++i) {
                __m128i target = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 16 * i));
                __m128i w = packedWeight[i];
                __m128i mixed = mixBytes(target, packedColour[i], _mm_unpacklo_epi8(w, zero), _mm_unpackhi_epi8(w, zero));
                if (Opaque)
                    mixed = select(_mm_cmpeq_epi8(w, _mm_set1_epi8(-1)), packedColour[i], mixed);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * i), mixed);
            }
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

// brgbFromBargb with byte shuffles (processors with SSSE3): the same arithmetic on the same packed
// bytes, the colours and weights packed by one shuffle per four pixels.
template<bool Opaque>
[[gnu::target("ssse3")]] void brgbFromBargbSsse3(uint8_t* dst, int32_t ds, const uint8_t* src, int32_t ss,
    int32_t width, int32_t height, uint8_t op)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i opacity = _mm_set1_epi32(op);
    const __m128i colourBytes = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    // The weight (alpha, or the low byte of each 32-bit lane) in its pixel's three colour bytes.
    const __m128i alphaBytes = _mm_setr_epi8(3, 3, 3, 7, 7, 7, 11, 11, 11, 15, 15, 15, -1, -1, -1, -1);
    const __m128i lowBytes = _mm_setr_epi8(0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, -1, -1, -1, -1);
    for (int32_t y = 0; y < height; ++y, dst += ds, src += ss) {
        uint8_t* d = dst;
        const uint8_t* s = src;
        int32_t x = 0;
        for (; x + 16 <= width; x += 16, d += 48, s += 64) {
            __m128i source[4];
            __m128i any = zero;
            __m128i all = AlphaMask;
            for (int i = 0; i < 4; ++i) {
                source[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * i));
                any = _mm_or_si128(any, source[i]);
                all = _mm_and_si128(all, source[i]);
            }
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(any, AlphaMask), zero)) == 0xFFFF)
                continue;
            __m128i colour[4];
            for (int i = 0; i < 4; ++i)
                colour[i] = _mm_shuffle_epi8(source[i], colourBytes);
            __m128i packedColour[3];
            joinGroups(colour, packedColour);
            if (Opaque && _mm_movemask_epi8(_mm_cmpeq_epi32(all, AlphaMask)) == 0xFFFF) {
                for (int i = 0; i < 3; ++i)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * i), packedColour[i]);
                continue;
            }
            __m128i weight[4];
            for (int i = 0; i < 4; ++i) {
                if (Opaque) {
                    weight[i] = _mm_shuffle_epi8(source[i], alphaBytes);
                } else {
                    __m128i w = _mm_srli_epi32(_mm_mullo_epi16(_mm_srli_epi32(source[i], 24), opacity), 8);
                    weight[i] = _mm_shuffle_epi8(w, lowBytes);
                }
            }
            __m128i packedWeight[3];
            joinGroups(weight, packedWeight);
            for (int i = 0; i < 3; ++i) {
                __m128i target = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 16 * i));
                __m128i w = packedWeight[i];
                __m128i mixed = mixBytes(target, packedColour[i], _mm_unpacklo_epi8(w, zero), _mm_unpackhi_epi8(w, zero));
                if (Opaque)
                    mixed = select(_mm_cmpeq_epi8(w, _mm_set1_epi8(-1)), packedColour[i], mixed);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * i), mixed);
            }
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

// Two 16-byte halves from (or to) two addresses.
[[gnu::target("avx2")]] inline __m256i loadHalves(const uint8_t* low, const uint8_t* high)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

[[gnu::target("avx2")]] inline void storeHalves(uint8_t* low, uint8_t* high, __m256i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(low), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(high), _mm256_extracti128_si256(v, 1));
}

// joinGroups in each 128-bit half.
[[gnu::target("avx2")]] inline void joinGroupHalves(const __m256i g[4], __m256i out[3])
{
    out[0] = _mm256_or_si256(g[0], _mm256_slli_si256(g[1], 12));
    out[1] = _mm256_or_si256(_mm256_srli_si256(g[1], 4), _mm256_slli_si256(g[2], 8));
    out[2] = _mm256_or_si256(_mm256_srli_si256(g[2], 8), _mm256_slli_si256(g[3], 4));
}

// brgbFromBargbSsse3 on two groups of 16 pixels at once (processors with AVX2): the first group in
// the low 128-bit half of every vector and the second in the high half, so that the byte shuffles
// and shifts, which stay inside their half, do for each group what they do there. The shortcuts
// for wholly transparent or opaque groups are left out where the two groups differ: they give the
// bytes of the arithmetic. The rest of each row goes to the SSSE3 kernel.
template<bool Opaque>
[[gnu::target("avx2")]] void brgbFromBargbAvx2(uint8_t* dst, int32_t ds, const uint8_t* src, int32_t ss,
    int32_t width, int32_t height, uint8_t op)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i opacity = _mm256_set1_epi32(op);
    const __m256i colourBytes = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5,
        6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i alphaBytes = _mm256_setr_epi8(3, 3, 3, 7, 7, 7, 11, 11, 11, 15, 15, 15, -1, -1, -1, -1, 3, 3, 3, 7, 7,
        7, 11, 11, 11, 15, 15, 15, -1, -1, -1, -1);
    const __m256i lowBytes = _mm256_setr_epi8(0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, -1, -1, -1, -1, 0, 0, 0, 4, 4, 4,
        8, 8, 8, 12, 12, 12, -1, -1, -1, -1);
    for (int32_t y = 0; y < height; ++y, dst += ds, src += ss) {
        uint8_t* d = dst;
        const uint8_t* s = src;
        int32_t x = 0;
        for (; x + 32 <= width; x += 32, d += 96, s += 128) {
            __m256i source[4];
            __m256i any = zero;
            __m256i all = alphaMask;
            for (int i = 0; i < 4; ++i) {
                source[i] = loadHalves(s + 16 * i, s + 64 + 16 * i);
                any = _mm256_or_si256(any, source[i]);
                all = _mm256_and_si256(all, source[i]);
            }
            if (_mm256_testz_si256(any, alphaMask))
                continue;
            __m256i colour[4];
            for (int i = 0; i < 4; ++i)
                colour[i] = _mm256_shuffle_epi8(source[i], colourBytes);
            __m256i packedColour[3];
            joinGroupHalves(colour, packedColour);
            if (Opaque && _mm256_movemask_epi8(_mm256_cmpeq_epi32(all, alphaMask)) == -1) {
                for (int i = 0; i < 3; ++i)
                    storeHalves(d + 16 * i, d + 48 + 16 * i, packedColour[i]);
                continue;
            }
            __m256i weight[4];
            for (int i = 0; i < 4; ++i) {
                if (Opaque) {
                    weight[i] = _mm256_shuffle_epi8(source[i], alphaBytes);
                } else {
                    __m256i w = _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_srli_epi32(source[i], 24), opacity), 8);
                    weight[i] = _mm256_shuffle_epi8(w, lowBytes);
                }
            }
            __m256i packedWeight[3];
            joinGroupHalves(weight, packedWeight);
            for (int i = 0; i < 3; ++i) {
                __m256i target = loadHalves(d + 16 * i, d + 48 + 16 * i);
                __m256i w = packedWeight[i];
                __m256i c = packedColour[i];
                // mixBytes: d + bits 8..15 of (s - d) * w.
                __m256i low = _mm256_mullo_epi16(
                    _mm256_sub_epi16(_mm256_unpacklo_epi8(c, zero), _mm256_unpacklo_epi8(target, zero)),
                    _mm256_unpacklo_epi8(w, zero));
                __m256i high = _mm256_mullo_epi16(
                    _mm256_sub_epi16(_mm256_unpackhi_epi8(c, zero), _mm256_unpackhi_epi8(target, zero)),
                    _mm256_unpackhi_epi8(w, zero));
                __m256i mixed = _mm256_add_epi8(
                    target, _mm256_packus_epi16(_mm256_srli_epi16(low, 8), _mm256_srli_epi16(high, 8)));
                if (Opaque)
                    mixed = _mm256_blendv_epi8(mixed, c, _mm256_cmpeq_epi8(w, _mm256_set1_epi8(-1)));
                storeHalves(d + 16 * i, d + 48 + 16 * i, mixed);
            }
        }
        if (x < width)
            brgbFromBargbSsse3<Opaque>(d, ds, s, ss, width - x, 1, op);
    }
}

// ARGB from ARGB by the SIMD rules, four pixels per step, in this order of precedence: sA = 0
// keeps the destination; at full opacity sA = 255 copies the source; dA = 0 takes the source colour
// with alpha w; dA = 255 gives d + floor((s - d) * w / 256) with alpha 255; otherwise
// g = ((255 - w) * dA + 255) >> 8, A = w + g, c = ((s * w + d * g) * (65536 / A)) >> 16 (the high
// half of a 16-bit product), alpha A. Groups whose sources are all transparent or all opaque skip
// the arithmetic.
template<bool Opaque>
void bargbFromBargb(uint8_t* dst, int32_t ds, const uint8_t* src, int32_t ss, int32_t width, int32_t height, uint8_t op)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i opacity = _mm_set1_epi32(op);
    const __m128i max8 = _mm_set1_epi32(255);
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
            __m128i sourceOpaque = _mm_cmpeq_epi32(sourceAlpha, AlphaMask);
            if (Opaque && _mm_movemask_epi8(sourceOpaque) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d), source);
                continue;
            }
            __m128i target = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
            __m128i targetAlphaBits = _mm_and_si128(target, AlphaMask);
            __m128i w = _mm_srli_epi32(source, 24);
            if (!Opaque)
                w = _mm_srli_epi32(_mm_mullo_epi16(w, opacity), 8);
            __m128i wLow, wHigh;
            spreadWeights(w, wLow, wHigh);

            // Steps 4 and 3.
            __m128i result = _mm_or_si128(mixBytes(target, source, wLow, wHigh), AlphaMask);
            __m128i targetAlpha = _mm_srli_epi32(target, 24);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(targetAlphaBits, AlphaMask)) != 0xFFFF) {
                __m128i g = _mm_srli_epi32(_mm_add_epi32(_mm_mullo_epi16(_mm_sub_epi32(max8, w), targetAlpha), max8), 8);
                __m128i a = _mm_add_epi32(w, g);
                alignas(16) uint32_t lanes[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(lanes), a);
                __m128i r = _mm_setr_epi32(detail::Reciprocals.values[lanes[0]], detail::Reciprocals.values[lanes[1]],
                    detail::Reciprocals.values[lanes[2]], detail::Reciprocals.values[lanes[3]]);
                __m128i gLow, gHigh, rLow, rHigh;
                spreadWeights(g, gLow, gHigh);
                spreadWeights(r, rLow, rHigh);
                __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(source, zero), wLow),
                    _mm_mullo_epi16(_mm_unpacklo_epi8(target, zero), gLow));
                __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(source, zero), wHigh),
                    _mm_mullo_epi16(_mm_unpackhi_epi8(target, zero), gHigh));
                low = _mm_mulhi_epu16(low, rLow);
                high = _mm_mulhi_epu16(high, rHigh);
                __m128i general = _mm_or_si128(_mm_andnot_si128(AlphaMask, _mm_packus_epi16(low, high)), _mm_slli_epi32(a, 24));
                result = select(_mm_cmpeq_epi32(targetAlphaBits, AlphaMask), result, general);
                __m128i taken = _mm_or_si128(_mm_andnot_si128(AlphaMask, source), _mm_slli_epi32(w, 24));
                result = select(_mm_cmpeq_epi32(targetAlphaBits, zero), taken, result);
            }
            // Steps 2 and 1.
            if (Opaque)
                result = select(sourceOpaque, source, result);
            result = select(sourceClear, target, result);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), result);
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
    if (wideKernelsUsable(CpuFeatures::Avx2))
        brgbFromBargbAvx2<true>(d, ds, s, ss, w, h, op);
    else if (wideKernelsUsable(CpuFeatures::Ssse3))
        brgbFromBargbSsse3<true>(d, ds, s, ss, w, h, op);
    else
        brgbFromBargb<true>(d, ds, s, ss, w, h, op);
}

void blendBrgbBargbMmx(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    if (wideKernelsUsable(CpuFeatures::Avx2))
        brgbFromBargbAvx2<false>(d, ds, s, ss, w, h, op);
    else if (wideKernelsUsable(CpuFeatures::Ssse3))
        brgbFromBargbSsse3<false>(d, ds, s, ss, w, h, op);
    else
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
