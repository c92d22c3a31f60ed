#pragma once

#include "ui/Shape.h"

#include <memory>

namespace ruvo::qiv {

// Two shapes drawn one over the other.
class CompositeShape : public Shape {
public:
    CompositeShape(std::shared_ptr<Shape> bottom, std::shared_ptr<Shape> top, const Insets& inset);

    void acquireImages() override;
    void releaseImages() override;
    void draw(image::Image& target, const imagecompo::Rect& rect, int32_t opacity) override;
    bool hitTest(int32_t x, int32_t y, const imagecompo::Rect& rect) override;
    // The larger of the two minima and the smaller of the two maxima.
    int32_t getMinWidth() override;
    int32_t getMinHeight() override;
    int32_t getMaxWidth() override;
    int32_t getMaxHeight() override;
    int32_t nestingDepth() const override;

private:
    std::shared_ptr<Shape> m_bottom;
    std::shared_ptr<Shape> m_top;
};

}
