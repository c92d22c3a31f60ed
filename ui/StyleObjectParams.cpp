/*
 * Builds the parameter structs for layouts, button, edit-box, frame, scroll-track, slider and
 * text-renderer views from a style property map. Each field falls back to its struct default or to
 * a shared base property, so a missing key changes nothing. Button views fill all seven states
 * through readStateValues from one prefix and its fallbacks. Text renderers derive their
 * decoration defaults from "decoration-mode" before the explicit decoration keys are read.
 */
#include "ui/StyleObjectParams.h"

#include "core/TextEncoding.h"
#include "ui/lsty/PropertyReaders.h"

namespace ruvo::qiv {

using namespace lsty;

namespace {

// index(state) looks names up here, so the entries must follow the enumerator order of
// ButtonViewState.
constexpr const char* s_stateNames[ButtonViewStateCount] = { "normal", "hovered", "preshov", "selected", "selhov",
    "selpreshov", "disabled" };

constexpr size_t index(ButtonViewState state)
{
    return static_cast<size_t>(state);
}

// Pressed and selected states are "down"; selpreshov falls back to preshov, the others to the
// base value (for offsets: the "-down" value for the down states).
template<typename T, typename Reader>
void readStateValues(const PropertyMap& properties, const std::string& prefix, T base, T down, Reader read,
    std::array<ButtonViewParams::State, ButtonViewStateCount>& states, T ButtonViewParams::State::*field)
{
    for (ButtonViewState state : { ButtonViewState::Normal, ButtonViewState::Hovered, ButtonViewState::Disabled })
        states[index(state)].*field = read(properties, prefix + "-" + s_stateNames[index(state)], base);
    for (ButtonViewState state : { ButtonViewState::PressedHovered, ButtonViewState::Selected, ButtonViewState::SelectedHovered })
        states[index(state)].*field = read(properties, prefix + "-" + s_stateNames[index(state)], down);
    // selpreshov is read last because its fallback is the already-filled pressed value. If
    // "shape-preshov" is set and "shape-selpreshov" is missing, selpreshov uses the preshov shape.
    const T& pressed = states[index(ButtonViewState::PressedHovered)].*field;
    states[index(ButtonViewState::SelectedPressedHovered)].*field = read(properties, prefix + "-selpreshov", pressed);
}

}

FlowLayoutParams readFlowLayoutParams(const PropertyMap& properties)
{
    FlowLayoutParams p;
    p.gapCol = getLengthProperty(properties, "gap-col", p.gapCol);
    p.gapLine = getLengthProperty(properties, "gap-line", p.gapLine);
    p.flowDir = getIntProperty(properties, "flow-dir", p.flowDir);
    p.alignCol = getIntProperty(properties, "align-col", p.alignCol);
    p.alignLine = getIntProperty(properties, "align-line", p.alignLine);
    p.singleLine = getBoolProperty(properties, "single-line", p.singleLine);
    p.maximizeLineHeight = getBoolProperty(properties, "maximize-line-height", p.maximizeLineHeight);
    p.excludeAbsChildren = getBoolProperty(properties, "exclude-abs-children", p.excludeAbsChildren);
    return p;
}

GridLayoutParams readGridLayoutParams(const PropertyMap& properties)
{
    GridLayoutParams p;
    p.rows = getIntProperty(properties, "rows", p.rows);
    p.cols = getIntProperty(properties, "cols", p.cols);
    p.gapRow = getLengthProperty(properties, "gap-row", p.gapRow);
    p.gapCol = getLengthProperty(properties, "gap-col", p.gapCol);
    p.vertical = getBoolProperty(properties, "vertical", p.vertical);
    p.alignHor = getIntProperty(properties, "align-hor", p.alignHor);
    p.alignVer = getIntProperty(properties, "align-ver", p.alignVer);
    return p;
}

OverLayoutParams readOverLayoutParams(const PropertyMap& properties)
{
    OverLayoutParams p;
    p.alignHor = getIntProperty(properties, "align-hor", p.alignHor);
    p.alignVer = getIntProperty(properties, "align-ver", p.alignVer);
    return p;
}

ButtonViewParams readButtonViewParams(const PropertyMap& properties)
{
    ButtonViewParams p;
    // Adapts getShapeProperty to the three-argument reader signature that readStateValues calls.
    auto readShape = [](const PropertyMap& map, const std::string& name, std::shared_ptr<Shape> fallback) {
        return getShapeProperty(map, name, fallback);
    };
    std::shared_ptr<Shape> shape = getShapeProperty(properties, "shape");
    // For shapes, the base and down fallbacks are both "shape", so pressed states need their own
    // keys to differ.
    readStateValues(properties, "shape", shape, shape, readShape, p.states, &ButtonViewParams::State::shape);

    uint32_t textColor = getColorProperty(properties, "text-color", 0xFF000000);
    readStateValues(properties, "text-color", textColor, textColor, getColorProperty, p.states, &ButtonViewParams::State::textColor);

    int32_t textLeft = getLengthProperty(properties, "text-left", 0);
    // With "text-left" 3 and no "text-left-down", every state gets 3. Setting "text-left-down" to
    // 4 moves preshov, selected, selhov and selpreshov to 4 unless their own keys are set.
    int32_t textLeftDown = getLengthProperty(properties, "text-left-down", textLeft);
    readStateValues(properties, "text-left", textLeft, textLeftDown, getLengthProperty, p.states, &ButtonViewParams::State::textLeft);

    int32_t textTop = getLengthProperty(properties, "text-top", 0);
    int32_t textTopDown = getLengthProperty(properties, "text-top-down", textTop);
    readStateValues(properties, "text-top", textTop, textTopDown, getLengthProperty, p.states, &ButtonViewParams::State::textTop);

    p.textRenderer = getTextRendererProperty(properties, "text-renderer");
    p.textAlignHor = getIntProperty(properties, "text-align-hor", p.textAlignHor);
    p.textAlignVer = getIntProperty(properties, "text-align-ver", p.textAlignVer);
    return p;
}

EditBoxViewParams readEditBoxViewParams(const PropertyMap& properties)
{
    EditBoxViewParams p;
    std::shared_ptr<Shape> shape = getShapeProperty(properties, "shape");
    p.shapeNormal = getShapeProperty(properties, "shape-normal", shape);
    p.shapeFocused = getShapeProperty(properties, "shape-focused", shape);
    p.shapeDisabled = getShapeProperty(properties, "shape-disabled", shape);
    uint32_t textColor = getColorProperty(properties, "text-color", 0xFF000000);
    p.textColorNormal = getColorProperty(properties, "text-color-normal", textColor);
    p.textColorFocused = getColorProperty(properties, "text-color-focused", textColor);
    p.textColorDisabled = getColorProperty(properties, "text-color-disabled", textColor);
    p.textRenderer = getTextRendererProperty(properties, "text-renderer");
    p.caretWidth = getLengthProperty(properties, "caret-width", p.caretWidth);
    p.caretHeight = getLengthProperty(properties, "caret-height", p.caretHeight);
    return p;
}

FrameViewParams readFrameViewParams(const PropertyMap& properties)
{
    // A frame view has only its client shape.
    return { getShapeProperty(properties, "client-shape") };
}

ScrollTrackViewParams readScrollTrackViewParams(const PropertyMap& properties)
{
    ScrollTrackViewParams p;
    p.vertical = getBoolProperty(properties, "vertical", p.vertical);
    p.inverted = getBoolProperty(properties, "inverted", p.inverted);
    // Missing keys keep the ScrollTrackViewParams defaults.
    p.thumbMinLength = getLengthProperty(properties, "thumb-min-length", p.thumbMinLength);
    p.thumbButtonView = getButtonViewProperty(properties, "thumb-button-view");
    p.trackShape = getShapeProperty(properties, "track-shape");
    return p;
}

SliderViewParams readSliderViewParams(const PropertyMap& properties)
{
    SliderViewParams p;
    p.vertical = getBoolProperty(properties, "vertical", p.vertical);
    p.inverted = getBoolProperty(properties, "inverted", p.inverted);
    p.thumbWidth = getLengthProperty(properties, "thumb-width", p.thumbWidth);
    p.thumbHeight = getLengthProperty(properties, "thumb-height", p.thumbHeight);
    p.thumbCenterX = getLengthProperty(properties, "thumb-center-x", p.thumbCenterX);
    p.thumbCenterY = getLengthProperty(properties, "thumb-center-y", p.thumbCenterY);
    p.thumbButtonView = getButtonViewProperty(properties, "thumb-button-view");
    p.trackLength = getLengthProperty(properties, "track-length", p.trackLength);
    p.trackWidth = getLengthProperty(properties, "track-width", p.trackWidth);
    p.trackShape = getShapeProperty(properties, "track-shape");
    return p;
}

// "decoration-mode" only chooses defaults: 1 a shadow shifted by 2, 2 a blurred halo.
TextRendererParams readTextRendererParams(const PropertyMap& properties)
{
    TextRendererParams p;
    p.height = getLengthProperty(properties, "height", p.height);
    p.width = getLengthProperty(properties, "width", p.width);
    p.weight = getIntProperty(properties, "weight", p.weight);
    // These flags default to false here rather than to the struct's values.
    p.italic = getBoolProperty(properties, "italic", false);
    p.monospace = getBoolProperty(properties, "monospace", false);
    p.underline = getBoolProperty(properties, "underline", false);
    p.strikeout = getBoolProperty(properties, "strikeout", false);
    // The face is written in code page 932 whatever the system's code page is.
    p.face = util::decodeString(getStringProperty(properties, "face", "sans-serif"), util::CodePageShiftJis);
    int32_t mode = getIntProperty(properties, "decoration-mode", 0);
    p.bodyShiftX = getIntProperty(properties, "body-shift-x", 0);
    p.bodyShiftY = getIntProperty(properties, "body-shift-y", 0);
    p.bodyBlurWidth = getIntProperty(properties, "body-blur-width", 0);
    p.bodyBlurHeight = getIntProperty(properties, "body-blur-height", 0);
    p.bodyBlurScale = getIntProperty(properties, "body-blur-scale", 1);
    // Mode 1 shifts the decoration by 2 on both axes unless "decor-shift-x" or "decor-shift-y" is
    // given.
    int32_t shift = mode == 1 ? 2 : 0;
    p.decorShiftX = getIntProperty(properties, "decor-shift-x", shift);
    p.decorShiftY = getIntProperty(properties, "decor-shift-y", shift);
    int32_t blur = mode == 2 ? 2 : 0;
    p.decorBlurWidth = getIntProperty(properties, "decor-blur-width", blur);
    p.decorBlurHeight = getIntProperty(properties, "decor-blur-height", blur);
    int32_t scale = 1;
    if (mode == 2) {
        // 32-bit arithmetic that wraps like the sheet's other numbers, then a truncating division.
        uint32_t area = (2 * uint32_t(p.decorBlurHeight) + 1) * (2 * uint32_t(p.decorBlurWidth) + 1);
        scale = static_cast<int32_t>(area) / 10;
    }
    p.decorBlurScale = getIntProperty(properties, "decor-blur-scale", scale);
    uint32_t color = getColorProperty(properties, "color", 0xFF000000);
    // "body-color" falls back to "color", while "decor-color" defaults to 0 whatever "color" is.
    p.bodyColor = getColorProperty(properties, "body-color", color);
    p.decorColor = getColorProperty(properties, "decor-color", 0);
    return p;
}

}
