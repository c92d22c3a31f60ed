/*
 * Builds style-sheet objects by type name. The constructor fills a table from names to member
 * functions, and createObject dispatches to the creator found there. Each creator reads its
 * properties, checks the few limits it has, and on success puts a shared pointer, or a plain value
 * for insets and image ids, into out. Shapes, layouts and both slider-like views are stored
 * through their base pointer type, because the typed getters return a value only when it holds
 * exactly the requested type. Each refusing creator returns false before assigning, so out keeps
 * its previous value.
 */
#include "ui/StyleSheetObjectFactory.h"

#include "ui/ButtonView.h"
#include "ui/CheckedRectShape.h"
#include "ui/CompositeShape.h"
#include "ui/DoubleCircleShape.h"
#include "ui/EditBoxView.h"
#include "ui/SliderView.h"
#include "ui/FlowLayout.h"
#include "ui/FocusMarkShape.h"
#include "ui/FrameView.h"
#include "ui/GridLayout.h"
#include "ui/OverLayout.h"
#include "ui/TextRenderer.h"
#include "ui/RoundRectShape.h"
#include "ui/SingleImageShape.h"
#include "ui/TiledImageShape.h"
#include "ui/TriangleInFilledRectShape.h"
#include "ui/lsty/PropertyReaders.h"

#include <algorithm>
#include <memory>

namespace ruvo::qiv {

using namespace lsty;

namespace {

// The colour scheme of the rectangle shapes: "color" colours everything, "color-lt" the left and
// top sides, "color-rb" the right and bottom sides, and each side and the body can be set alone.
RectColors readRectColors(const PropertyMap& properties, uint32_t& color)
{
    // color is also written out to the caller, who uses it as the default for its own extra
    // colour, such as the check or triangle colour. With only "color" and "color-rb" set, the
    // left, top and body sides take color, and the right and bottom sides take color-rb.
    color = getColorProperty(properties, "color", 0xFF000000);
    uint32_t leftTop = getColorProperty(properties, "color-lt", color);
    uint32_t rightBottom = getColorProperty(properties, "color-rb", color);
    RectColors colors;
    colors.left = getColorProperty(properties, "color-left", leftTop);
    colors.top = getColorProperty(properties, "color-top", leftTop);
    colors.right = getColorProperty(properties, "color-right", rightBottom);
    colors.bottom = getColorProperty(properties, "color-bottom", rightBottom);
    colors.body = getColorProperty(properties, "color-body", color);
    return colors;
}

Insets readBorderWidths(const PropertyMap& properties)
{
    // Same scheme as the colours: one width for every side, then single-side overrides, with 1
    // when nothing is given.
    int32_t width = getLengthProperty(properties, "border-width", 1);
    Insets borders;
    borders.left = getLengthProperty(properties, "border-left-width", width);
    borders.top = getLengthProperty(properties, "border-top-width", width);
    borders.right = getLengthProperty(properties, "border-right-width", width);
    borders.bottom = getLengthProperty(properties, "border-bottom-width", width);
    return borders;
}

}

StyleSheetObjectFactory::StyleSheetObjectFactory(StringImageIdTranslator* translator)
    : m_translator(translator)
{
    // std::map::emplace leaves an existing entry alone, so registering a name a second time would
    // keep the first creator.
    m_creators.emplace("FlowLayout", &StyleSheetObjectFactory::createFlowLayout);
    m_creators.emplace("GridLayout", &StyleSheetObjectFactory::createGridLayout);
    m_creators.emplace("OverLayout", &StyleSheetObjectFactory::createOverLayout);
    m_creators.emplace("TextRenderer", &StyleSheetObjectFactory::createTextRenderer);
    m_creators.emplace("SingleImageShape", &StyleSheetObjectFactory::createSingleImageShape);
    m_creators.emplace("TiledImageShape", &StyleSheetObjectFactory::createTiledImageShape);
    m_creators.emplace("FilledRectShape", &StyleSheetObjectFactory::createFilledRectShape);
    m_creators.emplace("RoundRectShape", &StyleSheetObjectFactory::createRoundRectShape);
    m_creators.emplace("CheckedRectShape", &StyleSheetObjectFactory::createCheckedRectShape);
    m_creators.emplace("DoubleCircleShape", &StyleSheetObjectFactory::createDoubleCircleShape);
    m_creators.emplace("TriangleInFilledRectShape", &StyleSheetObjectFactory::createTriangleInFilledRectShape);
    m_creators.emplace("CompositeShape", &StyleSheetObjectFactory::createCompositeShape);
    m_creators.emplace("FocusMarkShape", &StyleSheetObjectFactory::createFocusMarkShape);
    m_creators.emplace("ButtonView", &StyleSheetObjectFactory::createButtonView);
    m_creators.emplace("FrameView", &StyleSheetObjectFactory::createFrameView);
    m_creators.emplace("Insets", &StyleSheetObjectFactory::createInsets);
    m_creators.emplace("ImageId", &StyleSheetObjectFactory::createImageId);
    m_creators.emplace("EditBoxView", &StyleSheetObjectFactory::createEditBoxView);
    m_creators.emplace("ScrollTrackView", &StyleSheetObjectFactory::createScrollTrackView);
    m_creators.emplace("SliderView", &StyleSheetObjectFactory::createSliderView);
}

bool StyleSheetObjectFactory::createObject(const std::string& typeName, const PropertyMap& properties, StyleValue& out)
{
    auto it = m_creators.find(typeName);
    if (it == m_creators.end())
        return false;
    // Creator is a pointer to member, so it is called through this with ->*; the parentheses are
    // needed because the call operator binds tighter than ->*.
    return (this->*(it->second))(properties, out);
}

bool StyleSheetObjectFactory::createFlowLayout(const PropertyMap& properties, StyleValue& out)
{
    // Upcast to Layout so that a lookup of shared_ptr<Layout> finds it; the FlowLayout type itself
    // would not match.
    out = StyleValue(std::shared_ptr<Layout>(std::make_shared<FlowLayout>(readFlowLayoutParams(properties))));
    return true;
}

bool StyleSheetObjectFactory::createGridLayout(const PropertyMap& properties, StyleValue& out)
{
    out = StyleValue(std::shared_ptr<Layout>(std::make_shared<GridLayout>(readGridLayoutParams(properties))));
    return true;
}

bool StyleSheetObjectFactory::createOverLayout(const PropertyMap& properties, StyleValue& out)
{
    OverLayoutParams params = readOverLayoutParams(properties);
    out = StyleValue(std::shared_ptr<Layout>(std::make_shared<OverLayout>(params.alignHor, params.alignVer)));
    return true;
}

bool StyleSheetObjectFactory::createTextRenderer(const PropertyMap& properties, StyleValue& out)
{
    TextRendererParams params = readTextRendererParams(properties);
    // The two colours are not constructor arguments, so they are set right after construction and
    // before the renderer goes into out.
    auto renderer = std::make_shared<TextRenderer>(params);
    renderer->setBodyColor(params.bodyColor);
    renderer->setDecorColor(params.decorColor);
    out = StyleValue(std::move(renderer));
    return true;
}

bool StyleSheetObjectFactory::createButtonView(const PropertyMap& properties, StyleValue& out)
{
    out = StyleValue(std::make_shared<ButtonView>(readButtonViewParams(properties)));
    return true;
}

bool StyleSheetObjectFactory::createFrameView(const PropertyMap& properties, StyleValue& out)
{
    out = StyleValue(std::make_shared<FrameView>(readFrameViewParams(properties)));
    return true;
}

// The image is required.
bool StyleSheetObjectFactory::createSingleImageShape(const PropertyMap& properties, StyleValue& out)
{
    // An image name the translator does not know, or any name when the translator is null, yields
    // -1, which refuses the shape below.
    int32_t imageId = getImageIdProperty(properties, "image", m_translator);
    Insets inset = getBoxProperty(properties, "inset", {});
    int32_t threshold = getIntProperty(properties, "threshold-opacity", 0);
    int32_t alignX = getIntProperty(properties, "align-x", 0);
    int32_t alignY = getIntProperty(properties, "align-y", 0);
    if (imageId == -1)
        return false;
    out = StyleValue(std::shared_ptr<Shape>(std::make_shared<SingleImageShape>(imageId, inset, threshold, alignX, alignY)));
    return true;
}

// All nine images are required.
bool StyleSheetObjectFactory::createTiledImageShape(const PropertyMap& properties, StyleValue& out)
{
    // The order of these names is the part index TiledImageShape receives: the four corners, then
    // the top, left, right and bottom edges, then the centre.
    static const char* const s_names[TiledImageShape::PartCount] = { "image-lt", "image-rt", "image-lb", "image-rb",
        "image-t", "image-l", "image-r", "image-b", "image-c" };
    std::array<int32_t, TiledImageShape::PartCount> ids;
    for (int part = 0; part < TiledImageShape::PartCount; ++part)
        ids[part] = getImageIdProperty(properties, s_names[part], m_translator);
    Insets inset = getBoxProperty(properties, "inset", {});
    int32_t threshold = getIntProperty(properties, "threshold-opacity", 0);
    // A single unresolved part refuses the whole shape.
    if (std::find(ids.begin(), ids.end(), -1) != ids.end())
        return false;
    out = StyleValue(std::shared_ptr<Shape>(std::make_shared<TiledImageShape>(ids, inset, threshold)));
    return true;
}

bool StyleSheetObjectFactory::createFilledRectShape(const PropertyMap& properties, StyleValue& out)
{
    uint32_t color;
    RectColors colors = readRectColors(properties, color);
    Insets borders = readBorderWidths(properties);
    // By default the inset equals the border widths: border-width 2 with border-left-width 4 gives
    // left 4 and top, right and bottom 2.
    Insets inset = getBoxProperty(properties, "inset", borders);
    out = StyleValue(std::shared_ptr<Shape>(std::make_shared<FilledRectShape>(colors, borders, inset)));
    return true;
}

bool StyleSheetObjectFactory::createRoundRectShape(const PropertyMap& properties, StyleValue& out)
{
    uint32_t color;
    RectColors colors = readRectColors(properties, color);
    // Takes one uniform width; the per-side width properties are not read for this shape.
    int32_t borderWidth = getLengthProperty(properties, "border-width", 1);
    int32_t radius = getLengthProperty(properties, "border-radius", 2);
    Insets inset = getBoxProperty(properties, "inset", { borderWidth, borderWidth, borderWidth, borderWidth });
    // Only the radius is limited; the border width and inset pass through unchecked.
    if (radius > MaxShapeRadius)
        return false;
    out = StyleValue(std::shared_ptr<Shape>(std::make_shared<RoundRectShape>(colors, borderWidth, radius, inset)));
    return true;
}

bool StyleSheetObjectFactory::createCheckedRectShape(const PropertyMap& properties, StyleValue& out)
{
    uint32_t color;
    RectColors colors = readRectColors(properties, color);
    // Defaults to the colour that readRectColors wrote back.
    uint32_t checkColor = getColorProperty(properties, "color-check", color);
    int32_t boxSize = getLengthProperty(properties, "box-size", 0);
    int32_t boxMargin = getLengthProperty(properties, "box-margin", 0);
    Insets inset = getBoxProperty(properties, "inset", {});
    out = StyleValue(std::shared_ptr<Shape>(std::make_shared<CheckedRectShape>(colors, checkColor, boxSize, boxMargin, inset)));
    return true;
}

bool StyleSheetObjectFactory::createDoubleCircleShape(const PropertyMap& properties, StyleValue& out)
{
    // The default-constructed colours serve as the fallback for each property.
    DoubleCircleColors colors;
    colors.outerLine = getColorProperty(properties, "color-outer-line", colors.outerLine);
    colors.outerFill = getColorProperty(properties, "color-outer-fill", colors.outerFill);
    colors.innerLine = getColorProperty(properties, "color-inner-line", colors.innerLine);
    colors.innerFill = getColorProperty(properties, "color-inner-fill", colors.innerFill);
    int32_t outerRadius = getLengthProperty(properties, "outer-radius", 8);
    int32_t innerRadius = getLengthProperty(properties, "inner-radius", 4);
    int32_t margin = getLengthProperty(properties, "circle-margin", 4);
    Insets inset = getBoxProperty(properties, "inset", {});
    // Each radius is checked against the limit on its own; the margin is not limited.
    if (outerRadius > MaxShapeRadius || innerRadius > MaxShapeRadius)
        return false;
    out = StyleValue(std::shared_ptr<Shape>(std::make_shared<DoubleCircleShape>(colors, outerRadius, innerRadius, margin, inset)));
    return true;
}

bool StyleSheetObjectFactory::createTriangleInFilledRectShape(const PropertyMap& properties, StyleValue& out)
{
    uint32_t color;
    RectColors colors = readRectColors(properties, color);
    Insets borders = readBorderWidths(properties);
    Insets inset = getBoxProperty(properties, "inset", borders);
    TriangleParams triangle;
    // Defaults to the general "color", like the rectangle's sides.
    triangle.color = getColorProperty(properties, "color-triangle", color);
    triangle.margin = getLengthProperty(properties, "triangle-margin", 1);
    triangle.width = getLengthProperty(properties, "triangle-width", 12);
    triangle.height = getLengthProperty(properties, "triangle-height", 12);
    triangle.direction = getIntProperty(properties, "triangle-dir", 0);
    triangle.alignX = getIntProperty(properties, "triangle-align-x", 1);
    triangle.alignY = getIntProperty(properties, "triangle-align-y", 1);
    out = StyleValue(std::shared_ptr<Shape>(std::make_shared<TriangleInFilledRectShape>(colors, borders, inset, triangle)));
    return true;
}

// Rings from the outside in: white, navy, white unless given; a negative ring width is refused. The
// inset is the width of all rings unless given: the mark lies around the widget.
bool StyleSheetObjectFactory::createFocusMarkShape(const PropertyMap& properties, StyleValue& out)
{
    const auto& fallback = FocusMarkShape::DefaultColors;
    // The fallback indices 0, 1 and 2 follow the outer, middle and inner order of the colours
    // array.
    const std::array<uint32_t, FocusMarkShape::RingCount> colors { getColorProperty(properties, "color-outer", fallback[0]),
        getColorProperty(properties, "color-middle", fallback[1]), getColorProperty(properties, "color-inner", fallback[2]) };
    int32_t ringWidth = getLengthProperty(properties, "ring-width", FocusMarkShape::DefaultRingWidth);
    if (ringWidth < 0)
        return false;
    // Computed only after the sign check, so markWidth never receives a negative ring width.
    const int32_t width = FocusMarkShape::markWidth(ringWidth);
    const Insets inset = getBoxProperty(properties, "inset", { width, width, width, width });
    out = StyleValue(std::shared_ptr<Shape>(std::make_shared<FocusMarkShape>(colors, ringWidth, inset)));
    return true;
}

// Both shapes are required.
bool StyleSheetObjectFactory::createCompositeShape(const PropertyMap& properties, StyleValue& out)
{
    // A missing or wrongly typed shape property comes back null, which refuses the composite
    // below.
    std::shared_ptr<Shape> bottom = getShapeProperty(properties, "bottom-shape");
    std::shared_ptr<Shape> top = getShapeProperty(properties, "top-shape");
    Insets inset = getBoxProperty(properties, "inset", {});
    if (!bottom || !top)
        return false;
    auto shape = std::make_shared<CompositeShape>(std::move(bottom), std::move(top), inset);
    // The depth is known only once the shape has been built, so an object that is too deep is
    // built and then dropped.
    if (shape->nestingDepth() > MaxShapeNesting)
        return false;
    out = StyleValue(std::shared_ptr<Shape>(std::move(shape)));
    return true;
}

// "size" sets every side; "l", "t", "r", "b" override single sides.
bool StyleSheetObjectFactory::createInsets(const PropertyMap& properties, StyleValue& out)
{
    // The sides are read independently, so their order makes no difference; with only "size" 3 and
    // "l" 5, left is 5 and the other three sides are 3.
    int32_t size = getLengthProperty(properties, "size", 0);
    Insets insets;
    insets.bottom = getLengthProperty(properties, "b", size);
    insets.right = getLengthProperty(properties, "r", size);
    insets.top = getLengthProperty(properties, "t", size);
    insets.left = getLengthProperty(properties, "l", size);
    out = StyleValue(insets);
    return true;
}

// Always succeeds: an unknown name gives the id -1.
bool StyleSheetObjectFactory::createImageId(const PropertyMap& properties, StyleValue& out)
{
    // Stored as a plain int32_t, including -1, so a later lookup of this id needs to check for -1
    // itself.
    out = StyleValue(getImageIdProperty(properties, "name", m_translator));
    return true;
}

bool StyleSheetObjectFactory::createEditBoxView(const PropertyMap& properties, StyleValue& out)
{
    out = StyleValue(std::make_shared<EditBoxView>(readEditBoxViewParams(properties)));
    return true;
}

bool StyleSheetObjectFactory::createScrollTrackView(const PropertyMap& properties, StyleValue& out)
{
    // Both slider kinds are stored as SliderViewBase, so a single lookup type finds either a
    // scroll track or a slider.
    out = StyleValue(std::shared_ptr<SliderViewBase>(std::make_shared<ScrollTrackView>(readScrollTrackViewParams(properties))));
    return true;
}

bool StyleSheetObjectFactory::createSliderView(const PropertyMap& properties, StyleValue& out)
{
    out = StyleValue(std::shared_ptr<SliderViewBase>(std::make_shared<SliderView>(readSliderViewParams(properties))));
    return true;
}

}
