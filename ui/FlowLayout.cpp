/*
 * Places a widget's children in lines. collect measures each child, sets absolutely positioned
 * ones apart and fills lines along the main axis, breaking when the next item would pass the
 * available main length. getPreferredSize sums those lines, while layoutChildren hands each line's
 * free space to springs, aligns items across and along their line, sizes and places every child,
 * then places the absolute children at their own offsets. Collected is rebuilt on every call, so
 * no layout state survives between calls.
 */
#include "ui/FlowLayout.h"

#include <algorithm>
#include <cstdlib>

namespace ruvo::qiv {

namespace {

// Numbered in the order of Item's gap and grow arrays, so one side value indexes both.
enum Side { SideLeft = 0, SideTop = 1, SideRight = 2, SideBottom = 3 };

int32_t side(const Insets& insets, int s)
{
    switch (s) {
    case SideLeft:
        return insets.left;
    case SideTop:
        return insets.top;
    case SideRight:
        return insets.right;
    default:
        return insets.bottom;
    }
}

// The sides of the main and cross axes per flow direction; any other direction uses the left side
// for all four.
struct Axes {
    int mainStart;
    int crossStart;
    int mainEnd;
    int crossEnd;
};

Axes axesOf(int32_t flowDir)
{
    switch (flowDir) {
    // Direction 2 starts on the right and 3 at the bottom, while lines still stack from the top or
    // the left.
    case 0:
        return { SideLeft, SideTop, SideRight, SideBottom };
    case 1:
        return { SideTop, SideLeft, SideBottom, SideRight };
    case 2:
        return { SideRight, SideTop, SideLeft, SideBottom };
    case 3:
        return { SideBottom, SideLeft, SideTop, SideRight };
    default:
        return { SideLeft, SideLeft, SideLeft, SideLeft };
    }
}

}

// One child: main and cross are its size with margins along and across the flow; gap holds empty
// space left beside it on each side and grow the extra added to its size on that side, both filled
// by the spring sharing.
struct FlowLayout::Item {
    UIComponent* child { nullptr };
    imagecompo::Rect bounds;
    Insets margins;
    Insets springs;
    int32_t main { 0 };
    int32_t cross { 0 };
    int32_t gap[4] {};
    int32_t grow[4] {};
};

// mainTotal sums item lengths and column gaps; used is the main length the line occupies, which
// becomes the whole main length once main springs take the rest.
struct FlowLayout::Line {
    std::vector<size_t> items;
    int32_t mainTotal { 0 };
    int32_t cross { 0 };
    int32_t used { 0 };
};

struct FlowLayout::Collected {
    std::vector<Item> items;
    std::vector<Line> lines;
    std::vector<Item> absolute;
};

FlowLayout::FlowLayout(const FlowLayoutParams& params)
    : m_params(params)
{
}

void FlowLayout::collect(UIComponent& widget, const Size& available, Collected& out) const
{
    bool horizontal = isHorizontal();
    int32_t mainLength = horizontal ? available.width : available.height;
    for (UIComponent* child : widgetChildren(widget)) {
        Item item;
        item.child = child;
        item.bounds = child->computeBounds(available);
        item.margins = child->getMargins(available);
        item.springs = child->getSprings();
        if (child->isAbsolutelyPositioned()) {
            out.absolute.push_back(item);
            continue;
        }
        const Insets& m = item.margins;
        // Margins and size are added in 64 bits and saturated, so large margins cannot overflow.
        int32_t mainSize = saturateLength(int64_t { m.left } + item.bounds.width + m.right);
        int32_t crossSize = saturateLength(int64_t { m.top } + item.bounds.height + m.bottom);
        item.main = horizontal ? mainSize : crossSize;
        item.cross = horizontal ? crossSize : mainSize;
        // A new line starts only when the current one already holds an item, so an item longer
        // than the main length still sits alone on a line. Example: main length 100, gapCol 4,
        // line total 60 and an item of 40 give 104 > 100, so the item opens a new line; with
        // singleLine every item joins the first line.
        if (out.lines.empty()
            || (!m_params.singleLine && !out.lines.back().items.empty()
                && int64_t { out.lines.back().mainTotal } + m_params.gapCol + item.main > mainLength))
            out.lines.emplace_back();
        Line& line = out.lines.back();
        if (!line.items.empty())
            line.mainTotal = addLengths(line.mainTotal, m_params.gapCol);
        line.mainTotal = addLengths(line.mainTotal, item.main);
        line.cross = std::max(line.cross, item.cross);
        // Until springs take the free space, the line occupies just its items.
        line.used = line.mainTotal;
        line.items.push_back(out.items.size());
        out.items.push_back(item);
    }
}

Size FlowLayout::getPreferredSize(UIComponent& widget, const Size& available)
{
    Collected collected;
    collect(widget, available, collected);
    int32_t main = 0;
    int32_t cross = 0;
    for (const Line& line : collected.lines) {
        main = std::max(main, line.mainTotal);
        cross = addLengths(cross, line.cross);
    }
    // Line gaps come only between lines: crosses 20 and 30 with gapLine 5 give 55.
    if (!collected.lines.empty())
        cross = saturateLength(cross + int64_t { m_params.gapLine } * static_cast<int64_t>(collected.lines.size() - 1));
    // Main and cross turn back into width and height by the flow's orientation.
    Size size = isHorizontal() ? Size { main, cross } : Size { cross, main };
    if (m_params.excludeAbsChildren || collected.absolute.empty())
        return size;
    // The bounding rectangle of the absolute children, then its union with (0, 0, size).
    int32_t left = collected.absolute.front().bounds.x;
    int32_t top = collected.absolute.front().bounds.y;
    int32_t right = addLengths(left, collected.absolute.front().bounds.width);
    int32_t bottom = addLengths(top, collected.absolute.front().bounds.height);
    for (const Item& item : collected.absolute) {
        left = std::min(left, item.bounds.x);
        top = std::min(top, item.bounds.y);
        right = std::max(right, addLengths(item.bounds.x, item.bounds.width));
        bottom = std::max(bottom, addLengths(item.bounds.y, item.bounds.height));
    }
    // The union starts from the flow's own rectangle at the origin, so absolute children can only
    // add to the size.
    imagecompo::Rect u { 0, 0, size.width, size.height };
    u.unite({ left, top, subtractLengths(right, left), subtractLengths(bottom, top) });
    return { u.width, u.height };
}

// The free space across each item goes to its cross springs; the line's free main length is spread
// over all main springs of the line in proportion, the remainder carried so the shares add up.
void FlowLayout::shareLineSprings(Collected& collected, Line& line, int32_t mainLength) const
{
    Axes axes = axesOf(m_params.flowDir);
    for (size_t index : line.items) {
        Item& item = collected.items[index];
        // An item as thick as its line, or thicker, gets no cross share.
        int32_t free = subtractLengths(line.cross, item.cross);
        if (free <= 0)
            continue;
        SpringShares s = shareSprings(free, side(item.springs, axes.crossStart), side(item.springs, axes.crossEnd));
        item.gap[axes.crossStart] = s.gap1;
        item.grow[axes.crossStart] = s.grow1;
        item.gap[axes.crossEnd] = s.gap2;
        item.grow[axes.crossEnd] = s.grow2;
    }
    // The cross shares above stay even when this main pass returns early; with no free main length
    // or no main springs, used stays at mainTotal for alignment.
    int32_t diff = subtractLengths(mainLength, line.mainTotal);
    int64_t total = 0;
    for (size_t index : line.items) {
        const Item& item = collected.items[index];
        // A spring's sign only chooses gap or grow; its weight is its absolute value.
        total += std::llabs(side(item.springs, axes.mainStart)) + std::llabs(side(item.springs, axes.mainEnd));
    }
    if (diff <= 0 || total == 0)
        return;
    // The remainder is carried: free length 10 over springs of weight 1 and 2 (total 3) gives 30 /
    // 3 = 3 with carry 1, then (1 + 20) / 3 = 7 with carry 0, so the shares add up to 10. A zero
    // spring adds nothing and gets 0, since the carry stays below the total.
    int64_t carry = 0;
    for (size_t index : line.items) {
        Item& item = collected.items[index];
        for (int s : { axes.mainStart, axes.mainEnd }) {
            int32_t spring = side(item.springs, s);
            carry += static_cast<int64_t>(diff) * std::llabs(spring);
            int32_t share = static_cast<int32_t>(carry / total);
            carry %= total;
            if (spring > 0)
                item.gap[s] = share;
            else if (spring < 0)
                item.grow[s] = share;
        }
    }
    // The springs take all the free length, so the alignment along the main axis later has nothing
    // to move.
    line.used = mainLength;
}

void FlowLayout::layoutChildren(UIComponent& widget)
{
    imagecompo::Rect client = widget.getClientArea();
    Size available { client.width, client.height };
    bool horizontal = isHorizontal();
    int32_t mainLength = horizontal ? available.width : available.height;
    int32_t crossLength = horizontal ? available.height : available.width;
    Axes axes = axesOf(m_params.flowDir);

    Collected collected;
    collect(widget, available, collected);
    for (Line& line : collected.lines)
        shareLineSprings(collected, line, mainLength);
    // With singleLine there is at most one line, and this lets it take the whole cross length, so
    // cross alignment and stretch work against the client area.
    if (m_params.maximizeLineHeight && m_params.singleLine && !collected.lines.empty())
        collected.lines.back().cross = crossLength;

    int32_t crossPosition = 0;
    for (const Line& line : collected.lines) {
        // alignOffset places the line's leftover main length according to alignCol; after main
        // springs the leftover is zero.
        int32_t m = alignOffset(m_params.alignCol, subtractLengths(mainLength, line.used));
        for (size_t index : line.items) {
            Item& item = collected.items[index];
            int32_t crossExtra = saturateLength(int64_t { item.gap[axes.crossStart] } + item.grow[axes.crossStart]
                + item.gap[axes.crossEnd] + item.grow[axes.crossEnd]);
            int32_t mainExtra = saturateLength(int64_t { item.gap[axes.mainStart] } + item.grow[axes.mainStart]
                + item.gap[axes.mainEnd] + item.grow[axes.mainEnd]);
            int32_t crossSize = addLengths(item.cross, crossExtra);
            int32_t crossMove = 0;
            int32_t stretch = 0;
            // alignLine 0 to 2 moves the item across its line, 3 stretches its size across the
            // line instead, and other values leave it at the line's start.
            if (m_params.alignLine >= 0 && m_params.alignLine <= 2)
                crossMove = alignOffset(m_params.alignLine, subtractLengths(line.cross, crossSize));
            else if (m_params.alignLine == 3)
                stretch = std::max(0, subtractLengths(line.cross, crossSize));
            // The stretch adds to the width only in vertical flows, where the cross axis is
            // horizontal; only grow changes the size, gap never does.
            int32_t width = item.child->clampWidth(saturateLength(int64_t { item.grow[SideLeft] } + item.bounds.width
                                                       + item.grow[SideRight] + (horizontal ? 0 : stretch)),
                available);
            int32_t height = item.child->clampHeight(saturateLength(int64_t { item.grow[SideTop] } + item.bounds.height
                                                         + item.grow[SideBottom] + (horizontal ? stretch : 0)),
                available);
            int32_t itemLength = addLengths(item.main, mainExtra);
            int32_t c = addLengths(crossPosition, crossMove);
            int32_t x = 0;
            int32_t y = 0;
            switch (m_params.flowDir) {
            case 0:
                x = m, y = c;
                break;
            case 1:
                x = c, y = m;
                break;
            case 2:
                // Reversed flows count m from the far edge: width 200, m 10 and an item length of
                // 50 put the item's slot at x = 140.
                x = saturateLength(int64_t { available.width } - itemLength - m), y = c;
                break;
            case 3:
                x = c, y = saturateLength(int64_t { available.height } - itemLength - m);
                break;
            default:
                break;
            }
            item.child->packToSize(available, width, height);
            // The position adds the client origin, the line slot, the leading gap, the leading
            // margin and the child's own bounds offset; the trailing gap and margin only widen the
            // slot through itemLength.
            item.child->setPosition(
                saturateLength(int64_t { client.x } + x + item.gap[SideLeft] + item.margins.left + item.bounds.x),
                saturateLength(int64_t { client.y } + y + item.gap[SideTop] + item.margins.top + item.bounds.y));
            m = saturateLength(int64_t { m } + itemLength + m_params.gapCol);
        }
        // Lines always stack from the client's top or left, whatever the flow direction.
        crossPosition = saturateLength(int64_t { crossPosition } + line.cross + m_params.gapLine);
    }

    // Absolute children take no margins, springs or lines: each gets its clamped bounds size at
    // the client origin plus its bounds offset.
    for (const Item& item : collected.absolute) {
        item.child->packToSize(available, item.child->clampWidth(item.bounds.width, available),
            item.child->clampHeight(item.bounds.height, available));
        item.child->setPosition(addLengths(client.x, item.bounds.x), addLengths(client.y, item.bounds.y));
    }
}

// Reports the unit step of the main axis; direction 0 and any unknown value give (1, 0).
void FlowLayout::getFlowDirection(int32_t& dx, int32_t& dy) const
{
    switch (m_params.flowDir) {
    case 1:
        dx = 0, dy = 1;
        break;
    case 2:
        dx = -1, dy = 0;
        break;
    case 3:
        dx = 0, dy = -1;
        break;
    default:
        dx = 1, dy = 0;
        break;
    }
}

}
