#pragma once

#include "ui/Layout.h"
#include "ui/StyleObjectParams.h"

namespace ruvo::qiv {

// Lines the children up along one axis (flowDir 0 left to right, 1 top to bottom, 2 right to left,
// 3 bottom to top) and, unless singleLine, breaks them into further lines when they do not fit.
// Springs share the free space of a line along the main axis and the free space of each item
// across it; absolutely positioned children stand apart at their left and top.
class FlowLayout final : public Layout {
public:
    explicit FlowLayout(const FlowLayoutParams& params);

    Size getPreferredSize(UIComponent& widget, const Size& available) override;
    void layoutChildren(UIComponent& widget) override;
    void getFlowDirection(int32_t& dx, int32_t& dy) const override;

private:
    struct Item;
    struct Line;
    struct Collected;

    bool isHorizontal() const { return m_params.flowDir == 0 || m_params.flowDir == 2; }
    void collect(UIComponent& widget, const Size& available, Collected& out) const;
    void shareLineSprings(Collected& collected, Line& line, int32_t mainLength) const;

    FlowLayoutParams m_params;
};

}
