#pragma once

#include "layers/kinds/ImageFilter.h"

#include <array>
#include <cstdint>
#include <memory>

namespace tyr {
class VyrReader;
}

namespace tyr::imagefilter {

// One row of a filter's parameter table.
struct FilterParameterSpec {
    const LayerAttributeDescriptor* descriptor;
    int32_t defaultValue;
};

// The parameter store shared by the filter kinds: up to MaxParameters int32 values described by a
// static table.
class ParameterFilter : public Filter {
public:
    static constexpr int32_t MaxParameters = 10;

    const LayerAttributeDescriptor* getParameterDescriptor(int32_t index) const override;
    int32_t getParameterCount() const override { return m_count; }
    int32_t getParameter(int32_t index) const override;
    bool setParameter(int32_t index, int32_t value) override;

protected:
    ParameterFilter(const FilterParameterSpec* table, int32_t count);
    // Called after a parameter took a new value.
    virtual void parameterChanged(int32_t index);
    int32_t value(int32_t index) const { return m_values[static_cast<size_t>(index)]; }

private:
    const FilterParameterSpec* m_table;
    int32_t m_count;
    std::array<int32_t, MaxParameters> m_values {};
};

// Box blur of BBLUR_WIDTH columns and BBLUR_HEIGHT rows on each side, the window sum divided by the
// window size scaled by BBLUR_SCALE percent.
class BoxBlurFilter : public ParameterFilter {
public:
    enum { Width, Height, Scale };
    BoxBlurFilter();
    const char* getTypeName() const override;
    ImageFrame getOutputBounds(const ImageFrame& input) const override;
    Rect getInputBounds(const Rect& output, const ImageFrame& input) const override;
    bool isIdentity() const override;
    bool apply(ruvo::image::Image* destination, const ruvo::image::Image* source) override;
    // The divisor of the window sum: (2H + 1)(2W + 1)S / 100, at least 1, in 64 bits (a wide window
    // at the default scale passes 32 bits).
    int64_t divisor() const;
};

// Rows shifted sideways along a sine wave of HWAVE_AMP pixels, HWAVE_PERIOD pixels long.
class HorizontalWaveFilter : public ParameterFilter {
public:
    enum { Amplitude, Period, Phase };
    HorizontalWaveFilter();
    const char* getTypeName() const override;
    ImageFrame getOutputBounds(const ImageFrame& input) const override;
    Rect getInputBounds(const Rect& output, const ImageFrame& input) const override;
    bool isIdentity() const override;
    bool apply(ruvo::image::Image* destination, const ruvo::image::Image* source) override;
};

// Columns shifted up and down along a sine wave.
class VerticalWaveFilter : public ParameterFilter {
public:
    enum { Amplitude, Period, Phase };
    VerticalWaveFilter();
    const char* getTypeName() const override;
    ImageFrame getOutputBounds(const ImageFrame& input) const override;
    Rect getInputBounds(const Rect& output, const ImageFrame& input) const override;
    bool isIdentity() const override;
    bool apply(ruvo::image::Image* destination, const ruvo::image::Image* source) override;
};

// The source's alpha scaled by a mask image whose values pass through a threshold ramp; without a
// mask image the whole source is copied at the ramp's value of MASK_VALUE.
class MaskFilter : public ParameterFilter {
public:
    enum { Image, Value, X, Y, CompMid, CompWidth };
    explicit MaskFilter(VyrReader* reader);
    const char* getTypeName() const override;
    bool isIdentity() const override;
    bool apply(ruvo::image::Image* destination, const ruvo::image::Image* source) override;
    // The 256-entry ramp of MASK_COMP_MID and MASK_COMP_WIDTH.
    void buildCompTable(uint8_t* table) const;
    const std::shared_ptr<ruvo::image::Image>& maskImage() const { return m_mask; }

protected:
    void parameterChanged(int32_t index) override;

private:
    VyrReader* m_reader;
    std::shared_ptr<ruvo::image::Image> m_mask;
};

// A colour mixed into every pixel by COLOVL_OPACITY, keeping the alpha.
class ColorOverlayFilter : public ParameterFilter {
public:
    enum { Red, Green, Blue, Opacity };
    ColorOverlayFilter();
    const char* getTypeName() const override;
    bool isIdentity() const override;
    bool apply(ruvo::image::Image* destination, const ruvo::image::Image* source) override;
};

// A cross-fade from the source to an image resource by IMGBLEND_RATE (0 to 255); above 254 the
// resource image stands for the output.
class ImageBlendFilter : public ParameterFilter {
public:
    enum { Image, Rate };
    explicit ImageBlendFilter(VyrReader* reader);
    const char* getTypeName() const override;
    ImageFrame getOutputBounds(const ImageFrame& input) const override;
    bool isIdentity() const override;
    bool replacesImage() const override;
    std::shared_ptr<ruvo::image::Image> getReplacementImage() const override;
    bool apply(ruvo::image::Image* destination, const ruvo::image::Image* source) override;

protected:
    void parameterChanged(int32_t index) override;

private:
    VyrReader* m_reader;
    std::shared_ptr<ruvo::image::Image> m_image;
};

// Generated noise blended over the source by a blend mode, keeping the alpha.
class NoiseOverlayFilter : public ParameterFilter {
public:
    enum { Phase, B, G, R, A, ColorB, ColorG, ColorR, ColorA, Blend };
    NoiseOverlayFilter();
    const char* getTypeName() const override;
    bool isIdentity() const override;
    bool apply(ruvo::image::Image* destination, const ruvo::image::Image* source) override;
};

}
