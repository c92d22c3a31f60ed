#pragma once

#include "ui/Layout.h"

namespace ruvo::qiv {

// The layout of a scrollable panel's three children (window, vertical bar, horizontal bar): the
// window gets the room that is left, and each bar shows only when the window's wanted size does not
// fit.
class ScrollableLayout : public Layout {
public:
    Size getPreferredSize(UIComponent& widget, const Size& available) override;
    void layoutChildren(UIComponent& widget) override;
    void getFlowDirection(int32_t& dx, int32_t& dy) const override
    {
        dx = 1;
        dy = 0;
    }
};

}
