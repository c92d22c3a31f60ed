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
    return { window.width + sizeOf(roles.vbar, available).width, window.height + sizeOf(roles.hbar, available).height };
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
        neededW = margins.left + bounds.width + margins.right;
        neededH = margins.top + bounds.height + margins.bottom;
    }
    bool needH = neededW > cw;
    bool needV = neededH > ch;
    if (needV && neededW > cw - vbarW)
        needH = true;
    if (needH && neededH > ch - hbarH)
        needV = true;

    if (roles.window) {
        UIComponent& w = *roles.window;
        w.packToSize(available, w.clampWidth(cw - (needV ? vbarW : 0), available),
            w.clampHeight(ch - (needH ? hbarH : 0), available));
        w.setPosition(client.x + bounds.x, client.y + bounds.y);
    }
    if (roles.vbar) {
        UIComponent& v = *roles.vbar;
        imagecompo::Rect b = v.computeBounds(available);
        v.packToSize(available, v.clampWidth(b.width, available), v.clampHeight(ch - (needH ? hbarH : 0), available));
        v.setPosition(client.x + cw - b.width + b.x, client.y + b.y);
        v.setVisible(needV);
    }
    if (roles.hbar) {
        UIComponent& h = *roles.hbar;
        imagecompo::Rect b = h.computeBounds(available);
        h.packToSize(available, h.clampWidth(cw - (needV ? vbarW : 0), available), h.clampHeight(b.height, available));
        h.setPosition(client.x + b.x, client.y + ch - b.height + b.y);
        h.setVisible(needH);
    }
}

}
