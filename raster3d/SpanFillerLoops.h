#pragma once

// The SIMD span fillers, as templates over the variant index K (0 to 15), the depth test, the loop form and
// the block paths. Included only by the filler sources, through SpanFillerInstances.h (x86-64 only); never by
// other headers.
//
// Coordinates run in single-precision SSE lanes (q, u*q, v*q stepped together by one addition per pixel),
// pixels in 16-bit integer lanes. Each filler follows the plain loops in structure, thresholds and pixel
// centres but approximates them: a refined reciprocal estimate for 1/q, 9-bit bilinear weights (15-bit in
// the single-row loop), 15.17 fixed point rounded to nearest in the single-row loop, and shift-based
// compositing. The single-row coordinates are carried in 64 bits and texel offsets in pointer width, so
// neither the texture's size nor its stride is limited by the fixed-point formats.

#include "image/CpuFeatures.h"
#include "image/SpanContext.h"
#include "raster3d/ClipVertex.h"
#include "raster3d/FloatToInt.h"
#include "raster3d/SpanSegments.h"
#include "raster3d/SpanSelection.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace ruvo::gl::spanfillers {

// 2^-16: the relative q difference from which a span is drawn in perspective, and the v difference from
// which a bilinear span counts as crossing rows.
constexpr float kFormThreshold = 1.52587890625e-05f;

// Textures up to this many texels wide and high are drawn by the fillers; 512 * (size - 1) must stay an
// exact, positive int32. Larger ones (which no image reader makes) go to the plain entry functions.
constexpr int32_t kMaxTextureSize = 1 << 22;

// The refined reciprocal: the processor's estimate r0 (relative error at most 1.5 * 2^-12) and one Newton
// step, r = (r0 + r0) - ((a * r0) * r0), every operation rounded to single precision in this order.
inline float refinedReciprocal(float a)
{
    float r0 = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(a)));
    return (r0 + r0) - ((a * r0) * r0);
}

// value * 2^17 rounded to the nearest integer (ties to even) as a 15.17 coordinate. Values beyond 2^40
// saturate; NaN becomes the most negative value, which clamps to column 0 like any value left of the texture.
inline int64_t toFixed17(float value)
{
    constexpr float kLimit = 1099511627776.0f; // 2^40
    float scaled = value * 131072.0f;
    if (!(scaled >= -kLimit))
        return -(int64_t { 1 } << 40);
    if (scaled > kLimit)
        return int64_t { 1 } << 40;
    return _mm_cvtss_si64(_mm_set_ss(scaled));
}

inline uint32_t load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline uint32_t load24(const uint8_t* p)
{
    uint16_t low;
    std::memcpy(&low, p, 2);
    return uint32_t(low) | uint32_t(p[2]) << 16;
}

inline void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

inline void store24(uint8_t* p, uint32_t v)
{
    uint16_t low = uint16_t(v);
    std::memcpy(p, &low, 2);
    p[2] = uint8_t(v >> 16);
}

template<int Bytes>
inline uint32_t loadPixel(const uint8_t* p)
{
    if constexpr (Bytes == 4)
        return load32(p);
    else
        return load24(p);
}

// A packed pixel as four 16-bit lanes (blue, green, red, alpha) in the low half of a register, and back.
inline __m128i unpack(uint32_t v) { return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(v)), _mm_setzero_si128()); }
inline uint32_t pack(__m128i v) { return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, v))); }

// d + floor((s - d) * w / 256) per lane, given w2 = 2 * w (w 0..255) in every lane: the high half of the
// signed product ((s - d) << 7) * 2w is exactly floor((s - d) * w / 256), and both factors fit 16 bits.
inline __m128i mixLanes(__m128i d, __m128i s, __m128i w2)
{
    return _mm_add_epi16(d, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(s, d), 7), w2));
}

inline __m128i doubledWeight(uint32_t w) { return _mm_set1_epi16(int16_t(2 * w)); }

// 2 * alpha of an unpacked pixel in its four lanes.
inline __m128i doubledAlpha(__m128i pixel) { return _mm_slli_epi16(_mm_shufflelo_epi16(pixel, 0xFF), 1); }

// 2 * floor(alpha * o / 256) of an unpacked pixel in its four lanes (alpha * o < 2^16).
inline __m128i doubledAlphaTimes(__m128i pixel, __m128i opacity)
{
    __m128i product = _mm_mullo_epi16(_mm_shufflelo_epi16(pixel, 0xFF), opacity);
    return _mm_slli_epi16(_mm_srli_epi16(product, 8), 1);
}

// a + floor((b - a) * f / 2^FractionBits) per lane, f in 0 .. 2^FractionBits - 1 (9 or 15 bits), as the high
// half of the signed product ((b - a) << (16 - FractionBits)) * f: the shifted difference fits 16 bits and
// the high half is the floor of the exact product / 2^16.
template<int FractionBits>
inline __m128i lerpLanes(__m128i a, __m128i b, int32_t f)
{
    __m128i diff = _mm_slli_epi16(_mm_sub_epi16(b, a), 16 - FractionBits);
    return _mm_add_epi16(a, _mm_mulhi_epi16(diff, _mm_set1_epi16(int16_t(f))));
}

// The filtered texel around p00 (p01 the texel below it) with weights fu, fv of FractionBits bits. Texels of
// weight 0 are not read; with both weights non-zero the two horizontal results (both rows in one register)
// are whole numbers before the vertical lerp.
template<int TexelBytes, int FractionBits>
inline uint32_t filterTexel(const uint8_t* p00, const uint8_t* p01, int32_t fu, int32_t fv)
{
    if (fv == 0) {
        if (fu == 0)
            return loadPixel<TexelBytes>(p00);
        return pack(lerpLanes<FractionBits>(unpack(loadPixel<TexelBytes>(p00)), unpack(loadPixel<TexelBytes>(p00 + TexelBytes)), fu));
    }
    if (fu == 0)
        return pack(lerpLanes<FractionBits>(unpack(loadPixel<TexelBytes>(p00)), unpack(loadPixel<TexelBytes>(p01)), fv));
    __m128i zero = _mm_setzero_si128();
    __m128i left = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(loadPixel<TexelBytes>(p00))), _mm_cvtsi32_si128(int(loadPixel<TexelBytes>(p01)))), zero);
    __m128i right = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(loadPixel<TexelBytes>(p00 + TexelBytes))),
                                          _mm_cvtsi32_si128(int(loadPixel<TexelBytes>(p01 + TexelBytes)))),
        zero);
    __m128i rows = lerpLanes<FractionBits>(left, right, fu); // top row in lanes 0-3, bottom row in lanes 4-7
    return pack(lerpLanes<FractionBits>(rows, _mm_unpackhi_epi64(rows, rows), fv));
}

// floor(65536 / h) for h = 1 .. 255 (entry 0 unused).
inline constexpr std::array<uint32_t, 256> kReciprocals = [] {
    std::array<uint32_t, 256> table {};
    for (uint32_t h = 1; h < 256; ++h)
        table[h] = 65536 / h;
    return table;
}();

// Source-over of an ARGB32 target d with a source colour s of weight e (the alpha of the result's source
// part), for a target alpha b strictly between 0 and 255: g = ((255 - e) * b + 255) >> 8, h = e + g, each
// colour floor((s * e + d * g) * floor(65536 / h) / 65536), alpha h. s * e + d * g <= 255 * h fits 16 bits;
// for h >= 2 the reciprocal fits 16 bits too (h = 1 multiplies by 65536, which leaves the sum itself).
[[gnu::always_inline]] inline uint32_t sourceOverGeneral(uint32_t d, uint32_t s, uint32_t e, uint32_t b)
{
    uint32_t g = ((255 - e) * b + 255) >> 8;
    uint32_t h = e + g;
    // e, g and the reciprocal (0 for h = 1, where it would be 65536) in one register, each then spread over
    // the four lanes of a pixel.
    uint32_t reciprocal = kReciprocals[h] & 0xFFFF;
    __m128i weights = _mm_cvtsi64_si128(int64_t(uint64_t(e) | uint64_t(g) << 16 | uint64_t(reciprocal) << 32));
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(unpack(s), _mm_shufflelo_epi16(weights, 0x00)),
        _mm_mullo_epi16(unpack(d), _mm_shufflelo_epi16(weights, 0x55)));
    __m128i colour = h == 1 ? sum : _mm_mulhi_epu16(sum, _mm_shufflelo_epi16(weights, 0xAA));
    return (pack(colour) & 0x00FFFFFFu) | h << 24;
}

// Source-over with weight e onto an ARGB32 target, from the target's alpha b: b = 0 takes the source colour
// with alpha e, b = 255 mixes and stays opaque, anything else takes the general case.
[[gnu::always_inline]] inline uint32_t sourceOverWeighted(uint32_t d, uint32_t s, uint32_t e)
{
    uint32_t b = d >> 24;
    if (b == 0)
        return (s & 0x00FFFFFFu) | e << 24;
    if (b == 255)
        return pack(mixLanes(unpack(d), unpack(s), doubledWeight(e))) | 0xFF000000u;
    return sourceOverGeneral(d, s, e, b);
}

template<int K>
struct Variant {
    static constexpr bool textureArgb = (K & 1) != 0;
    static constexpr bool targetArgb = (K & 2) != 0;
    static constexpr bool bilinear = (K & 4) != 0;
    static constexpr bool translucent = (K & 8) != 0;
    static constexpr int texelBytes = textureArgb ? 4 : 3;
    static constexpr int targetBytes = targetArgb ? 4 : 3;
    // RGB24 onto RGB24, opaque or translucent: the variants whose unfiltered one-texel-per-pixel runs are
    // copied or blended as a stream of bytes.
    static constexpr bool byteStream = !textureArgb && !targetArgb;
};

// The pixel operation of variant K: combines a texel (packed as 0xAARRGGBB; RGB24 texels read with alpha 0)
// with the target pixel in place.
template<int K>
class PixelOp {
    using V = Variant<K>;

public:
    explicit PixelOp(const SpanContext& context)
        : m_opacity(uint8_t(context.opacity))
        , m_opacityLanes(_mm_set1_epi16(int16_t(m_opacity)))
        , m_doubledOpacity(doubledWeight(m_opacity))
    {
    }

    void operator()(uint8_t* d, uint32_t s) const
    {
        if constexpr (!V::translucent) {
            if constexpr (!V::textureArgb && !V::targetArgb) { // copy
                store24(d, s);
            } else if constexpr (V::textureArgb && !V::targetArgb) { // alpha blend, every alpha alike
                __m128i sv = unpack(s);
                store24(d, pack(mixLanes(unpack(load24(d)), sv, doubledAlpha(sv))));
            } else if constexpr (!V::textureArgb && V::targetArgb) { // copy with alpha 255
                store32(d, s | 0xFF000000u);
            } else { // source-over
                uint32_t a = s >> 24;
                if (a == 0)
                    return;
                store32(d, a == 255 ? s : sourceOverWeighted(load32(d), s, a));
            }
        } else {
            if constexpr (!V::textureArgb && !V::targetArgb) { // opacity blend
                store24(d, pack(mixLanes(unpack(load24(d)), unpack(s), m_doubledOpacity)));
            } else if constexpr (V::textureArgb && !V::targetArgb) { // alpha x opacity blend
                __m128i sv = unpack(s);
                store24(d, pack(mixLanes(unpack(load24(d)), sv, doubledAlphaTimes(sv, m_opacityLanes))));
            } else if constexpr (!V::textureArgb && V::targetArgb) { // source-over with opacity
                store32(d, sourceOverWeighted(load32(d), s, m_opacity));
            } else { // source-over with alpha x opacity
                uint32_t a = s >> 24;
                if (a == 0)
                    return;
                store32(d, sourceOverWeighted(load32(d), s, (a * m_opacity) >> 8));
            }
        }
    }

    // The operation with an unfiltered texel read from memory; a copy moves the bytes directly.
    void fromTexel(uint8_t* d, const uint8_t* texel) const
    {
        if constexpr (!V::translucent && !V::textureArgb && !V::targetArgb)
            std::memcpy(d, texel, 3);
        else
            (*this)(d, loadPixel<V::texelBytes>(texel));
    }

    // The opacity blend of RGB24 onto RGB24 over a run of bytes, d + floor((s - d) * o / 256) for each byte,
    // sixteen at a time.
    void blendBytes(uint8_t* d, const uint8_t* s, int64_t count) const
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i w = _mm_set1_epi16(int16_t(m_opacity)), wInv = _mm_set1_epi16(int16_t(256 - m_opacity));
        int64_t i = 0;
        for (; i + 16 <= count; i += 16) {
            __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), wInv),
                                            _mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), w)), 8);
            __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), wInv),
                                            _mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), w)), 8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
        }
        for (; i < count; ++i)
            d[i] = uint8_t((d[i] * (256 - m_opacity) + s[i] * m_opacity) >> 8);
    }

private:
    uint32_t m_opacity;
    __m128i m_opacityLanes;
    __m128i m_doubledOpacity;
};

// The per-pixel depth test of the depth-tested fillers: a pixel passes when its value is at most the stored
// one, and then stores its value before any colour work. Without depth test every pixel passes.
template<bool Depth>
struct DepthCursor {
    int32_t* cell { nullptr };
    uint32_t value { 0 }; // stepped in wrap-around arithmetic
    uint32_t step { 0 };

    bool pass()
    {
        if constexpr (!Depth) {
            return true;
        } else {
            int32_t d = static_cast<int32_t>(value);
            if (d > *cell)
                return false;
            *cell = d;
            return true;
        }
    }

    void advance(bool stepValue)
    {
        if constexpr (Depth) {
            ++cell;
            if (stepValue)
                value += step;
        }
    }
};

// Which loop a filler runs: chosen per span, or fixed (for tests and benchmarks).
enum class Form { Choose, Perspective, Affine, SingleRow };

// The loop form of a filler: a NaN ratio counts as perspective; both ends' v come from the left end's
// refined reciprocal; nearest compares truncations.
inline SpanLoopForm chooseForm(const ClipVertex& left, const ClipVertex& right, bool bilinear)
{
    float ratio = (left.w - right.w) / right.w;
    if (!(ratio < kFormThreshold && ratio > -kFormThreshold))
        return SpanLoopForm::Perspective;
    float r = refinedReciprocal(left.w);
    float vL = left.v * r, vR = right.v * r;
    if (!bilinear)
        return truncateToInt(vL) == truncateToInt(vR) ? SpanLoopForm::SingleRow : SpanLoopForm::Affine;
    float difference = vL - vR;
    return difference > -kFormThreshold && difference < kFormThreshold ? SpanLoopForm::SingleRow : SpanLoopForm::Affine;
}

// What every loop of a filler shares: the target and texture, the values at the centre of pixel x0 and
// their per-pixel steps (each gradient a true division by dx), and the depth cursor.
template<int K, bool Depth>
struct Span {
    using V = Variant<K>;

    const uint8_t* texture;
    intptr_t stride;
    int32_t width, height;
    uint8_t* target;
    int64_t count;
    float q, uq, vq;    // at the centre of pixel x0
    float dq, duq, dvq; // per pixel
    DepthCursor<Depth> depth;

    Span(const SpanContext& c, int32_t y, int32_t x0, int32_t x1, const ClipVertex& left, const ClipVertex& right)
        : texture(c.texturePixels)
        , stride(c.textureStride)
        , width(c.textureWidth)
        , height(c.textureHeight)
        , target(c.targetPixels + intptr_t { y } * c.targetStride + intptr_t { x0 } * V::targetBytes)
        , count(int64_t { x1 } - x0)
    {
        float dx = right.x - left.x;
        float t = (static_cast<float>(x0) + 0.5f) - left.x;
        dq = (right.w - left.w) / dx;
        duq = (right.u - left.u) / dx;
        dvq = (right.v - left.v) / dx;
        q = left.w + t * dq;
        uq = left.u + t * duq;
        vq = left.v + t * dvq;
        if constexpr (Depth) {
            float dz = (right.z - left.z) / dx;
            float z0 = left.z + t * dz;
            depth.cell = reinterpret_cast<int32_t*>(c.depthPixels + intptr_t { y } * c.depthStride) + x0;
            depth.value = static_cast<uint32_t>(truncateToInt(z0 * 1073741824.0f));
            depth.step = static_cast<uint32_t>(truncateToInt(dz * 1073741824.0f));
        }
    }

    const uint8_t* texel(int32_t col, int32_t row) const
    {
        return texture + intptr_t { row } * stride + intptr_t { col } * V::texelBytes;
    }

    // Draws the texel at clamped coordinates (lanes 1 and 2 of c: U and V, nearest in texels, bilinear in
    // 1/512) into the target pixel.
    void draw(const PixelOp<K>& op, uint8_t* target, __m128i c) const
    {
        uint64_t uv = uint64_t(_mm_cvtsi128_si64(_mm_srli_si128(c, 4)));
        int32_t u = int32_t(uint32_t(uv)), v = int32_t(uint32_t(uv >> 32));
        if constexpr (V::bilinear) {
            const uint8_t* p00 = texel(u >> 9, v >> 9);
            op(target, filterTexel<V::texelBytes, 9>(p00, p00 + stride, u & 511, v & 511));
        } else {
            op.fromTexel(target, texel(u, v));
        }
    }

    // The clamp bounds in lanes 1 and 2.
    __m128 upperBounds() const
    {
        float scale = V::bilinear ? 512.0f : 1.0f;
        return _mm_setr_ps(0.0f, scale * static_cast<float>(width - 1), scale * static_cast<float>(height - 1), 0.0f);
    }
    // Bilinear variants take half a texel (256 / 512) off U and V before clamping.
    static __m128 shifted(__m128 c)
    {
        if constexpr (V::bilinear)
            return _mm_sub_ps(c, _mm_setr_ps(0.0f, 256.0f, 256.0f, 0.0f));
        else
            return c;
    }
};

// Clamps lanes to [0, upper] while still floats (at most the bound first, then at least 0; NaN takes the
// bound) and truncates them.
inline __m128i clampTruncate(__m128 c, __m128 upper)
{
    return _mm_cvttps_epi32(_mm_max_ps(_mm_min_ps(c, upper), _mm_setzero_ps()));
}

// The perspective and affine loops of every variant also run eight pixels per step on processors with
// AVX2, with the same results: the coordinates are still stepped one pixel after the other (the same
// additions in the same order), then the reciprocals, the clamps, the texel reads (gathers; texels of
// weight 0 are not read), the 9-bit filter, the depth test and the pixel operation take eight pixels at
// once in the same arithmetic as the SSE2 loops. Where the SSE2 operation branches per pixel (source-over
// by texel and target alpha), every branch is computed and each pixel takes its own.
inline bool wideLoopsUsable()
{
    static const bool avx2 = (image::cpuFeatures().usable & image::CpuFeatures::Avx2) != 0;
    return avx2 && image::useWideKernels != 0;
}

// a + floor((b - a) * f / 512) per 16-bit lane (f 0..511 in every lane of its pixel), as lerpLanes<9>.
[[gnu::target("avx2")]] inline __m256i lerpLanes9x8(__m256i a, __m256i b, __m256i f)
{
    return _mm256_add_epi16(a, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(b, a), 7), f));
}

// d + floor((s - d) * w / 256) per 16-bit lane, given w2 = 2 * w in the lanes of each pixel: mixLanes.
[[gnu::target("avx2")]] inline __m256i mixLanes8(__m256i d, __m256i s, __m256i w2)
{
    return _mm256_add_epi16(d, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(s, d), 7), w2));
}

// d + floor((s - d) * w / 256) per 16-bit lane of two pixels per half, w the alpha of s or, translucent,
// floor(alpha * opacity / 256): mixLanes with doubledAlpha or doubledAlphaTimes.
template<bool Translucent>
[[gnu::target("avx2")]] inline __m256i mixByAlpha8(__m256i d, __m256i s, __m256i opacity)
{
    __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
    __m256i w2 = Translucent ? _mm256_slli_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(alpha, opacity), 8), 1)
                             : _mm256_slli_epi16(alpha, 1);
    return mixLanes8(d, s, w2);
}

// Per-pixel values below 2^16 (one per 32-bit lane, pixels 0 to 7) spread over the four 16-bit lanes of
// their pixel in the unpacked layouts: pixels 0, 1 | 4, 5 (low) and 2, 3 | 6, 7 (high).
[[gnu::target("avx2")]] inline __m256i spreadLow(__m256i x)
{
    __m256i x2 = _mm256_or_si256(x, _mm256_slli_epi32(x, 16));
    return _mm256_unpacklo_epi32(x2, x2);
}
[[gnu::target("avx2")]] inline __m256i spreadHigh(__m256i x)
{
    __m256i x2 = _mm256_or_si256(x, _mm256_slli_epi32(x, 16));
    return _mm256_unpackhi_epi32(x2, x2);
}

// Eight texels at byte offsets from the texture (lanes outside mask read nothing and give 0). Three-byte
// texels come with a fourth byte 0, as load24 gives them; a lane whose four-byte read would pass the
// texture's last byte (lastRead, the last offset a four-byte read may start at) reads one byte earlier
// and shifts.
template<int TexelBytes>
[[gnu::target("avx2")]] inline __m256i gatherTexels(const int* texture, __m256i offsets, __m256i mask, __m256i lastRead)
{
    const __m256i zero = _mm256_setzero_si256();
    if constexpr (TexelBytes == 4) {
        return _mm256_mask_i32gather_epi32(zero, texture, offsets, mask, 1);
    } else {
        __m256i back = _mm256_cmpgt_epi32(offsets, lastRead); // -1 in the lanes that read one byte earlier
        __m256i texels = _mm256_mask_i32gather_epi32(zero, texture, _mm256_add_epi32(offsets, back), mask, 1);
        texels = _mm256_srlv_epi32(texels, _mm256_and_si256(back, _mm256_set1_epi32(8)));
        return _mm256_and_si256(texels, _mm256_set1_epi32(0x00FFFFFF));
    }
}

// Four-byte texels at byte offsets from the texture and the texels right of them, each pair read as one
// eight-byte element (lanes outside mask read nothing and give 0; no offset may lie in the texture's last
// column): 16-bit lanes of pixels 0, 1 | 4, 5 (low) and 2, 3 | 6, 7 (high).
[[gnu::target("avx2")]] inline void gatherPairs(const uint8_t* texture, __m256i offset, __m256i mask, __m256i& leftLow,
    __m256i& leftHigh, __m256i& rightLow, __m256i& rightHigh)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i pairOrder = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
    const __m256i offsets = _mm256_permutevar8x32_epi32(offset, pairOrder);
    const __m256i masks = _mm256_permutevar8x32_epi32(mask, pairOrder);
    const auto* pairs = reinterpret_cast<const long long*>(texture);
    __m256i a = _mm256_mask_i32gather_epi64(zero, pairs, _mm256_castsi256_si128(offsets),
        _mm256_cvtepi32_epi64(_mm256_castsi256_si128(masks)), 1);
    __m256i b = _mm256_mask_i32gather_epi64(zero, pairs, _mm256_extracti128_si256(offsets, 1),
        _mm256_cvtepi32_epi64(_mm256_extracti128_si256(masks, 1)), 1);
    // (left, right) pairs of pixels 0, 1 | 4, 5 and 2, 3 | 6, 7 to (left, left, right, right).
    a = _mm256_shuffle_epi32(a, 0xD8), b = _mm256_shuffle_epi32(b, 0xD8);
    leftLow = _mm256_unpacklo_epi8(a, zero), rightLow = _mm256_unpackhi_epi8(a, zero);
    leftHigh = _mm256_unpacklo_epi8(b, zero), rightHigh = _mm256_unpackhi_epi8(b, zero);
}

// The texels at byte offsets from row and their right neighbours (read only under right) as 16-bit lanes of
// pixels 0, 1 | 4, 5 (low) and 2, 3 | 6, 7 (high): as pairs when pairs is set (four-byte texels, none in
// the last column), else one by one.
template<int TexelBytes>
[[gnu::target("avx2")]] inline void gatherRowTexels(const uint8_t* row, __m256i offset, __m256i mask, __m256i right,
    __m256i lastRead, bool pairs, __m256i& leftLow, __m256i& leftHigh, __m256i& rightLow, __m256i& rightHigh)
{
    if (pairs) {
        gatherPairs(row, offset, mask, leftLow, leftHigh, rightLow, rightHigh);
        return;
    }
    const __m256i zero = _mm256_setzero_si256();
    const auto* texels = reinterpret_cast<const int*>(row);
    __m256i left = gatherTexels<TexelBytes>(texels, offset, mask, lastRead);
    __m256i next = gatherTexels<TexelBytes>(texels, _mm256_add_epi32(offset, _mm256_set1_epi32(TexelBytes)), right, lastRead);
    leftLow = _mm256_unpacklo_epi8(left, zero), leftHigh = _mm256_unpackhi_epi8(left, zero);
    rightLow = _mm256_unpacklo_epi8(next, zero), rightHigh = _mm256_unpackhi_epi8(next, zero);
}

// Source-over of eight texels s (32-bit lanes; sLow, sHigh unpacked) with weights e onto ARGB32 target
// pixels d (dLow, dHigh unpacked), as sourceOverWeighted: target alpha 0 takes the texel's colour with
// alpha e, 255 mixes and stays opaque, anything between takes the general case.
[[gnu::target("avx2")]] inline __m256i sourceOver8(__m256i d, __m256i dLow, __m256i dHigh, __m256i s, __m256i sLow,
    __m256i sHigh, __m256i e)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaByte = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i b = _mm256_srli_epi32(d, 24);
    const __m256i transparent = _mm256_cmpeq_epi32(b, zero);
    const __m256i opaque = _mm256_cmpeq_epi32(b, _mm256_set1_epi32(255));
    __m256i e2 = _mm256_slli_epi32(e, 1);
    __m256i mixed = _mm256_packus_epi16(mixLanes8(dLow, sLow, spreadLow(e2)), mixLanes8(dHigh, sHigh, spreadHigh(e2)));
    __m256i out = _mm256_or_si256(mixed, alphaByte);
    out = _mm256_blendv_epi8(out, _mm256_or_si256(_mm256_andnot_si256(alphaByte, s), _mm256_slli_epi32(e, 24)), transparent);
    const __m256i general = _mm256_xor_si256(_mm256_or_si256(transparent, opaque), _mm256_set1_epi32(-1));
    if (_mm256_testz_si256(general, general))
        return out;
    // g = ((255 - e) * b + 255) >> 8 and h = e + g (at most 255), all below 2^16.
    __m256i g = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_mullo_epi16(_mm256_sub_epi32(_mm256_set1_epi32(255), e), b), _mm256_set1_epi32(255)), 8);
    __m256i h = _mm256_add_epi32(e, g);
    __m256i reciprocal = _mm256_and_si256(
        _mm256_i32gather_epi32(reinterpret_cast<const int*>(kReciprocals.data()), h, 4), _mm256_set1_epi32(0xFFFF));
    // h = 1 keeps the sum itself (its reciprocal 65536 does not fit 16 bits; the table's low half is 0).
    __m256i keepSum = _mm256_and_si256(_mm256_cmpeq_epi32(h, _mm256_set1_epi32(1)), _mm256_set1_epi32(0xFFFF));
    __m256i sumLow = _mm256_add_epi16(_mm256_mullo_epi16(sLow, spreadLow(e)), _mm256_mullo_epi16(dLow, spreadLow(g)));
    __m256i sumHigh = _mm256_add_epi16(_mm256_mullo_epi16(sHigh, spreadHigh(e)), _mm256_mullo_epi16(dHigh, spreadHigh(g)));
    __m256i colourLow = _mm256_add_epi16(_mm256_mulhi_epu16(sumLow, spreadLow(reciprocal)),
        _mm256_and_si256(sumLow, spreadLow(keepSum)));
    __m256i colourHigh = _mm256_add_epi16(_mm256_mulhi_epu16(sumHigh, spreadHigh(reciprocal)),
        _mm256_and_si256(sumHigh, spreadHigh(keepSum)));
    __m256i generalOut = _mm256_or_si256(_mm256_andnot_si256(alphaByte, _mm256_packus_epi16(colourLow, colourHigh)),
        _mm256_slli_epi32(h, 24));
    return _mm256_blendv_epi8(out, generalOut, general);
}

// The pixel operation of variant K on eight target pixels with their texels (32-bit lanes, and 16-bit lanes
// of pixels 0, 1 | 4, 5 and 2, 3 | 6, 7), in place; pixels outside pass keep their bytes.
template<int K>
[[gnu::target("avx2")]] inline void drawEight(uint8_t* pixels, __m256i texel, __m256i texelLow, __m256i texelHigh,
    __m256i pass, int32_t opacityValue)
{
    using V = Variant<K>;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opacity = _mm256_set1_epi16(static_cast<int16_t>(opacityValue & 0xFF));
    const __m256i opacity32 = _mm256_set1_epi32(opacityValue & 0xFF);
    const __m256i alphaByte = _mm256_set1_epi32(int(0xFF000000u));
    // Three-byte pixels to four-byte lanes (the fourth byte 0) and back, per 128-bit half.
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
        4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    const __m256i gather3 = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
        0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    // The target's pixels as eight four-byte lanes (three-byte ones with a fourth byte 0).
    __m256i old;
    if constexpr (V::targetArgb) {
        old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
    } else {
        __m128i bytes0to15 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
        __m128i bytes8to23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 8));
        old = _mm256_shuffle_epi8(_mm256_setr_m128i(bytes0to15, bytes8to23), spread);
    }
    const __m256i oldLow = _mm256_unpacklo_epi8(old, zero), oldHigh = _mm256_unpackhi_epi8(old, zero);

    __m256i out;
    if constexpr (!V::targetArgb) {
        if constexpr (V::textureArgb) { // alpha or alpha x opacity blend
            out = _mm256_packus_epi16(mixByAlpha8<V::translucent>(oldLow, texelLow, opacity),
                mixByAlpha8<V::translucent>(oldHigh, texelHigh, opacity));
        } else if constexpr (!V::translucent) { // copy
            out = texel;
        } else { // opacity blend
            const __m256i o2 = _mm256_add_epi16(opacity, opacity);
            out = _mm256_packus_epi16(mixLanes8(oldLow, texelLow, o2), mixLanes8(oldHigh, texelHigh, o2));
        }
    } else {
        if constexpr (!V::textureArgb && !V::translucent) { // copy with alpha 255
            out = _mm256_or_si256(texel, alphaByte);
        } else if constexpr (!V::textureArgb) { // source-over with opacity
            out = sourceOver8(old, oldLow, oldHigh, texel, texelLow, texelHigh, opacity32);
        } else {
            // Source-over with alpha (x opacity); texels of alpha 0 leave the target alone, opaque ones
            // (without opacity) replace it.
            __m256i alpha = _mm256_srli_epi32(texel, 24);
            pass = _mm256_andnot_si256(_mm256_cmpeq_epi32(alpha, zero), pass);
            if constexpr (V::translucent) {
                __m256i e = _mm256_srli_epi32(_mm256_mullo_epi16(alpha, opacity32), 8);
                out = sourceOver8(old, oldLow, oldHigh, texel, texelLow, texelHigh, e);
            } else {
                out = sourceOver8(old, oldLow, oldHigh, texel, texelLow, texelHigh, alpha);
                out = _mm256_blendv_epi8(out, texel, _mm256_cmpeq_epi32(alpha, _mm256_set1_epi32(255)));
            }
        }
    }
    out = _mm256_blendv_epi8(old, out, pass);

    if constexpr (V::targetArgb) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels), out);
    } else {
        out = _mm256_shuffle_epi8(out, gather3);
        __m128i out0to3 = _mm256_castsi256_si128(out);
        __m128i out4to7 = _mm256_extracti128_si256(out, 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), out0to3);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pixels + 12), out4to7);
        const int last = _mm_cvtsi128_si32(_mm_srli_si128(out4to7, 8));
        std::memcpy(pixels + 20, &last, 4);
    }
}

// The shortest last group the wide loops take; shorter rests go pixel by pixel.
constexpr int kWideTailMin = 5;

// The loop in groups of eight pixels from the current state; returns how many pixels it drew (the whole
// groups, and the rest of the span when it has at least kWideTailMin pixels), with target and the depth
// cursor advanced past them, and values past the whole groups, as the one-pixel loop would have left them
// (after a last partial group nothing is left to draw). Perspective: values hold (q / 512 or q, u * q,
// v * q) and every pixel takes its refined reciprocal; otherwise they hold U and V already.
template<int K, bool Depth, bool Perspective>
[[gnu::target("avx2")]] int64_t wideLoop(const SpanContext& c, Span<K, Depth>& s, __m128& values, __m128 steps,
    __m128 upper, uint8_t*& target)
{
    using V = Variant<K>;
    constexpr int tb = V::texelBytes;
    // Texel offsets are 32-bit gather indices.
    if (s.stride <= 0 || int64_t { s.height } * s.stride > int64_t { INT32_MAX } - 16)
        return 0;
    // The last offset a four-byte read may start at (a three-byte texture needs at least four bytes).
    const int64_t textureBytes = int64_t { s.height - 1 } * s.stride + int64_t { s.width } * tb;
    if (textureBytes < 4)
        return 0;
    const __m256i lastRead = _mm256_set1_epi32(static_cast<int>(textureBytes - 4));
    // A last group of fewer than eight pixels runs on copies of its target pixels and depths, with the
    // lanes past the span masked off.
    const int64_t whole = s.count / 8;
    const int tail = static_cast<int>(s.count % 8);
    const int64_t groups = whole + (tail >= kWideTailMin ? 1 : 0);
    if (groups == 0)
        return 0;
    const int stride = static_cast<int>(s.stride);
    const auto* texture = reinterpret_cast<const int*>(s.texture);
    const __m256 upperU = _mm256_set1_ps(_mm_cvtss_f32(_mm_shuffle_ps(upper, upper, 0x55)));
    const __m256 upperV = _mm256_set1_ps(_mm_cvtss_f32(_mm_shuffle_ps(upper, upper, 0xAA)));
    const __m256 half = _mm256_set1_ps(256.0f);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i lastColumn = _mm256_set1_epi32(s.width - 1);
    const __m256i depthSteps = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int>(s.depth.step)));
    alignas(16) float at[8][4];
    alignas(32) uint8_t tailPixels[32] = {};
    alignas(32) int32_t tailDepths[8] = {};
    for (int64_t g = 0; g < groups; ++g) {
        const bool partial = g == whole;
        const int n = partial ? tail : 8;
        uint8_t* pixels = target;
        int32_t* cells = s.depth.cell;
        __m256i pass = _mm256_set1_epi32(-1);
        if (partial) {
            std::memcpy(tailPixels, target, size_t(n) * V::targetBytes);
            pixels = tailPixels;
            if constexpr (Depth) {
                std::memcpy(tailDepths, cells, size_t(n) * 4);
                cells = tailDepths;
            }
            pass = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), lanes);
        }
        target += n * V::targetBytes;
        for (int j = 0; j < 8; ++j) {
            _mm_store_ps(at[j], values);
            values = _mm_add_ps(values, steps);
        }
        if constexpr (Depth) {
            __m256i depth = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(s.depth.value)), depthSteps);
            __m256i stored = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells));
            pass = _mm256_andnot_si256(_mm256_cmpgt_epi32(depth, stored), pass);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells), _mm256_blendv_epi8(stored, depth, pass));
            if (partial)
                std::memcpy(s.depth.cell, tailDepths, size_t(n) * 4);
            s.depth.cell += n;
            s.depth.value += uint32_t(n) * s.depth.step;
            if (_mm256_testz_si256(pass, pass))
                continue;
        }
        // (q, U, V) of pixels 0-3 and 4-7 in the two halves, transposed to one register per value.
        __m256 a0 = _mm256_setr_m128(_mm_load_ps(at[0]), _mm_load_ps(at[4]));
        __m256 a1 = _mm256_setr_m128(_mm_load_ps(at[1]), _mm_load_ps(at[5]));
        __m256 a2 = _mm256_setr_m128(_mm_load_ps(at[2]), _mm_load_ps(at[6]));
        __m256 a3 = _mm256_setr_m128(_mm_load_ps(at[3]), _mm_load_ps(at[7]));
        __m256 t0 = _mm256_unpacklo_ps(a0, a1), t1 = _mm256_unpacklo_ps(a2, a3);
        __m256 t2 = _mm256_unpackhi_ps(a0, a1), t3 = _mm256_unpackhi_ps(a2, a3);
        __m256 u = _mm256_shuffle_ps(t0, t1, 0xEE);
        __m256 v = _mm256_shuffle_ps(t2, t3, 0x44);
        if constexpr (Perspective) {
            __m256 q = _mm256_shuffle_ps(t0, t1, 0x44);
            __m256 r0 = _mm256_rcp_ps(q);
            __m256 r = _mm256_sub_ps(_mm256_add_ps(r0, r0), _mm256_mul_ps(_mm256_mul_ps(q, r0), r0));
            u = _mm256_mul_ps(u, r);
            v = _mm256_mul_ps(v, r);
        }
        if constexpr (V::bilinear) {
            u = _mm256_sub_ps(u, half);
            v = _mm256_sub_ps(v, half);
        }
        __m256i ui = _mm256_cvttps_epi32(_mm256_max_ps(_mm256_min_ps(u, upperU), _mm256_setzero_ps()));
        __m256i vi = _mm256_cvttps_epi32(_mm256_max_ps(_mm256_min_ps(v, upperV), _mm256_setzero_ps()));

        // The texels as 32-bit lanes and as 16-bit lanes: pixels 0, 1 | 4, 5 (low) and 2, 3 | 6, 7 (high).
        __m256i texel, texelLow, texelHigh;
        if constexpr (V::bilinear) {
            __m256i column = _mm256_srli_epi32(ui, 9);
            __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(vi, 9), _mm256_set1_epi32(stride)),
                tb == 4 ? _mm256_slli_epi32(column, 2) : _mm256_add_epi32(_mm256_slli_epi32(column, 1), column));
            __m256i fu = _mm256_and_si256(ui, _mm256_set1_epi32(511));
            __m256i fv = _mm256_and_si256(vi, _mm256_set1_epi32(511));
            __m256i right = _mm256_andnot_si256(_mm256_cmpeq_epi32(fu, zero), pass);
            __m256i below = _mm256_andnot_si256(_mm256_cmpeq_epi32(fv, zero), pass);
            __m256i p00Low, p00High, p10Low, p10High, p01Low, p01High, p11Low, p11High;
            if (tb == 4 && _mm256_testz_si256(_mm256_cmpeq_epi32(column, lastColumn), pass)) {
                // No texel in the last column: each pixel reads its two neighbours in a row as one eight-byte
                // element (a texel of weight 0 read beside one of weight 1 leaves the result alone).
                gatherPairs(s.texture, offset, pass, p00Low, p00High, p10Low, p10High);
                gatherPairs(s.texture, _mm256_add_epi32(offset, _mm256_set1_epi32(stride)), below, p01Low, p01High, p11Low,
                    p11High);
            } else {
                __m256i p00 = gatherTexels<tb>(texture, offset, pass, lastRead);
                __m256i p10 = gatherTexels<tb>(texture, _mm256_add_epi32(offset, _mm256_set1_epi32(tb)), right, lastRead);
                __m256i p01 = gatherTexels<tb>(texture, _mm256_add_epi32(offset, _mm256_set1_epi32(stride)), below, lastRead);
                __m256i p11 = gatherTexels<tb>(texture, _mm256_add_epi32(offset, _mm256_set1_epi32(stride + tb)),
                    _mm256_and_si256(right, below), lastRead);
                p00Low = _mm256_unpacklo_epi8(p00, zero), p00High = _mm256_unpackhi_epi8(p00, zero);
                p10Low = _mm256_unpacklo_epi8(p10, zero), p10High = _mm256_unpackhi_epi8(p10, zero);
                p01Low = _mm256_unpacklo_epi8(p01, zero), p01High = _mm256_unpackhi_epi8(p01, zero);
                p11Low = _mm256_unpacklo_epi8(p11, zero), p11High = _mm256_unpackhi_epi8(p11, zero);
            }
            __m256i fuLow = spreadLow(fu), fuHigh = spreadHigh(fu);
            __m256i fvLow = spreadLow(fv), fvHigh = spreadHigh(fv);
            __m256i topLow = lerpLanes9x8(p00Low, p10Low, fuLow);
            __m256i topHigh = lerpLanes9x8(p00High, p10High, fuHigh);
            __m256i bottomLow = lerpLanes9x8(p01Low, p11Low, fuLow);
            __m256i bottomHigh = lerpLanes9x8(p01High, p11High, fuHigh);
            texelLow = lerpLanes9x8(topLow, bottomLow, fvLow);
            texelHigh = lerpLanes9x8(topHigh, bottomHigh, fvHigh);
            texel = _mm256_packus_epi16(texelLow, texelHigh);
        } else {
            __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(vi, _mm256_set1_epi32(stride)),
                tb == 4 ? _mm256_slli_epi32(ui, 2) : _mm256_add_epi32(_mm256_slli_epi32(ui, 1), ui));
            texel = gatherTexels<tb>(texture, offset, pass, lastRead);
            texelLow = _mm256_unpacklo_epi8(texel, zero);
            texelHigh = _mm256_unpackhi_epi8(texel, zero);
        }

        drawEight<K>(pixels, texel, texelLow, texelHigh, pass, c.opacity);
        if (partial)
            std::memcpy(target - n * V::targetBytes, tailPixels, size_t(n) * V::targetBytes);
    }
    return whole * 8 + (groups > whole ? tail : 0);
}

// The perspective and affine loops also run sixteen pixels per step on processors with AVX-512 (F, DQ, BW,
// VL and VBMI), with the same results as the eight-pixel loops above. Where the texels of a group lie in a
// small window of the texture (two rows for nearest, three for bilinear, and a run of columns, as in every
// magnified or about one-to-one mapping), the window's rows are loaded whole (masked, so nothing past a row
// or the texture is read) and each pixel's texels are picked from them by permutes; otherwise they are
// gathered. The last group of a span takes its rest under masks.
#define RUVO_GL_AVX512 gnu::target("avx512f,avx512dq,avx512bw,avx512vl,avx512vbmi")

inline bool wideLoops16Usable()
{
    static const bool avx512 = (image::cpuFeatures().usable & image::CpuFeatures::Avx512) == image::CpuFeatures::Avx512;
    return avx512 && image::useWideKernels != 0 && image::useAvx512Kernels != 0;
}

// The shortest last group the sixteen-pixel loop takes; shorter rests go pixel by pixel.
constexpr int kWideTailMin16 = 4;

// Byte indices: three-byte pixels to four-byte lanes (the fourth byte is zeroed under kLowThreeBytes), and
// back (48 bytes; the rest is not stored).
inline constexpr std::array<uint8_t, 64> kSpreadThreeBytes = [] {
    std::array<uint8_t, 64> table {};
    for (int i = 0; i < 64; ++i)
        table[i] = uint8_t(i % 4 == 3 ? 0 : 3 * (i / 4) + i % 4);
    return table;
}();
inline constexpr std::array<uint8_t, 64> kPackThreeBytes = [] {
    std::array<uint8_t, 64> table {};
    for (int i = 0; i < 48; ++i)
        table[i] = uint8_t(4 * (i / 3) + i % 3);
    return table;
}();
constexpr __mmask64 kLowThreeBytes = 0x7777777777777777ull;

// The lanes 0 .. n - 1 of a mask, and the bytes 0 .. n - 1 (none for n of 0 or less, all of them from 16
// lanes or 64 bytes on).
inline __mmask16 firstLanes(int64_t n) { return static_cast<__mmask16>(0xFFFFu >> (16 - std::clamp<int64_t>(n, 0, 16))); }
inline __mmask64 firstBytes(int64_t n) { return n <= 0 ? 0 : ~__mmask64 { 0 } >> (64 - std::min<int64_t>(n, 64)); }

// a + floor((b - a) * f / 512) per 16-bit lane: lerpLanes<9>; with f = 2 * w (w 0..255) it is mixLanes.
[[RUVO_GL_AVX512]] inline __m512i lerpLanes9x16(__m512i a, __m512i b, __m512i f)
{
    return _mm512_add_epi16(a, _mm512_mulhi_epi16(_mm512_slli_epi16(_mm512_sub_epi16(b, a), 7), f));
}

// The low 16 bits of per-pixel values (one per 32-bit lane, pixels 0 to 15) in the four 16-bit lanes of
// their pixel in the unpacked layouts, one byte shuffle each.
[[RUVO_GL_AVX512]] inline __m512i spreadLowBits16(__m512i x)
{
    return _mm512_shuffle_epi8(x, _mm512_set4_epi32(0x05040504, 0x05040504, 0x01000100, 0x01000100));
}
[[RUVO_GL_AVX512]] inline __m512i spreadHighBits16(__m512i x)
{
    return _mm512_shuffle_epi8(x, _mm512_set4_epi32(0x0D0C0D0C, 0x0D0C0D0C, 0x09080908, 0x09080908));
}

// Per-pixel values below 2^16 (one per 32-bit lane, pixels 0 to 15) spread over the four 16-bit lanes of
// their pixel in the unpacked layouts: pixels 0, 1 | 4, 5 | 8, 9 | 12, 13 (low) and 2, 3 | 6, 7 | 10, 11 |
// 14, 15 (high).
[[RUVO_GL_AVX512]] inline __m512i spreadLow16(__m512i x)
{
    __m512i x2 = _mm512_or_si512(x, _mm512_slli_epi32(x, 16));
    return _mm512_unpacklo_epi32(x2, x2);
}
[[RUVO_GL_AVX512]] inline __m512i spreadHigh16(__m512i x)
{
    __m512i x2 = _mm512_or_si512(x, _mm512_slli_epi32(x, 16));
    return _mm512_unpackhi_epi32(x2, x2);
}

// mixByAlpha8 on sixteen pixels.
template<bool Translucent>
[[RUVO_GL_AVX512]] inline __m512i mixByAlpha16(__m512i d, __m512i s, __m512i opacity)
{
    // Each pixel's alpha (its fourth 16-bit lane) in its four lanes.
    __m512i alpha = _mm512_shuffle_epi8(s, _mm512_set4_epi32(0x0F0E0F0E, 0x0F0E0F0E, 0x07060706, 0x07060706));
    __m512i w2 = Translucent ? _mm512_slli_epi16(_mm512_srli_epi16(_mm512_mullo_epi16(alpha, opacity), 8), 1)
                             : _mm512_slli_epi16(alpha, 1);
    return lerpLanes9x16(d, s, w2);
}

// gatherTexels on sixteen lanes.
template<int TexelBytes>
[[RUVO_GL_AVX512]] inline __m512i gatherTexels16(const int* texture, __m512i offsets, __mmask16 mask, __m512i lastRead)
{
    const __m512i zero = _mm512_setzero_si512();
    if constexpr (TexelBytes == 4) {
        return _mm512_mask_i32gather_epi32(zero, mask, offsets, texture, 1);
    } else {
        const __mmask16 back = _mm512_cmpgt_epi32_mask(offsets, lastRead); // lanes that read one byte earlier
        __m512i texels = _mm512_mask_i32gather_epi32(zero, mask, _mm512_mask_sub_epi32(offsets, back, offsets,
                                                                      _mm512_set1_epi32(1)), texture, 1);
        texels = _mm512_mask_srli_epi32(texels, back, texels, 8);
        return _mm512_and_si512(texels, _mm512_set1_epi32(0x00FFFFFF));
    }
}

// gatherPairs on sixteen lanes: each four-byte texel and its right neighbour as one eight-byte element (no
// offset may lie in the texture's last column), as 16-bit lanes of pixels 0, 1 | 4, 5 | 8, 9 | 12, 13 (low)
// and 2, 3 | 6, 7 | 10, 11 | 14, 15 (high).
[[RUVO_GL_AVX512]] inline void gatherPairs16(const uint8_t* texture, __m512i offset, __mmask16 mask, __m512i& leftLow,
    __m512i& leftHigh, __m512i& rightLow, __m512i& rightHigh)
{
    const __m512i zero = _mm512_setzero_si512();
    const __m512i pairOrder = _mm512_setr_epi32(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
    const __m512i offsets = _mm512_permutexvar_epi32(pairOrder, offset);
    const __mmask16 masks = _mm512_movepi32_mask(_mm512_permutexvar_epi32(pairOrder, _mm512_movm_epi32(mask)));
    const auto* pairs = reinterpret_cast<const long long*>(texture);
    __m512i a = _mm512_mask_i32gather_epi64(zero, static_cast<__mmask8>(masks), _mm512_castsi512_si256(offsets), pairs, 1);
    __m512i b = _mm512_mask_i32gather_epi64(zero, static_cast<__mmask8>(masks >> 8), _mm512_extracti64x4_epi64(offsets, 1),
        pairs, 1);
    // (left, right) pairs to (left, left, right, right) in every 128-bit block.
    a = _mm512_shuffle_epi32(a, _MM_PERM_DBCA), b = _mm512_shuffle_epi32(b, _MM_PERM_DBCA);
    leftLow = _mm512_unpacklo_epi8(a, zero), rightLow = _mm512_unpackhi_epi8(a, zero);
    leftHigh = _mm512_unpacklo_epi8(b, zero), rightHigh = _mm512_unpackhi_epi8(b, zero);
}

// One row of a texel window: the texels from column c0 on (sixteen four-byte ones, or 64 bytes of
// three-byte ones), those past the row's end 0 and not read; a row past the texture is all 0.
template<int TexelBytes>
[[RUVO_GL_AVX512]] inline __m512i windowRow(const uint8_t* texture, intptr_t stride, int32_t width, int32_t height,
    int32_t row, int32_t c0, bool interior)
{
    // Interior windows (every row inside the texture and 64 bytes of each inside its row) read without masks.
    if (interior)
        return _mm512_loadu_si512(texture + intptr_t { row } * stride + intptr_t { c0 } * TexelBytes);
    const bool inside = row < height;
    const uint8_t* p = texture + intptr_t { inside ? row : 0 } * stride + intptr_t { c0 } * TexelBytes;
    if constexpr (TexelBytes == 4)
        return _mm512_maskz_loadu_epi32(inside ? firstLanes(width - c0) : 0, p);
    else
        return _mm512_maskz_loadu_epi8(inside ? firstBytes(int64_t { width - c0 } * 3) : 0, p);
}

// The texels at window positions (column index + 16 * row index for four-byte texels, byte index + 64 *
// row index for three-byte ones) from two window rows.
template<int TexelBytes>
[[RUVO_GL_AVX512]] inline __m512i pickTexels(__m512i upper, __m512i index, __m512i lower)
{
    if constexpr (TexelBytes == 4)
        return _mm512_permutex2var_epi32(upper, index, lower);
    else
        return _mm512_maskz_permutex2var_epi8(kLowThreeBytes, upper, index, lower);
}

// A row of a wide texel window: the texels from column c0 on in two registers (32 four-byte ones, or 128
// bytes of three-byte ones), those past the row's end 0 and not read; a row past the texture is all 0.
struct WideRow {
    __m512i low, high;
};
template<int TexelBytes>
[[RUVO_GL_AVX512]] inline WideRow wideWindowRow(const uint8_t* texture, intptr_t stride, int32_t width, int32_t height,
    int32_t row, int32_t c0)
{
    const bool inside = row < height;
    const uint8_t* p = texture + intptr_t { inside ? row : 0 } * stride + intptr_t { c0 } * TexelBytes;
    WideRow out;
    if constexpr (TexelBytes == 4) {
        const __mmask16 low = inside ? firstLanes(width - c0) : 0, high = inside ? firstLanes(width - c0 - 16) : 0;
        out.low = _mm512_maskz_loadu_epi32(low, p);
        out.high = _mm512_maskz_loadu_epi32(high, high ? p + 64 : p);
    } else {
        const int64_t bytes = int64_t { width - c0 } * 3;
        const __mmask64 low = inside ? firstBytes(bytes) : 0, high = inside ? firstBytes(bytes - 64) : 0;
        out.low = _mm512_maskz_loadu_epi8(low, p);
        out.high = _mm512_maskz_loadu_epi8(high, high ? p + 64 : p);
    }
    return out;
}

// The texels at wide window positions (column index for four-byte texels, byte index for three-byte ones)
// from the upper row, or from the lower one in the lanes of lowerRow.
template<int TexelBytes>
[[RUVO_GL_AVX512]] inline __m512i pickWideTexels(const WideRow& upper, const WideRow& lower, __m512i index, __mmask16 lowerRow)
{
    if constexpr (TexelBytes == 4)
        return _mm512_mask_blend_epi32(lowerRow, _mm512_permutex2var_epi32(upper.low, index, upper.high),
            _mm512_permutex2var_epi32(lower.low, index, lower.high));
    else
        return _mm512_mask_blend_epi32(lowerRow, _mm512_maskz_permutex2var_epi8(kLowThreeBytes, upper.low, index, upper.high),
            _mm512_maskz_permutex2var_epi8(kLowThreeBytes, lower.low, index, lower.high));
}

// Window positions of texels at columns and rows relative to the window's corner, in pickTexels' terms (with
// row 0, in pickWideTexels' terms).
template<int TexelBytes>
[[RUVO_GL_AVX512]] inline __m512i windowIndex(__m512i column, __m512i row)
{
    if constexpr (TexelBytes == 4) {
        return _mm512_add_epi32(column, _mm512_slli_epi32(row, 4));
    } else {
        // The first byte's index (below 128) in every byte of the lane, plus 0, 1, 2 (and 3, zeroed later).
        __m512i first = _mm512_add_epi32(_mm512_add_epi32(column, _mm512_slli_epi32(column, 1)), _mm512_slli_epi32(row, 6));
        first = _mm512_shuffle_epi8(first, _mm512_set4_epi32(0x0C0C0C0C, 0x08080808, 0x04040404, 0));
        return _mm512_add_epi32(first, _mm512_set1_epi32(0x03020100));
    }
}

// sourceOver8 on sixteen pixels.
[[RUVO_GL_AVX512]] inline __m512i sourceOver16(__m512i d, __m512i dLow, __m512i dHigh, __m512i s, __m512i sLow,
    __m512i sHigh, __m512i e)
{
    const __m512i alphaByte = _mm512_set1_epi32(int(0xFF000000u));
    const __m512i b = _mm512_srli_epi32(d, 24);
    const __mmask16 transparent = _mm512_cmpeq_epi32_mask(b, _mm512_setzero_si512());
    const __mmask16 opaque = _mm512_cmpeq_epi32_mask(b, _mm512_set1_epi32(255));
    __m512i e2 = _mm512_slli_epi32(e, 1);
    __m512i mixed = _mm512_packus_epi16(lerpLanes9x16(dLow, sLow, spreadLow16(e2)), lerpLanes9x16(dHigh, sHigh, spreadHigh16(e2)));
    __m512i out = _mm512_or_si512(mixed, alphaByte);
    out = _mm512_mask_mov_epi32(out, transparent, _mm512_or_si512(_mm512_andnot_si512(alphaByte, s), _mm512_slli_epi32(e, 24)));
    const __mmask16 general = static_cast<__mmask16>(~(transparent | opaque));
    if (general == 0)
        return out;
    // g = ((255 - e) * b + 255) >> 8 and h = e + g (at most 255), all below 2^16.
    __m512i g = _mm512_srli_epi32(
        _mm512_add_epi32(_mm512_mullo_epi16(_mm512_sub_epi32(_mm512_set1_epi32(255), e), b), _mm512_set1_epi32(255)), 8);
    __m512i h = _mm512_add_epi32(e, g);
    __m512i reciprocal = _mm512_and_si512(_mm512_i32gather_epi32(h, reinterpret_cast<const int*>(kReciprocals.data()), 4),
        _mm512_set1_epi32(0xFFFF));
    // h = 1 keeps the sum itself (its reciprocal 65536 does not fit 16 bits; the table's low half is 0).
    __m512i keepSum = _mm512_maskz_mov_epi32(_mm512_cmpeq_epi32_mask(h, _mm512_set1_epi32(1)), _mm512_set1_epi32(0xFFFF));
    __m512i sumLow = _mm512_add_epi16(_mm512_mullo_epi16(sLow, spreadLow16(e)), _mm512_mullo_epi16(dLow, spreadLow16(g)));
    __m512i sumHigh = _mm512_add_epi16(_mm512_mullo_epi16(sHigh, spreadHigh16(e)), _mm512_mullo_epi16(dHigh, spreadHigh16(g)));
    __m512i colourLow = _mm512_add_epi16(_mm512_mulhi_epu16(sumLow, spreadLow16(reciprocal)),
        _mm512_and_si512(sumLow, spreadLow16(keepSum)));
    __m512i colourHigh = _mm512_add_epi16(_mm512_mulhi_epu16(sumHigh, spreadHigh16(reciprocal)),
        _mm512_and_si512(sumHigh, spreadHigh16(keepSum)));
    __m512i generalOut = _mm512_or_si512(_mm512_andnot_si512(alphaByte, _mm512_packus_epi16(colourLow, colourHigh)),
        _mm512_slli_epi32(h, 24));
    return _mm512_mask_mov_epi32(out, general, generalOut);
}

// drawEight on the first n (1 to 16) target pixels from pixels: the pixel operation of variant K with their
// texels (32-bit lanes, and 16-bit lanes of pixels 0, 1 | 4, 5 | 8, 9 | 12, 13 and 2, 3 | 6, 7 | 10, 11 |
// 14, 15), in place; pixels outside pass keep their bytes. Nothing past the n pixels is read or written.
template<int K>
[[RUVO_GL_AVX512]] inline void drawSixteen(uint8_t* pixels, int n, __m512i texel, __m512i texelLow, __m512i texelHigh,
    __mmask16 pass, int32_t opacityValue)
{
    using V = Variant<K>;
    const __m512i zero = _mm512_setzero_si512();
    const __m512i opacity = _mm512_set1_epi16(static_cast<int16_t>(opacityValue & 0xFF));
    const __m512i opacity32 = _mm512_set1_epi32(opacityValue & 0xFF);
    const __m512i alphaByte = _mm512_set1_epi32(int(0xFF000000u));
    // The target's pixels as sixteen four-byte lanes (three-byte ones with a fourth byte 0).
    // Whole groups load and store with plain moves (masked ones that meet the previous group's masked
    // store in the same cache line wait for it), a last partial group under masks.
    const bool whole = n == 16;
    __m512i old;
    if constexpr (V::targetArgb) {
        old = whole ? _mm512_loadu_si512(pixels) : _mm512_maskz_loadu_epi32(firstLanes(n), pixels);
    } else {
        __m512i bytes = whole ? _mm512_inserti32x4(_mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels))),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 32)), 2)
                              : _mm512_maskz_loadu_epi8(firstBytes(int64_t { n } * 3), pixels);
        old = _mm512_maskz_permutexvar_epi8(kLowThreeBytes, _mm512_loadu_si512(kSpreadThreeBytes.data()), bytes);
    }
    const __m512i oldLow = _mm512_unpacklo_epi8(old, zero), oldHigh = _mm512_unpackhi_epi8(old, zero);

    __m512i out;
    if constexpr (!V::targetArgb) {
        if constexpr (V::textureArgb) { // alpha or alpha x opacity blend
            out = _mm512_packus_epi16(mixByAlpha16<V::translucent>(oldLow, texelLow, opacity),
                mixByAlpha16<V::translucent>(oldHigh, texelHigh, opacity));
        } else if constexpr (!V::translucent) { // copy
            out = texel;
        } else { // opacity blend
            const __m512i o2 = _mm512_add_epi16(opacity, opacity);
            out = _mm512_packus_epi16(lerpLanes9x16(oldLow, texelLow, o2), lerpLanes9x16(oldHigh, texelHigh, o2));
        }
    } else {
        if constexpr (!V::textureArgb && !V::translucent) { // copy with alpha 255
            out = _mm512_or_si512(texel, alphaByte);
        } else if constexpr (!V::textureArgb) { // source-over with opacity
            out = sourceOver16(old, oldLow, oldHigh, texel, texelLow, texelHigh, opacity32);
        } else {
            // Source-over with alpha (x opacity); texels of alpha 0 leave the target alone, opaque ones
            // (without opacity) replace it.
            __m512i alpha = _mm512_srli_epi32(texel, 24);
            pass = _mm512_mask_cmpneq_epi32_mask(pass, alpha, zero);
            if constexpr (V::translucent) {
                __m512i e = _mm512_srli_epi32(_mm512_mullo_epi16(alpha, opacity32), 8);
                out = sourceOver16(old, oldLow, oldHigh, texel, texelLow, texelHigh, e);
            } else {
                out = sourceOver16(old, oldLow, oldHigh, texel, texelLow, texelHigh, alpha);
                out = _mm512_mask_mov_epi32(out, _mm512_cmpeq_epi32_mask(alpha, _mm512_set1_epi32(255)), texel);
            }
        }
    }

    out = _mm512_mask_mov_epi32(old, pass, out);
    if constexpr (V::targetArgb) {
        if (whole)
            _mm512_storeu_si512(pixels, out);
        else
            _mm512_mask_storeu_epi32(pixels, firstLanes(n), out);
    } else {
        out = _mm512_permutexvar_epi8(_mm512_loadu_si512(kPackThreeBytes.data()), out);
        if (whole) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels), _mm512_castsi512_si256(out));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 32), _mm512_extracti32x4_epi32(out, 2));
        } else {
            _mm512_mask_storeu_epi8(pixels, firstBytes(int64_t { n } * 3), out);
        }
    }
}

// The texture coordinates of a group of sixteen pixels: U and V clamped and truncated (texels for nearest,
// 1/512 texel for bilinear), the texel columns and rows, and the corner of the group's texel window: the
// nearer of the first and the last pixel's column and row (the least of them all where the coordinates run
// one way along the group, as they do but for rounding).
struct GroupCoordinates {
    __m512i u, v;
    __m512i column, row;
    int32_t firstColumn, firstRow;
};

// The coordinates of the next n pixels (1 to 16), their values stepped one after the other from values (left
// past all sixteen) as the one-pixel loop steps them. Perspective: values hold (q / 512 or q, u * q, v * q)
// and every pixel takes the refined reciprocal; otherwise they hold U and V already.
template<int K, bool Perspective>
[[RUVO_GL_AVX512, gnu::always_inline]] inline GroupCoordinates groupCoordinates(__m128& values, __m128 steps, int n,
    __m512 upperU, __m512 upperV)
{
    using V = Variant<K>;
    // The values of pixels 0-3, 4-7, 8-11 and 12-15 (four lanes per pixel).
    __m512 a[4];
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        __m128 x0 = values;
        __m128 x1 = _mm_add_ps(x0, steps);
        __m128 x2 = _mm_add_ps(x1, steps);
        __m128 x3 = _mm_add_ps(x2, steps);
        values = _mm_add_ps(x3, steps);
        a[j] = _mm512_insertf32x8(_mm512_castps256_ps512(_mm256_setr_m128(x0, x1)), _mm256_setr_m128(x2, x3), 1);
    }
    // Transposed to one register per value: q and U of pixels 0-7 and 8-15 in two registers' halves
    // (perspective) or U and V (affine), and V.
    const __m512i firstPair = Perspective ? _mm512_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28, 1, 5, 9, 13, 17, 21, 25, 29)
                                          : _mm512_setr_epi32(1, 5, 9, 13, 17, 21, 25, 29, 2, 6, 10, 14, 18, 22, 26, 30);
    const __m512i lastOnly = _mm512_setr_epi32(2, 6, 10, 14, 18, 22, 26, 30, 2, 6, 10, 14, 18, 22, 26, 30);
    __m512 t01 = _mm512_permutex2var_ps(a[0], firstPair, a[1]), t23 = _mm512_permutex2var_ps(a[2], firstPair, a[3]);
    __m512 u, v;
    if constexpr (Perspective) {
        __m512 q = _mm512_shuffle_f32x4(t01, t23, 0x44);
        u = _mm512_shuffle_f32x4(t01, t23, 0xEE);
        v = _mm512_shuffle_f32x4(_mm512_permutex2var_ps(a[0], lastOnly, a[1]), _mm512_permutex2var_ps(a[2], lastOnly, a[3]), 0x44);
        // The estimate of the SSE2 and AVX2 loops (not the AVX-512 one), then their Newton step.
        __m512 r0 = _mm512_insertf32x8(_mm512_castps256_ps512(_mm256_rcp_ps(_mm512_castps512_ps256(q))),
            _mm256_rcp_ps(_mm512_extractf32x8_ps(q, 1)), 1);
        __m512 r = _mm512_sub_ps(_mm512_add_ps(r0, r0), _mm512_mul_ps(_mm512_mul_ps(q, r0), r0));
        u = _mm512_mul_ps(u, r);
        v = _mm512_mul_ps(v, r);
    } else {
        u = _mm512_shuffle_f32x4(t01, t23, 0x44);
        v = _mm512_shuffle_f32x4(t01, t23, 0xEE);
    }
    if constexpr (V::bilinear) {
        u = _mm512_sub_ps(u, _mm512_set1_ps(256.0f));
        v = _mm512_sub_ps(v, _mm512_set1_ps(256.0f));
    }
    GroupCoordinates out;
    out.u = _mm512_cvttps_epi32(_mm512_max_ps(_mm512_min_ps(u, upperU), _mm512_setzero_ps()));
    out.v = _mm512_cvttps_epi32(_mm512_max_ps(_mm512_min_ps(v, upperV), _mm512_setzero_ps()));
    out.column = V::bilinear ? _mm512_srli_epi32(out.u, 9) : out.u;
    out.row = V::bilinear ? _mm512_srli_epi32(out.v, 9) : out.v;
    const __m512i lastLane = _mm512_set1_epi32(n - 1);
    out.firstColumn = std::min(_mm_cvtsi128_si32(_mm512_castsi512_si128(out.column)),
        _mm_cvtsi128_si32(_mm512_castsi512_si128(_mm512_permutexvar_epi32(lastLane, out.column))));
    out.firstRow = std::min(_mm_cvtsi128_si32(_mm512_castsi512_si128(out.row)),
        _mm_cvtsi128_si32(_mm512_castsi512_si128(_mm512_permutexvar_epi32(lastLane, out.row))));
    return out;
}

// wideLoop in groups of sixteen pixels, with the same contract; the last group takes any rest of at least
// kWideTailMin16 pixels.
template<int K, bool Depth, bool Perspective>
[[RUVO_GL_AVX512]] int64_t wideLoop16(const SpanContext& c, Span<K, Depth>& s, __m128& values, __m128 steps,
    __m128 upper, uint8_t*& target)
{
    using V = Variant<K>;
    constexpr int tb = V::texelBytes;
    // Texel offsets are 32-bit gather indices.
    if (s.stride <= 0 || int64_t { s.height } * s.stride > int64_t { INT32_MAX } - 16)
        return 0;
    // The last offset a four-byte read may start at (a three-byte texture needs at least four bytes).
    const int64_t textureBytes = int64_t { s.height - 1 } * s.stride + int64_t { s.width } * tb;
    if (textureBytes < 4)
        return 0;
    const int64_t whole = s.count / 16;
    const int tail = static_cast<int>(s.count % 16);
    const int64_t groups = whole + (tail >= kWideTailMin16 ? 1 : 0);
    if (groups == 0)
        return 0;
    const __m512i lastRead = _mm512_set1_epi32(static_cast<int>(textureBytes - 4));
    const int stride = static_cast<int>(s.stride);
    const auto* texture = reinterpret_cast<const int*>(s.texture);
    const __m512 upperU = _mm512_set1_ps(_mm_cvtss_f32(_mm_shuffle_ps(upper, upper, 0x55)));
    const __m512 upperV = _mm512_set1_ps(_mm_cvtss_f32(_mm_shuffle_ps(upper, upper, 0xAA)));
    const __m512i zero = _mm512_setzero_si512();
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i lastColumn = _mm512_set1_epi32(s.width - 1);
    const __m512i depthSteps = _mm512_mullo_epi32(lanes, _mm512_set1_epi32(static_cast<int>(s.depth.step)));
    // Columns and rows a window may span beyond its first: the right (bilinear) and lower neighbours must
    // lie in the loaded rows too.
    constexpr int kWindowColumns = tb == 4 ? 16 : 21;
    constexpr uint32_t kColumnReach = V::bilinear ? kWindowColumns - 2 : kWindowColumns - 1;
    // A wide window (two registers per row) serves groups that read up to about two texels per pixel.
    constexpr int kWideWindowColumns = tb == 4 ? 32 : 42;
    constexpr uint32_t kWideColumnReach = V::bilinear ? kWideWindowColumns - 2 : kWideWindowColumns - 1;
    // The coordinates of the next group are worked out before the current group is drawn, so that the
    // chain of additions and the reciprocals run ahead of the texel reads that wait for them.
    GroupCoordinates next = groupCoordinates<K, Perspective>(values, steps, whole == 0 ? tail : 16, upperU, upperV);
    for (int64_t g = 0; g < groups; ++g) {
        const int n = g == whole ? tail : 16;
        uint8_t* pixels = target;
        target += n * V::targetBytes;
        __mmask16 pass = firstLanes(n);
        const GroupCoordinates current = next;
        if (g + 1 < groups)
            next = groupCoordinates<K, Perspective>(values, steps, g + 1 == whole ? tail : 16, upperU, upperV);
        if constexpr (Depth) {
            __m512i depth = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(s.depth.value)), depthSteps);
            const bool whole = n == 16;
            __m512i stored = whole ? _mm512_loadu_si512(s.depth.cell) : _mm512_maskz_loadu_epi32(pass, s.depth.cell);
            pass = _mm512_mask_cmple_epi32_mask(pass, depth, stored);
            if (whole)
                _mm512_storeu_si512(s.depth.cell, _mm512_mask_mov_epi32(stored, pass, depth));
            else
                _mm512_mask_storeu_epi32(s.depth.cell, pass, depth);
            s.depth.cell += n;
            s.depth.value += uint32_t(n) * s.depth.step;
            if (pass == 0)
                continue;
        }
        const __m512i ui = current.u, vi = current.v, column = current.column, row = current.row;
        const int32_t c0 = current.firstColumn, r0 = current.firstRow;
        const __m512i windowColumn = _mm512_sub_epi32(column, _mm512_set1_epi32(c0));
        const __m512i windowRowIndex = _mm512_sub_epi32(row, _mm512_set1_epi32(r0));
        const bool inRows = _mm512_mask_cmpgt_epu32_mask(pass, windowRowIndex, one) == 0;
        const bool inWindow = inRows && _mm512_mask_cmpgt_epu32_mask(pass, windowColumn, _mm512_set1_epi32(kColumnReach)) == 0;
        const bool inWideWindow = inRows && !inWindow
            && _mm512_mask_cmpgt_epu32_mask(pass, windowColumn, _mm512_set1_epi32(kWideColumnReach)) == 0;
        const __mmask16 lowerRow = _mm512_cmpeq_epi32_mask(windowRowIndex, one);
        const bool interior = r0 + (V::bilinear ? 2 : 1) < s.height && int64_t { s.width - c0 } * tb >= 64;

        // The texels as 32-bit lanes and as 16-bit lanes: pixels 0, 1 | 4, 5 | 8, 9 | 12, 13 (low) and
        // 2, 3 | 6, 7 | 10, 11 | 14, 15 (high).
        __m512i texel, texelLow, texelHigh;
        if constexpr (V::bilinear) {
            __m512i fu = _mm512_and_si512(ui, _mm512_set1_epi32(511));
            __m512i fv = _mm512_and_si512(vi, _mm512_set1_epi32(511));
            __m512i p00Low, p00High, p10Low, p10High, p01Low, p01High, p11Low, p11High;
            if (inWindow || inWideWindow) {
                // Texels of weight 0 read here leave the results alone, as in the pair reads.
                __m512i p00, p10, p01, p11;
                if (inWindow) {
                    __m512i row0 = windowRow<tb>(s.texture, s.stride, s.width, s.height, r0, c0, interior);
                    __m512i row1 = windowRow<tb>(s.texture, s.stride, s.width, s.height, r0 + 1, c0, interior);
                    __m512i row2 = windowRow<tb>(s.texture, s.stride, s.width, s.height, r0 + 2, c0, interior);
                    __m512i index = windowIndex<tb>(windowColumn, windowRowIndex);
                    __m512i indexRight = windowIndex<tb>(_mm512_add_epi32(windowColumn, one), windowRowIndex);
                    p00 = pickTexels<tb>(row0, index, row1), p10 = pickTexels<tb>(row0, indexRight, row1);
                    p01 = pickTexels<tb>(row1, index, row2), p11 = pickTexels<tb>(row1, indexRight, row2);
                } else {
                    WideRow row0 = wideWindowRow<tb>(s.texture, s.stride, s.width, s.height, r0, c0);
                    WideRow row1 = wideWindowRow<tb>(s.texture, s.stride, s.width, s.height, r0 + 1, c0);
                    WideRow row2 = wideWindowRow<tb>(s.texture, s.stride, s.width, s.height, r0 + 2, c0);
                    __m512i index = windowIndex<tb>(windowColumn, zero);
                    __m512i indexRight = windowIndex<tb>(_mm512_add_epi32(windowColumn, one), zero);
                    p00 = pickWideTexels<tb>(row0, row1, index, lowerRow);
                    p10 = pickWideTexels<tb>(row0, row1, indexRight, lowerRow);
                    p01 = pickWideTexels<tb>(row1, row2, index, lowerRow);
                    p11 = pickWideTexels<tb>(row1, row2, indexRight, lowerRow);
                }
                p00Low = _mm512_unpacklo_epi8(p00, zero), p00High = _mm512_unpackhi_epi8(p00, zero);
                p10Low = _mm512_unpacklo_epi8(p10, zero), p10High = _mm512_unpackhi_epi8(p10, zero);
                p01Low = _mm512_unpacklo_epi8(p01, zero), p01High = _mm512_unpackhi_epi8(p01, zero);
                p11Low = _mm512_unpacklo_epi8(p11, zero), p11High = _mm512_unpackhi_epi8(p11, zero);
            } else {
                __m512i offset = _mm512_add_epi32(_mm512_mullo_epi32(row, _mm512_set1_epi32(stride)),
                    tb == 4 ? _mm512_slli_epi32(column, 2) : _mm512_add_epi32(_mm512_slli_epi32(column, 1), column));
                const __mmask16 right = _mm512_mask_cmpneq_epi32_mask(pass, fu, zero);
                const __mmask16 below = _mm512_mask_cmpneq_epi32_mask(pass, fv, zero);
                if (tb == 4 && _mm512_mask_cmpeq_epi32_mask(pass, column, lastColumn) == 0) {
                    gatherPairs16(s.texture, offset, pass, p00Low, p00High, p10Low, p10High);
                    gatherPairs16(s.texture, _mm512_add_epi32(offset, _mm512_set1_epi32(stride)), below, p01Low, p01High,
                        p11Low, p11High);
                } else {
                    __m512i p00 = gatherTexels16<tb>(texture, offset, pass, lastRead);
                    __m512i p10 = gatherTexels16<tb>(texture, _mm512_add_epi32(offset, _mm512_set1_epi32(tb)), right, lastRead);
                    __m512i p01 = gatherTexels16<tb>(texture, _mm512_add_epi32(offset, _mm512_set1_epi32(stride)), below, lastRead);
                    __m512i p11 = gatherTexels16<tb>(texture, _mm512_add_epi32(offset, _mm512_set1_epi32(stride + tb)),
                        right & below, lastRead);
                    p00Low = _mm512_unpacklo_epi8(p00, zero), p00High = _mm512_unpackhi_epi8(p00, zero);
                    p10Low = _mm512_unpacklo_epi8(p10, zero), p10High = _mm512_unpackhi_epi8(p10, zero);
                    p01Low = _mm512_unpacklo_epi8(p01, zero), p01High = _mm512_unpackhi_epi8(p01, zero);
                    p11Low = _mm512_unpacklo_epi8(p11, zero), p11High = _mm512_unpackhi_epi8(p11, zero);
                }
            }
            const __m512i weightBits = _mm512_set1_epi16(511);
            __m512i fuLow = _mm512_and_si512(spreadLowBits16(ui), weightBits), fuHigh = _mm512_and_si512(spreadHighBits16(ui), weightBits);
            __m512i fvLow = _mm512_and_si512(spreadLowBits16(vi), weightBits), fvHigh = _mm512_and_si512(spreadHighBits16(vi), weightBits);
            __m512i topLow = lerpLanes9x16(p00Low, p10Low, fuLow);
            __m512i topHigh = lerpLanes9x16(p00High, p10High, fuHigh);
            __m512i bottomLow = lerpLanes9x16(p01Low, p11Low, fuLow);
            __m512i bottomHigh = lerpLanes9x16(p01High, p11High, fuHigh);
            texelLow = lerpLanes9x16(topLow, bottomLow, fvLow);
            texelHigh = lerpLanes9x16(topHigh, bottomHigh, fvHigh);
            texel = _mm512_packus_epi16(texelLow, texelHigh);
        } else {
            if (inWindow) {
                __m512i row0 = windowRow<tb>(s.texture, s.stride, s.width, s.height, r0, c0, interior);
                __m512i row1 = windowRow<tb>(s.texture, s.stride, s.width, s.height, r0 + 1, c0, interior);
                texel = pickTexels<tb>(row0, windowIndex<tb>(windowColumn, windowRowIndex), row1);
            } else if (inWideWindow) {
                WideRow row0 = wideWindowRow<tb>(s.texture, s.stride, s.width, s.height, r0, c0);
                WideRow row1 = wideWindowRow<tb>(s.texture, s.stride, s.width, s.height, r0 + 1, c0);
                texel = pickWideTexels<tb>(row0, row1, windowIndex<tb>(windowColumn, zero), lowerRow);
            } else {
                __m512i offset = _mm512_add_epi32(_mm512_mullo_epi32(row, _mm512_set1_epi32(stride)),
                    tb == 4 ? _mm512_slli_epi32(column, 2) : _mm512_add_epi32(_mm512_slli_epi32(column, 1), column));
                texel = gatherTexels16<tb>(texture, offset, pass, lastRead);
            }
            texelLow = _mm512_unpacklo_epi8(texel, zero);
            texelHigh = _mm512_unpackhi_epi8(texel, zero);
        }

        drawSixteen<K>(pixels, n, texel, texelLow, texelHigh, pass, c.opacity);
    }
    return whole * 16 + (groups > whole ? tail : 0);
}

// a + floor((b - a) * f / 32768) per 16-bit lane (f 0..32767 in every lane of its pixel), as lerpLanes<15>.
[[gnu::target("avx2")]] inline __m256i lerpLanes15x8(__m256i a, __m256i b, __m256i f)
{
    return _mm256_add_epi16(a, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(b, a), 1), f));
}

// The middle run of the single-row loop in groups of eight pixels: texel coordinates start + i * step in
// 15.17 fixed point, all inside the texture, on the texel row at row0 (and, bilinear, the row below it
// with the run's vertical weight fv), depth-tested against the span's one depth value, in the arithmetic
// of the one-pixel loop. Returns how many pixels it drew (whole groups), with target and the depth cell
// advanced past them.
template<int K, bool Depth>
[[gnu::target("avx2")]] int64_t wideRowRun(const SpanContext& c, Span<K, Depth>& s, const uint8_t* row0, int32_t fv,
    int64_t start, int64_t step, int64_t count, uint8_t*& target)
{
    using V = Variant<K>;
    constexpr int tb = V::texelBytes;
    const int64_t groups = count / 8;
    // Eight steps and the offsets from row0 (the row below included) must fit the 32-bit lanes.
    constexpr int64_t kMaxStep = int64_t { 1 } << 27;
    if (groups == 0 || step <= -kMaxStep || step >= kMaxStep || s.stride <= 0
        || s.stride > INT32_MAX - int64_t { kMaxTextureSize } * 4 - 16)
        return 0;
    // The last offset from row0 a four-byte read may start at.
    const int64_t textureBytes = int64_t { s.height - 1 } * s.stride + int64_t { s.width } * tb;
    const int64_t lastReadOffset = textureBytes - 4 - (row0 - s.texture);
    if (lastReadOffset < 0)
        return 0;
    const __m256i lastRead = _mm256_set1_epi32(static_cast<int>(std::min<int64_t>(lastReadOffset, INT32_MAX)));
    const auto* row = reinterpret_cast<const int*>(row0);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i laneSteps = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
        _mm256_set1_epi32(static_cast<int>(step)));
    const __m256i below = _mm256_set1_epi32(static_cast<int>(s.stride));
    const __m256i fvLanes = _mm256_set1_epi16(static_cast<int16_t>(fv));
    const __m256i depthValue = _mm256_set1_epi32(static_cast<int>(s.depth.value));
    const __m256i lastColumn = _mm256_set1_epi32(s.width - 1);
    int64_t coordinate = start;
    for (int64_t g = 0; g < groups; ++g, coordinate += 8 * step) {
        uint8_t* pixels = target;
        target += 8 * V::targetBytes;
        __m256i pass = _mm256_set1_epi32(-1);
        if constexpr (Depth) {
            auto* cells = reinterpret_cast<__m256i*>(s.depth.cell);
            __m256i stored = _mm256_loadu_si256(cells);
            pass = _mm256_xor_si256(_mm256_cmpgt_epi32(depthValue, stored), pass);
            _mm256_storeu_si256(cells, _mm256_blendv_epi8(stored, depthValue, pass));
            s.depth.cell += 8;
            if (_mm256_testz_si256(pass, pass))
                continue;
        }
        // coordinate = base column * 2^17 + fraction; each pixel's column and weight come from the
        // fraction plus its steps.
        __m256i t = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(coordinate & 0x1FFFF)), laneSteps);
        __m256i column = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(coordinate >> 17)), _mm256_srai_epi32(t, 17));
        __m256i offset = tb == 4 ? _mm256_slli_epi32(column, 2) : _mm256_add_epi32(_mm256_slli_epi32(column, 1), column);
        __m256i texel, texelLow, texelHigh;
        if constexpr (V::bilinear) {
            __m256i fu = _mm256_and_si256(_mm256_srai_epi32(t, 2), _mm256_set1_epi32(0x7FFF));
            __m256i right = _mm256_andnot_si256(_mm256_cmpeq_epi32(fu, zero), pass);
            // Pairs of texels in a row as eight-byte elements where no texel lies in the last column.
            const bool pairs = tb == 4 && _mm256_testz_si256(_mm256_cmpeq_epi32(column, lastColumn), pass);
            __m256i p00Low, p00High, p10Low, p10High;
            gatherRowTexels<tb>(row0, offset, pass, right, lastRead, pairs, p00Low, p00High, p10Low, p10High);
            __m256i fuLow = spreadLow(fu), fuHigh = spreadHigh(fu);
            texelLow = lerpLanes15x8(p00Low, p10Low, fuLow);
            texelHigh = lerpLanes15x8(p00High, p10High, fuHigh);
            if (fv != 0) {
                __m256i p01Low, p01High, p11Low, p11High;
                gatherRowTexels<tb>(row0, _mm256_add_epi32(offset, below), pass, right, lastRead, pairs, p01Low, p01High, p11Low,
                    p11High);
                __m256i bottomLow = lerpLanes15x8(p01Low, p11Low, fuLow);
                __m256i bottomHigh = lerpLanes15x8(p01High, p11High, fuHigh);
                texelLow = lerpLanes15x8(texelLow, bottomLow, fvLanes);
                texelHigh = lerpLanes15x8(texelHigh, bottomHigh, fvLanes);
            }
            texel = _mm256_packus_epi16(texelLow, texelHigh);
        } else {
            texel = gatherTexels<tb>(row, offset, pass, lastRead);
            texelLow = _mm256_unpacklo_epi8(texel, zero);
            texelHigh = _mm256_unpackhi_epi8(texel, zero);
        }
        drawEight<K>(pixels, texel, texelLow, texelHigh, pass, c.opacity);
    }
    return groups * 8;
}

// Eight texels in a row from p as four-byte lanes (three-byte ones with a fourth byte 0); reads exactly
// their bytes.
template<int TexelBytes>
[[gnu::target("avx2")]] inline __m256i loadEightTexels(const uint8_t* p)
{
    if constexpr (TexelBytes == 4) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    } else {
        const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
            4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
        __m128i bytes0to15 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i bytes8to23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
        return _mm256_shuffle_epi8(_mm256_setr_m128i(bytes0to15, bytes8to23), spread);
    }
}

// A run of pixels at one texel per pixel, starting at the texel row position p0 (and p1 on the row below),
// in groups of eight: unfiltered (filtered false), or bilinear with the fixed 15-bit weights fu and fv
// (texels of weight 0 are not read), as filterTexel and the pixel operation give them one by one. Returns
// how many pixels it drew (whole groups).
template<int K, bool Filtered>
[[gnu::target("avx2")]] int64_t wideTexelRun(const SpanContext& c, uint8_t* target, const uint8_t* p0, const uint8_t* p1,
    int32_t fu, int32_t fv, int64_t count)
{
    using V = Variant<K>;
    constexpr int tb = V::texelBytes;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i all = _mm256_set1_epi32(-1);
    const __m256i fuLanes = _mm256_set1_epi16(static_cast<int16_t>(fu));
    const __m256i fvLanes = _mm256_set1_epi16(static_cast<int16_t>(fv));
    const int64_t groups = count / 8;
    for (int64_t g = 0; g < groups; ++g, p0 += 8 * tb, p1 += 8 * tb, target += 8 * V::targetBytes) {
        __m256i texel = loadEightTexels<tb>(p0);
        __m256i texelLow = _mm256_unpacklo_epi8(texel, zero), texelHigh = _mm256_unpackhi_epi8(texel, zero);
        if constexpr (Filtered) {
            if (fu != 0) {
                __m256i right = loadEightTexels<tb>(p0 + tb);
                texelLow = lerpLanes15x8(texelLow, _mm256_unpacklo_epi8(right, zero), fuLanes);
                texelHigh = lerpLanes15x8(texelHigh, _mm256_unpackhi_epi8(right, zero), fuLanes);
            }
            if (fv != 0) {
                __m256i below = loadEightTexels<tb>(p1);
                __m256i bottomLow = _mm256_unpacklo_epi8(below, zero), bottomHigh = _mm256_unpackhi_epi8(below, zero);
                if (fu != 0) {
                    __m256i belowRight = loadEightTexels<tb>(p1 + tb);
                    bottomLow = lerpLanes15x8(bottomLow, _mm256_unpacklo_epi8(belowRight, zero), fuLanes);
                    bottomHigh = lerpLanes15x8(bottomHigh, _mm256_unpackhi_epi8(belowRight, zero), fuLanes);
                }
                texelLow = lerpLanes15x8(texelLow, bottomLow, fvLanes);
                texelHigh = lerpLanes15x8(texelHigh, bottomHigh, fvLanes);
            }
            texel = _mm256_packus_epi16(texelLow, texelHigh);
        }
        drawEight<K>(target, texel, texelLow, texelHigh, all, c.opacity);
    }
    return groups * 8;
}

// One refined reciprocal per pixel.
template<int K, bool Depth>
void perspectiveLoop(const SpanContext& c, Span<K, Depth>& s)
{
    using V = Variant<K>;
    const PixelOp<K> op(c);
    // Bilinear variants work in 1/512 texel: q / 512 gives U and V in that unit.
    float scale = V::bilinear ? 512.0f : 1.0f;
    __m128 values = _mm_setr_ps(s.q / scale, s.uq, s.vq, 0.0f);
    const __m128 steps = _mm_setr_ps(s.dq / scale, s.duq, s.dvq, 0.0f);
    const __m128 upper = s.upperBounds();
    uint8_t* target = s.target;
    int64_t i = 0;
    if (s.count >= 16 && wideLoops16Usable())
        i = wideLoop16<K, Depth, true>(c, s, values, steps, upper, target);
    else if (wideLoopsUsable())
        i = wideLoop<K, Depth, true>(c, s, values, steps, upper, target);
    for (; i < s.count; ++i) {
        if (s.depth.pass()) {
            float r = refinedReciprocal(_mm_cvtss_f32(values));
            __m128 uv = Span<K, Depth>::shifted(_mm_mul_ps(values, _mm_set1_ps(r)));
            s.draw(op, target, clampTruncate(uv, upper));
        }
        values = _mm_add_ps(values, steps);
        target += V::targetBytes;
        s.depth.advance(true);
    }
}

// One refined reciprocal per span; U and V stepped as floats.
template<int K, bool Depth>
void affineLoop(const SpanContext& c, Span<K, Depth>& s)
{
    using V = Variant<K>;
    const PixelOp<K> op(c);
    float r = refinedReciprocal(V::bilinear ? s.q / 512.0f : s.q);
    __m128 values = _mm_mul_ps(_mm_setr_ps(0.0f, s.uq, s.vq, 0.0f), _mm_set1_ps(r));
    const __m128 steps = _mm_mul_ps(_mm_setr_ps(0.0f, s.duq, s.dvq, 0.0f), _mm_set1_ps(r));
    const __m128 upper = s.upperBounds();
    uint8_t* target = s.target;
    int64_t i = 0;
    if (s.count >= 16 && wideLoops16Usable())
        i = wideLoop16<K, Depth, false>(c, s, values, steps, upper, target);
    else if (wideLoopsUsable())
        i = wideLoop<K, Depth, false>(c, s, values, steps, upper, target);
    for (; i < s.count; ++i) {
        if (s.depth.pass())
            s.draw(op, target, clampTruncate(Span<K, Depth>::shifted(values), upper));
        values = _mm_add_ps(values, steps);
        target += V::targetBytes;
        s.depth.advance(true);
    }
}

// One texel row (or one fixed pair of rows and vertical weight), u stepped in 15.17 fixed point through a
// leading clamped run, a middle run and a trailing clamped run. Depth-tested fillers test every pixel
// against the depth of the first pixel's centre and take no block path.
template<int K, bool Depth, bool Blocks>
void singleRowLoop(const SpanContext& c, Span<K, Depth>& s)
{
    using V = Variant<K>;
    constexpr int tb = V::texelBytes;
    const PixelOp<K> op(c);

    float u = s.uq / s.q, du = s.duq / s.q, v = s.vq / s.q;
    if constexpr (V::bilinear)
        u = u - 0.5f, v = v - 0.5f;
    const int64_t uf = toFixed17(u), duf = toFixed17(du);
    const int64_t vf = std::clamp<int64_t>(toFixed17(v), 0, int64_t { s.height - 1 } << 17);
    const int32_t fv = V::bilinear ? int32_t((vf >> 2) & 0x7FFF) : 0;
    const uint8_t* row0 = s.texture + intptr_t(vf >> 17) * s.stride;
    const uint8_t* row1 = row0 + s.stride; // read only when fv != 0

    // The op with the texel sampled at a coordinate.
    auto draw = [&](uint8_t* target, int64_t coordinate) {
        const intptr_t offset = intptr_t(coordinate >> 17) * tb;
        if constexpr (V::bilinear)
            op(target, filterTexel<tb, 15>(row0 + offset, row1 + offset, int32_t((coordinate >> 2) & 0x7FFF), fv));
        else
            op.fromTexel(target, row0 + offset);
    };
    uint8_t* target = s.target;
    auto clampedRun = [&](int64_t n, int64_t coordinate) { // fu = 0 at both clamp coordinates
        for (int64_t i = 0; i < n; ++i) {
            if (s.depth.pass())
                draw(target, coordinate);
            target += V::targetBytes;
            s.depth.advance(false);
        }
    };

    const SpanSegments runs = splitSpanSegments64(uf, duf, s.count, int64_t { s.width - 1 } << 17);
    clampedRun(runs.leadLength, runs.leadCoordinate);

    const int64_t m = runs.middleLength;
    bool oneTexelPerPixel = false, unfiltered = false;
    if constexpr (Blocks && !Depth) {
        if constexpr (V::bilinear) {
            oneTexelPerPixel = duf == int64_t { 1 } << 17;
            unfiltered = oneTexelPerPixel && (uf & 0x1FFFF) == 0 && (vf & 0x1FFFF) == 0;
        } else {
            // Every column one more than its left neighbour's: the span's last column lies n - 1 columns
            // after its first (steps of 2^24 or more can only pass for a one-pixel span).
            const int64_t n = s.count;
            oneTexelPerPixel = duf > -(int64_t { 1 } << 24) && duf < (int64_t { 1 } << 24)
                ? ((uf + duf * (n - 1)) >> 17) - (uf >> 17) == n - 1
                : n == 1;
            unfiltered = oneTexelPerPixel;
        }
    }
    if (m > 0 && unfiltered) {
        // The run's texels one per pixel, unfiltered: copied or blended as bytes, or walked by pointer.
        const uint8_t* texel = row0 + intptr_t(runs.middleStart >> 17) * tb;
        if constexpr (V::byteStream && !V::translucent)
            std::memcpy(target, texel, size_t(m) * 3);
        else if constexpr (V::byteStream)
            op.blendBytes(target, texel, m * 3);
        else {
            // Unfiltered runs read no second row; it is given the first so that stepping it stays in the texture.
            int64_t i = m >= 8 && wideLoopsUsable() ? wideTexelRun<K, false>(c, target, texel, texel, 0, 0, m) : 0;
            for (; i < m; ++i)
                op.fromTexel(target + i * V::targetBytes, texel + i * tb);
        }
        target += m * V::targetBytes;
    } else if (m > 0 && oneTexelPerPixel) {
        // Bilinear at one texel per pixel: the weights stay the same along the run.
        const int32_t fu = int32_t((runs.middleStart >> 2) & 0x7FFF);
        const intptr_t offset = intptr_t(runs.middleStart >> 17) * tb;
        const uint8_t *p0 = row0 + offset, *p1 = row1 + offset;
        int64_t i = 0;
        if (m >= 8 && wideLoopsUsable()) {
            i = wideTexelRun<K, true>(c, target, p0, p1, fu, fv, m);
            p0 += i * tb, p1 += i * tb, target += i * V::targetBytes;
        }
        for (; i < m; ++i, p0 += tb, p1 += tb, target += V::targetBytes)
            op(target, filterTexel<tb, 15>(p0, p1, fu, fv));
    } else {
        int64_t coordinate = runs.middleStart;
        int64_t i = 0;
        // (An unfiltered copy without depth test is as fast pixel by pixel.)
        constexpr bool kWideRun = !(V::byteStream && !V::translucent && !V::bilinear && !Depth);
        if (kWideRun && m >= 8 && wideLoopsUsable()) {
            i = wideRowRun<K, Depth>(c, s, row0, fv, coordinate, duf, m, target);
            coordinate += i * duf;
        }
        for (; i < m; ++i, coordinate += duf) {
            if (s.depth.pass())
                draw(target, coordinate);
            target += V::targetBytes;
            s.depth.advance(false);
        }
    }

    clampedRun(runs.trailLength, runs.trailCoordinate);
}

// The filler of variant K: early-out, set-up, loop form (chosen per span unless fixed), loop.
template<int K, bool Depth, Form F, bool Blocks>
void fill(const SpanContext* c, int32_t y, int32_t x0, int32_t x1, const ClipVertex* left, const ClipVertex* right)
{
    // Nothing is drawn unless 0 <= x0 < x1 <= width (unsigned comparisons also reject negative columns) and
    // the row lies inside the target. A texture without texels draws nothing.
    if (uint32_t(x0) >= uint32_t(x1) || uint32_t(x1) > uint32_t(c->targetWidth) || uint32_t(y) >= uint32_t(c->targetHeight))
        return;
    if (c->textureWidth < 1 || c->textureHeight < 1)
        return;
    if (c->textureWidth > kMaxTextureSize || c->textureHeight > kMaxTextureSize) {
        (Depth ? spanEntryDepth<K> : spanEntry<K>)(c, y, x0, x1, left, right);
        return;
    }

    Span<K, Depth> s(*c, y, x0, x1, *left, *right);
    SpanLoopForm form = F == Form::Perspective ? SpanLoopForm::Perspective
        : F == Form::Affine                    ? SpanLoopForm::Affine
        : F == Form::SingleRow                 ? SpanLoopForm::SingleRow
                                               : chooseForm(*left, *right, Variant<K>::bilinear);
    switch (form) {
    case SpanLoopForm::Perspective:
        perspectiveLoop<K, Depth>(*c, s);
        break;
    case SpanLoopForm::Affine:
        affineLoop<K, Depth>(*c, s);
        break;
    case SpanLoopForm::SingleRow:
        singleRowLoop<K, Depth, Blocks>(*c, s);
        break;
    }
}

}

namespace ruvo::gl {

template<int K>
void fillSpanSimd(const SpanContext* c, int32_t y, int32_t x0, int32_t x1, const ClipVertex* left, const ClipVertex* right)
{
    spanfillers::fill<K, false, spanfillers::Form::Choose, true>(c, y, x0, x1, left, right);
}

template<int K>
void fillSpanSimdDepth(const SpanContext* c, int32_t y, int32_t x0, int32_t x1, const ClipVertex* left, const ClipVertex* right)
{
    spanfillers::fill<K, true, spanfillers::Form::Choose, true>(c, y, x0, x1, left, right);
}

}
