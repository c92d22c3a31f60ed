#pragma once

#include "ui/Shape.h"

namespace ruvo::qiv {

// The colours of the rectangle shapes: each side and the body.
struct RectColors {
    uint32_t left { 0xFF000000 };
    uint32_t top { 0xFF000000 };
    uint32_t right { 0xFF000000 };
    uint32_t bottom { 0xFF000000 };
    uint32_t body { 0xFF000000 };
};

// A filled rectangle with a border band of its own colour and width on each side. Oversized borders
// meet in the middle; the top and bottom bands take the corners.
class FilledRectShape : public Shape {
public:
    // borders holds the four border widths.
    FilledRectShape(const RectColors& colors, const Insets& borders, const Insets& inset);

    void draw(image::Image& target, const imagecompo::Rect& rect, int32_t opacity) override;
    int32_t getMinWidth() override;
    int32_t getMinHeight() override;

protected:
    RectColors m_colors;
    Insets m_borders;
};

}
