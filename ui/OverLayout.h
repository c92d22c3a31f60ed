#pragma once

#include "ui/Layout.h"

namespace ruvo::qiv {

// Stacks every child over the whole client area, aligned by alignHor and alignVer (0 start, 1 centre,
// 2 end, 3 stretch); springs share the free space.
class OverLayout final : public Layout {
public:
    OverLayout(int32_t alignHor, int32_t alignVer);

    Size getPreferredSize(UIComponent& widget, const Size& available) override;
    void layoutChildren(UIComponent& widget) override;
    void getFlowDirection(int32_t& dx, int32_t& dy) const override;

private:
    int32_t m_alignHor;
    int32_t m_alignVer;
};

}
