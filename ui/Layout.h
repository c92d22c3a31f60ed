#pragma once

#include "core/Rect.h"
#include "ui/LayoutMath.h"
#include "ui/UIComponent.h"

#include <cstdint>
#include <vector>

namespace ruvo::qiv {

// Places a widget's children inside its client area. A layout keeps no state between calls, so one
// object (as the style sheet shares it) serves many widgets. Only children that are widgets take
// part; hidden children take part like visible ones.
class Layout {
public:
    virtual ~Layout();

    // The size the widget's children need when they may use available (the widget's client size;
    // the caller adds the client insets).
    virtual Size getPreferredSize(UIComponent& widget, const Size& available) = 0;
    // Sizes and positions every child inside the widget's client area.
    virtual void layoutChildren(UIComponent& widget) = 0;
    // The axis along which the children follow each other.
    virtual void getFlowDirection(int32_t& dx, int32_t& dy) const = 0;

    // Packs an absolutely positioned child at its computed size and places it at its left and top
    // within area.
    static void placeAbsolute(UIComponent& child, const imagecompo::Rect& area);
    // Places a child that is not absolutely positioned in cell: its margins count as part of its size,
    // the free space is shared by its springs, then it is aligned (0 start, 1 centre, 2 end) or
    // stretched (3) over what is left. available is the parent's client size.
    static void placeInCell(UIComponent& child, const imagecompo::Rect& cell, const Size& available, int32_t alignHor,
        int32_t alignVer);
    // The widget children of widget, in child order.
    static std::vector<UIComponent*> widgetChildren(UIComponent& widget);
};

// A free length shared between the two springs of one axis: a share whose spring is positive is a gap
// (empty space on that side), one whose spring is zero or negative is growth of the widget.
struct SpringShares {
    int32_t gap1 { 0 };
    int32_t grow1 { 0 };
    int32_t gap2 { 0 };
    int32_t grow2 { 0 };
};
SpringShares shareSprings(int32_t freeLength, int32_t spring1, int32_t spring2);

// The offset of an alignment (0 start, 1 centre, 2 end) in free space: value x free / 2, saturated.
inline int32_t alignOffset(int32_t align, int32_t freeSpace)
{
    return saturateLength(static_cast<int64_t>(align) * freeSpace / 2);
}

}
