/*
 * Lays out a scrollable panel's first three children as window, vertical bar and horizontal bar.
 * The preferred size is the window's size plus the vertical bar's width and the horizontal bar's
 * height. Layout compares the window's wanted bounds and margins with the client area to decide
 * which bars show. It then shrinks the window by each shown bar and docks the bars to the right
 * and bottom edges.
 */
#include "ui/ScrollableLayout.h"

namespace ruvo::qiv {

namespace {

struct Roles {
    UIComponent* window { nullptr };
    UIComponent* vbar { nullptr };
    UIComponent* hbar { nullptr };
};

// The first three children in child order; one that is not a widget leaves its role empty.
Roles rolesOf(UIComponent& widget)
{
    Roles roles;
    UIComponent** slots[] = { &roles.window, &roles.vbar, &roles.hbar };
    size_t i = 0;
    for (imagecompo::Component* child : widget.getChildren()) {
        // Children beyond the third are ignored, and with fewer than three children the missing
        // roles stay null.
        if (i == 3)
            break;
        *slots[i++] = asUIComponent(child);
    }
    return roles;
}

Size sizeOf(UIComponent* child, const Size& available)
{
    return child ? child->computeSize(available) : Size {};
}

}

Size ScrollableLayout::getPreferredSize(UIComponent& widget, const Size& available)
{
    Roles roles = rolesOf(widget);
    Size window = sizeOf(roles.window, available);
    return { addLengths(window.width, sizeOf(roles.vbar, available).width),
        addLengths(window.height, sizeOf(roles.hbar, available).height) };
}

void ScrollableLayout::layoutChildren(UIComponent& widget)
{
    Roles roles = rolesOf(widget);
    imagecompo::Rect client = widget.getClientArea();
    Size available { client.width, client.height };
    int32_t cw = client.width;
    int32_t ch = client.height;
    int32_t vbarW = sizeOf(roles.vbar, available).width;
    int32_t hbarH = sizeOf(roles.hbar, available).height;

    imagecompo::Rect bounds;
    int32_t neededW = 0;
    int32_t neededH = 0;
    if (roles.window) {
        bounds = roles.window->computeBounds(available);
        Insets margins = roles.window->getMargins(available);
        neededW = saturateLength(int64_t { margins.left } + bounds.width + margins.right);
        neededH = saturateLength(int64_t { margins.top } + bounds.height + margins.bottom);
    }
    // Showing one bar takes room from the other axis. With a client of 100x100, a window wanting
    // 95x150 and a 10-wide vertical bar, needV holds and 95 > 90, so needH holds as well.
    bool needH = neededW > cw;
    bool needV = neededH > ch;
    if (needV && neededW > int64_t { cw } - vbarW)
        needH = true;
    if (needH && neededH > int64_t { ch } - hbarH)
        needV = true;
    // The window loses the width of the vertical bar and the height of the horizontal bar only
    // when each is shown.
    int32_t windowW = subtractLengths(cw, needV ? vbarW : 0);
    int32_t windowH = subtractLengths(ch, needH ? hbarH : 0);

    if (roles.window) {
        UIComponent& w = *roles.window;
        w.packToSize(available, w.clampWidth(windowW, available), w.clampHeight(windowH, available));
        w.setPosition(addLengths(client.x, bounds.x), addLengths(client.y, bounds.y));
    }
    if (roles.vbar) {
        UIComponent& v = *roles.vbar;
        imagecompo::Rect b = v.computeBounds(available);
        v.packToSize(available, v.clampWidth(b.width, available), v.clampHeight(windowH, available));
        // The vertical bar sits against the right edge: client x 0, width 100 and bar width 10
        // give x 90. Its height is the window height, so it stops above the horizontal bar.
        v.setPosition(saturateLength(int64_t { client.x } + cw - b.width + b.x), addLengths(client.y, b.y));
        // Both bars are always sized and placed; only their visibility follows the decision.
        v.setVisible(needV);
    }
    if (roles.hbar) {
        UIComponent& h = *roles.hbar;
        imagecompo::Rect b = h.computeBounds(available);
        h.packToSize(available, h.clampWidth(windowW, available), h.clampHeight(b.height, available));
        h.setPosition(addLengths(client.x, b.x), saturateLength(int64_t { client.y } + ch - b.height + b.y));
        h.setVisible(needH);
    }
}

}
