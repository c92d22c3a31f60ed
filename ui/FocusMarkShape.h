#pragma once

#include "ui/Shape.h"

#include <array>

namespace ruvo::qiv {

// The keyboard focus mark: rings of ringWidth pixels along the inside of the rectangle it is drawn
// into, the first colour outermost, the inside left untouched. Light, dark and light rings stand out
// from any background, light or dark. Its insets (the widget's place inside the mark) are the width
// of all its rings unless given, so a widget's mark lies just around the widget.
class FocusMarkShape : public Shape {
public:
    static constexpr size_t RingCount = 3;
    // The mark a widget shows when its style sheet gives none, and the values a sheet's mark leaves
    // out: white, navy and white rings of one pixel.
    static constexpr std::array<uint32_t, RingCount> DefaultColors { 0xFFFFFFFF, 0xFF102060, 0xFFFFFFFF };
    static constexpr int32_t DefaultRingWidth = 1;

    FocusMarkShape(const std::array<uint32_t, RingCount>& colors, int32_t ringWidth);
    FocusMarkShape(const std::array<uint32_t, RingCount>& colors, int32_t ringWidth, const Insets& inset);

    // The width of all rings together, saturated.
    static int32_t markWidth(int32_t ringWidth);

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
