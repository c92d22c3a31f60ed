/*
 * Plain value structs, one per layout, view and text renderer kind, whose member initialisers are
 * the values used when a sheet leaves a property out. The read functions at the end each fill one
 * from a property map. The view structs hold shapes, text renderers and thumb views by shared
 * pointer, so one drawn object can serve several views, and each such pointer starts out null.
 */
#pragma once

#include "ui/StyleValue.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace ruvo::qiv {

// The properties of the typed style-sheet objects that the widget classes are built from, read
// with their fixed defaults. The factory reads one of these and hands it to the class's constructor.

struct FlowLayoutParams {
    int32_t gapCol { 5 };
    int32_t gapLine { 10 };
    int32_t flowDir { 0 };
    int32_t alignCol { 0 };
    int32_t alignLine { 0 };
    bool singleLine { true };
    bool maximizeLineHeight { false };
    bool excludeAbsChildren { false };
};

struct GridLayoutParams {
    int32_t rows { 0 };
    int32_t cols { 0 };
    int32_t gapRow { 10 };
    int32_t gapCol { 5 };
    bool vertical { false };
    int32_t alignHor { 0 };
    int32_t alignVer { 0 };
};

struct OverLayoutParams {
    int32_t alignHor { 0 };
    int32_t alignVer { 0 };
};

// The seven states of a button skin, in this order.
enum class ButtonViewState {
    Normal,
    Hovered,
    PressedHovered,
    Selected,
    SelectedHovered,
    SelectedPressedHovered,
    Disabled,
};
// Sizes the states array that ButtonViewState indexes, so it has to equal the enumerator count:
// Normal is 0 and Disabled is 6, seven in all.
inline constexpr int ButtonViewStateCount = 7;

struct ButtonViewParams {
    // The per-state skin: the shape to draw, plus the colour and offsets for the label; the
    // renderer and alignment below are shared by all seven states.
    struct State {
        std::shared_ptr<Shape> shape;
        uint32_t textColor { 0xFF000000 };
        int32_t textLeft { 0 };
        int32_t textTop { 0 };
    };
    // Indexed by ButtonViewState.
    std::array<State, ButtonViewStateCount> states;
    std::shared_ptr<TextRenderer> textRenderer;
    int32_t textAlignHor { 0 };
    int32_t textAlignVer { 1 };
};

// Three fixed states held as separate fields, unlike the indexed array in ButtonViewParams.
struct EditBoxViewParams {
    std::shared_ptr<Shape> shapeNormal;
    std::shared_ptr<Shape> shapeFocused;
    std::shared_ptr<Shape> shapeDisabled;
    uint32_t textColorNormal { 0xFF000000 };
    uint32_t textColorFocused { 0xFF000000 };
    uint32_t textColorDisabled { 0xFF000000 };
    std::shared_ptr<TextRenderer> textRenderer;
    int32_t caretWidth { 3 };
    int32_t caretHeight { -1 };
};

struct FrameViewParams {
    std::shared_ptr<Shape> clientShape;
};

struct ScrollTrackViewParams {
    bool vertical { false };
    bool inverted { false };
    int32_t thumbMinLength { 8 };
    // The thumb's skin is itself a ButtonView object, as the sheet's ButtonView type produces.
    std::shared_ptr<ButtonView> thumbButtonView;
    std::shared_ptr<Shape> trackShape;
};

struct SliderViewParams {
    bool vertical { false };
    bool inverted { false };
    int32_t thumbWidth { 17 };
    int32_t thumbHeight { 17 };
    // With the default 17-pixel thumb, 8 is the middle pixel index, since pixels 0 to 16 leave
    // eight on each side.
    int32_t thumbCenterX { 8 };
    int32_t thumbCenterY { 8 };
    std::shared_ptr<ButtonView> thumbButtonView;
    int32_t trackLength { 100 };
    int32_t trackWidth { 5 };
    std::shared_ptr<Shape> trackShape;
};

// The text renderer's constructor arguments in their order, then the two colours it sets.
struct TextRendererParams {
    std::u16string face { u"sans-serif" };
    int32_t width { 0 };
    int32_t height { 16 };
    int32_t weight { 400 };
    bool italic { false };
    bool monospace { false };
    bool strikeout { false };
    bool underline { false };
    int32_t bodyShiftX { 0 };
    int32_t bodyShiftY { 0 };
    int32_t bodyBlurWidth { 0 };
    int32_t bodyBlurHeight { 0 };
    int32_t bodyBlurScale { 1 };
    int32_t decorShiftX { 0 };
    int32_t decorShiftY { 0 };
    int32_t decorBlurWidth { 0 };
    int32_t decorBlurHeight { 0 };
    int32_t decorBlurScale { 1 };
    // Not constructor arguments: the factory constructs the renderer from the struct and then
    // applies these two colours through setters.
    uint32_t bodyColor { 0xFF000000 };
    uint32_t decorColor { 0 };
};

// The factory passes each result whole to the matching constructor, except OverLayoutParams, whose
// two alignments it unpacks into separate arguments.
FlowLayoutParams readFlowLayoutParams(const PropertyMap& properties);
GridLayoutParams readGridLayoutParams(const PropertyMap& properties);
OverLayoutParams readOverLayoutParams(const PropertyMap& properties);
ButtonViewParams readButtonViewParams(const PropertyMap& properties);
EditBoxViewParams readEditBoxViewParams(const PropertyMap& properties);
FrameViewParams readFrameViewParams(const PropertyMap& properties);
ScrollTrackViewParams readScrollTrackViewParams(const PropertyMap& properties);
SliderViewParams readSliderViewParams(const PropertyMap& properties);
TextRendererParams readTextRendererParams(const PropertyMap& properties);

}
