#pragma once

#include "core/Rect.h"

#include <cstdint>
#include <memory>

namespace ruvo::image {
class Image;
}

namespace tyr {
struct LayerAttributeDescriptor;
}

namespace tyr::imagefilter {

// The geometry of an image as the filters see it. The image covers x from -originX to
// -originX + width (y likewise) and is shown at width * scaleNumX / scaleDenX by
// height * scaleNumY / scaleDenY.
struct ImageFrame {
    int32_t originX { 0 };
    int32_t originY { 0 };
    int32_t width { 0 };
    int32_t height { 0 };
    int32_t scaleNumX { 1 };
    int32_t scaleDenX { 1 };
    int32_t scaleNumY { 1 };
    int32_t scaleDenY { 1 };

    bool isEmpty() const { return width < 1 || height < 1; }
    // (-originX, -originY, width, height).
    ruvo::imagecompo::Rect rect() const { return { -originX, -originY, width, height }; }
    bool operator==(const ImageFrame&) const = default;
};

// The frame of an image: its origin and size, and the display scale from the last four fields of its
// attribute record (1, 1, 1, 1 without one). A null image gives zeros with the scale 1, 1, 1, 1.
ImageFrame frameOf(const ruvo::image::Image* image);

// One filter of an image-like layer: a few int32 parameters set by index, the geometry of its
// output, and the operation that filters a source image into a destination image.
class Filter {
public:
    using Rect = ruvo::imagecompo::Rect;

    virtual ~Filter();
    // Static type name, the one the filter factory knows it by.
    virtual const char* getTypeName() const = 0;
    // The parameter's descriptor; null for an index out of range.
    virtual const LayerAttributeDescriptor* getParameterDescriptor(int32_t index) const = 0;
    virtual int32_t getParameterCount() const = 0;
    // 0 for an index out of range.
    virtual int32_t getParameter(int32_t index) const = 0;
    // True when the stored value changed; false when it was equal or the index is out of range.
    virtual bool setParameter(int32_t index, int32_t value) = 0;
    // The frame of the output for an input of that frame. The base returns the input.
    virtual ImageFrame getOutputBounds(const ImageFrame& input) const;
    // The rectangle of the input that this rectangle of the output needs. The base returns output.
    virtual Rect getInputBounds(const Rect& output, const ImageFrame& input) const;
    // The parameters make the filter change nothing: a sequence skips it.
    virtual bool isIdentity() const = 0;
    // The output no longer depends on the input; getReplacementImage then stands for it.
    virtual bool replacesImage() const;
    virtual std::shared_ptr<ruvo::image::Image> getReplacementImage() const;
    // Filters the whole source into the destination, within the destination's clip rectangle.
    virtual bool apply(ruvo::image::Image* destination, const ruvo::image::Image* source) = 0;
};

// The channel selector of the noise operations for a level: 1 to 7 give 8, 16, ..., 56; anything
// else gives 0.
int32_t noiseChannelSelector(int32_t level);

}
