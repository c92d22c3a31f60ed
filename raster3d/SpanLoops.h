#pragma once

// The plain span loops, as templates over the variant index K (0 to 31) and the depth test. Included only by
// the span loop sources, which instantiate the entry functions of their family; never by other headers.
//
// Every loop is: the common prologue, setupSpan, the set-up of its form, then per pixel (left to right) the
// texel coordinates, the depth test (depth variants), the fetch (nearest or bilinear) and the pixel
// operation. The variant is fixed at compile time, so no per-pixel branch chooses among them.

#include "image/BlendModes.h"
#include "image/NormalBlend.h"
#include "image/SpanContext.h"
#include "raster3d/FloatToInt.h"
#include "raster3d/SpanSelection.h"
#include "raster3d/SpanSetup.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace ruvo::gl::spanloops {

// 16.16 texel coordinates are carried in 64 bits: a texture wider or taller than 32,767 texels passes
// 32 bits. Values far beyond any texture (and NaN) keep the result the 32-bit conversion gives them,
// INT32_MIN, which clamps to the first column or row.
inline int64_t truncateToFixed(float value)
{
    constexpr float kLimit = 4611686018427387904.0f; // 2^62
    if (value > -kLimit && value < kLimit)
        return static_cast<int64_t>(value);
    return INT32_MIN;
}

inline int64_t floorToFixed(float value)
{
    int64_t t = truncateToFixed(value);
    return t != INT32_MIN && static_cast<float>(t) > value ? t - 1 : t;
}

inline uint32_t load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline uint32_t load24(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }

inline void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// lerp(a, b, f) = a + ((b - a) * f >> 16), the shift rounding toward minus infinity.
inline uint8_t lerpByte(int32_t a, int32_t b, int32_t f) { return static_cast<uint8_t>(a + (((b - a) * f) >> 16)); }

template<int K>
struct Variant {
    static constexpr bool textureArgb = (K & 1) != 0;
    static constexpr bool targetArgb = (K & 2) != 0;
    static constexpr bool bilinear = (K & 4) != 0;
    static constexpr bool translucent = (K & 8) != 0;
    static constexpr bool blend = (K & 16) != 0;
    static constexpr int texelBytes = textureArgb ? 4 : 3;
    static constexpr int targetBytes = targetArgb ? 4 : 3;
};

// The blend-mode functor of a variant (blend variants only).
template<bool TextureArgb, bool TargetArgb, bool Translucent>
struct BlendFunctorOf;
template<> struct BlendFunctorOf<false, false, false> { using Type = image::BlendOpRgbToRgb; };
template<> struct BlendFunctorOf<true, false, false> { using Type = image::BlendOpArgbToRgb; };
template<> struct BlendFunctorOf<false, true, false> { using Type = image::BlendOpRgbToArgb; };
template<> struct BlendFunctorOf<true, true, false> { using Type = image::BlendOpArgbToArgb; };
template<> struct BlendFunctorOf<false, false, true> { using Type = image::BlendOpRgbToRgbAlpha; };
template<> struct BlendFunctorOf<true, false, true> { using Type = image::BlendOpArgbToRgbAlpha; };
template<> struct BlendFunctorOf<false, true, true> { using Type = image::BlendOpRgbToArgbAlpha; };
template<> struct BlendFunctorOf<true, true, true> { using Type = image::BlendOpArgbToArgbAlpha; };

struct NoBlend {
    explicit NoBlend(const SpanContext&) {}
};

// The pixel operation of variant K, built once per span: combines a texel (or filtered texel) with the
// target pixel in place.
template<int K>
class PixelOp {
    using V = Variant<K>;
    using Functor = std::conditional_t<V::blend,
        typename BlendFunctorOf<V::textureArgb, V::targetArgb, V::translucent>::Type, NoBlend>;

    static Functor makeFunctor(const SpanContext& context)
    {
        if constexpr (!V::blend)
            return NoBlend(context);
        else if constexpr (V::translucent)
            return Functor(context.blendMode, context.opacity);
        else
            return Functor(context.blendMode);
    }

public:
    explicit PixelOp(const SpanContext& context)
        : m_functor(makeFunctor(context))
        , m_opacity(static_cast<uint8_t>(context.opacity))
    {
    }

    void operator()(uint8_t* d, const uint8_t* s) const
    {
        if constexpr (V::blend) {
            m_functor(d, s);
        } else if constexpr (!V::translucent) {
            if constexpr (!V::textureArgb && !V::targetArgb) { // copy
                d[0] = s[0], d[1] = s[1], d[2] = s[2];
            } else if constexpr (V::textureArgb && !V::targetArgb) {
                blendArgbOverRgb(d, s);
            } else if constexpr (!V::textureArgb && V::targetArgb) { // copy, alpha 255
                d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
            } else {
                uint32_t out;
                image::blendArgbOverArgb(out, load32(d), load32(s));
                store32(d, out);
            }
        } else {
            if constexpr (!V::textureArgb && !V::targetArgb) { // d + floor((s - d) * o / 256)
                for (int c = 0; c < 3; ++c)
                    d[c] = static_cast<uint8_t>(d[c] + (((s[c] - d[c]) * int32_t(m_opacity)) >> 8));
            } else if constexpr (V::textureArgb && !V::targetArgb) {
                image::BlendArgbIntoRgbAlpha { m_opacity }(d, s);
            } else if constexpr (!V::textureArgb && V::targetArgb) {
                uint32_t out;
                image::blendRgbOverArgbAlpha(m_opacity, out, load32(d), load24(s));
                store32(d, out);
            } else {
                uint32_t out;
                image::blendArgbOverArgbAlpha(m_opacity, out, load32(d), load32(s));
                store32(d, out);
            }
        }
    }

private:
    Functor m_functor;
    uint8_t m_opacity;
};

// Texture access with the clamps of the nearest and the bilinear fetch.
template<int TexelBytes>
struct Texture {
    const uint8_t* pixels;
    intptr_t stride;
    int32_t width;
    int32_t height;
    int64_t maxU; // bilinear clamp limits, (W - 1) * 65536 and (H - 1) * 65536
    int64_t maxV;

    explicit Texture(const SpanContext& c)
        : pixels(c.texturePixels)
        , stride(c.textureStride)
        , width(c.textureWidth)
        , height(c.textureHeight)
        , maxU(int64_t(c.textureWidth - 1) * 65536)
        , maxV(int64_t(c.textureHeight - 1) * 65536)
    {
    }

    const uint8_t* texel(int32_t col, int32_t row) const { return pixels + intptr_t(row) * stride + intptr_t(col) * TexelBytes; }

    const uint8_t* nearest(int32_t col, int32_t row) const
    {
        col = col < 0 ? 0 : (col > width - 1 ? width - 1 : col);
        row = row < 0 ? 0 : (row > height - 1 ? height - 1 : row);
        return texel(col, row);
    }

    // The filtered texel at 16.16 (U, V), already shifted by half a texel. Texels of weight 0 are not read.
    // Returns the texel itself when both fractions are 0, else temp.
    const uint8_t* bilinear(int64_t u, int64_t v, uint8_t* temp) const
    {
        u = u < 0 ? 0 : (u > maxU ? maxU : u);
        v = v < 0 ? 0 : (v > maxV ? maxV : v);
        const uint8_t* p00 = texel(int32_t(u >> 16), int32_t(v >> 16));
        return filter(p00, p00 + stride, int32_t(u & 0xFFFF), int32_t(v & 0xFFFF), temp);
    }

    // Filters around p00, with p01 the texel below it.
    static const uint8_t* filter(const uint8_t* p00, const uint8_t* p01, int32_t fx, int32_t fy, uint8_t* temp)
    {
        if (fx == 0) {
            if (fy == 0)
                return p00;
            for (int b = 0; b < TexelBytes; ++b)
                temp[b] = lerpByte(p00[b], p01[b], fy);
        } else if (fy == 0) {
            for (int b = 0; b < TexelBytes; ++b)
                temp[b] = lerpByte(p00[b], p00[b + TexelBytes], fx);
        } else {
            for (int b = 0; b < TexelBytes; ++b) {
                uint8_t top = lerpByte(p00[b], p00[b + TexelBytes], fx);
                uint8_t bottom = lerpByte(p01[b], p01[b + TexelBytes], fx);
                temp[b] = lerpByte(top, bottom, fy);
            }
        }
        return temp;
    }
};

// The flat per-span depth test: every pixel of the span is tested and recorded with the depth d of the
// centre of its first pixel. Without depth test every pixel passes and nothing is touched.
template<bool Depth>
struct DepthCursor {
    int32_t* cell { nullptr };
    int32_t depth { 0 };

    // The test comes first; a passing pixel stores its depth before any colour work.
    bool pass()
    {
        if constexpr (!Depth) {
            return true;
        } else {
            if (depth > *cell)
                return false;
            *cell = depth;
            return true;
        }
    }

    void advance()
    {
        if constexpr (Depth)
            ++cell;
    }
};

// The part of a span call every form shares.
template<int K, bool Depth>
struct SpanStart {
    SpanInterpolator interpolator;
    uint8_t* target { nullptr };
    int32_t count { 0 };
    DepthCursor<Depth> depth;

    // The common prologue: false when the span is skipped whole (outside the target) or empty.
    bool begin(const SpanContext& c, int32_t y, int32_t x0, int32_t x1, const ClipVertex& left, const ClipVertex& right)
    {
        if (y < 0 || y >= c.targetHeight || x0 > x1 || x0 < 0 || x1 > c.targetWidth)
            return false;
        setupSpan(interpolator, x0, left, right - left);
        target = c.targetPixels + intptr_t(y) * c.targetStride + intptr_t(x0) * Variant<K>::targetBytes;
        count = x1 - x0;
        if constexpr (Depth) {
            depth.depth = truncateToInt(interpolator.value.z * 1073741824.0f);
            depth.cell = reinterpret_cast<int32_t*>(c.depthPixels + intptr_t(y) * c.depthStride) + x0;
        }
        return count > 0;
    }
};

// One reciprocal of q per pixel.
template<int K, bool Depth>
void perspectiveLoop(const SpanContext* c, int32_t y, int32_t x0, int32_t x1, const ClipVertex* left, const ClipVertex* right)
{
    using V = Variant<K>;
    SpanStart<K, Depth> s;
    if (!s.begin(*c, y, x0, x1, *left, *right))
        return;
    const PixelOp<K> op(*c);
    const Texture<V::texelBytes> texture(*c);
    const ClipVertex& step = s.interpolator.step;
    float u = s.interpolator.value.u, v = s.interpolator.value.v, q = s.interpolator.value.w;
    uint8_t* target = s.target;
    uint8_t temp[4];
    if constexpr (!V::bilinear) {
        float r = 1.0f / q;
        for (int32_t i = 0; i < s.count; ++i) {
            int32_t col = truncateToInt(u * r), row = truncateToInt(v * r);
            u += step.u, v += step.v, q += step.w;
            r = 1.0f / q;
            if (s.depth.pass())
                op(target, texture.nearest(col, row));
            target += V::targetBytes;
            s.depth.advance();
        }
    } else {
        float t = 65536.0f / q;
        for (int32_t i = 0; i < s.count; ++i) {
            int64_t fu = truncateToFixed(u * t) - 0x8000, fv = truncateToFixed(v * t) - 0x8000;
            q += step.w;
            t = 65536.0f / q;
            u += step.u, v += step.v;
            if (s.depth.pass())
                op(target, texture.bilinear(fu, fv, temp));
            target += V::targetBytes;
            s.depth.advance();
        }
    }
}

// One reciprocal per span; texel coordinates stepped as floats.
template<int K, bool Depth>
void affineLoop(const SpanContext* c, int32_t y, int32_t x0, int32_t x1, const ClipVertex* left, const ClipVertex* right)
{
    using V = Variant<K>;
    SpanStart<K, Depth> s;
    if (!s.begin(*c, y, x0, x1, *left, *right))
        return;
    const PixelOp<K> op(*c);
    const Texture<V::texelBytes> texture(*c);
    const SpanInterpolator& si = s.interpolator;
    uint8_t* target = s.target;
    uint8_t temp[4];
    float scale = V::bilinear ? 65536.0f / si.value.w : 1.0f / si.value.w;
    float u = si.value.u * scale, v = si.value.v * scale, du = si.step.u * scale, dv = si.step.v * scale;
    for (int32_t i = 0; i < s.count; ++i) {
        if constexpr (V::bilinear) {
            int64_t fu = truncateToFixed(u) - 0x8000, fv = truncateToFixed(v) - 0x8000;
            u += du, v += dv;
            if (s.depth.pass())
                op(target, texture.bilinear(fu, fv, temp));
        } else {
            int32_t col = truncateToInt(u), row = truncateToInt(v);
            u += du, v += dv;
            if (s.depth.pass())
                op(target, texture.nearest(col, row));
        }
        target += V::targetBytes;
        s.depth.advance();
    }
}

// One texel row (or one fixed pair of rows and vertical fraction): u steps as a 16.16 integer, in a leading
// clamped run, a middle run and a trailing clamped run, so that no clamp is tested while stepping. The
// coordinate is carried in 64 bits, so no step can overflow.
template<int K, bool Depth>
void singleRowLoop(const SpanContext* c, int32_t y, int32_t x0, int32_t x1, const ClipVertex* left, const ClipVertex* right)
{
    using V = Variant<K>;
    constexpr int tb = V::texelBytes;
    SpanStart<K, Depth> s;
    if (!s.begin(*c, y, x0, x1, *left, *right))
        return;
    const PixelOp<K> op(*c);
    const Texture<tb> texture(*c);
    const SpanInterpolator& si = s.interpolator;
    uint8_t* target = s.target;
    uint8_t temp[4];

    float t = 65536.0f / si.value.w;
    int64_t fv = truncateToFixed(si.value.v * t);
    int32_t fy = 0;
    if constexpr (V::bilinear) {
        fv = std::clamp<int64_t>(fv - 0x8000, 0, texture.maxV);
        fy = int32_t(fv & 0xFFFF);
    } else {
        fv = std::clamp<int64_t>(fv, 0, int64_t(texture.height) * 65536 - 1);
    }
    const uint8_t* row0 = texture.texel(0, int32_t(fv >> 16));
    const uint8_t* row1 = row0 + texture.stride; // read only when fy != 0

    int64_t u = floorToFixed(si.value.u * t);
    if constexpr (V::bilinear)
        u -= 0x8000;
    const int64_t du = floorToFixed(si.step.u * t);
    const int64_t max = V::bilinear ? int64_t(texture.width - 1) * 65536 : int64_t(texture.width) * 65536 - 1;
    int64_t left_ = s.count;

    // A clamped run repeats the texel of one column with fraction 0.
    auto clampedRun = [&](int64_t n, int32_t col) {
        const uint8_t* texel = row0 + intptr_t(col) * tb;
        if constexpr (V::bilinear)
            texel = Texture<tb>::filter(texel, row1 + intptr_t(col) * tb, 0, fy, temp);
        for (int64_t i = 0; i < n; ++i) {
            if (s.depth.pass())
                op(target, texel);
            target += V::targetBytes;
            s.depth.advance();
        }
    };

    int64_t lead = 0;
    int32_t leadCol = 0;
    if (u < 0) {
        lead = du > 0 ? (du - u - 1) / du : left_;
        leadCol = 0;
    } else if (u > max) {
        lead = du < 0 ? -((u - du - max - 1) / du) : left_;
        leadCol = texture.width - 1;
    }
    lead = std::clamp<int64_t>(lead, 0, left_);
    if (lead > 0) {
        clampedRun(lead, leadCol);
        u += lead * du;
        left_ -= lead;
    }

    int64_t middle = du > 0 ? (du + max - u - 1) / du : (du < 0 ? -((u - du - 1) / du) : left_);
    middle = std::clamp<int64_t>(middle, 0, left_);
    for (int64_t i = 0; i < middle; ++i, u += du) {
        if (s.depth.pass()) {
            const uint8_t* texel = row0 + intptr_t(u >> 16) * tb;
            if constexpr (V::bilinear)
                texel = Texture<tb>::filter(texel, row1 + intptr_t(u >> 16) * tb, int32_t(u & 0xFFFF), fy, temp);
            op(target, texel);
        }
        target += V::targetBytes;
        s.depth.advance();
    }
    left_ -= middle;

    if (left_ > 0)
        clampedRun(left_, du < 0 ? 0 : texture.width - 1);
}

// The entry function: picks the loop form once per span.
template<int K, bool Depth>
void entry(const SpanContext* c, int32_t y, int32_t x0, int32_t x1, const ClipVertex* left, const ClipVertex* right)
{
    switch (chooseSpanLoopForm(*left, *right, Variant<K>::bilinear)) {
    case SpanLoopForm::Perspective:
        perspectiveLoop<K, Depth>(c, y, x0, x1, left, right);
        break;
    case SpanLoopForm::Affine:
        affineLoop<K, Depth>(c, y, x0, x1, left, right);
        break;
    case SpanLoopForm::SingleRow:
        singleRowLoop<K, Depth>(c, y, x0, x1, left, right);
        break;
    }
}

}

namespace ruvo::gl {

template<int K>
void spanEntry(const SpanContext* c, int32_t y, int32_t x0, int32_t x1, const ClipVertex* left, const ClipVertex* right)
{
    spanloops::entry<K, false>(c, y, x0, x1, left, right);
}

template<int K>
void spanEntryDepth(const SpanContext* c, int32_t y, int32_t x0, int32_t x1, const ClipVertex* left, const ClipVertex* right)
{
    spanloops::entry<K, true>(c, y, x0, x1, left, right);
}

}
