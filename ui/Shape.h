#pragma once

#include "core/Rect.h"
#include "ui/StyleValue.h"

#include <cstdint>

namespace ruvo::image {
class Image;
}

namespace ruvo::qiv {

// A drawable made from the style sheet that fills a rectangle: a widget background, a state of a
// button skin, a track. One shape may serve many widgets; it is immutable apart from the use count
// of its images.
class Shape {
public:
    static constexpr int32_t Unbounded = 1000000;

    virtual ~Shape();

    // Widgets take one use of the shape's images when they start using it and give it back when
    // they stop; images are loaded only while used.
    virtual void acquireImages();
    virtual void releaseImages();
    // Draws the shape into rect (target image coordinates) at opacity 0-255.
    virtual void draw(image::Image& target, const imagecompo::Rect& rect, int32_t opacity) = 0;
    // Whether (x, y) belongs to the shape drawn in rect.
    virtual bool hitTest(int32_t x, int32_t y, const imagecompo::Rect& rect);
    virtual int32_t getMinWidth();
    virtual int32_t getMinHeight();
    virtual int32_t getMaxWidth();
    virtual int32_t getMaxHeight();
    // The insets of the content area inside the shape (the "inset" property).
    virtual Insets getContentInsets();
    // How many shapes deep this shape is built (1 unless it is made of other shapes).
    virtual int32_t nestingDepth() const { return 1; }

protected:
    explicit Shape(const Insets& inset) : m_inset(inset) {}

    Insets m_inset;
};

// colour with its alpha multiplied by opacity / 255 (truncating).
uint32_t scaleColorOpacity(uint32_t color, int32_t opacity);
// Whether (x, y) lies inside rect.
bool rectContains(const imagecompo::Rect& rect, int32_t x, int32_t y);

}
