#pragma once

#include "ui/Shape.h"

#include <array>
#include <memory>

namespace ruvo::qiv {

// A nine-part image: four corners, four edges repeated along the sides, and a centre repeated over
// the middle. The images are loaded while the shape is used.
class TiledImageShape : public Shape {
public:
    // The parts in the order of imageIds.
    enum Part { LeftTop, RightTop, LeftBottom, RightBottom, Top, Left, Right, Bottom, Center, PartCount };

    TiledImageShape(const std::array<int32_t, PartCount>& imageIds, const Insets& inset, int32_t thresholdOpacity);
    ~TiledImageShape() override;

    void acquireImages() override;
    void releaseImages() override;
    void draw(image::Image& target, const imagecompo::Rect& rect, int32_t opacity) override;
    bool hitTest(int32_t x, int32_t y, const imagecompo::Rect& rect) override;
    int32_t getMinWidth() override;
    int32_t getMinHeight() override;

private:
    struct Bands;

    bool hasAllImages() const;
    Bands bandsOf(const imagecompo::Rect& rect) const;
    void drawColumns(image::Image& target, const Bands& bands, Part part, int64_t y, int32_t opacity);
    void drawRows(image::Image& target, const Bands& bands, Part part, int64_t x, int32_t opacity);
    void drawCenter(image::Image& target, const Bands& bands, int32_t opacity);

    std::array<int32_t, PartCount> m_imageIds;
    int32_t m_threshold;
    int32_t m_useCount { 0 };
    std::array<std::shared_ptr<image::Image>, PartCount> m_images;
    int32_t m_leftWidth { 0 };
    int32_t m_rightWidth { 0 };
    int32_t m_topHeight { 0 };
    int32_t m_bottomHeight { 0 };
    int32_t m_stepX { 0 };
    int32_t m_stepY { 0 };
};

}
