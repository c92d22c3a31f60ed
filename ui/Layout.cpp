/*
 * Implements the placement helpers that layouts share: absolute placement, placement in a cell
 * with margins, springs and alignment, the filtering of widget children, and the sharing of free
 * space between two springs. Lengths are combined through the saturating helpers of LayoutMath.h,
 * so extreme style values clamp instead of wrapping around.
 */
#include "ui/Layout.h"

#include <algorithm>
#include <cstdlib>

namespace ruvo::qiv {

Layout::~Layout() = default;

void Layout::placeAbsolute(UIComponent& child, const imagecompo::Rect& area)
{
    Size available { area.width, area.height };
    imagecompo::Rect b = child.computeBounds(available);
    child.packToSize(available, child.clampWidth(b.width, available), child.clampHeight(b.height, available));
    // The computed bounds' x and y act as offsets from the area's origin.
    child.setPosition(addLengths(area.x, b.x), addLengths(area.y, b.y));
}

namespace {

// One axis of placeInCell: the size (before clamping) and the offset of a child in a cell.
void alignInCell(int32_t cellLength, int32_t used, int32_t spring1, int32_t spring2, int32_t align, int32_t& size,
    int32_t& offset)
{
    // The free length is what the margins and content leave in the cell, never below zero.
    SpringShares s = shareSprings(std::max(0, subtractLengths(cellLength, used)), spring1, spring2);
    // Gaps and growth both count as used before alignment looks at what remains.
    int32_t total = saturateLength(int64_t { used } + s.grow1 + s.grow2 + s.gap1 + s.gap2);
    int32_t extra = 0;
    offset = 0;
    // Example: align 1 with 10 pixels left over gives an offset of 5.
    if (align >= 0 && align <= 2)
        offset = alignOffset(align, subtractLengths(cellLength, total));
    else if (align == 3)
        extra = std::max(0, subtractLengths(cellLength, total));
    size = saturateLength(int64_t { used } + s.grow1 + s.grow2 + extra);
}

}

void Layout::placeInCell(UIComponent& child, const imagecompo::Rect& cell, const Size& available, int32_t alignHor,
    int32_t alignVer)
{
    imagecompo::Rect b = child.computeBounds(available);
    Insets m = child.getMargins(available);
    Insets springs = child.getSprings();
    int32_t width, height, offX, offY;
    alignInCell(cell.width, saturateLength(int64_t { m.left } + b.width + m.right), springs.left, springs.right,
        alignHor, width, offX);
    alignInCell(cell.height, saturateLength(int64_t { m.top } + b.height + m.bottom), springs.top, springs.bottom,
        alignVer, height, offY);
    child.packToSize(available, child.clampWidth(width, available), child.clampHeight(height, available));
    child.setPosition(saturateLength(int64_t { cell.x } + b.x + offX), saturateLength(int64_t { cell.y } + b.y + offY));
}

std::vector<UIComponent*> Layout::widgetChildren(UIComponent& widget)
{
    std::vector<UIComponent*> children;
    for (imagecompo::Component* c : widget.getChildren()) {
        // Components that are not widgets are left out.
        if (UIComponent* child = asUIComponent(c))
            children.push_back(child);
    }
    return children;
}

SpringShares shareSprings(int32_t freeLength, int32_t spring1, int32_t spring2)
{
    SpringShares out;
    // The magnitudes are taken in 64 bits, so a spring of INT32_MIN still has a magnitude.
    int64_t a1 = std::llabs(spring1);
    int64_t total = a1 + std::llabs(spring2);
    // With both springs zero, or nothing to share, every share stays 0.
    if (total == 0 || freeLength == 0)
        return out;
    // Example: free length 10 and springs 1 and -3 give share1 = 1 × 10 / 4 = 2 as gap1 and share2
    // = 8 as grow2; the rounding remainder always goes to the second spring.
    int32_t share1 = static_cast<int32_t>(a1 * freeLength / total);
    int32_t share2 = freeLength - share1;
    (spring1 > 0 ? out.gap1 : out.grow1) = share1;
    (spring2 > 0 ? out.gap2 : out.grow2) = share2;
    return out;
}

}
