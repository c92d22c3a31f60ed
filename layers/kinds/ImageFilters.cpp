/*
 * Implements the concrete filter kinds on a shared parameter store. Each kind names a static table
 * of descriptors and defaults. ParameterFilter copies the defaults in, bounds-checks reads and
 * writes, and reports real changes through parameterChanged. The kinds then read their values by
 * their enum index. The box blur and wave filters grow the output frame by a clamped radius, map
 * output rectangles back to input ones with wrapping 32-bit arithmetic, and pass the source's
 * extent to the image primitives. The mask and image-blend filters load an image resource through
 * their reader whenever their image parameter changes.
 */
#include "layers/kinds/ImageFilters.h"

#include "image/Blit.h"
#include "image/BlendNoise.h"
#include "image/BoxBlur.h"
#include "image/CrossFade.h"
#include "image/DrawingPrimitives.h"
#include "image/Image.h"
#include "image/ImageLimits.h"
#include "image/MaskedBlits.h"
#include "image/RampTable.h"
#include "image/WaveBlit.h"
#include "layers/LayerAttributes.h"
#include "scenario/ImageResource.h"

#include <algorithm>

namespace tyr::imagefilter {

namespace {

// Parameters come from scripts: geometry wraps around in 32 bits instead of overflowing.
int32_t add(int32_t a, int32_t b)
{
    // Doing the arithmetic in unsigned makes wrap-around defined: add(INT32_MAX, 1) gives
    // INT32_MIN instead of overflowing.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t sub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

int32_t mul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

int32_t twice(int32_t a)
{
    return mul(a, 2);
}

// A blur radius or wave amplitude beyond the largest image edge either way gives an output wider
// than any image may be (or, negative, an empty one), whatever the source: held there, the
// geometry never wraps around in 32 bits, and every output within the limit stays as the value
// makes it.
int32_t extent(int32_t v)
{
    return std::clamp(v, -ruvo::image::MaxImageEdge, ruvo::image::MaxImageEdge);
}

int32_t clampByte(int32_t v)
{
    return std::clamp(v, 0, 255);
}

bool hasPixels(const ruvo::image::Image* image)
{
    // A null image or one without area counts as empty, and every apply below except the image
    // blend then writes nothing and still returns true.
    return image && image->width() > 0 && image->height() > 0;
}

// Returned for empty inputs, so an empty frame stays empty instead of being grown by a radius.
const ImageFrame EmptyFrame {};
const Filter::Rect EmptyRect {};

// The wave period in pixels: values below 2 count as 1.
int32_t wavePeriod(int32_t period)
{
    // This keeps the divisor in wavePhase positive: 0, 1 and negative periods all become 1.
    return period >= 2 ? period : 1;
}

// The wave phase of a source whose first row (column) lies at -origin.
int32_t wavePhase(int32_t phase, int32_t origin, int32_t period)
{
    // Integer division truncates. For example, phase 90, origin 5 and period 100 give 90 - 1800 /
    // 100 = 72.
    return sub(phase, mul(origin, 360) / period);
}

using D = LayerAttributeDescriptor;

// Row order in each table must match the kind's enum in the header, because value() indexes
// m_values by that enum. The second field of each row is the default the constructor copies in.
const D BlurWidth { "BBLUR_WIDTH", false, 0, 1 };
const D BlurHeight { "BBLUR_HEIGHT", false, 0, 1 };
const D BlurScale { "BBLUR_SCALE", false, 0, 1 };
// A scale of 100 together with zero radii is what BoxBlurFilter::isIdentity accepts, so a fresh
// blur changes nothing.
const FilterParameterSpec BlurTable[] { { &BlurWidth, 0 }, { &BlurHeight, 0 }, { &BlurScale, 100 } };

const D HWaveAmp { "HWAVE_AMP", false, 0, 1 };
const D HWavePeriod { "HWAVE_PERIOD", false, 0, 1 };
const D HWavePhase { "HWAVE_PHASE", false, 0, 1 };
// Amplitude 0 makes a fresh wave filter an identity, and the period starts at 100 pixels.
const FilterParameterSpec HWaveTable[] { { &HWaveAmp, 0 }, { &HWavePeriod, 100 }, { &HWavePhase, 0 } };

const D VWaveAmp { "VWAVE_AMP", false, 0, 1 };
const D VWavePeriod { "VWAVE_PERIOD", false, 0, 1 };
const D VWavePhase { "VWAVE_PHASE", false, 0, 1 };
const FilterParameterSpec VWaveTable[] { { &VWaveAmp, 0 }, { &VWavePeriod, 100 }, { &VWavePhase, 0 } };

const D MaskImage { "MASK_IMAGE", true, 1, 1 };
const D MaskValue { "MASK_VALUE", false, 0, 1 };
const D MaskX { "MASK_X", false, 0, 1 };
const D MaskY { "MASK_Y", false, 0, 1 };
const D MaskCompMid { "MASK_COMP_MID", false, 0, 1 };
const D MaskCompWidth { "MASK_COMP_WIDTH", false, 0, 1 };
// Image -1 stands for no mask. The constructor stores defaults without calling parameterChanged,
// so a fresh filter has no mask image until the index is set to another value.
const FilterParameterSpec MaskTable[] { { &MaskImage, -1 }, { &MaskValue, 0 }, { &MaskX, 0 }, { &MaskY, 0 },
    { &MaskCompMid, 128 }, { &MaskCompWidth, 128 } };

const D ColorRed { "COLOVL_RED", false, 0, 1 };
const D ColorGreen { "COLOVL_GREEN", false, 0, 1 };
const D ColorBlue { "COLOVL_BLUE", false, 0, 1 };
const D ColorOpacity { "COLOVL_OPACITY", false, 0, 1 };
const FilterParameterSpec ColorTable[] { { &ColorRed, 0 }, { &ColorGreen, 0 }, { &ColorBlue, 0 }, { &ColorOpacity, 0 } };

const D BlendImage { "IMGBLEND_IMAGE", true, 1, 1 };
const D BlendRate { "IMGBLEND_RATE", false, 0, 1 };
// As with the mask, image -1 means no resource, and rate 0 makes a fresh blend an identity.
const FilterParameterSpec BlendTable[] { { &BlendImage, -1 }, { &BlendRate, 0 } };

const D NoisePhase { "NOISE_PHASE", false, 0, 1 };
const D NoiseB { "NOISE_B", true, 0, 1 };
const D NoiseG { "NOISE_G", true, 0, 1 };
const D NoiseR { "NOISE_R", true, 0, 1 };
const D NoiseA { "NOISE_A", true, 0, 1 };
const D NoiseColorB { "NOISE_COLOR_B", false, 0, 1 };
const D NoiseColorG { "NOISE_COLOR_G", false, 0, 1 };
const D NoiseColorR { "NOISE_COLOR_R", false, 0, 1 };
const D NoiseColorA { "NOISE_COLOR_A", false, 0, 1 };
const D NoiseBlend { "NOISE_BLEND", true, 0, 1 };
// With the defaults, A level 7 gives selector 56, which isIdentity maps to ColorA = 255, so a
// fresh noise filter is not an identity.
const FilterParameterSpec NoiseTable[] { { &NoisePhase, 0 }, { &NoiseB, 0 }, { &NoiseG, 0 }, { &NoiseR, 0 },
    { &NoiseA, 7 }, { &NoiseColorB, 0 }, { &NoiseColorG, 0 }, { &NoiseColorR, 0 }, { &NoiseColorA, 255 },
    { &NoiseBlend, 0 } };

template <size_t N>
constexpr int32_t countOf(const FilterParameterSpec (&)[N])
{
    // Stops the build if a table has more rows than m_values can hold.
    static_assert(N <= ParameterFilter::MaxParameters);
    return static_cast<int32_t>(N);
}

// Copies the whole source into the destination unchanged.
void copySource(ruvo::image::Image* destination, const ruvo::image::Image* source)
{
    // Origins are negated positions, so a source with origin (3, 4) starts at (-3, -4).
    int32_t left = -source->originX();
    int32_t top = -source->originY();
    ruvo::image::blitReplaceAlpha(destination, source, left, top, left, top, source->width(), source->height(), 255);
}

}

// ---- parameters ----

ParameterFilter::ParameterFilter(const FilterParameterSpec* table, int32_t count)
    : m_table(table)
    , m_count(count)
{
    // Only the first count slots are set, and the rest stay zero. No parameterChanged call happens
    // here, so defaults do not load any image.
    for (int32_t i = 0; i < count; ++i)
        m_values[static_cast<size_t>(i)] = table[i].defaultValue;
}

const LayerAttributeDescriptor* ParameterFilter::getParameterDescriptor(int32_t index) const
{
    // Index checks use m_count, not MaxParameters, so the unused tail of m_values is not reachable
    // from outside.
    return index >= 0 && index < m_count ? m_table[index].descriptor : nullptr;
}

int32_t ParameterFilter::getParameter(int32_t index) const
{
    return index >= 0 && index < m_count ? m_values[static_cast<size_t>(index)] : 0;
}

bool ParameterFilter::setParameter(int32_t index, int32_t value)
{
    // Writing an equal value returns before the hook, so the mask and blend filters reload their
    // resource only on a real change.
    if (index < 0 || index >= m_count || m_values[static_cast<size_t>(index)] == value)
        return false;
    m_values[static_cast<size_t>(index)] = value;
    parameterChanged(index);
    return true;
}

// The default hook does nothing, which suits kinds without state derived from their parameters.
void ParameterFilter::parameterChanged(int32_t) {}

// ---- box blur ----

BoxBlurFilter::BoxBlurFilter() : ParameterFilter(BlurTable, countOf(BlurTable)) {}

const char* BoxBlurFilter::getTypeName() const
{
    return "BOX_BLUR_FILTER";
}

ImageFrame BoxBlurFilter::getOutputBounds(const ImageFrame& input) const
{
    // An empty input gives an empty output instead of one sized by the radii alone.
    if (input.isEmpty())
        return EmptyFrame;
    const int32_t w = extent(value(Width));
    const int32_t h = extent(value(Height));
    ImageFrame out = input;
    // Example: an input at origin (0, 0) of 100 x 50 with width 3 and height 2 gives origin (3, 2)
    // and size 106 x 54, so the output starts 3 columns left and 2 rows above the input.
    out.originX = add(input.originX, w);
    out.originY = add(input.originY, h);
    out.width = add(input.width, twice(w));
    out.height = add(input.height, twice(h));
    return out;
}

Filter::Rect BoxBlurFilter::getInputBounds(const Rect& output, const ImageFrame&) const
{
    if (output.isEmpty())
        return EmptyRect;
    const int32_t w = extent(value(Width));
    const int32_t h = extent(value(Height));
    // Inverse of getOutputBounds: output (0, 0, 10, 10) with radii 3 and 2 needs input (-3, -2,
    // 16, 14).
    return { sub(output.x, w), sub(output.y, h), add(output.width, twice(w)), add(output.height, twice(h)) };
}

bool BoxBlurFilter::isIdentity() const
{
    // A scale other than 100 changes the result even with zero radii, so it is checked too.
    return value(Width) == 0 && value(Height) == 0 && value(Scale) == 100;
}

int64_t BoxBlurFilter::divisor() const
{
    // Radii are held within the largest image edge, so the window has fewer than 2^37 pixels; times a
    // scale of up to 2^31 the product needs 128 bits, and divided by 100 it fits 64 bits again.
    const int64_t window = (2 * int64_t { extent(value(Height)) } + 1) * (2 * int64_t { extent(value(Width)) } + 1);
    // Example: radii 1 and 1 give a 3 x 3 window of 9. Scale 100 then gives 9, and scale 50 gives
    // 4 because the division truncates.
    const int64_t divisor = static_cast<int64_t>(static_cast<__int128>(window) * value(Scale) / 100);
    // A zero or negative scale would make the divisor 0 or less, so it is raised to 1.
    return divisor > 0 ? divisor : 1;
}

bool BoxBlurFilter::apply(ruvo::image::Image* destination, const ruvo::image::Image* source)
{
    if (!hasPixels(source))
        return true;
    int32_t w = extent(value(Width));
    int32_t h = extent(value(Height));
    int32_t left = -source->originX();
    int32_t top = -source->originY();
    // The first rectangle is the grown area that matches getOutputBounds, and the second is the
    // source's own extent. The radii and divisor follow.
    ruvo::image::boxBlur(destination, source, sub(left, w), sub(top, h), add(source->width(), twice(w)),
        add(source->height(), twice(h)), left, top, source->width(), source->height(), sub(left, w), sub(top, h), w, h,
        divisor());
    return true;
}

// ---- waves ----

HorizontalWaveFilter::HorizontalWaveFilter() : ParameterFilter(HWaveTable, countOf(HWaveTable)) {}

const char* HorizontalWaveFilter::getTypeName() const
{
    return "HOR_WAVE_FILTER";
}

ImageFrame HorizontalWaveFilter::getOutputBounds(const ImageFrame& input) const
{
    if (input.isEmpty())
        return EmptyFrame;
    const int32_t a = extent(value(Amplitude));
    ImageFrame out = input;
    // Only x grows. A 100-wide input with amplitude 5 gets width 110 and its origin moved by 5.
    out.originX = add(input.originX, a);
    out.width = add(input.width, twice(a));
    return out;
}

Filter::Rect HorizontalWaveFilter::getInputBounds(const Rect& output, const ImageFrame&) const
{
    if (output.isEmpty())
        return EmptyRect;
    const int32_t a = extent(value(Amplitude));
    return { sub(output.x, a), output.y, add(output.width, twice(a)), output.height };
}

bool HorizontalWaveFilter::isIdentity() const
{
    // At zero amplitude the period and phase have no effect, so they are not checked.
    return value(Amplitude) == 0;
}

bool HorizontalWaveFilter::apply(ruvo::image::Image* destination, const ruvo::image::Image* source)
{
    if (!hasPixels(source))
        return true;
    int32_t a = extent(value(Amplitude));
    int32_t period = wavePeriod(value(Period));
    int32_t left = -source->originX();
    int32_t top = -source->originY();
    // The phase is corrected by originY because the wave runs down the rows. The span passed last
    // matches the grown width from getOutputBounds.
    ruvo::image::blitHorizontalWave(destination, source, left, top, left, top, source->width(), source->height(), a,
        period, wavePhase(value(Phase), source->originY(), period), sub(left, a), add(source->width(), twice(a)));
    return true;
}

VerticalWaveFilter::VerticalWaveFilter() : ParameterFilter(VWaveTable, countOf(VWaveTable)) {}

const char* VerticalWaveFilter::getTypeName() const
{
    return "VER_WAVE_FILTER";
}

ImageFrame VerticalWaveFilter::getOutputBounds(const ImageFrame& input) const
{
    if (input.isEmpty())
        return EmptyFrame;
    const int32_t a = extent(value(Amplitude));
    ImageFrame out = input;
    // This mirrors the horizontal wave, so only y and the height grow.
    out.originY = add(input.originY, a);
    out.height = add(input.height, twice(a));
    return out;
}

Filter::Rect VerticalWaveFilter::getInputBounds(const Rect& output, const ImageFrame&) const
{
    if (output.isEmpty())
        return EmptyRect;
    const int32_t a = extent(value(Amplitude));
    return { output.x, sub(output.y, a), output.width, add(output.height, twice(a)) };
}

bool VerticalWaveFilter::isIdentity() const
{
    return value(Amplitude) == 0;
}

bool VerticalWaveFilter::apply(ruvo::image::Image* destination, const ruvo::image::Image* source)
{
    if (!hasPixels(source))
        return true;
    int32_t a = extent(value(Amplitude));
    int32_t period = wavePeriod(value(Period));
    int32_t left = -source->originX();
    int32_t top = -source->originY();
    // The phase is corrected by originX here, since the wave runs along the columns.
    ruvo::image::blitVerticalWave(destination, source, left, top, left, top, source->width(), source->height(), a,
        period, wavePhase(value(Phase), source->originX(), period), sub(top, a), add(source->height(), twice(a)));
    return true;
}

// ---- mask ----

MaskFilter::MaskFilter(VyrReader* reader)
    : ParameterFilter(MaskTable, countOf(MaskTable))
    , m_reader(reader)
{
}

const char* MaskFilter::getTypeName() const
{
    return "MASK_FILTER";
}

bool MaskFilter::isIdentity() const
{
    // The sum is taken in 64 bits so large parameters cannot overflow. With the defaults, mid 128
    // and width 128 sum to 256, so even a MASK_VALUE of 255 would not make the filter an identity.
    return !m_mask && value(Value) >= 255 && static_cast<int64_t>(value(CompMid)) + value(CompWidth) <= 254;
}

void MaskFilter::buildCompTable(uint8_t* table) const
{
    int32_t mid = value(CompMid);
    int32_t width = value(CompWidth);
    // The last two ramp arguments are mid - width and mid + upper - 1. The defaults give 0 and
    // 255, while width 0 gives 128 and 128.
    int32_t upper = width >= 2 ? width : 1;
    buildRampTable(table, 256, 0, 255, sub(mid, width), sub(add(mid, upper), 1));
}

bool MaskFilter::apply(ruvo::image::Image* destination, const ruvo::image::Image* source)
{
    if (!hasPixels(source))
        return true;
    // The table is rebuilt on each apply, so it always follows the current parameters.
    uint8_t table[256];
    buildCompTable(table);
    int32_t left = -source->originX();
    int32_t top = -source->originY();
    // Without a mask, m_mask.get() is null. The table entry for the clamped MASK_VALUE is passed
    // either way, and the mask is offset by -X and -Y from the source's corner.
    ruvo::image::blitMaskedLut(destination, source, left, top, left, top, source->width(), source->height(),
        m_mask.get(), table[clampByte(value(Value))], sub(left, value(X)), sub(top, value(Y)), table, 256);
    return true;
}

void MaskFilter::parameterChanged(int32_t index)
{
    // The resource is fetched only here, after a real change, and -1 clears it.
    if (index == Image)
        m_mask = value(Image) == -1 ? nullptr : getImageResource(m_reader, value(Image));
}

// ---- colour overlay ----

ColorOverlayFilter::ColorOverlayFilter() : ParameterFilter(ColorTable, countOf(ColorTable)) {}

const char* ColorOverlayFilter::getTypeName() const
{
    return "COLOR_OVERLAY_FILTER";
}

bool ColorOverlayFilter::isIdentity() const
{
    // An opacity of zero or below adds no colour. Values above 255 are clamped when applying.
    return value(Opacity) <= 0;
}

bool ColorOverlayFilter::apply(ruvo::image::Image* destination, const ruvo::image::Image* source)
{
    if (!hasPixels(source))
        return true;
    // The source is copied first so that the fill then works on the destination in place.
    copySource(destination, source);
    // The colour is packed as AARRGGBB with each channel clamped to 0..255. For example, opacity
    // 128 and red 255 give 0x80FF0000.
    uint32_t color = uint32_t(clampByte(value(Opacity))) << 24 | uint32_t(clampByte(value(Red))) << 16
        | uint32_t(clampByte(value(Green))) << 8 | uint32_t(clampByte(value(Blue)));
    ruvo::image::fillRectKeepAlpha(destination, -source->originX(), -source->originY(), source->width(), source->height(),
        color);
    return true;
}

// ---- image blend ----

ImageBlendFilter::ImageBlendFilter(VyrReader* reader)
    : ParameterFilter(BlendTable, countOf(BlendTable))
    , m_reader(reader)
{
}

const char* ImageBlendFilter::getTypeName() const
{
    return "IMAGE_BLEND_FILTER";
}

ImageFrame ImageBlendFilter::getOutputBounds(const ImageFrame& input) const
{
    Rect bounds;
    // An empty input is not short-circuited here, because the resource image's frame is still
    // united into the bounds.
    ruvo::imagecompo::unionRect(bounds, input.rect(), frameOf(m_image.get()).rect());
    ImageFrame out = input;
    out.originX = -bounds.x;
    out.originY = -bounds.y;
    out.width = bounds.width;
    out.height = bounds.height;
    return out;
}

bool ImageBlendFilter::isIdentity() const
{
    return value(Rate) <= 0;
}

bool ImageBlendFilter::replacesImage() const
{
    // Rates 1 to 254 need a real cross-fade, while 255 and above hand over the resource image
    // instead.
    return value(Rate) > 254;
}

std::shared_ptr<ruvo::image::Image> ImageBlendFilter::getReplacementImage() const
{
    return m_image;
}

bool ImageBlendFilter::apply(ruvo::image::Image* destination, const ruvo::image::Image* source)
{
    int32_t rate = value(Rate);
    // Empty images count as absent. When both are present they cross-fade over their union, one
    // alone is blitted on its own, and if neither is present nothing is written.
    const ruvo::image::Image* image = hasPixels(m_image.get()) ? m_image.get() : nullptr;
    if (!hasPixels(source))
        source = nullptr;
    if (image && source) {
        Rect bounds;
        ruvo::imagecompo::unionRect(bounds, frameOf(source).rect(), frameOf(image).rect());
        ruvo::image::crossFadeUnion(destination, source, image, bounds.x, bounds.y, bounds.x, bounds.y, bounds.x, bounds.y,
            bounds.width, bounds.height, rate);
    } else if (source) {
        int32_t left = -source->originX();
        int32_t top = -source->originY();
        // With only the source, it is blitted at 255 - rate, so rate 64 gives 191.
        ruvo::image::blitReplaceAlpha(destination, source, left, top, left, top, source->width(), source->height(),
            sub(255, rate));
    } else if (image) {
        int32_t left = -image->originX();
        int32_t top = -image->originY();
        // With only the resource image, it is blitted at the rate itself.
        ruvo::image::blitReplaceAlpha(destination, image, left, top, left, top, image->width(), image->height(), rate);
    }
    return true;
}

void ImageBlendFilter::parameterChanged(int32_t index)
{
    if (index == Image)
        m_image = value(Image) == -1 ? nullptr : getImageResource(m_reader, value(Image));
}

// ---- noise overlay ----

NoiseOverlayFilter::NoiseOverlayFilter() : ParameterFilter(NoiseTable, countOf(NoiseTable)) {}

const char* NoiseOverlayFilter::getTypeName() const
{
    return "NOISE_OVERLAY_FILTER";
}

bool NoiseOverlayFilter::isIdentity() const
{
    // Only the A selector is checked. Levels 4 to 7 give 32 to 56, and (selector - 32) / 8 picks
    // ColorB to ColorA, so level 5 gives 40 and tests ColorG. Lower levels are never an identity.
    int32_t selectorA = noiseChannelSelector(value(A));
    if (selectorA < 32)
        return false;
    static constexpr int ColorIndex[] { ColorB, ColorG, ColorR, ColorA };
    return clampByte(value(ColorIndex[(selectorA - 32) / 8])) == 0;
}

bool NoiseOverlayFilter::apply(ruvo::image::Image* destination, const ruvo::image::Image* source)
{
    if (!hasPixels(source))
        return true;
    copySource(destination, source);
    // This gives the same AARRGGBB packing as the colour overlay, written from the low byte up.
    uint32_t color = uint32_t(clampByte(value(ColorB))) | uint32_t(clampByte(value(ColorG))) << 8
        | uint32_t(clampByte(value(ColorR))) << 16 | uint32_t(clampByte(value(ColorA))) << 24;
    // The phase is passed as its raw bits, so a phase of -1 arrives as 0xFFFFFFFF. Blend is passed
    // unclamped.
    ruvo::image::blendNoiseAlpha(destination, -source->originX(), -source->originY(), source->width(), source->height(),
        color, noiseChannelSelector(value(R)), noiseChannelSelector(value(G)), noiseChannelSelector(value(B)),
        noiseChannelSelector(value(A)), static_cast<uint32_t>(value(Phase)), value(Blend));
    return true;
}

}
