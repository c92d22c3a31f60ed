#pragma once

#include "ui/FilledRectShape.h"

namespace ruvo::qiv {

// A rounded rectangle: an anti-aliased body inside a rounded frame whose corners are split between
// the two sides that meet there.
class RoundRectShape : public Shape {
public:
    RoundRectShape(const RectColors& colors, int32_t borderWidth, int32_t radius, const Insets& inset);

    void draw(image::Image& target, const imagecompo::Rect& rect, int32_t opacity) override;
    int32_t getMinWidth() override;
    int32_t getMinHeight() override;

private:
    RectColors m_colors;
    int32_t m_borderWidth;
    int32_t m_radius;
};

}
