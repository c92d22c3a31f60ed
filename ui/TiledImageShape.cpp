#include "ui/TiledImageShape.h"

#include "image/Image.h"
#include "image/ImageClipScope.h"
#include "ui/ImageLoader.h"
#include "ui/ShapeDrawing.h"

#include <algorithm>

namespace ruvo::qiv {

// The rectangle and the inner edges of the corner images: x1 and x2 bound the middle column,
// y1 and y2 the middle row.
struct TiledImageShape::Bands {
    int64_t x, y, width, height;
    int64_t x1, x2, y1, y2;
};

namespace {

int32_t widthOf(const std::shared_ptr<image::Image>& image)
{
    return image ? image->width() : 0;
}

int32_t heightOf(const std::shared_ptr<image::Image>& image)
{
    return image ? image->height() : 0;
}

// The first and the end positions of a tiling from start while below end, stepping by step, that
// can reach [clipStart, clipEnd) with images reaching `before` pixels before and `after` pixels
// after their position. A step of 0 (an empty band image) places the image once at start.
void tileRange(int64_t start, int64_t end, int64_t step, int64_t clipStart, int64_t clipEnd, int64_t before, int64_t after,
    int64_t& first, int64_t& last)
{
    if (step <= 0) {
        first = start;
        last = start < end ? start + 1 : start;
        return;
    }
    first = start;
    int64_t lowest = clipStart - after;
    if (first <= lowest)
        first += (lowest - first) / step * step;
    last = std::min(end, clipEnd + before);
}

// How far the images reach before and after the point they are drawn at.
void reach(const image::Image& image, int64_t& before, int64_t& after, bool horizontal)
{
    int64_t origin = horizontal ? image.originX() : image.originY();
    int64_t size = horizontal ? image.width() : image.height();
    before = std::max(before, origin);
    after = std::max(after, size - origin);
}

}

TiledImageShape::TiledImageShape(const std::array<int32_t, PartCount>& imageIds, const Insets& inset, int32_t thresholdOpacity)
    : Shape(inset)
    , m_imageIds(imageIds)
    , m_threshold(thresholdOpacity)
{
}

TiledImageShape::~TiledImageShape() = default;

void TiledImageShape::acquireImages()
{
    if (m_useCount++ != 0)
        return;
    for (int part = 0; part < PartCount; ++part)
        m_images[part] = loadImage(m_imageIds[part]);
    m_leftWidth = widthOf(m_images[LeftTop]);
    m_rightWidth = widthOf(m_images[RightTop]);
    m_topHeight = heightOf(m_images[LeftTop]);
    m_bottomHeight = heightOf(m_images[LeftBottom]);
    m_stepX = widthOf(m_images[Top]);
    m_stepY = heightOf(m_images[Left]);
}

void TiledImageShape::releaseImages()
{
    if (m_useCount == 0 || --m_useCount != 0)
        return;
    for (auto& image : m_images)
        image.reset();
    m_leftWidth = m_rightWidth = m_topHeight = m_bottomHeight = m_stepX = m_stepY = 0;
}

bool TiledImageShape::hasAllImages() const
{
    return std::all_of(m_images.begin(), m_images.end(), [](const auto& image) { return image != nullptr; });
}

TiledImageShape::Bands TiledImageShape::bandsOf(const imagecompo::Rect& rect) const
{
    Bands b { rect.x, rect.y, rect.width, rect.height, 0, 0, 0, 0 };
    b.x1 = b.x + m_leftWidth;
    b.x2 = b.x + b.width - m_rightWidth;
    b.y1 = b.y + m_topHeight;
    b.y2 = b.y + b.height - m_bottomHeight;
    return b;
}

// Corners first, unclipped; then the edge bands and the centre, each clipped to its band. Only the
// tiles that can reach the clip rectangle are drawn, so the cost follows the visible area.
void TiledImageShape::draw(image::Image& target, const imagecompo::Rect& rect, int32_t opacity)
{
    if (!hasAllImages())
        return;
    Bands b = bandsOf(rect);
    drawWholeImage(target, *m_images[LeftTop], b.x, b.y, opacity);
    drawWholeImage(target, *m_images[RightTop], b.x2, b.y, opacity);
    drawWholeImage(target, *m_images[LeftBottom], b.x, b.y2, opacity);
    drawWholeImage(target, *m_images[RightBottom], b.x2, b.y2, opacity);
    {
        image::ImageClipScope clip(target, int32_t(std::clamp<int64_t>(b.x1, INT32_MIN, INT32_MAX)), rect.y,
            int32_t(std::clamp<int64_t>(b.x2 - b.x1, 0, INT32_MAX)), rect.height);
        drawColumns(target, b, Top, b.y, opacity);
        drawColumns(target, b, Bottom, b.y2, opacity);
    }
    {
        image::ImageClipScope clip(target, rect.x, int32_t(std::clamp<int64_t>(b.y1, INT32_MIN, INT32_MAX)), rect.width,
            int32_t(std::clamp<int64_t>(b.y2 - b.y1, 0, INT32_MAX)));
        drawRows(target, b, Left, b.x, opacity);
        drawRows(target, b, Right, b.x2, opacity);
    }
    {
        image::ImageClipScope clip(target, int32_t(std::clamp<int64_t>(b.x1, INT32_MIN, INT32_MAX)),
            int32_t(std::clamp<int64_t>(b.y1, INT32_MIN, INT32_MAX)), int32_t(std::clamp<int64_t>(b.x2 - b.x1, 0, INT32_MAX)),
            int32_t(std::clamp<int64_t>(b.y2 - b.y1, 0, INT32_MAX)));
        drawCenter(target, b, opacity);
    }
}

void TiledImageShape::drawColumns(image::Image& target, const Bands& b, Part part, int64_t y, int32_t opacity)
{
    const image::Image& tile = *m_images[part];
    const imagecompo::Rect& clip = target.clipRect();
    int64_t before = 0, after = 0;
    reach(tile, before, after, true);
    int64_t first, last;
    tileRange(b.x1, b.x2, m_stepX, int64_t(clip.x) - target.originX(), int64_t(clip.x) + clip.width - target.originX(),
        before, after, first, last);
    for (int64_t column = first; column < last; column += std::max<int64_t>(m_stepX, 1))
        drawWholeImage(target, tile, column, y, opacity);
}

void TiledImageShape::drawRows(image::Image& target, const Bands& b, Part part, int64_t x, int32_t opacity)
{
    const image::Image& tile = *m_images[part];
    const imagecompo::Rect& clip = target.clipRect();
    int64_t before = 0, after = 0;
    reach(tile, before, after, false);
    int64_t first, last;
    tileRange(b.y1, b.y2, m_stepY, int64_t(clip.y) - target.originY(), int64_t(clip.y) + clip.height - target.originY(),
        before, after, first, last);
    for (int64_t row = first; row < last; row += std::max<int64_t>(m_stepY, 1))
        drawWholeImage(target, tile, x, row, opacity);
}

void TiledImageShape::drawCenter(image::Image& target, const Bands& b, int32_t opacity)
{
    const image::Image& tile = *m_images[Center];
    const imagecompo::Rect& clip = target.clipRect();
    int64_t beforeX = 0, afterX = 0, beforeY = 0, afterY = 0;
    reach(tile, beforeX, afterX, true);
    reach(tile, beforeY, afterY, false);
    int64_t firstColumn, lastColumn, firstRow, lastRow;
    tileRange(b.x1, b.x2, m_stepX, int64_t(clip.x) - target.originX(), int64_t(clip.x) + clip.width - target.originX(),
        beforeX, afterX, firstColumn, lastColumn);
    tileRange(b.y1, b.y2, m_stepY, int64_t(clip.y) - target.originY(), int64_t(clip.y) + clip.height - target.originY(),
        beforeY, afterY, firstRow, lastRow);
    for (int64_t row = firstRow; row < lastRow; row += std::max<int64_t>(m_stepY, 1)) {
        for (int64_t column = firstColumn; column < lastColumn; column += std::max<int64_t>(m_stepX, 1))
            drawWholeImage(target, tile, column, row, opacity);
    }
}

// The zone under the point picks the image; in the middle column and row the local position
// repeats with the steps (a step of 0 means the band image is there once).
bool TiledImageShape::hitTest(int32_t x, int32_t y, const imagecompo::Rect& rect)
{
    if (!rectContains(rect, x, y))
        return false;
    if (!hasAllImages())
        return true;
    Bands b = bandsOf(rect);
    int column = x < b.x1 ? 0 : x < b.x2 ? 1 : 2;
    int row = y < b.y1 ? 0 : y < b.y2 ? 1 : 2;
    static constexpr Part s_zones[3][3] = {
        { LeftTop, Top, RightTop },
        { Left, Center, Right },
        { LeftBottom, Bottom, RightBottom },
    };
    const int64_t zoneX[3] = { b.x, b.x1, b.x2 };
    const int64_t zoneY[3] = { b.y, b.y1, b.y2 };
    int64_t localX = x - zoneX[column];
    int64_t localY = y - zoneY[row];
    if (column == 1 && m_stepX > 0)
        localX %= m_stepX;
    if (row == 1 && m_stepY > 0)
        localY %= m_stepY;
    return pixelAlpha(*m_images[s_zones[row][column]], localX, localY) >= m_threshold;
}

int32_t TiledImageShape::getMinWidth()
{
    return int32_t(std::clamp<int64_t>(int64_t(m_leftWidth) + m_rightWidth, 0, INT32_MAX));
}

int32_t TiledImageShape::getMinHeight()
{
    return int32_t(std::clamp<int64_t>(int64_t(m_topHeight) + m_bottomHeight, 0, INT32_MAX));
}

}
