#include "image/SubpixelFilter.h"

#include "image/SubpixelCoordTable.h"

#if defined(__SSE2__)
#include "image/CpuFeatures.h"

#include <emmintrin.h>
#include <immintrin.h>
#endif

#include <cstring>

namespace ruvo::image::subpixel {

#if defined(__SSE2__)

namespace {

// lerp16 in 16-bit lanes: the signed multiply-high gives floor(diff * fs / 65536) with fs = f - 65536
// for weights of 32768 and above; adding diff back there gives floor(diff * f / 65536) exactly.
inline __m128i lerpLanes(__m128i a, __m128i b, __m128i f)
{
    __m128i diff = _mm_sub_epi16(b, a);
    __m128i high = _mm_mulhi_epi16(diff, f);
    __m128i correction = _mm_and_si128(_mm_srai_epi16(f, 15), diff);
    return _mm_add_epi16(a, _mm_add_epi16(high, correction));
}

}

// Two output pixels per step: 8 source bytes (pixel x and x + 1, plus two more) per output pixel are
// widened to 16-bit lanes. The 8-byte loads reach 2 bytes past pixel x + 1, so only pixels with
// x <= sourceWidth - 3 take this path; the rest of the row is done one pixel at a time.
void resampleRowRgbSse2(
    uint8_t* out, int32_t count, const uint8_t* sourceRow, int32_t sourceWidth, const SubpixelCoordTable& columns)
{
    const int64_t* entries = columns.data();
    int32_t safe = count;
    while (safe > 0 && (entries[safe - 1] >> 16) > sourceWidth - 3)
        --safe;
    const __m128i zero = _mm_setzero_si128();
    int32_t i = 0;
    for (; i + 2 <= safe; i += 2) {
        const uint8_t* p0 = sourceRow + (entries[i] >> 16) * 3;
        const uint8_t* p1 = sourceRow + (entries[i + 1] >> 16) * 3;
        __m128i pair = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0)),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1)));
        __m128i first = _mm_unpacklo_epi8(pair, zero);
        __m128i second = _mm_unpackhi_epi8(pair, zero);
        __m128i left = _mm_unpacklo_epi64(first, second);
        __m128i right = _mm_unpacklo_epi64(_mm_srli_si128(first, 6), _mm_srli_si128(second, 6));
        __m128i f = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<int16_t>(entries[i] & 0xFFFF)),
            _mm_set1_epi16(static_cast<int16_t>(entries[i + 1] & 0xFFFF)));
        __m128i result = _mm_packus_epi16(lerpLanes(left, right, f), zero);
        uint32_t low = static_cast<uint32_t>(_mm_cvtsi128_si32(result));
        uint32_t high = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(result, 4)));
        // 4-byte stores; the second overwrites the spare byte of the first.
        std::memcpy(out + i * 3, &low, 4);
        std::memcpy(out + i * 3 + 3, &high, 4);
    }
    for (; i < count; ++i) {
        const uint8_t* p = sourceRow + (entries[i] >> 16) * 3;
        uint32_t f = static_cast<uint32_t>(entries[i] & 0xFFFF);
        uint8_t* o = out + i * 3;
        if (f == 0) {
            o[0] = p[0];
            o[1] = p[1];
            o[2] = p[2];
        } else {
            for (int c = 0; c < 3; ++c)
                o[c] = lerp16(p[c], p[c + 3], f);
        }
    }
}

// Two output pixels per step: the 8 bytes of source pixels x and x + 1 widen to one 16-bit vector
// per output pixel. Pixel x = sourceWidth - 1 (weight 0) has no neighbour to load, so the pixels
// from the first such entry on are done one at a time.
void resampleRowArgbSse2(
    uint8_t* out, int32_t count, const uint8_t* sourceRow, int32_t sourceWidth, const SubpixelCoordTable& columns)
{
    const int64_t* entries = columns.data();
    int32_t safe = count;
    while (safe > 0 && (entries[safe - 1] >> 16) > sourceWidth - 2)
        --safe;
    const __m128i zero = _mm_setzero_si128();
    int32_t i = 0;
    for (; i + 2 <= safe; i += 2) {
        __m128i first = _mm_unpacklo_epi8(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(sourceRow + (entries[i] >> 16) * 4)), zero);
        __m128i second = _mm_unpacklo_epi8(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(sourceRow + (entries[i + 1] >> 16) * 4)), zero);
        __m128i f = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<int16_t>(entries[i] & 0xFFFF)),
            _mm_set1_epi16(static_cast<int16_t>(entries[i + 1] & 0xFFFF)));
        __m128i result = lerpLanes(_mm_unpacklo_epi64(first, second), _mm_unpackhi_epi64(first, second), f);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i * 4), _mm_packus_epi16(result, zero));
    }
    for (; i < count; ++i) {
        const uint8_t* p = sourceRow + (entries[i] >> 16) * 4;
        uint32_t f = static_cast<uint32_t>(entries[i] & 0xFFFF);
        uint8_t* o = out + i * 4;
        if (f == 0) {
            std::memcpy(o, p, 4);
        } else {
            for (int c = 0; c < 4; ++c)
                o[c] = lerp16(p[c], p[c + 4], f);
        }
    }
}

namespace {

// lerpLanes on 32 bytes per step (processors with AVX2); returns the bytes done.
[[gnu::target("avx2")]] size_t lerpBytesAvx2(uint8_t* out, const uint8_t* upper, const uint8_t* lower, size_t bytes,
    uint32_t f)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i weight = _mm256_set1_epi16(static_cast<int16_t>(f));
    const __m256i correct = _mm256_srai_epi16(weight, 15);
    size_t k = 0;
    for (; k + 32 <= bytes; k += 32) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + k));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + k));
        __m256i lowA = _mm256_unpacklo_epi8(a, zero);
        __m256i highA = _mm256_unpackhi_epi8(a, zero);
        __m256i lowDiff = _mm256_sub_epi16(_mm256_unpacklo_epi8(b, zero), lowA);
        __m256i highDiff = _mm256_sub_epi16(_mm256_unpackhi_epi8(b, zero), highA);
        __m256i low = _mm256_add_epi16(lowA,
            _mm256_add_epi16(_mm256_mulhi_epi16(lowDiff, weight), _mm256_and_si256(correct, lowDiff)));
        __m256i high = _mm256_add_epi16(highA,
            _mm256_add_epi16(_mm256_mulhi_epi16(highDiff, weight), _mm256_and_si256(correct, highDiff)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_packus_epi16(low, high));
    }
    return k;
}

}

void lerpBytesSse2(uint8_t* out, const uint8_t* upper, const uint8_t* lower, size_t bytes, uint32_t f)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i weight = _mm_set1_epi16(static_cast<int16_t>(f));
    size_t k = 0;
    if (bytes >= 32 && wideKernelsUsable(CpuFeatures::Avx2))
        k = lerpBytesAvx2(out, upper, lower, bytes, f);
    for (; k + 16 <= bytes; k += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + k));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + k));
        __m128i low = lerpLanes(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), weight);
        __m128i high = lerpLanes(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), weight);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(low, high));
    }
    for (; k < bytes; ++k)
        out[k] = lerp16(upper[k], lower[k], f);
}

// Each byte d + floor((s - d) * o / 256): the low 16 bits of the product carry the same bits 8 to 15
// as the full product, and the true result lies in 0 to 255, so adding those bits to d modulo 256
// gives it exactly.
void blendBytesSse2(uint8_t* target, const uint8_t* source, size_t bytes, uint32_t opacity)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i o = _mm_set1_epi16(static_cast<int16_t>(opacity));
    size_t k = 0;
    for (; k + 16 <= bytes; k += 16) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + k));
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + k));
        __m128i low = _mm_sub_epi16(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        __m128i high = _mm_sub_epi16(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        low = _mm_srli_epi16(_mm_mullo_epi16(low, o), 8);
        high = _mm_srli_epi16(_mm_mullo_epi16(high, o), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + k), _mm_add_epi8(d, _mm_packus_epi16(low, high)));
    }
    for (; k < bytes; ++k)
        target[k] = static_cast<uint8_t>(
            target[k] + ((static_cast<int32_t>(source[k]) - target[k]) * static_cast<int32_t>(opacity) >> 8));
}

#else

void blendBytesSse2(uint8_t* target, const uint8_t* source, size_t bytes, uint32_t opacity)
{
    for (size_t k = 0; k < bytes; ++k)
        target[k] = static_cast<uint8_t>(
            target[k] + ((static_cast<int32_t>(source[k]) - target[k]) * static_cast<int32_t>(opacity) >> 8));
}

void resampleRowArgbSse2(
    uint8_t* out, int32_t count, const uint8_t* sourceRow, int32_t, const SubpixelCoordTable& columns)
{
    resampleRowArgb(out, count, sourceRow, columns);
}

void resampleRowRgbSse2(
    uint8_t* out, int32_t count, const uint8_t* sourceRow, int32_t, const SubpixelCoordTable& columns)
{
    resampleRowRgb(out, count, sourceRow, columns);
}

void lerpBytesSse2(uint8_t* out, const uint8_t* upper, const uint8_t* lower, size_t bytes, uint32_t f)
{
    lerpBytes(out, upper, lower, bytes, f);
}

#endif

}
