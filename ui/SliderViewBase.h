#pragma once

#include "core/Rect.h"
#include "ui/StyleValue.h"
#include "ui/UIComponent.h"

#include <cstdint>

namespace ruvo::image {
class Image;
}

namespace ruvo::qiv {

class SliderBase;

// The skin of a slider or scroll track: its whole look and geometry. Coordinates are the slider's
// own; R is the slider's rectangle.
class SliderViewBase {
public:
    virtual ~SliderViewBase();

    virtual bool isVertical() const = 0;
    virtual bool isInverted() const = 0;
    virtual void acquireImages() = 0;
    virtual void releaseImages() = 0;
    virtual void draw(image::Image& target, const SliderBase& slider) = 0;
    virtual bool hitTest(int32_t x, int32_t y, const SliderBase& slider) = 0;
    virtual bool hitThumb(int32_t x, int32_t y, const SliderBase& slider) = 0;
    // −1 or 1 for the side of the thumb the point lies on; 0 outside the slider or on the thumb.
    virtual int32_t hitTrack(int32_t x, int32_t y, const SliderBase& slider) = 0;
    virtual int32_t positionAlongTrack(int32_t x, int32_t y, const SliderBase& slider) = 0;
    // Track positions of the minimum and the maximum.
    virtual int32_t trackStart(const SliderBase& slider) = 0;
    virtual int32_t trackEnd(const SliderBase& slider) = 0;
    virtual Size getPreferredSize() = 0;
    virtual Insets getInsets() = 0;
    virtual imagecompo::Point getThumbPosition(const SliderBase& slider) = 0;
};

}
