/*
 * Places every child in one shared cell: absolutely positioned children by their own bounds, the
 * rest over the whole client area with the stored alignments.
 */
#include "ui/OverLayout.h"

namespace ruvo::qiv {

OverLayout::OverLayout(int32_t alignHor, int32_t alignVer)
    : m_alignHor(alignHor)
    , m_alignVer(alignVer)
{
}

// The union of the children's rectangles from (0, 0); margins and springs do not count.
Size OverLayout::getPreferredSize(UIComponent& widget, const Size& available)
{
    imagecompo::Rect u;
    for (UIComponent* child : widgetChildren(widget)) {
        imagecompo::Rect r;
        if (child->isAbsolutelyPositioned()) {
            r = child->computeBounds(available);
        } else {
            // Other children count as if placed at the origin.
            Size size = child->computeSize(available);
            r = { 0, 0, size.width, size.height };
        }
        if (!r.isEmpty())
            u.unite(r);
    }
    if (u.isEmpty())
        return {};
    // Measured from (0, 0): a child at x 10 with width 30 gives a width of 40.
    return { addLengths(u.x, u.width), addLengths(u.y, u.height) };
}

void OverLayout::layoutChildren(UIComponent& widget)
{
    imagecompo::Rect client = widget.getClientArea();
    Size available { client.width, client.height };
    for (UIComponent* child : widgetChildren(widget)) {
        if (child->isAbsolutelyPositioned())
            placeAbsolute(*child, client);
        else
            placeInCell(*child, client, available, m_alignHor, m_alignVer);
    }
}

void OverLayout::getFlowDirection(int32_t& dx, int32_t& dy) const
{
    // No flow direction: the children overlap rather than follow one another.
    dx = 0;
    dy = 0;
}

}
