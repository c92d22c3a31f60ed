#pragma once

#include "ui/Shape.h"

namespace ruvo::qiv {

struct DoubleCircleColors {
    uint32_t outerLine { 0xFF000000 };
    uint32_t outerFill { 0xFF000000 };
    uint32_t innerLine { 0xFF000000 };
    uint32_t innerFill { 0xFF000000 };
};

// A radio button's mark: an outer and an inner circle, each filled and outlined, centred at the
// left margin. Drawn at full strength whatever the opacity.
class DoubleCircleShape : public Shape {
public:
    DoubleCircleShape(const DoubleCircleColors& colors, int32_t outerRadius, int32_t innerRadius, int32_t margin, const Insets& inset);

    void draw(image::Image& target, const imagecompo::Rect& rect, int32_t opacity) override;
    int32_t getMinWidth() override;
    int32_t getMinHeight() override;

private:
    DoubleCircleColors m_colors;
    int32_t m_outerRadius;
    int32_t m_innerRadius;
    int32_t m_margin;
};

}
