#pragma once

#include "ui/Shape.h"

#include <array>

namespace ruvo::qiv {

// The mark a widget draws over itself while it holds the keyboard focus: rings of ringWidth pixels
// along the inside of the rectangle, the first colour outermost, the inside left untouched. Light,
// dark and light rings stand out from any background, light or dark.
class FocusMarkShape : public Shape {
public:
    static constexpr size_t RingCount = 3;

    FocusMarkShape(const std::array<uint32_t, RingCount>& colors, int32_t ringWidth);

    void draw(image::Image& target, const imagecompo::Rect& rect, int32_t opacity) override;
    // The mark never takes the pointer: the widget under it decides.
    bool hitTest(int32_t x, int32_t y, const imagecompo::Rect& rect) override;
    int32_t getMinWidth() override { return 0; }
    int32_t getMinHeight() override { return 0; }

private:
    std::array<uint32_t, RingCount> m_colors;
    int32_t m_ringWidth;
};

}
