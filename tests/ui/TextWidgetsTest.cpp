// Background widgets, labels and the text renderer, drawn with the fixed-metric test font.
#include "image/GlyphCache.h"
#include "image/ImageBARGB.h"
#include "image/ImageFactories.h"
#include "raster3d/Canvas.h"
#include "tests/support/image/TestGlyphSource.h"
#include "tests/support/ui/WidgetFixtures.h"
#include "ui/Panel.h"
#include "ui/Shape.h"
#include "ui/StyleObjectParams.h"
#include "ui/StyleRuleStore.h"
#include "ui/TextLabel.h"
#include "ui/TextRenderer.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ruvo::qiv;
using ruvo::imagecompo::makeComponent;
using ruvo::imagecompo::Rect;
using ruvo::qiv::test::addClassRule;
using ruvo::qiv::test::useStyleSheet;

namespace {

// Each test paints into a 100x60 BARGB image through one canvas. renderer builds a TextRenderer on
// the test glyph source with an opaque white body colour, and painted reports where any alpha
// landed.
class TextWidgets : public ::testing::Test {
protected:
    ruvo::image::test::TestGlyphSource source;
    ruvo::image::GlyphCache cache;
    std::shared_ptr<ruvo::image::ImageBARGB> image { ruvo::image::createImageBARGB(100, 60, true) };
    ruvo::screen2d::Canvas canvas { image };

    std::shared_ptr<TextRenderer> renderer(int32_t height = 16)
    {
        TextRendererParams params;
        params.face = u"Test";
        params.height = height;
        auto r = std::make_shared<TextRenderer>(source, cache, params);
        r->setBodyColor(0xFFFFFFFF);
        return r;
    }

    void clear()
    {
        // Zeroes width*4 bytes starting at each row's own pixelAddress, so rows are not assumed to
        // be contiguous; every byte of every pixel, alpha included, becomes 0.
        for (int32_t y = 0; y < image->height(); ++y)
            std::memset(image->pixelAddress(0, y), 0, static_cast<size_t>(image->width()) * 4);
    }

    // The bounding box of the pixels with any alpha.
    Rect painted() const
    {
        Rect box;
        for (int32_t y = 0; y < image->height(); ++y) {
            for (int32_t x = 0; x < image->width(); ++x) {
                // Byte 3 of a pixel is the alpha these tests treat as ink.
                if (image->pixelAddress(x, y)[3] != 0)
                    box.unite({ x, y, 1, 1 });
            }
        }
        return box;
    }

    // StyleRuleStore is a single shared instance; clearing it keeps one test's style sheet and
    // class rules out of the next.
    void TearDown() override { StyleRuleStore::instance().clear(); }
};

TEST_F(TextWidgets, LabelAlignsItsTextInTheClientArea)
{
    auto font = renderer();
    // Line spacing 2; two narrow characters advancing 8 each make the 16-pixel width.
    Size extent = font->measureExtent(u"ab\ncd", 2);
    EXPECT_EQ(extent.width, 16);
    struct Case {
        int32_t hor, ver;
        int32_t left, top, right, bottom; // expected painted box, right and bottom exclusive
    } cases[] = {
        // Glyph boxes start 1 right of the pen, are 6 wide and stand on the baseline, 4 above the descent.
        { 0, 0, 3 + 1, 2, 3 + 15, 2 + extent.height - 4 },
        { 1, 1, 3 + (94 - 16) / 2 + 1, 2 + (56 - extent.height) / 2, 3 + (94 - 16) / 2 + 15,
            2 + (56 - extent.height) / 2 + extent.height - 4 },
        { 2, 2, 97 - 16 + 1, 58 - extent.height, 97 - 1, 58 - 4 },
    };
    // The client area is 94x56 at (3, 2). Centred, the text starts (94 - 16) / 2 = 39 right of the
    // padding and inks columns 43..56; right-aligned it ends at 97, so the pens start at 81 and
    // the ink spans 82..95.
    for (const Case& c : cases) {
        // The alignments are part of the style sheet, so each case installs a new sheet and builds
        // a new label.
        useStyleSheet(".l { width: 100px; height: 60px; padding-left: 3px; padding-top: 2px; padding-right: 3px; "
                      "padding-bottom: 2px; text-color: #ff102030; text-align-hor: "
            + std::to_string(c.hor) + "; text-align-ver: " + std::to_string(c.ver) + "; }");
        // A renderer object cannot be written as style text, so it is added to class l as a
        // StyleValue.
        addClassRule("l", { { "text-renderer", StyleValue(font) } });
        // No parent, an empty id and class l; pack gives the label its styled size before
        // painting.
        auto label = makeComponent<TextLabel>(nullptr, "", "l");
        label->setText(u"ab\ncd");
        label->pack();
        clear();
        label->paintContent(canvas);
        Rect box = painted();
        EXPECT_EQ(box.x, c.left) << c.hor;
        EXPECT_EQ(box.y, c.top) << c.ver;
        EXPECT_EQ(box.x + box.width, c.right) << c.hor;
        EXPECT_EQ(box.y + box.height, c.bottom) << c.ver;
        const uint8_t* p = image->pixelAddress(box.x, box.y);
        // The three colour bytes of the first inked pixel match the low 24 bits of text-color, not
        // the renderer's white body colour.
        EXPECT_EQ((p[2] << 16) | (p[1] << 8) | p[0], 0x102030);
    }
}

TEST_F(TextWidgets, LabelSizeAndLineSpacing)
{
    auto font = renderer();
    // 6px sets the spacing; a bare 6 is ignored and the default of 2 stays, as the next checks
    // show.
    useStyleSheet(".px { text-line-space: 6px; } .num { text-line-space: 6; }");
    addClassRule("px", { { "text-renderer", StyleValue(font) } });
    addClassRule("num", { { "text-renderer", StyleValue(font) } });
    auto spaced = makeComponent<TextLabel>(nullptr, "", "px");
    auto plain = makeComponent<TextLabel>(nullptr, "", "num");
    spaced->setText(u"ab\ncd");
    plain->setText(u"ab\ncd");
    EXPECT_EQ(spaced->getPreferredSize().height, font->measureExtent(u"ab\ncd", 6).height);
    EXPECT_EQ(plain->getPreferredSize().height, font->measureExtent(u"ab\ncd", 2).height); // only px counts
    // There is one gap between the two lines, so the difference is 6 - 2 = 4.
    EXPECT_EQ(spaced->getPreferredSize().height - plain->getPreferredSize().height, 4);

    // Class none has no rule, so the label has no renderer: it asks for no space and lets the
    // mouse pass through.
    auto bare = makeComponent<TextLabel>(nullptr, "", "none");
    bare->setText(u"abc");
    EXPECT_EQ(bare->getPreferredSize(), (Size { 0, 0 }));
    EXPECT_TRUE(bare->isMouseTransparent());
    EXPECT_EQ(font->measureExtent(u"", 2).height, 16); // an empty text is one font height tall
}

// The test font's wide characters advance 16 and ink 14 columns from 1 right of the pen; the
// ellipsis is one of them. The client area is the label less 3 px of padding on each side.
TEST_F(TextWidgets, LabelShowsWholeCharacters)
{
    auto font = renderer();
    struct Case {
        const char* name;
        int32_t clientWidth, clientHeight;
        std::u16string text, shown;
        int32_t alignHor;
    } cases[] = {
        { "fits", 90, 16, u"あいうえお", u"あいうえお", 0 },
        { "exactly fits", 80, 16, u"あいうえお", u"あいうえお", 0 },
        { "one too many", 80, 16, u"あいうえおか", u"あいうえ…", 0 },
        { "one too many, centred", 80, 16, u"あいうえおか", u"あいうえ…", 1 },
        { "one too many, to the right", 80, 16, u"あいうえおか", u"あいうえ…", 2 },
        { "narrow and wide", 52, 16, u"abcあいう", u"abc…", 0 },
        { "over two lines", 80, 34, u"あいうえおかき", u"あいうえお\nかき", 0 },
        { "two lines, still more", 80, 34, u"あいうえおかきくけこさ", u"あいうえお\nかきくけ…", 0 },
        { "a third line without room", 80, 40, u"ab\ncd\nef", u"ab\ncd…", 0 },
        { "a pair is one character", 40, 16, u"\U00020BB7\U00020BB7\U00020BB7", u"\U00020BB7…", 0 },
        { "no room for a character", 10, 16, u"あい", u"", 0 },
    };
    // The label is the client area plus 6 wide and plus 4 tall for its padding. Six wide
    // characters need 96 > 80, so four stay and the ellipsis takes the fifth 16; "abc…" is 24 + 16
    // = 40, and one more wide character would make 56 > 52; a surrogate pair plus the ellipsis is
    // 32, while two pairs would need 48 > 40; 34 rows hold two 16-row lines with 2 between, but 40
    // rows cannot hold three.
    for (const Case& c : cases) {
        const int32_t width = c.clientWidth + 6, height = c.clientHeight + 4;
        useStyleSheet(".l { width: " + std::to_string(width) + "px; height: " + std::to_string(height)
            + "px; padding-left: 3px; padding-top: 2px; padding-right: 3px; padding-bottom: 2px; text-color: "
              "#ffffffff; text-align-hor: "
            + std::to_string(c.alignHor) + "; }");
        addClassRule("l", { { "text-renderer", StyleValue(font) } });
        auto label = makeComponent<TextLabel>(nullptr, "", "l");
        label->setText(c.text);
        label->pack();
        // getShownText is what fits, while getText keeps the full input.
        EXPECT_EQ(label->getShownText(), c.shown) << c.name;
        EXPECT_EQ(label->getText(), c.text) << c.name;
        clear();
        label->paintContent(canvas);
        // Every glyph is a solid box: a whole one ends 1 before its advance, inside the client area.
        Rect box = painted();
        if (c.shown.empty()) {
            EXPECT_TRUE(box.isEmpty()) << c.name;
            continue;
        }
        // A whole glyph's ink ends 1 before its advance, so it stops at least 1 short of the
        // client's right edge at 3 + clientWidth.
        EXPECT_LE(box.x + box.width, 3 + c.clientWidth - 1) << c.name;
        EXPECT_GE(box.x, 3 + 1) << c.name;
        // No glyph box is cut short: the first line inks 14 columns a wide and 6 a narrow character.
        int32_t expected = 0;
        // Counts only the first line.
        for (size_t i = 0; i < c.shown.size() && c.shown[i] != u'\n'; ++i) {
            // Low surrogate halves are skipped, so a pair counts once, through its high half,
            // which is at or above 0x100.
            if (c.shown[i] >= 0xDC00 && c.shown[i] <= 0xDFFF)
                continue;
            // Units below 0x100 are narrow; anything else, the ellipsis included, is wide.
            expected += c.shown[i] < 0x100 ? 6 : 14;
        }
        int32_t inked = 0;
        for (int32_t x = 0; x < image->width(); ++x)
            inked += image->pixelAddress(x, 2 + 4)[3] != 0;
        EXPECT_EQ(inked, expected) << c.name;
    }
}

// The test font's "ƒ" advances 8 but inks 9 columns from 1 right of the pen: 2 past its advance. A
// label without padding keeps those columns inside its edge, where it clips: at its preferred size
// and at a fixed width in every alignment, the text is shown whole. Texts that stay inside their
// advances keep their size.
TEST_F(TextWidgets, LabelKeepsTheGlyphsReachingPastTheirAdvanceWhole)
{
    auto font = renderer();
    struct Case {
        std::u16string text;
        int32_t width; // 0: the preferred width
        int32_t alignHor;
        int32_t preferredWidth, inkLeft, inkRight;
    } cases[] = {
        { u"ab\u0192", 0, 0, 26, 1, 26 },
        { u"\u0192", 0, 0, 10, 1, 10 },
        { u"ab", 0, 0, 16, 1, 15 },
        { u"ab\u0192", 40, 1, 26, 7 + 1, 7 + 26 },
        { u"ab\u0192", 40, 2, 26, 14 + 1, 40 },
        { u"ab\u0192\nab", 0, 0, 26, 1, 26 },
    };
    // In "abƒ" the ƒ pen is at 16 and its ink covers columns 17..25, ending at 26, past the 24 of
    // advances, so the preferred width is 26; "ab" alone ends its ink at 15 and keeps width 16. In
    // 40 pixels, centring puts the 26-wide text at 7 and right alignment puts it at 14. A
    // multi-line text takes its widest line.
    for (const Case& c : cases) {
        // The name uses the UTF-16 length, so the u16string needs no conversion for the failure
        // message.
        const std::string name = std::to_string(c.text.size()) + " units, width " + std::to_string(c.width)
            + ", alignment " + std::to_string(c.alignHor);
        // Without a width rule the label packs to its preferred width.
        useStyleSheet(".l { text-color: #ffffffff; text-align-hor: " + std::to_string(c.alignHor) + ";"
            + (c.width ? " width: " + std::to_string(c.width) + "px;" : std::string()) + " }");
        addClassRule("l", { { "text-renderer", StyleValue(font) } });
        auto label = makeComponent<TextLabel>(nullptr, "", "l");
        label->setText(c.text);
        EXPECT_EQ(label->getPreferredSize().width, c.preferredWidth) << name;
        label->pack();
        EXPECT_EQ(label->getRect().width, c.width ? c.width : c.preferredWidth) << name;
        EXPECT_EQ(label->getShownText(), c.text) << name;
        clear();
        label->paintContent(canvas);
        Rect box = painted();
        EXPECT_EQ(box.x, c.inkLeft) << name;
        EXPECT_EQ(box.x + box.width, c.inkRight) << name;
        // The ink never passes the label's own right edge, where it clips.
        EXPECT_LE(box.x + box.width, label->getRect().width) << name;
    }
}

TEST_F(TextWidgets, PanelShapeOpacityMultiplies)
{
    useStyleSheet(".p { width: 10px; height: 10px; opacity: 128; background-shape-opacity: 128; "
                  "background-shape: FilledRectShape { color: #ffffffff; border-width: 0; }; }");
    auto panel = makeComponent<Panel>(nullptr, "", "p");
    panel->pack();
    clear();
    panel->paintContent(canvas);
    // Panel opacity 128 and shape opacity 128 multiply: two halves give a quarter, alpha 64.
    EXPECT_EQ(image->pixelAddress(5, 5)[3], 64);
    panel->setBackgroundShapeOpacity(255);
    clear();
    panel->paintContent(canvas);
    // With the shape fully opaque, only the panel's 128 remains.
    EXPECT_EQ(image->pixelAddress(5, 5)[3], 128);
    EXPECT_TRUE(panel->hitTest(9, 9));
    // The 10-pixel panel covers columns 0..9; column 10 is outside.
    EXPECT_FALSE(panel->hitTest(10, 9));
    // The qualified call bypasses virtual dispatch: Panel reports false while the
    // InputableComponent version reports true.
    EXPECT_TRUE(panel->isFocusable() == false && panel->InputableComponent::isFocusable());
}

TEST_F(TextWidgets, PreferredSizeTakesInsetsAndShapeMinimum)
{
    useStyleSheet(".p { padding-left: 4px; background-shape: FilledRectShape { border-width: 3px; }; }"
                  ".u { background-shape: FilledRectShape { border-width: 3px; inset: Insets { l: 1000000; }; }; }");
    auto panel = makeComponent<Panel>(nullptr, "", "p");
    // The left side grows by border 3 plus padding 4, the right by border 3, and the height by 3
    // above and 3 below.
    EXPECT_EQ(panel->computePreferredSize(10, 20), (Size { 10 + 3 + 4 + 3, 20 + 6 }));
    auto unbounded = makeComponent<Panel>(nullptr, "", "u");
    // With a left inset of 1000000, the result is the shape's own minimum width rather than
    // growing by the inset.
    Size s = unbounded->computePreferredSize(10, 20);
    EXPECT_EQ(s.width, unbounded->getBackgroundShape()->getMinWidth());
}

TEST_F(TextWidgets, RendererGlyphHelpers)
{
    auto font = renderer();
    int32_t lead = -1, extent = -1, trail = -1;
    // Lead, extent and trail add up to the 8-pixel advance of a narrow character.
    font->measureGlyph(u'a', &lead, &extent, &trail);
    EXPECT_EQ(lead, 1);
    EXPECT_EQ(extent, 6);
    EXPECT_EQ(trail, 1);
    // Null outputs are accepted.
    font->measureGlyph(u'a', nullptr, nullptr, nullptr);
    clear();
    font->drawGlyph(image.get(), 10, 10, u'a'); // the pen moves down by the ascent: the box's top is at 10
    // The box is 6 wide starting 1 right of the pen at x 10, and 12 rows tall for the ascent.
    EXPECT_EQ(painted(), (Rect { 11, 10, 6, 12 }));
    // Changing the face keeps the height of 16.
    font->setFace(u"Other");
    EXPECT_EQ(font->face(), u"Other");
    EXPECT_EQ(font->height(), 16);
}

}
