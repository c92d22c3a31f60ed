/*
 * Holds the cross-fade kernels: SSE2 versions when the build targets SSE2, otherwise scalar code
 * with the same formulas. crossFadeBytesSse2 hands whole 32-byte blocks to an AVX2 routine only
 * when wideKernelsUsable allows it. It then continues with 16-byte SSE2 blocks from the count that
 * routine returns, and ends with a byte loop for the tail. crossFadeCellSse mixes one pixel pair
 * in four float lanes: colours in lanes 0 to 2 and alpha in lane 3.
 */
#include "image/CrossFadeKernels.h"

#include "image/CpuFeatures.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace ruvo::image::kernels {

#if defined(__SSE2__)

namespace {

// crossFadeBytesSse2 32 bytes per step (processors with AVX2); returns the bytes done.
[[gnu::target("avx2")]] size_t crossFadeBytesAvx2(uint8_t* d, const uint8_t* a, const uint8_t* b, size_t n, uint32_t k)
{
    const __m256i zero = _mm256_setzero_si256();
    // k up to 256 and 256 - k fit a signed 16-bit lane, and the widened bytes multiplied by them
    // stay within 16 bits.
    const __m256i ka = _mm256_set1_epi16(static_cast<int16_t>(k));
    const __m256i kb = _mm256_set1_epi16(static_cast<int16_t>(256 - k));
    size_t i = 0;
    // Only whole 32-byte blocks are done; the returned count tells the caller where to continue.
    for (; i + 32 <= n; i += 32) {
        __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        // Unpacking and packing both work within each 16-byte half, so the halves keep their order.
        __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(va, zero), ka),
            _mm256_mullo_epi16(_mm256_unpacklo_epi8(vb, zero), kb));
        __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(va, zero), ka),
            _mm256_mullo_epi16(_mm256_unpackhi_epi8(vb, zero), kb));
        // After >> 8 every lane is at most 255, so the saturating pack does not clamp.
        __m256i out = _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), out);
    }
    return i;
}

}

void crossFadeBytesSse2(uint8_t* d, const uint8_t* a, const uint8_t* b, size_t n, uint32_t k)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i ka = _mm_set1_epi16(static_cast<int16_t>(k));
    const __m128i kb = _mm_set1_epi16(static_cast<int16_t>(256 - k));
    // Example: n = 90 with AVX2 gives 64 bytes there, one 16-byte block here and a 10-byte tail;
    // without AVX2, i starts at 0.
    size_t i = wideKernelsUsable(CpuFeatures::Avx2) ? crossFadeBytesAvx2(d, a, b, n, k) : 0;
    for (; i + 16 <= n; i += 16) {
        __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        // a * k + b * (256 - k) <= 255 * 256 fits 16 unsigned bits; the low product is exact.
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), ka), _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), kb));
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), ka), _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), kb));
        __m128i out = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
    }
    // The tail uses the same formula, so a byte's result does not depend on which path took it.
    for (; i < n; ++i)
        d[i] = static_cast<uint8_t>((a[i] * k + b[i] * (256 - k)) >> 8);
}

uint32_t crossFadeCellSse(uint32_t p1, uint32_t p2, uint32_t rate)
{
    const __m128i zero = _mm_setzero_si128();
    float w1 = static_cast<float>((p1 >> 24) * (255 - rate));
    float w2 = static_cast<float>((p2 >> 24) * rate);
    float total = w1 + w2;
    // The pixel's four bytes are widened to four int32 lanes, byte n in lane n, then converted to
    // float.
    __m128 c1 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p1)), zero), zero));
    __m128 c2 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p2)), zero), zero));
    // channel = (c1 w1 + c2 w2) * rcp(W); alpha = W * (1 / 255).
    __m128 sum = _mm_add_ps(_mm_mul_ps(c1, _mm_set1_ps(w1)), _mm_mul_ps(c2, _mm_set1_ps(w2)));
    // _mm_rcp_ps is an approximation, so a channel can land one away from exact division after
    // rounding.
    __m128 colour = _mm_mul_ps(sum, _mm_rcp_ps(_mm_set1_ps(total)));
    __m128 alpha = _mm_mul_ps(_mm_set1_ps(total), _mm_set1_ps(1.0f / 255.0f));
    // Lanes 0 to 2 colour, lane 3 alpha.
    __m128 mask = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
    __m128 all = _mm_or_ps(_mm_andnot_ps(mask, colour), _mm_and_ps(mask, alpha));
    // Conversion rounds to nearest under the default rounding mode. The two packs then saturate
    // each lane to 0..255 and gather the four bytes into the low 32 bits.
    __m128i v = _mm_cvtps_epi32(all);
    v = _mm_packs_epi32(v, v);
    v = _mm_packus_epi16(v, v);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(v));
}

#else

// Without SSE2 the callers never choose these; they are plain equivalents.
void crossFadeBytesSse2(uint8_t* d, const uint8_t* a, const uint8_t* b, size_t n, uint32_t k)
{
    for (size_t i = 0; i < n; ++i)
        d[i] = static_cast<uint8_t>((a[i] * k + b[i] * (256 - k)) >> 8);
}

uint32_t crossFadeCellSse(uint32_t p1, uint32_t p2, uint32_t rate)
{
    float w1 = static_cast<float>((p1 >> 24) * (255 - rate));
    float w2 = static_cast<float>((p2 >> 24) * rate);
    float total = w1 + w2;
    // Adding 0.5 before truncation rounds these non-negative values to nearest; colours above 255
    // are clamped below.
    uint32_t out = static_cast<uint32_t>(static_cast<int>(total / 255.0f + 0.5f)) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        float c = (static_cast<float>(p1 >> shift & 0xFF) * w1 + static_cast<float>(p2 >> shift & 0xFF) * w2) / total;
        int v = static_cast<int>(c + 0.5f);
        out |= static_cast<uint32_t>(v > 255 ? 255 : v) << shift;
    }
    return out;
}

#endif

}
