#pragma once

#include "ui/FilledRectShape.h"

namespace ruvo::qiv {

struct TriangleParams {
    uint32_t color { 0xFF000000 };
    int32_t margin { 1 };
    int32_t width { 12 };
    int32_t height { 12 };
    // 0 pointing up, 1 right, 2 down, 3 left; any other value draws no triangle.
    int32_t direction { 0 };
    // 0 start, 1 centre, 2 end of the free space.
    int32_t alignX { 1 };
    int32_t alignY { 1 };
};

// A filled rectangle with a triangle inside it (the arrows of scroll buttons).
class TriangleInFilledRectShape : public FilledRectShape {
public:
    TriangleInFilledRectShape(const RectColors& colors, const Insets& borders, const Insets& inset, const TriangleParams& triangle);

    void draw(image::Image& target, const imagecompo::Rect& rect, int32_t opacity) override;
    int32_t getMinWidth() override;
    int32_t getMinHeight() override;

private:
    TriangleParams m_triangle;
};

}
