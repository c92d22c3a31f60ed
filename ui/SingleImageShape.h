#pragma once

#include "ui/Shape.h"

#include <memory>

namespace ruvo::qiv {

// One image drawn whole, aligned inside the rectangle. The image is loaded while the shape is used.
class SingleImageShape : public Shape {
public:
    // alignments: 0 start, 1 centre, 2 end of the free space.
    SingleImageShape(int32_t imageId, const Insets& inset, int32_t thresholdOpacity, int32_t alignX, int32_t alignY);
    ~SingleImageShape() override;

    void acquireImages() override;
    void releaseImages() override;
    void draw(image::Image& target, const imagecompo::Rect& rect, int32_t opacity) override;
    // Inside the rectangle, the drawn pixel's alpha must reach the threshold; without an image
    // every point inside hits.
    bool hitTest(int32_t x, int32_t y, const imagecompo::Rect& rect) override;
    // The image's size; the maxima equal the minima.
    int32_t getMinWidth() override;
    int32_t getMinHeight() override;
    int32_t getMaxWidth() override;
    int32_t getMaxHeight() override;

private:
    void imagePosition(const imagecompo::Rect& rect, int64_t& x, int64_t& y) const;

    int32_t m_imageId;
    int32_t m_threshold;
    int32_t m_useCount { 0 };
    std::shared_ptr<image::Image> m_image;
    int32_t m_alignX;
    int32_t m_alignY;
};

}
