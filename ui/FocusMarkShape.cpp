/*
 * Draws the focus mark as nested rectangular rings, one per colour from the outside in, each
 * ringWidth pixels thick, and works out the mark's total width used for the default insets.
 */
#include "ui/FocusMarkShape.h"

#include "ui/LayoutMath.h"
#include "ui/ShapeDrawing.h"

#include <algorithm>

namespace ruvo::qiv {

namespace {

Insets allSides(int32_t width) { return { width, width, width, width }; }

}

// Without given insets the widget sits inside all the rings: a ring width of 2 gives insets of 6
// on every side.
FocusMarkShape::FocusMarkShape(const std::array<uint32_t, RingCount>& colors, int32_t ringWidth)
    : FocusMarkShape(colors, ringWidth, allSides(markWidth(ringWidth)))
{
}

FocusMarkShape::FocusMarkShape(const std::array<uint32_t, RingCount>& colors, int32_t ringWidth, const Insets& inset)
    : Shape(inset)
    , m_colors(colors)
    , m_ringWidth(std::max(ringWidth, 0))
{
}

int32_t FocusMarkShape::markWidth(int32_t ringWidth)
{
    // Negative widths count as 0; the 64-bit product is saturated to a length.
    return saturateLength(int64_t { std::max(ringWidth, 0) } * static_cast<int64_t>(RingCount));
}

void FocusMarkShape::draw(image::Image& target, const imagecompo::Rect& rect, int32_t opacity)
{
    const int64_t band = m_ringWidth;
    int64_t x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    for (uint32_t color : m_colors) {
        // Drawing stops once the rings have used up the rectangle or when the ring width is 0.
        if (band < 1 || w < 1 || h < 1)
            return;
        color = scaleColorOpacity(color, opacity);
        // Top and bottom bands span the width; the side bands fill the height between them.
        const int64_t top = std::min(band, h);
        // When the rectangle is thinner than two bands the bands shrink: band 2 and height 3 give
        // top 2, bottom 1 and side bands of height 0.
        const int64_t bottom = std::min(band, h - top);
        const int64_t side = h - top - bottom;
        const int64_t left = std::min(band, w);
        const int64_t right = std::min(band, w - left);
        fillBox(target, x, y, w, top, color);
        fillBox(target, x, y + h - bottom, w, bottom, color);
        fillBox(target, x, y + top, left, side, color);
        fillBox(target, x + w - right, y + top, right, side, color);
        // Each ring moves the next one a band inward on all four sides.
        x += band;
        y += band;
        w -= 2 * band;
        h -= 2 * band;
    }
}

bool FocusMarkShape::hitTest(int32_t, int32_t, const imagecompo::Rect&) { return false; }

}
