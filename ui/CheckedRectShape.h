#pragma once

#include "ui/FilledRectShape.h"

namespace ruvo::qiv {

// A check box: a square of the box size at the left margin, vertically centred, with one-pixel
// sides and a check mark. The opacity applies to the body only.
class CheckedRectShape : public Shape {
public:
    CheckedRectShape(const RectColors& colors, uint32_t checkColor, int32_t boxSize, int32_t boxMargin, const Insets& inset);

    void draw(image::Image& target, const imagecompo::Rect& rect, int32_t opacity) override;
    int32_t getMinWidth() override;
    int32_t getMinHeight() override;

private:
    void drawMarkStroke(image::Image& target, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t times);

    RectColors m_colors;
    uint32_t m_checkColor;
    int32_t m_boxSize;
    int32_t m_boxMargin;
};

}
