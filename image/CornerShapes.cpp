// Circles and rounded rectangles of the drawing primitives.

#include "image/DrawingPrimitives.h"

#include "image/Color.h"
#include "image/FloatToInt.h"
#include "image/Image.h"

#include <algorithm>
#include <cmath>

namespace ruvo::image {

namespace {

// Shapes compute positions in 64 bits; a position outside 32 bits cannot be in any image.
bool fitsInt32(int64_t v)
{
    return v >= INT32_MIN && v <= INT32_MAX;
}

void plot(Image* image, int64_t x, int64_t y, uint32_t color)
{
    if (fitsInt32(x) && fitsInt32(y))
        drawPixel(image, static_cast<int32_t>(x), static_cast<int32_t>(y), color);
}

// fillRect of columns [left, right] (inclusive) of one row; empty ranges draw nothing. Ranges are
// cut to 31 bits, far beyond any image, so that their widths fit.
void fillRun(Image* image, int64_t left, int64_t right, int64_t y, uint32_t color)
{
    constexpr int64_t Limit = int64_t { 1 } << 30;
    left = std::max(left, -Limit);
    right = std::min(right, Limit);
    if (left > right || !fitsInt32(y))
        return;
    fillRect(image, static_cast<int32_t>(left), static_cast<int32_t>(y), static_cast<int32_t>(right - left + 1), 1, color);
}

// fillRect of a block given in 64 bits, cut like fillRun.
void fillBlock(Image* image, int64_t x, int64_t y, int64_t w, int64_t h, uint32_t color)
{
    constexpr int64_t Limit = int64_t { 1 } << 30;
    int64_t left = std::max(x, -Limit);
    int64_t top = std::max(y, -Limit);
    int64_t right = std::min(x + w, Limit);
    int64_t bottom = std::min(y + h, Limit);
    if (w <= 0 || h <= 0 || left >= right || top >= bottom)
        return;
    fillRect(image, static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
        static_cast<int32_t>(bottom - top), color);
}

// False when the box [left, right) x [top, bottom) (image coordinates) misses the clip rectangle
// within the pixel array: the shape would draw nothing, however large it is.
bool touchesClip(const Image& image, int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    const auto& clip = image.clipRect();
    int64_t clipLeft = std::max(clip.x, 0) - int64_t { image.originX() };
    int64_t clipTop = std::max(clip.y, 0) - int64_t { image.originY() };
    int64_t clipRight = std::min<int64_t>(int64_t { clip.x } + clip.width, image.width()) - image.originX();
    int64_t clipBottom = std::min<int64_t>(int64_t { clip.y } + clip.height, image.height()) - image.originY();
    return left < clipRight && right > clipLeft && top < clipBottom && bottom > clipTop;
}

// Walks the outline of a circle (integer midpoint steps) and reports each point of the first
// octant, x < y, to point(x, y), and a final x == y point to diagonal(x).
template<typename Point, typename Diagonal>
void walkOctant(int64_t r, Point point, Diagonal diagonal)
{
    int64_t x = 0;
    int64_t y = r;
    int64_t d = 1 - r;
    int64_t stepE = 3;
    int64_t stepSE = 5 - 2 * r;
    for (;;) {
        ++x;
        if (d >= 0)
            --y;
        if (x >= y)
            break;
        point(x, y);
        if (d < 0) {
            d += stepE;
            stepSE += 2;
        } else {
            d += stepSE;
            stepSE += 4;
        }
        stepE += 2;
    }
    if (x == y)
        diagonal(x);
}

// The alpha of a colour drawn with weight t (0 to 255): (A * t) / 255, low 8 bits kept.
uint32_t weighted(uint32_t color, int32_t t)
{
    int32_t a = static_cast<int32_t>(color >> 24) * t / 255;
    return (color & 0x00FFFFFFu) | (static_cast<uint32_t>(a) & 0xFF) << 24;
}

int32_t coverageWeight(float coverage)
{
    return truncateToInt(coverage * 255.0f);
}

// The four mirror images of corner pixel (c, q) of a rounded rectangle; colours are those of the
// top-left, top-right, bottom-right and bottom-left corners.
struct Corners {
    Image* image;
    int64_t x;
    int64_t y;
    int64_t x2;
    int64_t y2;
    int64_t r;

    void pixels(int32_t c, int32_t q, const uint32_t (&colors)[4], int32_t t) const
    {
        plot(image, x + r - 1 - c, y + r - 1 - q, weighted(colors[0], t));
        plot(image, x2 - r + c, y + r - 1 - q, weighted(colors[1], t));
        plot(image, x2 - r + c, y2 - r + q, weighted(colors[2], t));
        plot(image, x + r - 1 - c, y2 - r + q, weighted(colors[3], t));
    }

    // Columns c0 to c1 (inclusive) of corner row q in all four corners, with the full colours.
    void runs(int64_t c0, int64_t c1, int32_t q, const uint32_t (&colors)[4]) const
    {
        if (c0 > c1)
            return;
        fillRun(image, x + r - 1 - c1, x + r - 1 - c0, y + r - 1 - q, colors[0]);
        fillRun(image, x2 - r + c0, x2 - r + c1, y + r - 1 - q, colors[1]);
        fillRun(image, x2 - r + c0, x2 - r + c1, y2 - r + q, colors[2]);
        fillRun(image, x + r - 1 - c1, x + r - 1 - c0, y2 - r + q, colors[3]);
    }
};

}

void drawCircle(Image* image, int32_t cx, int32_t cy, int32_t r, uint32_t color)
{
    if (!image || isInvisible(color) || r <= 0
        || !touchesClip(*image, int64_t { cx } - r, int64_t { cy } - r, int64_t { cx } + r + 1, int64_t { cy } + r + 1))
        return;
    int64_t x0 = cx;
    int64_t y0 = cy;
    plot(image, x0 - r, y0, color);
    plot(image, x0 + r, y0, color);
    plot(image, x0, y0 - r, color);
    plot(image, x0, y0 + r, color);
    walkOctant(
        r,
        [&](int64_t x, int64_t y) {
            plot(image, x0 + x, y0 + y, color);
            plot(image, x0 - x, y0 + y, color);
            plot(image, x0 + x, y0 - y, color);
            plot(image, x0 - x, y0 - y, color);
            plot(image, x0 + y, y0 + x, color);
            plot(image, x0 - y, y0 + x, color);
            plot(image, x0 + y, y0 - x, color);
            plot(image, x0 - y, y0 - x, color);
        },
        [&](int64_t x) {
            plot(image, x0 + x, y0 + x, color);
            plot(image, x0 - x, y0 + x, color);
            plot(image, x0 + x, y0 - x, color);
            plot(image, x0 - x, y0 - x, color);
        });
}

void fillCircle(Image* image, int32_t cx, int32_t cy, int32_t r, uint32_t color)
{
    if (!image || isInvisible(color) || r <= 0
        || !touchesClip(*image, int64_t { cx } - r, int64_t { cy } - r, int64_t { cx } + r + 1, int64_t { cy } + r + 1))
        return;
    int64_t x0 = cx;
    int64_t y0 = cy;
    // Rows k and -k from the centre, spanning the outline's extent e on them.
    auto rows = [&](int64_t k, int64_t e) {
        fillRun(image, x0 - e, x0 + e, y0 - k, color);
        if (k != 0)
            fillRun(image, x0 - e, x0 + e, y0 + k, color);
    };
    rows(0, r);
    // The rows far from the centre (|row| = y of an octant point) take the largest x seen on them;
    // a row is emitted once y moves on. The rows near the centre (|row| = x) have extent y.
    int64_t pendingRow = r;
    int64_t pendingExtent = 0;
    auto far = [&](int64_t row, int64_t extent) {
        if (row != pendingRow) {
            rows(pendingRow, pendingExtent);
            pendingRow = row;
        }
        pendingExtent = extent;
    };
    walkOctant(
        r,
        [&](int64_t x, int64_t y) {
            far(y, x);
            rows(x, y);
        },
        [&](int64_t x) { far(x, x); });
    rows(pendingRow, pendingExtent);
}

void buildCornerCoverage(int32_t radius, CornerCoverageList& list)
{
    list.clear();
    if (radius <= 0)
        return;
    list.reserve(static_cast<size_t>(radius) * 3);
    std::vector<float> v(static_cast<size_t>(radius) + 1);
    int64_t r2 = int64_t { radius } * radius;
    for (int32_t i = 0; i <= radius; ++i)
        v[i] = std::sqrt(static_cast<float>(r2 - int64_t { i } * i));
    for (int32_t i = 0; i < radius; ++i) {
        float a = v[i];
        float b = v[i + 1];
        float fi = static_cast<float>(i);
        int32_t lo = truncateToInt(std::floor(b));
        int32_t hi = truncateToInt(std::ceil(a));
        // Single precision can make a and b equal for very large radii; the row still gets its one
        // crossed pixel so that the runs beside it are drawn.
        if (hi - lo < 1)
            hi = lo + 1;
        if (hi - lo == 1) {
            list.push_back({ lo, i, ((a - static_cast<float>(lo)) + (b - static_cast<float>(lo))) * 0.5f });
            continue;
        }
        list.push_back({ hi - 1, i, (v[hi - 1] - fi) * (a - static_cast<float>(hi - 1)) * 0.5f });
        for (int32_t j = hi - 2; j > lo; --j)
            list.push_back({ j, i, ((v[j + 1] - fi) + (v[j] - fi)) * 0.5f });
        list.push_back({ lo, i, 1.0f - ((fi + 1.0f) - v[lo + 1]) * (static_cast<float>(lo + 1) - b) * 0.5f });
    }
}

void fillRoundRect(Image* image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t radius, uint32_t color)
{
    if (width < 2 || height < 2 || radius < 1) {
        fillRect(image, x, y, width, height, color);
        return;
    }
    if (!image || isInvisible(color) || !touchesClip(*image, x, y, int64_t { x } + width, int64_t { y } + height))
        return;
    int32_t r = std::min(radius, std::min(width, height) / 2);
    CornerCoverageList list;
    buildCornerCoverage(r, list);
    Corners corners { image, x, y, int64_t { x } + width, int64_t { y } + height, r };
    const uint32_t colors[4] = { color, color, color, color };
    for (size_t k = 0; k < list.size(); ++k) {
        const CornerCoverage& record = list[k];
        corners.pixels(record.column, record.row, colors, coverageWeight(record.coverage));
        bool lastOfRow = k + 1 == list.size() || list[k + 1].row != record.row;
        if (lastOfRow) {
            // The full pixels between the crossed pixels of the row's left and right corners.
            int64_t left = corners.x + r - record.column;
            int64_t right = corners.x2 - r + record.column - 1;
            fillRun(image, left, right, corners.y + r - 1 - record.row, color);
            fillRun(image, left, right, corners.y2 - r + record.row, color);
        }
    }
    fillBlock(image, x, int64_t { y } + r, width, int64_t { height } - 2 * int64_t { r }, color);
}

void drawRoundRectFrame(Image* image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t radius,
    int32_t border, const uint32_t* colors)
{
    if (!image || !colors || width < 2 || height < 2 || radius < 1 || border < 1
        || !touchesClip(*image, x, y, int64_t { x } + width, int64_t { y } + height))
        return;
    int32_t r = std::min(radius, std::min(width, height) / 2);
    int32_t b = std::min(border, r);
    CornerCoverageList outer;
    CornerCoverageList inner;
    buildCornerCoverage(r, outer);
    buildCornerCoverage(r - b, inner);
    Corners corners { image, x, y, int64_t { x } + width, int64_t { y } + height, r };
    // Corner colours in the order top-left, top-right, bottom-right, bottom-left: for pixels with
    // column < row (nearer the horizontal edges) and for the others.
    const uint32_t nearHorizontal[4] = { colors[11], colors[1], colors[5], colors[7] };
    const uint32_t nearVertical[4] = { colors[10], colors[2], colors[4], colors[8] };
    auto colorsOf = [&](int32_t c, int32_t q) -> const uint32_t(&)[4] { return c < q ? nearHorizontal : nearVertical; };

    size_t o = 0;
    size_t n = 0;
    for (int32_t q = 0; q < r; ++q) {
        size_t rowStart = o;
        while (o < outer.size() && outer[o].row == q)
            ++o;
        size_t innerStart = n;
        while (n < inner.size() && inner[n].row == q)
            ++n;
        // 1. Crossed pixels of the outer circle, less what the inner circle leaves out.
        for (size_t k = rowStart; k < o; ++k) {
            int32_t c = outer[k].column;
            int32_t t = coverageWeight(outer[k].coverage);
            for (size_t m = innerStart; m < n; ++m)
                if (inner[m].column == c)
                    t -= coverageWeight(inner[m].coverage);
            corners.pixels(c, q, colorsOf(c, q), t);
        }
        // 2. Full pixels between the inner and the outer boundary.
        int32_t smallestOuter = o > rowStart ? outer[o - 1].column : 0;
        int32_t l = 0;
        if (q < r - b) {
            l = smallestOuter;
            bool found = false;
            for (size_t m = innerStart; m < n; ++m) {
                if (inner[m].column < smallestOuter && (!found || inner[m].column + 1 > l)) {
                    l = inner[m].column + 1;
                    found = true;
                }
            }
        }
        corners.runs(l, std::min(q, smallestOuter) - 1, q, nearHorizontal);
        corners.runs(std::max(q, l), smallestOuter - 1, q, nearVertical);
        // 3. Crossed pixels of the inner circle, by the part outside it.
        for (size_t m = innerStart; m < n; ++m) {
            int32_t c = inner[m].column;
            if (c < smallestOuter)
                corners.pixels(c, q, colorsOf(c, q), truncateToInt((1.0f - inner[m].coverage) * 255.0f));
        }
    }
    int64_t x2 = corners.x2;
    int64_t y2 = corners.y2;
    fillBlock(image, int64_t { x } + r, y, int64_t { width } - 2 * r, b, colors[0]);
    fillBlock(image, int64_t { x } + r, y2 - b, int64_t { width } - 2 * r, b, colors[6]);
    fillBlock(image, x, int64_t { y } + r, b, int64_t { height } - 2 * r, colors[9]);
    fillBlock(image, x2 - b, int64_t { y } + r, b, int64_t { height } - 2 * r, colors[3]);
}

}
