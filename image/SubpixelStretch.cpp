#include "image/SubpixelStretch.h"

#include "image/BlitPixels.h"
#include "image/CpuFeatures.h"
#include "image/FloatToInt.h"
#include "image/Image.h"
#include "image/NormalBlend.h"
#include "image/PixelFormat.h"
#include "image/ScalingPixels.h"
#include "image/SubpixelCoordTable.h"
#include "image/SubpixelFilter.h"
#include "platform/PixelRows.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace ruvo::image {

namespace {

using scaling::Layout;
using scaling::pixelBytes;
// Plain: the normal compositing rules. Mmx: the rules of the SIMD kernels, and the SIMD filter.
enum class Rules { Plain, Mmx };

// Composites one filtered source pixel s onto the destination pixel d; o is the opacity (1 to 254)
// on the translucent path.
template<Layout Dst, Layout Src, Rules R, bool Opaque>
inline void compositePixel(uint8_t* d, const uint8_t* s, uint32_t o)
{
    using namespace detail;
    if constexpr (Dst == Layout::Argb) {
        uint32_t target = loadArgb(d);
        uint32_t out;
        if constexpr (Src == Layout::Argb) {
            uint32_t source = loadArgb(s);
            if constexpr (R == Rules::Mmx)
                out = Opaque ? mmxArgbOverArgb(target, source) : mmxArgbOverArgbAlpha(target, source, o);
            else if constexpr (Opaque)
                blendArgbOverArgb(out, target, source);
            else
                blendArgbOverArgbAlpha(static_cast<uint8_t>(o), out, target, source);
        } else {
            uint32_t source = Src == Layout::Rgb ? loadRgb(s) : s[0] * 0x010101u;
            if constexpr (Opaque)
                out = source | 0xFF000000u;
            else if constexpr (R == Rules::Mmx)
                out = mmxSourceOver(target, source, o);
            else
                blendRgbOverArgbAlpha(static_cast<uint8_t>(o), out, target, source);
        }
        storeArgb(d, out);
    } else if constexpr (Src == Layout::Argb) {
        if constexpr (R == Rules::Mmx) {
            // d + floor((s - d) * a / 256) with no special cases.
            uint32_t a = Opaque ? s[3] : s[3] * o >> 8;
            for (int c = 0; c < 3; ++c)
                d[c] = mixFloor(d[c], s[c], a);
        } else if constexpr (Opaque) {
            gl::blendArgbOverRgb(d, s);
        } else {
            BlendArgbIntoRgbAlpha(static_cast<uint8_t>(o))(d, s);
        }
    } else {
        constexpr bool grey = Src == Layout::Grey;
        for (int c = 0; c < 3; ++c) {
            uint32_t v = s[grey ? 0 : c];
            d[c] = Opaque ? static_cast<uint8_t>(v) : mixFloor(d[c], v, o);
        }
    }
}

// What a thread keeps between stretches: the row buffers, and the column table of the last
// stretch, which the bands of a presentation and the frames after it share. Every byte read from
// the buffers has been written by the same stretch first.
class StretchScratch {
public:
    const SubpixelCoordTable& columnsFor(const SubpixelStretchParams& p)
    {
        const ColumnKey key { p.dx, p.dw, p.sx, p.sw, p.x0, p.x1, p.src->width() };
        if (!m_columns || !(key == m_key)) {
            m_columns.reset();
            m_columns = std::make_unique<SubpixelCoordTable>(p.dx, p.dw, p.sx, p.sw, p.x0, p.x1, 0, p.src->width());
            m_key = key;
            m_planBytes = 0;
        }
        return *m_columns;
    }

    // The wide horizontal pass's plan of the columns columnsFor gave last, for source pixels of
    // bytesPerPixel bytes; null when they do not fit one.
    const subpixel::WideResamplePlan* planFor(int bytesPerPixel)
    {
        if (m_planBytes != bytesPerPixel) {
            m_planBytes = bytesPerPixel;
            m_planUsable = m_plan.build(*m_columns, m_columns->size(), m_key.sourceWidth, bytesPerPixel);
        }
        return m_planUsable ? &m_plan : nullptr;
    }

    uint8_t* rowBuffers(size_t bytes)
    {
        if (m_buffers.size() < bytes)
            m_buffers.resize(bytes);
        return m_buffers.data();
    }

    // Gives back storage beyond what screen-sized stretches need, after a very wide one.
    void release()
    {
        if (m_buffers.capacity() > KeptBytes)
            std::vector<uint8_t>().swap(m_buffers);
        if (m_columns
            && static_cast<size_t>(m_columns->size()) * sizeof(int64_t) + m_plan.storageBytes() > KeptBytes) {
            m_columns.reset();
            m_plan.clear();
            m_planBytes = 0;
        }
    }

private:
    static constexpr size_t KeptBytes = size_t { 1 } << 20;
    struct ColumnKey {
        double dx, dw, sx, sw;
        int32_t x0, x1, sourceWidth;
        bool operator==(const ColumnKey&) const = default;
    };
    ColumnKey m_key {};
    std::unique_ptr<SubpixelCoordTable> m_columns;
    subpixel::WideResamplePlan m_plan;
    int m_planBytes { 0 };
    bool m_planUsable { false };
    std::vector<uint8_t> m_buffers;
};

thread_local StretchScratch t_scratch;

// The filter and compositing of one pair on one path. Each source row needed is filtered
// horizontally once into a row buffer and reused by the destination rows that fall between it and
// its neighbour.
template<Layout Dst, Layout Src, Rules R, bool Opaque>
class SubpixelRows {
public:
    static constexpr int SrcBytes = pixelBytes(Src);
    static constexpr int DstBytes = pixelBytes(Dst);
    // An opaque RGB source onto RGB is stored as filtered: the vertical step writes the destination.
    static constexpr bool DirectStore = Dst == Layout::Rgb && Src == Layout::Rgb && Opaque;
    // An opaque RGB source onto ARGB: the filtered row converted whole (little-endian pixels).
    static constexpr bool WholeRowToArgb
        = Dst == Layout::Argb && Src == Layout::Rgb && Opaque && std::endian::native == std::endian::little;

    static void draw(const SubpixelStretchParams& p)
    {
        const Image& src = *p.src;
        StretchScratch& scratch = t_scratch;
        const SubpixelCoordTable& columns = scratch.columnsFor(p);
        SubpixelCoordTable rows(p.dy, p.dh, p.sy, p.sh, p.y0, p.y1, 0, src.height());
        if (columns.empty() || rows.empty())
            return;
        SubpixelRows walk(p, columns, scratch);
        walk.run(rows);
        scratch.release();
    }

private:
    SubpixelRows(const SubpixelStretchParams& p, const SubpixelCoordTable& columns, StretchScratch& scratch)
        : m_columns(columns)
        , m_count(columns.size())
        , m_rowBytes(static_cast<size_t>(columns.size()) * SrcBytes)
        , m_source(p.src->pixelAddress(0, 0))
        , m_sourceStride(p.src->stride())
        , m_sourceWidth(p.src->width())
        , m_target(p.dst->pixelAddress(p.x0, p.y0))
        , m_targetStride(p.dst->stride())
        , m_opacity(static_cast<uint32_t>(p.opacity))
    {
        m_upper = scratch.rowBuffers(3 * (m_rowBytes + subpixel::SimdSlack));
        if constexpr (R == Rules::Mmx && Src != Layout::Grey) {
            if (wideKernelsUsable(CpuFeatures::Avx2))
                m_plan = scratch.planFor(SrcBytes);
        }
        if constexpr (WholeRowToArgb && R == Rules::Mmx)
            m_shuffleRows = wideKernelsUsable(CpuFeatures::Ssse3);
        m_lower = m_upper + m_rowBytes + subpixel::SimdSlack;
        m_mixed = m_lower + m_rowBytes + subpixel::SimdSlack;
    }

    void resample(uint8_t* out, int32_t y)
    {
        const uint8_t* row = m_source + static_cast<intptr_t>(y) * m_sourceStride;
        if (m_plan) {
            m_plan->resampleRow(out, row, m_columns);
            return;
        }
        if constexpr (Src == Layout::Argb && R == Rules::Mmx)
            subpixel::resampleRowArgbSse2(out, m_count, row, m_sourceWidth, m_columns);
        else if constexpr (Src == Layout::Argb)
            subpixel::resampleRowArgb(out, m_count, row, m_columns);
        else if constexpr (Src == Layout::Grey)
            subpixel::resampleRowGrey(out, m_count, row, m_columns);
        else if constexpr (R == Rules::Mmx)
            subpixel::resampleRowRgbSse2(out, m_count, row, m_sourceWidth, m_columns);
        else
            subpixel::resampleRowRgb(out, m_count, row, m_columns);
    }

    void lerp(uint8_t* out, uint32_t f)
    {
        if constexpr (R == Rules::Mmx)
            subpixel::lerpBytesSse2(out, m_upper, m_lower, m_rowBytes, f);
        else
            subpixel::lerpBytes(out, m_upper, m_lower, m_rowBytes, f);
    }

    void composite(uint8_t* target, const uint8_t* line)
    {
        if constexpr (DirectStore) {
            if (line != target)
                std::memcpy(target, line, m_rowBytes);
        } else if constexpr (Dst == Layout::Rgb && Src == Layout::Rgb && R == Rules::Mmx) {
            subpixel::blendBytesSse2(target, line, m_rowBytes, m_opacity);
        } else if constexpr (WholeRowToArgb) {
            // Each pixel becomes source | 0xFF000000, a row at a time.
            platform::copyBgr24ToXrgb(line, 0, target, 0, m_count, 1, m_shuffleRows, false);
        } else {
            for (int32_t i = 0; i < m_count; ++i, target += DstBytes, line += SrcBytes)
                compositePixel<Dst, Src, R, Opaque>(target, line, m_opacity);
        }
    }

    void run(const SubpixelCoordTable& rows)
    {
        // No source row index equals the starting value of lastRow.
        int64_t lastRow = INT64_MIN;
        bool nextValid = false;
        uint8_t* target = m_target;
        for (int32_t j = 0; j < rows.size(); ++j, target += m_targetStride) {
            int32_t y = rows.index(j);
            uint32_t fy = rows.weight(j);
            if (y != lastRow) {
                if (y == lastRow + 1 && nextValid)
                    std::swap(m_upper, m_lower);
                else
                    resample(m_upper, y);
            }
            const uint8_t* line = m_upper;
            if (fy != 0) {
                if (!(y == lastRow && nextValid))
                    resample(m_lower, y + 1);
                uint8_t* out = DirectStore ? target : m_mixed;
                lerp(out, fy);
                line = out;
            }
            composite(target, line);
            lastRow = y;
            nextValid = fy != 0;
        }
    }

    const SubpixelCoordTable& m_columns;
    int32_t m_count;
    size_t m_rowBytes;
    const subpixel::WideResamplePlan* m_plan { nullptr };
    uint8_t* m_upper { nullptr };
    uint8_t* m_lower { nullptr };
    uint8_t* m_mixed { nullptr };
    const uint8_t* m_source;
    int32_t m_sourceStride;
    int32_t m_sourceWidth;
    uint8_t* m_target;
    int32_t m_targetStride;
    uint32_t m_opacity;
    bool m_shuffleRows { false };
};

// The per-pair function: opaque or translucent, SIMD rules or plain ones.
template<Layout Dst, Layout Src, bool HasMmxKernels>
void stretchPair(const SubpixelStretchParams& p)
{
    bool opaque = p.opacity >= 255;
    if (HasMmxKernels && mmxKernelsEnabled()) {
        if (opaque)
            SubpixelRows<Dst, Src, Rules::Mmx, true>::draw(p);
        else
            SubpixelRows<Dst, Src, Rules::Mmx, false>::draw(p);
    } else if (opaque) {
        SubpixelRows<Dst, Src, Rules::Plain, true>::draw(p);
    } else {
        SubpixelRows<Dst, Src, Rules::Plain, false>::draw(p);
    }
}

using PairFunction = void (*)(const SubpixelStretchParams&);

PairFunction pairFunction(PixelFormat dst, PixelFormat src)
{
    if (dst == PixelFormat::BARGB) {
        switch (src) {
        case PixelFormat::BARGB:
            return stretchPair<Layout::Argb, Layout::Argb, true>;
        case PixelFormat::BRGB:
            return stretchPair<Layout::Argb, Layout::Rgb, true>;
        case PixelFormat::BS:
            return stretchPair<Layout::Argb, Layout::Grey, false>;
        default:
            return nullptr;
        }
    }
    if (dst == PixelFormat::BRGB) {
        switch (src) {
        case PixelFormat::BARGB:
            return stretchPair<Layout::Rgb, Layout::Argb, true>;
        case PixelFormat::BRGB:
            return stretchPair<Layout::Rgb, Layout::Rgb, true>;
        case PixelFormat::BS:
            return stretchPair<Layout::Rgb, Layout::Grey, false>;
        default:
            return nullptr;
        }
    }
    return nullptr;
}

// One axis of the clip: the destination run [position, position + size) cut to the clip span and
// to where the edges of the whole source array land. False when nothing is left.
bool clipAxis(double position, double size, double sourcePosition, double sourceSize, int32_t sourceExtent,
    int64_t clipLow, int64_t clipHigh, int32_t& first, int32_t& end)
{
    double low
        = std::max({ static_cast<double>(clipLow), position, position + ((0 - sourcePosition) * size) / sourceSize });
    double high = std::min({ position + size, static_cast<double>(clipHigh),
        position + ((sourceExtent - sourcePosition) * size) / sourceSize });
    if (!(low < high))
        return false;
    // A pixel is drawn when its centre lies in [low, high).
    first = truncateToInt(std::ceil(low - 0.5));
    end = truncateToInt(std::ceil(high - 0.5));
    return true;
}

}

bool clipSubpixelRects(const Image& dst, const Image& src, double& dx, double& dy, double dw, double dh, double& sx,
    double& sy, double sw, double sh, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1)
{
    if (!(dw > 0) || !(dh > 0) || !(sw > 0) || !(sh > 0))
        return false;
    for (double v : { dx, dy, dw, dh, sx, sy, sw, sh }) {
        if (!std::isfinite(v))
            return false;
    }
    dx += dst.originX();
    dy += dst.originY();
    sx += src.originX();
    sy += src.originY();
    // The destination is bounded by its clip rectangle and by its pixel array.
    const auto& clip = dst.clipRect();
    int64_t clipLeft = std::max<int64_t>(clip.x, 0);
    int64_t clipRight = std::min<int64_t>(int64_t { clip.x } + clip.width, dst.width());
    int64_t clipTop = std::max<int64_t>(clip.y, 0);
    int64_t clipBottom = std::min<int64_t>(int64_t { clip.y } + clip.height, dst.height());
    return clipAxis(dx, dw, sx, sw, src.width(), clipLeft, clipRight, x0, x1)
        && clipAxis(dy, dh, sy, sh, src.height(), clipTop, clipBottom, y0, y1);
}

void stretchBlitSubpixel(Image* dst, const Image* src, double dx, double dy, double dw, double dh, double sx, double sy,
    double sw, double sh, int32_t opacity)
{
    if (opacity <= 0 || !dst || !src)
        return;
    SubpixelStretchParams p { dst, src, dx, dy, dw, dh, sx, sy, sw, sh, 0, 0, 0, 0, opacity };
    if (!clipSubpixelRects(*dst, *src, p.dx, p.dy, dw, dh, p.sx, p.sy, sw, sh, p.x0, p.y0, p.x1, p.y1))
        return;
    drawSubpixelStretch(p);
}

void drawSubpixelStretch(const SubpixelStretchParams& params)
{
    if (params.opacity <= 0 || !params.dst || !params.src || params.x0 >= params.x1 || params.y0 >= params.y1)
        return;
    if (PairFunction draw = pairFunction(params.dst->format(), params.src->format()))
        draw(params);
}

}
