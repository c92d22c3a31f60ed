/*
 * Checks the readers that turn a rule's property block into parameter structs. These cover text
 * renderers, the button, edit box, frame, scroll track and slider views, and the flow, grid and
 * over layouts. Each test parses a small rule through the real object factory, reads the result,
 * and compares its fields with the defaults or with the values that were set. Values of the wrong
 * kind, which the readers skip, are included.
 */
#include "ui/FilledRectShape.h"
#include "ui/StyleObjectParams.h"
#include "ui/StyleRuleStore.h"
#include "ui/StyleSheetObjectFactory.h"
#include "ui/lsty/StyleSheetParser.h"

#include <gtest/gtest.h>

using namespace ruvo::qiv;

namespace {

// The property block of "A { ... }" with the shapes made by the factory.
PropertyMap block(const std::string& body)
{
    // Parses into a throwaway store and returns an empty map if the sheet did not give exactly one
    // rule.
    StyleRuleStore store;
    StyleSheetObjectFactory factory(nullptr);
    lsty::ParseResult result;
    EXPECT_TRUE(lsty::parseStyleSheet(&result, "A { " + body + " }", store, factory)) << result.message;
    return store.size() == 1 ? store.rules()[0]->properties : PropertyMap {};
}

TEST(StyleObjectParams, TextRendererDefaults)
{
    // An empty block gives every default.
    TextRendererParams plain = readTextRendererParams(block(""));
    EXPECT_EQ(plain.face, u"sans-serif");
    EXPECT_EQ(plain.height, 16);
    EXPECT_EQ(plain.weight, 400);
    EXPECT_EQ(plain.decorShiftX, 0);
    EXPECT_EQ(plain.decorBlurScale, 1);
    EXPECT_EQ(plain.bodyColor, 0xFF000000u);
    EXPECT_EQ(plain.decorColor, 0u);

    // Values of the wrong kind are ignored: a Percent height and a Pixels weight leave 16 and 400,
    // while italic and the colour are taken.
    TextRendererParams wrongKinds = readTextRendererParams(block("height: 50%; weight: 700px; italic: 1; color: #ff112233;"));
    EXPECT_EQ(wrongKinds.height, 16);
    EXPECT_EQ(wrongKinds.weight, 400);
    EXPECT_TRUE(wrongKinds.italic);
    EXPECT_EQ(wrongKinds.bodyColor, 0xFF112233u);

    // Decoration mode 1 gives a 2 px shift in both directions and no blur.
    TextRendererParams shadow = readTextRendererParams(block("decoration-mode: 1; height: 20px;"));
    EXPECT_EQ(shadow.decorShiftX, 2);
    EXPECT_EQ(shadow.decorShiftY, 2);
    EXPECT_EQ(shadow.decorBlurWidth, 0);
    EXPECT_EQ(shadow.height, 20);

    // Decoration mode 2 gives no shift, a 2 × 2 blur and scale 2. A 3 × 3 blur raises the derived
    // scale to 4, and an explicit decor-blur-scale takes precedence.
    TextRendererParams halo = readTextRendererParams(block("decoration-mode: 2;"));
    EXPECT_EQ(halo.decorShiftX, 0);
    EXPECT_EQ(halo.decorBlurWidth, 2);
    EXPECT_EQ(halo.decorBlurHeight, 2);
    EXPECT_EQ(halo.decorBlurScale, 2);
    EXPECT_EQ(readTextRendererParams(block("decoration-mode: 2; decor-blur-width: 3; decor-blur-height: 3;")).decorBlurScale, 4);
    EXPECT_EQ(readTextRendererParams(block("decoration-mode: 2; decor-blur-scale: 9;")).decorBlurScale, 9);

    // The face is code page 932 text: "ＭＳ ゴシック".
    TextRendererParams face = readTextRendererParams(block("face: \"\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E\";"));
    EXPECT_EQ(face.face, u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF");
}

TEST(StyleObjectParams, ButtonViewStatesFallBackInTwoSteps)
{
    // Only the base state and the pressed-hovered state have their own shapes. text-left-down sets
    // the text offset for the pressed and selected states, and the selected-pressed-hovered state
    // has its own text-top.
    PropertyMap p = block("shape: FilledRectShape { }; shape-preshov: FilledRectShape { }; "
                          "text-left-down: 2px; text-top: 1; text-color-preshov: #ff00ff00; text-top-selpreshov: 9;");
    std::shared_ptr<Shape> x = getStyleProperty<std::shared_ptr<Shape>>(p.at("shape"), nullptr);
    std::shared_ptr<Shape> y = getStyleProperty<std::shared_ptr<Shape>>(p.at("shape-preshov"), nullptr);
    ASSERT_TRUE(x && y && x != y);
    ButtonViewParams view = readButtonViewParams(p);

    using S = ButtonViewState;
    struct Expected {
        S state;
        std::shared_ptr<Shape> shape;
        uint32_t color;
        int32_t left;
        int32_t top;
    };
    // Selected-pressed-hovered takes its shape and colour from pressed-hovered's -preshov values.
    // States with no value of their own use the base shape, colour 0xFF000000 and text-top 1.
    const Expected expected[] = {
        { S::Normal, x, 0xFF000000, 0, 1 },
        { S::Hovered, x, 0xFF000000, 0, 1 },
        { S::PressedHovered, y, 0xFF00FF00, 2, 1 },
        { S::Selected, x, 0xFF000000, 2, 1 },
        { S::SelectedHovered, x, 0xFF000000, 2, 1 },
        { S::SelectedPressedHovered, y, 0xFF00FF00, 2, 9 },
        { S::Disabled, x, 0xFF000000, 0, 1 },
    };
    for (const Expected& e : expected) {
        const ButtonViewParams::State& state = view.states[static_cast<size_t>(e.state)];
        SCOPED_TRACE(static_cast<int>(e.state));
        EXPECT_EQ(state.shape, e.shape);
        EXPECT_EQ(state.textColor, e.color);
        EXPECT_EQ(state.textLeft, e.left);
        EXPECT_EQ(state.textTop, e.top);
    }
    // Without alignment or renderer properties, the view keeps horizontal alignment 0, vertical
    // alignment 1 and no text renderer.
    EXPECT_EQ(view.textAlignHor, 0);
    EXPECT_EQ(view.textAlignVer, 1);
    EXPECT_EQ(view.textRenderer, nullptr);
}

TEST(StyleObjectParams, LayoutAndViewDefaults)
{
    // Only the values that are set change: gapLine stays at its default 10, and both flags are
    // off.
    FlowLayoutParams flow = readFlowLayoutParams(block("gap-col: 3px; single-line: 0; flow-dir: 2;"));
    EXPECT_EQ(flow.gapCol, 3);
    EXPECT_EQ(flow.gapLine, 10);
    EXPECT_EQ(flow.flowDir, 2);
    EXPECT_FALSE(flow.singleLine);
    EXPECT_FALSE(flow.maximizeLineHeight);

    // The Percent gap-row is ignored and keeps the default 10, while gapCol defaults to 5.
    GridLayoutParams grid = readGridLayoutParams(block("cols: 2; gap-row: 50%; vertical: 1;"));
    EXPECT_EQ(grid.cols, 2);
    EXPECT_EQ(grid.rows, 0);
    EXPECT_EQ(grid.gapRow, 10);
    EXPECT_EQ(grid.gapCol, 5);
    EXPECT_TRUE(grid.vertical);

    EXPECT_EQ(readOverLayoutParams(block("align-ver: 2;")).alignVer, 2);

    // A single "shape" value is shared by the normal, disabled and focused states, while the unset
    // normal text colour keeps its default.
    EditBoxViewParams edit = readEditBoxViewParams(block("shape: FilledRectShape { }; text-color-focused: #ff0000ff;"));
    EXPECT_TRUE(edit.shapeNormal && edit.shapeNormal == edit.shapeDisabled && edit.shapeNormal == edit.shapeFocused);
    EXPECT_EQ(edit.textColorFocused, 0xFF0000FFu);
    EXPECT_EQ(edit.textColorNormal, 0xFF000000u);
    EXPECT_EQ(edit.caretWidth, 3);
    EXPECT_EQ(edit.caretHeight, -1);

    EXPECT_EQ(readFrameViewParams(block("")).clientShape, nullptr);

    ScrollTrackViewParams track = readScrollTrackViewParams(block("vertical: 1;"));
    EXPECT_TRUE(track.vertical);
    // This 8 px minimum thumb length is the one the scroll track thumb test relies on.
    EXPECT_EQ(track.thumbMinLength, 8);

    SliderViewParams slider = readSliderViewParams(block("track-length: 200px;"));
    EXPECT_EQ(slider.trackLength, 200);
    // The slider thumb defaults to 17 px wide with its centre 8 px down, the figures the slider
    // tests' geometry is built on.
    EXPECT_EQ(slider.thumbWidth, 17);
    EXPECT_EQ(slider.thumbCenterY, 8);
    EXPECT_EQ(slider.trackWidth, 5);
}

}
