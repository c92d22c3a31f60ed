#include "image/BoxBlur.h"

#include "image/DrawingPrimitives.h"
#include "image/Image.h"
#include "image/PixelFormat.h"

#include <algorithm>
#include <vector>

namespace ruvo::image {

namespace {

// The clipped arguments, buffer coordinates, 64-bit so that radii and centres cannot overflow.
struct BoxBlurParams {
    Image* dst;
    const Image* src;
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
    int64_t sx;
    int64_t sy;
    int64_t sw;
    int64_t sh;
    int64_t centreX;
    int64_t centreY;
    int64_t radiusX;
    int64_t radiusY;
    uint64_t divisor;
};

// Cuts [pos, pos + size) of the destination to [low, high), moving the window centre with pos.
int64_t clipDestination(int64_t& pos, int64_t& centre, int64_t size, int64_t low, int64_t high)
{
    if (pos < low) {
        size -= low - pos;
        centre += low - pos;
        pos = low;
    }
    if (pos + size > high)
        size = high - pos;
    return size;
}

// Cuts [pos, pos + size) of the source to [0, limit); an empty result has size 0.
void clipSource(int64_t& pos, int64_t& size, int64_t limit)
{
    if (pos < 0) {
        size += pos;
        pos = 0;
    }
    if (pos + size > limit)
        size = limit - pos;
    if (size < 0)
        size = 0;
}

enum class Kind { Grey, Rgb, Argb };

// The window [centre - radius, centre + radius] of position i cut to [low, high): both ends
// never decrease with i, and an empty window has start == end.
struct Window {
    int64_t low;
    int64_t high;
    int64_t centre;
    int64_t radius;

    int64_t start(int64_t i) const { return std::clamp(centre + i - radius, low, high); }
    int64_t end(int64_t i) const { return std::max(start(i), std::clamp(centre + i + radius + 1, low, high)); }
};

// One running-sum blur per (source kind, destination kind, sum width): Channels sums per column,
// alpha first and then blue, green, red weighted by alpha for the ARGB kinds.
template<Kind SrcKind, Kind DstKind, typename Sum>
class Blur {
public:
    static constexpr int Channels = SrcKind == Kind::Grey ? 1 : (SrcKind == Kind::Argb || DstKind == Kind::Argb) ? 4 : 3;
    static constexpr bool Weighted = Channels == 4;
    static constexpr int SrcBytes = SrcKind == Kind::Grey ? 1 : SrcKind == Kind::Rgb ? 3 : 4;
    static constexpr int DstBytes = DstKind == Kind::Grey ? 1 : DstKind == Kind::Rgb ? 3 : 4;

    // The reciprocal is used only for divisors below 256.
    Blur(const BoxBlurParams& p, bool fast) : m_p(p), m_fast(fast), m_reciprocal(fast ? static_cast<Sum>(65536u / p.divisor) : 0) {}

    void run()
    {
        const BoxBlurParams& p = m_p;
        Window rows { p.sy, p.sy + p.sh, p.centreY, p.radiusY };
        Window columns { p.sx, p.sx + p.sw, p.centreX, p.radiusX };
        // The source columns that any window reaches; the column sums cover only these.
        int64_t first = columns.start(0);
        int64_t last = columns.end(p.w - 1);
        m_sums.assign(static_cast<size_t>(std::max<int64_t>(last - first, 0)) * Channels, 0);
        m_first = first;
        uint8_t* dstRow = p.dst->pixelAddress(p.x, p.y);
        intptr_t dstStride = p.dst->stride();
        int64_t added = rows.start(0);
        int64_t removed = added;
        for (int64_t j = 0; j < p.h; ++j, dstRow += dstStride) {
            int64_t low = rows.start(j);
            int64_t high = rows.end(j);
            // Each source row enters the column sums once and leaves them at most once.
            for (; added < high; ++added)
                addRow(added, first, last, +1);
            for (; removed < low; ++removed)
                addRow(removed, first, last, -1);
            if (low == high || first == last)
                std::fill(dstRow, dstRow + static_cast<size_t>(p.w) * DstBytes, uint8_t { 0 });
            else
                emitRow(dstRow, columns);
        }
    }

private:
    // Adds (sign +1) or subtracts (sign -1) source row v, columns [first, last), to the sums.
    void addRow(int64_t v, int64_t first, int64_t last, int sign)
    {
        const uint8_t* s = m_p.src->pixelAddress(static_cast<int32_t>(first), static_cast<int32_t>(v));
        Sum* sum = m_sums.data();
        for (int64_t u = first; u < last; ++u, s += SrcBytes, sum += Channels) {
            Sum values[Channels];
            if constexpr (SrcKind == Kind::Grey) {
                values[0] = s[0];
            } else if constexpr (!Weighted) {
                values[0] = s[0];
                values[1] = s[1];
                values[2] = s[2];
            } else {
                Sum a = SrcKind == Kind::Argb ? s[3] : 255;
                values[0] = a;
                values[1] = s[0] * a;
                values[2] = s[1] * a;
                values[3] = s[2] * a;
            }
            for (int c = 0; c < Channels; ++c) {
                if (sign > 0)
                    sum[c] += values[c];
                else
                    sum[c] -= values[c];
            }
        }
    }

    void emitRow(uint8_t* d, const Window& columns)
    {
        Sum window[Channels] = {};
        int64_t added = columns.start(0);
        int64_t removed = added;
        for (int64_t i = 0; i < m_p.w; ++i, d += DstBytes) {
            int64_t low = columns.start(i);
            int64_t high = columns.end(i);
            for (; added < high; ++added)
                for (int c = 0; c < Channels; ++c)
                    window[c] += m_sums[static_cast<size_t>(added - m_first) * Channels + c];
            for (; removed < low; ++removed)
                for (int c = 0; c < Channels; ++c)
                    window[c] -= m_sums[static_cast<size_t>(removed - m_first) * Channels + c];
            store(d, window);
        }
    }

    uint8_t scaled(Sum s) const
    {
        uint64_t v = m_fast ? (s * m_reciprocal) >> 16 : s / m_p.divisor;
        return static_cast<uint8_t>(v > 255 ? 255 : v);
    }

    void store(uint8_t* d, const Sum (&s)[Channels]) const
    {
        if constexpr (!Weighted) {
            for (int c = 0; c < Channels; ++c)
                d[c] = scaled(s[c]);
        } else {
            uint64_t a = s[0] / m_p.divisor;
            if (a == 0) {
                std::fill(d, d + DstBytes, uint8_t { 0 });
                return;
            }
            for (int c = 0; c < 3; ++c) {
                Sum v = s[c + 1] / s[0];
                d[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
            }
            if constexpr (DstKind == Kind::Argb)
                d[3] = static_cast<uint8_t>(a > 255 ? 255 : a);
        }
    }

    const BoxBlurParams& m_p;
    bool m_fast;
    Sum m_reciprocal;
    std::vector<Sum> m_sums;
    int64_t m_first { 0 };
};

Kind kindOf(const Image& image, bool& supported)
{
    supported = true;
    switch (image.format()) {
    case PixelFormat::BS:
        return Kind::Grey;
    case PixelFormat::BRGB:
        return Kind::Rgb;
    case PixelFormat::BARGB:
        return Kind::Argb;
    default:
        supported = false;
        return Kind::Grey;
    }
}

template<Kind S, Kind D>
void runBlur(const BoxBlurParams& p, bool wide, bool fast)
{
    if (wide)
        Blur<S, D, uint64_t>(p, fast).run();
    else
        Blur<S, D, uint32_t>(p, fast).run();
}

void dispatch(const BoxBlurParams& p)
{
    bool dstOk;
    bool srcOk;
    Kind d = kindOf(*p.dst, dstOk);
    Kind s = kindOf(*p.src, srcOk);
    if (!dstOk || !srcOk || (d == Kind::Grey) != (s == Kind::Grey))
        return;
    // A negative radius gives empty windows; the sums stay 0.
    int64_t rx = std::clamp<int64_t>(p.radiusX, 0, 1 << 20);
    int64_t ry = std::clamp<int64_t>(p.radiusY, 0, 1 << 20);
    bool weighted = s == Kind::Argb || d == Kind::Argb;
    // The largest sum a window can reach: its pixels (never more than the source rectangle's)
    // times the largest term. Past 32 bits the sums are kept in 64 bits.
    int64_t pixels = std::min(rx * 2 + 1, p.sw) * std::min(ry * 2 + 1, p.sh);
    bool wide = pixels > int64_t { UINT32_MAX } / (weighted ? 255 * 255 : 255);
    // Windows of fewer than 256 pixels with a divisor below 256 multiply by 65536 / divisor: the
    // product stays in 32 bits. The area is that of the whole window, wherever it lies.
    int64_t area = (rx * 2 + 1) * (ry * 2 + 1);
    bool fast = !weighted && p.radiusX >= 0 && p.radiusY >= 0 && area < 256 && p.divisor < 256;
    if (d == Kind::Grey)
        runBlur<Kind::Grey, Kind::Grey>(p, wide, fast);
    else if (s == Kind::Rgb && d == Kind::Rgb)
        runBlur<Kind::Rgb, Kind::Rgb>(p, wide, fast);
    else if (s == Kind::Rgb)
        runBlur<Kind::Rgb, Kind::Argb>(p, wide, fast);
    else if (d == Kind::Rgb)
        runBlur<Kind::Argb, Kind::Rgb>(p, wide, fast);
    else
        runBlur<Kind::Argb, Kind::Argb>(p, wide, fast);
}

}

void boxBlur(Image* dst, const Image* src, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw,
    int32_t sh, int32_t centreX, int32_t centreY, int32_t radiusX, int32_t radiusY, int64_t divisor)
{
    if (!dst || !src)
        return;
    BoxBlurParams p { dst, src, 0, 0, 0, 0, sx, sy, sw, sh, centreX, centreY, radiusX, radiusY,
        static_cast<uint64_t>(std::max<int64_t>(divisor, 1)) };
    int64_t px = int64_t { x } + dst->originX();
    int64_t py = int64_t { y } + dst->originY();
    p.sx += src->originX();
    p.sy += src->originY();
    p.centreX += src->originX();
    p.centreY += src->originY();
    const auto& clip = dst->clipRect();
    int64_t pw = clipDestination(px, p.centreX, w, std::max<int64_t>(clip.x, 0),
        std::min<int64_t>(int64_t { clip.x } + clip.width, dst->width()));
    if (pw <= 0)
        return;
    int64_t ph = clipDestination(py, p.centreY, h, std::max<int64_t>(clip.y, 0),
        std::min<int64_t>(int64_t { clip.y } + clip.height, dst->height()));
    if (ph <= 0)
        return;
    p.x = static_cast<int32_t>(px);
    p.y = static_cast<int32_t>(py);
    p.w = static_cast<int32_t>(pw);
    p.h = static_cast<int32_t>(ph);
    clipSource(p.sx, p.sw, src->width());
    clipSource(p.sy, p.sh, src->height());
    if (p.sw == 0 || p.sh == 0) {
        setRect(dst, p.x - dst->originX(), p.y - dst->originY(), p.w, p.h, 0);
        return;
    }
    dispatch(p);
}

}
