#include "image/SubpixelFilter.h"

#include "image/SubpixelCoordTable.h"

#if defined(__SSE2__)
#include "image/CpuFeatures.h"

#include <emmintrin.h>
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstdlib>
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

// 32 output bytes: four runs of 8, each a byte shuffle of 16 source bytes loaded at base. Vector A
// holds runs 0 and 2 (one per 128-bit half), vector B runs 1 and 3, so that packing A and B gives the
// 32 bytes in order. left picks the left sample of each output byte into a 16-bit lane (its high
// byte 0x80 gives zero); the right sample lies bytesPerPixel further on. Where the weight is 0 the
// right sample is not needed and may be any byte of the load.
struct WideResamplePlan::Group {
    int32_t base[4];
    uint8_t left[2][32];
    int16_t weight[2][16];
};

WideResamplePlan::WideResamplePlan() = default;

WideResamplePlan::~WideResamplePlan()
{
    std::free(m_groups);
}

size_t WideResamplePlan::storageBytes() const
{
    return static_cast<size_t>(m_groupCount) * sizeof(Group);
}

void WideResamplePlan::clear()
{
    std::free(m_groups);
    m_groups = nullptr;
    m_groupCount = 0;
}

bool WideResamplePlan::build(const SubpixelCoordTable& columns, int32_t count, int32_t sourceWidth, int bytesPerPixel)
{
    m_count = count;
    m_bytesPerPixel = bytesPerPixel;
    const int64_t rowLength = int64_t { sourceWidth } * bytesPerPixel;
    const int64_t groups = int64_t { count } * bytesPerPixel / 32;
    clear();
    if ((bytesPerPixel != 3 && bytesPerPixel != 4) || rowLength < 16 || rowLength > INT32_MAX || groups <= 0
        || groups > INT32_MAX / 32)
        return false;
    m_groups = static_cast<Group*>(std::malloc(static_cast<size_t>(groups) * sizeof(Group)));
    if (!m_groups)
        return false;
    const int64_t* entries = columns.data();
    for (int64_t g = 0; g < groups; ++g) {
        Group& group = m_groups[g];
        for (int run = 0; run < 4; ++run) {
            // Output bytes 32g + 8run to + 8: the source bytes they read, lowest and highest.
            const int64_t first = 32 * g + 8 * run;
            int64_t lowest = INT64_MAX;
            int64_t highest = INT64_MIN;
            int64_t lefts[8];
            for (int k = 0; k < 8; ++k) {
                const int64_t b = first + k;
                const int64_t entry = entries[b / bytesPerPixel];
                lefts[k] = (entry >> 16) * bytesPerPixel + b % bytesPerPixel;
                lowest = std::min(lowest, lefts[k]);
                highest = std::max(highest, (entry & 0xFFFF) ? lefts[k] + bytesPerPixel : lefts[k]);
            }
            if (highest - lowest >= 16) {
                clear();
                return false;
            }
            // The load stays inside the row.
            const int64_t base = std::min(lowest, rowLength - 16);
            group.base[run] = static_cast<int32_t>(base);
            uint8_t* left = group.left[run & 1] + 16 * (run >> 1);
            int16_t* weight = group.weight[run & 1] + 8 * (run >> 1);
            for (int k = 0; k < 8; ++k) {
                const int64_t entry = entries[(first + k) / bytesPerPixel];
                left[2 * k] = static_cast<uint8_t>(lefts[k] - base);
                left[2 * k + 1] = 0x80;
                weight[k] = static_cast<int16_t>(static_cast<uint16_t>(entry & 0xFFFF));
            }
        }
    }
    m_groupCount = static_cast<int32_t>(groups);
    return true;
}

namespace {

[[gnu::target("avx2")]] inline __m256i lerpLanesAvx2(__m256i a, __m256i b, __m256i f)
{
    __m256i diff = _mm256_sub_epi16(b, a);
    __m256i high = _mm256_mulhi_epi16(diff, f);
    __m256i correction = _mm256_and_si256(_mm256_srai_epi16(f, 15), diff);
    return _mm256_add_epi16(a, _mm256_add_epi16(high, correction));
}

[[gnu::target("avx2")]] inline __m256i loadHalves(const uint8_t* low, const uint8_t* high)
{
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

}

[[gnu::target("avx2")]] void WideResamplePlan::resampleRow(
    uint8_t* out, const uint8_t* sourceRow, const SubpixelCoordTable& columns) const
{
    const __m256i step = _mm256_set1_epi16(static_cast<int16_t>(m_bytesPerPixel));
    for (int32_t g = 0; g < m_groupCount; ++g) {
        const Group& group = m_groups[g];
        __m256i a = loadHalves(sourceRow + group.base[0], sourceRow + group.base[2]);
        __m256i b = loadHalves(sourceRow + group.base[1], sourceRow + group.base[3]);
        __m256i leftA = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group.left[0]));
        __m256i leftB = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group.left[1]));
        __m256i resultA = lerpLanesAvx2(_mm256_shuffle_epi8(a, leftA),
            _mm256_shuffle_epi8(a, _mm256_add_epi16(leftA, step)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group.weight[0])));
        __m256i resultB = lerpLanesAvx2(_mm256_shuffle_epi8(b, leftB),
            _mm256_shuffle_epi8(b, _mm256_add_epi16(leftB, step)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group.weight[1])));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * g), _mm256_packus_epi16(resultA, resultB));
    }
    // The rest of the row a pixel at a time, from the pixel the last group ended in.
    const int64_t* entries = columns.data();
    const int bytes = m_bytesPerPixel;
    for (int32_t i = static_cast<int32_t>(int64_t { m_groupCount } * 32 / bytes); i < m_count; ++i) {
        const uint8_t* p = sourceRow + (entries[i] >> 16) * bytes;
        uint32_t f = static_cast<uint32_t>(entries[i] & 0xFFFF);
        uint8_t* o = out + int64_t { i } * bytes;
        for (int c = 0; c < bytes; ++c)
            o[c] = f == 0 ? p[c] : lerp16(p[c], p[c + bytes], f);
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

struct WideResamplePlan::Group {
};

WideResamplePlan::WideResamplePlan() = default;

WideResamplePlan::~WideResamplePlan() = default;

size_t WideResamplePlan::storageBytes() const
{
    return 0;
}

void WideResamplePlan::clear()
{
}

bool WideResamplePlan::build(const SubpixelCoordTable&, int32_t, int32_t, int)
{
    return false;
}

void WideResamplePlan::resampleRow(uint8_t*, const uint8_t*, const SubpixelCoordTable&) const
{
}

#endif

}
