// The three layouts: tables of (children's preferred sizes, style rules) -> child rectangles.
#include "tests/support/ui/WidgetFixtures.h"
#include "ui/Layout.h"
#include "ui/Panel.h"
#include "ui/StyleRuleStore.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

using namespace ruvo::qiv;
using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::makeComponent;
using ruvo::imagecompo::Rect;
using ruvo::qiv::test::FixedWidget;
using ruvo::qiv::test::useStyleSheet;

namespace {

// One row of the table: a sheet, the children's preferred sizes in child order, and their expected
// rectangles.
struct LayoutCase {
    const char* name;
    const char* sheet; // rules for ".box" (the container) and ".c0", ".c1"... (its children)
    std::vector<Size> preferred;
    std::vector<Rect> expected; // {x, y, width, height} of each child after pack
};

// Formats a rectangle as "x,y wxh", so a mismatch shows the whole rectangle in one message.
std::string describe(const Rect& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x"
        + std::to_string(r.height);
}

struct LaidOut {
    ComponentPtr<Panel> box;
    std::vector<ComponentPtr<FixedWidget>> children;
};

// Installs the sheet, then makes a panel classed box with children classed c0, c1 and so on, in
// order, and packs it. The class names must match the sheet's selectors.
LaidOut build(const LayoutCase& c)
{
    useStyleSheet(c.sheet);
    LaidOut out;
    out.box = makeComponent<Panel>(nullptr, "", "box");
    for (size_t i = 0; i < c.preferred.size(); ++i) {
        const std::string index = std::to_string(i);
        out.children.push_back(makeComponent<FixedWidget>(out.box.get(), "", "c" + index, c.preferred[i]));
    }
    out.box->pack();
    return out;
}

class LayoutTable : public ::testing::TestWithParam<LayoutCase> {
protected:
    // Clears the global rule store so one case's rules do not reach the next case.
    void TearDown() override { StyleRuleStore::instance().clear(); }
};

TEST_P(LayoutTable, PlacesChildren)
{
    const LayoutCase& c = GetParam();
    LaidOut laid = build(c);
    ASSERT_EQ(laid.children.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
        FixedWidget& child = *laid.children[i];
        // Position comes from getX and getY, and size from the rectangle.
        Rect actual { child.getX(), child.getY(), child.getRect().width, child.getRect().height };
        EXPECT_EQ(describe(actual), describe(c.expected[i])) << "child " << i;
    }
}

// Every expected rectangle in the table assumes this fixed 100x100 container.
const char* const BoxFixed = "width: 100px; height: 100px;";

// Wraps a layout spec and extra declarations into one .box rule that carries the fixed size.
std::string box(const char* layout, const char* extra = "")
{
    return std::string(".box { ") + BoxFixed + " layout: " + layout + "; " + extra + " }\n";
}

// Kept alive for the test parameters.
const std::string GridCols2 = box("GridLayout { cols: 2; gap-col: 5px; }");
// With vertical set, two rows fill each column before the next column starts, so child 2 opens a
// column at x 10+5 = 15.
const std::string GridRows2Vertical = box("GridLayout { rows: 2; vertical: 1; }");
// With neither rows nor cols the grid is one column. Steps of 20 under 10px children show a 10px
// default row gap.
const std::string GridOneColumn = box("GridLayout { }");
// Here 40+5+40 = 85 fits in 100 and a third child would not, so the third starts a line at y 20.
const std::string FlowBreaking = box("FlowLayout { single-line: 0; gap-col: 5px; }");
// Flow is single-line by default, so the third child sits at x 90 and runs past the 100px box.
const std::string FlowSingle = box("FlowLayout { gap-col: 5px; }");
// flow-dir 2 runs right to left: 100-20 = 80, then 80-5-20 = 55.
const std::string FlowRightToLeft = box("FlowLayout { flow-dir: 2; gap-col: 5px; }");
// Three 30px children leave 10px. Springs of 1 share it, giving gaps of 3 after the first two (x
// 33 and 66).
const std::string FlowSprings = box("FlowLayout { gap-col: 0; }") + ".c0 { spring-right: 1; } .c1 { spring-right: 1; } .c2 { spring-right: 1; }";
// Flow puts all 80 spare pixels before the lone child (x 80); over layout does not move it.
const std::string FlowSpringLeft = box("FlowLayout { }") + ".c0 { spring-left: 1; }";
const std::string OverSpringLeft = box("OverLayout { }") + ".c0 { spring-left: 1; }";
// A 32px left margin shifts a flow child; over and grid children instead get a rectangle 20+32 =
// 52 wide at x 0.
const std::string FlowMargin = box("FlowLayout { }") + ".c0 { margin-left: 32px; }";
const std::string OverMargin = box("OverLayout { }") + ".c0 { margin-left: 32px; }";
const std::string GridMargin = box("GridLayout { }") + ".c0 { margin-left: 32px; }";
// Absolute offsets start at the padded origin, 3+10 = 13 and 4+20 = 24, and take no slot, so c1
// lays out at the padding corner 3,4 in all three layouts.
const char* const Absolute = ".c0 { position: @position-absolute; left: 10px; top: 20px; }";
const std::string PaddedBox = "padding-left: 3px; padding-top: 4px;";
const std::string FlowAbsolute = box("FlowLayout { }", PaddedBox.c_str()) + Absolute;
const std::string OverAbsolute = box("OverLayout { }", PaddedBox.c_str()) + Absolute;
const std::string GridAbsolute = box("GridLayout { }", PaddedBox.c_str()) + Absolute;
const std::string FlowStretchLine = box("FlowLayout { align-line: 3; gap-col: 0; }");
const std::string FlowCentreLine = box("FlowLayout { align-line: 1; align-col: 1; gap-col: 0; }");
// Negative springs on both far sides make the child fill the box, 100x100.
const std::string OverFill = box("OverLayout { }") + ".c0 { spring-right: -1; spring-bottom: -1; }";
// Centring 21 in 100 gives x 39, leaving the odd pixel on the far side; y is (100-10)/2 = 45.
const std::string OverCentre = box("OverLayout { align-hor: 1; align-ver: 1; }");
// align-hor 3 stretches to 100 wide, and align-ver 2 puts the child at the bottom, y 90.
const std::string OverStretch = box("OverLayout { align-hor: 3; align-ver: 2; }");
// Columns are 30 and 20 wide and rows 30 and 6 high. c0 (10x10) is centred and bottom-aligned in
// its 30x30 cell at 10,20.
const std::string GridAlignedCells
    = box("GridLayout { cols: 2; gap-col: 0; gap-row: 0; align-hor: 1; align-ver: 2; }");
// flow-dir 1 runs top down: 60, gap 5, then 30 reaches 95. c2 (40 high) wraps to a column at x
// 20+2 = 22, the widest child of the first column plus gap-line.
const std::string FlowVertical = box("FlowLayout { flow-dir: 1; single-line: 0; gap-col: 5px; gap-line: 2px; }");
// flow-dir 3 runs bottom up: 100-30 = 70, then 70-20 = 50.
const std::string FlowBottomUp = box("FlowLayout { flow-dir: 3; gap-col: 0; }");
// c1's negative springs grow it over the rest of the line, 100-10 = 90 wide, and to the line
// height of 10.
const std::string FlowSpringGrow = box("FlowLayout { gap-col: 0; }") + ".c1 { spring-right: -1; spring-bottom: -1; }";
const std::string FlowMaxLine = box("FlowLayout { maximize-line-height: 1; align-line: 2; }");
// An int-max column count must not overflow, and both children still share the first row.
const std::string GridHugeCols = box("GridLayout { cols: 2147483647; gap-col: 0; }");
// Stretching fills the 50px column, but c0's max-width holds it at 30.
const std::string GridMaxWidth = box("GridLayout { align-hor: 3; }") + ".c0 { max-width: 30px; }";

// In the two-column grid the columns are the widest children, 30 and 20, so column 1 starts at
// 30+5 = 35. Rows are 10, 8 and 7 high with the 10px default gap, giving y 0, 20 and 38.
INSTANTIATE_TEST_SUITE_P(Layouts, LayoutTable,
    ::testing::Values(
        LayoutCase { "grid of two columns, five children", GridCols2.c_str(),
            { { 10, 10 }, { 20, 5 }, { 30, 8 }, { 5, 5 }, { 7, 7 } },
            { { 0, 0, 10, 10 }, { 35, 0, 20, 5 }, { 0, 20, 30, 8 }, { 35, 20, 5, 5 }, { 0, 38, 7, 7 } } },
        LayoutCase { "vertical grid of two rows fills columns", GridRows2Vertical.c_str(),
            { { 10, 10 }, { 10, 10 }, { 10, 10 }, { 10, 10 }, { 10, 10 } },
            { { 0, 0, 10, 10 }, { 0, 20, 10, 10 }, { 15, 0, 10, 10 }, { 15, 20, 10, 10 }, { 30, 0, 10, 10 } } },
        LayoutCase { "grid without rows or cols is one column", GridOneColumn.c_str(),
            { { 10, 10 }, { 20, 10 }, { 5, 10 } }, { { 0, 0, 10, 10 }, { 0, 20, 20, 10 }, { 0, 40, 5, 10 } } },
        LayoutCase { "flow breaks lines that do not fit", FlowBreaking.c_str(), { { 40, 10 }, { 40, 10 }, { 40, 10 } },
            { { 0, 0, 40, 10 }, { 45, 0, 40, 10 }, { 0, 20, 40, 10 } } },
        LayoutCase { "single-line flow overflows", FlowSingle.c_str(), { { 40, 10 }, { 40, 10 }, { 40, 10 } },
            { { 0, 0, 40, 10 }, { 45, 0, 40, 10 }, { 90, 0, 40, 10 } } },
        LayoutCase { "flow right to left", FlowRightToLeft.c_str(), { { 20, 10 }, { 20, 10 } },
            { { 80, 0, 20, 10 }, { 55, 0, 20, 10 } } },
        LayoutCase { "flow springs carry the remainder", FlowSprings.c_str(), { { 30, 10 }, { 30, 10 }, { 30, 10 } },
            { { 0, 0, 30, 10 }, { 33, 0, 30, 10 }, { 66, 0, 30, 10 } } },
        LayoutCase { "flow spring-left moves the item", FlowSpringLeft.c_str(), { { 20, 10 } }, { { 80, 0, 20, 10 } } },
        LayoutCase { "over spring-left does not move it", OverSpringLeft.c_str(), { { 20, 10 } }, { { 0, 0, 20, 10 } } },
        LayoutCase { "flow margin shifts", FlowMargin.c_str(), { { 20, 10 } }, { { 32, 0, 20, 10 } } },
        LayoutCase { "over margin widens", OverMargin.c_str(), { { 20, 10 } }, { { 0, 0, 52, 10 } } },
        LayoutCase { "grid margin widens", GridMargin.c_str(), { { 20, 10 } }, { { 0, 0, 52, 10 } } },
        LayoutCase { "flow absolute child", FlowAbsolute.c_str(), { { 5, 5 }, { 8, 8 } },
            { { 13, 24, 5, 5 }, { 3, 4, 8, 8 } } },
        LayoutCase { "over absolute child", OverAbsolute.c_str(), { { 5, 5 }, { 8, 8 } },
            { { 13, 24, 5, 5 }, { 3, 4, 8, 8 } } },
        LayoutCase { "grid absolute child takes no cell", GridAbsolute.c_str(), { { 5, 5 }, { 8, 8 } },
            { { 13, 24, 5, 5 }, { 3, 4, 8, 8 } } },
        LayoutCase { "align-line 3 stretches to the line", FlowStretchLine.c_str(), { { 10, 10 }, { 10, 20 }, { 10, 5 } },
            { { 0, 0, 10, 20 }, { 10, 0, 10, 20 }, { 20, 0, 10, 20 } } },
        LayoutCase { "flow centred in line and column", FlowCentreLine.c_str(), { { 10, 10 }, { 10, 20 } },
            { { 40, 5, 10, 10 }, { 50, 0, 10, 20 } } },
        LayoutCase { "over negative springs fill", OverFill.c_str(), { { 20, 10 } }, { { 0, 0, 100, 100 } } },
        LayoutCase { "over centres", OverCentre.c_str(), { { 21, 10 } }, { { 39, 45, 21, 10 } } },
        LayoutCase { "over stretches and aligns to the end", OverStretch.c_str(), { { 20, 10 } },
            { { 0, 90, 100, 10 } } },
        LayoutCase { "grid aligns in cells", GridAlignedCells.c_str(), { { 10, 10 }, { 20, 30 }, { 30, 6 } },
            { { 10, 20, 10, 10 }, { 30, 0, 20, 30 }, { 0, 30, 30, 6 } } },
        LayoutCase { "vertical flow breaks columns", FlowVertical.c_str(), { { 10, 60 }, { 20, 30 }, { 10, 40 } },
            { { 0, 0, 10, 60 }, { 0, 65, 20, 30 }, { 22, 0, 10, 40 } } },
        LayoutCase { "flow bottom to top", FlowBottomUp.c_str(), { { 10, 30 }, { 10, 20 } },
            { { 0, 70, 10, 30 }, { 0, 50, 10, 20 } } },
        LayoutCase { "flow negative springs grow", FlowSpringGrow.c_str(), { { 10, 10 }, { 20, 5 } },
            { { 0, 0, 10, 10 }, { 10, 0, 90, 10 } } },
        LayoutCase { "maximized single line spans the cross length", FlowMaxLine.c_str(), { { 10, 10 } },
            { { 0, 90, 10, 10 } } },
        LayoutCase { "grid with a huge column count", GridHugeCols.c_str(), { { 10, 10 }, { 20, 10 } },
            { { 0, 0, 10, 10 }, { 10, 0, 20, 10 } } },
        LayoutCase { "max-width bounds a stretched child", GridMaxWidth.c_str(), { { 10, 10 }, { 50, 10 } },
            { { 0, 0, 30, 10 }, { 0, 20, 50, 10 } } }),
    [](const ::testing::TestParamInfo<LayoutCase>& info) {
        // gtest accepts only letters, digits and underscores in parameter names, so every other
        // character becomes '_'.
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return name;
    });

// Each case owns its sheet string, because the table below builds sheets inline instead of
// pointing at globals.
struct PreferredCase {
    const char* name;
    std::string sheet;
    std::vector<Size> preferred;
    Size expected;
};

class LayoutPreferredSize : public ::testing::TestWithParam<PreferredCase> {
protected:
    void TearDown() override { StyleRuleStore::instance().clear(); }
};

// The container has no fixed size, so it takes its layout's preferred size (plus its insets).
TEST_P(LayoutPreferredSize, SizesTheContainer)
{
    const PreferredCase& c = GetParam();
    // No child rectangles are expected; only the box size is checked.
    LaidOut laid = build({ c.name, c.sheet.c_str(), c.preferred, {} });
    Size actual { laid.box->getRect().width, laid.box->getRect().height };
    EXPECT_EQ(actual.width, c.expected.width);
    EXPECT_EQ(actual.height, c.expected.height);
}

// Grid: 30+5+20 = 55 wide, and 10+8+7 plus two 10px gaps = 45 high. Padding adds 2 to the 20px
// width and 3 to the 30px height. Flow lines are 10+4+12 = 26 high. With max-width the height of
// 12 shows one line with only the width clamped to 50. The absolute child at 40,5 widens the box
// to 50x15 unless excluded. Over union reaches 5+10 by 30+10.
INSTANTIATE_TEST_SUITE_P(Layouts, LayoutPreferredSize,
    ::testing::Values(
        PreferredCase { "grid", ".box { layout: GridLayout { cols: 2; gap-col: 5px; }; }",
            { { 10, 10 }, { 20, 5 }, { 30, 8 }, { 5, 5 }, { 7, 7 } }, { 55, 45 } },
        PreferredCase { "grid with padding", ".box { layout: GridLayout { }; padding-left: 2px; padding-bottom: 3px; }",
            { { 10, 10 }, { 20, 10 } }, { 22, 33 } },
        PreferredCase { "flow lines", ".box { layout: FlowLayout { single-line: 0; gap-line: 4px; }; width: 50px; }",
            { { 30, 10 }, { 30, 12 } }, { 50, 26 } },
        PreferredCase { "bounded by max-width", ".box { layout: FlowLayout { single-line: 0; }; max-width: 50px; }",
            { { 30, 10 }, { 30, 12 } }, { 50, 12 } },
        PreferredCase { "flow with absolute child", ".box { layout: FlowLayout { }; } .c1 { position: @position-absolute; left: 40px; top: 5px; }",
            { { 10, 10 }, { 10, 10 } }, { 50, 15 } },
        PreferredCase { "flow excluding absolute children", ".box { layout: FlowLayout { exclude-abs-children: 1; }; } .c1 { position: @position-absolute; left: 40px; }",
            { { 10, 10 }, { 10, 10 } }, { 10, 10 } },
        PreferredCase { "over union", ".box { layout: OverLayout { }; } .c1 { position: @position-absolute; left: 5px; top: 30px; }",
            { { 20, 10 }, { 10, 10 } }, { 20, 40 } }),
    [](const ::testing::TestParamInfo<PreferredCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return name;
    });

TEST(LayoutShares, SpringSharesSplitInProportion)
{
    // The 10 spare pixels split by spring magnitudes 1 and 2: the positive spring's gap gets 3,
    // and the negative spring's growth gets 7.
    SpringShares s = shareSprings(10, 1, -2);
    EXPECT_EQ(s.gap1, 3);
    EXPECT_EQ(s.grow1, 0);
    EXPECT_EQ(s.grow2, 7);
    EXPECT_EQ(s.gap2, 0);
    SpringShares none = shareSprings(10, 0, 0);
    // With no springs nothing is shared out.
    EXPECT_EQ(none.gap1 + none.gap2 + none.grow1 + none.grow2, 0);
}

TEST(LayoutShares, GridPastTheMeasuredCellsStaysBounded)
{
    // One column of 300 1x1 children with no row gap.
    useStyleSheet(".box { layout: GridLayout { gap-row: 0; }; }");
    auto box = makeComponent<Panel>(nullptr, "", "box");
    std::vector<ComponentPtr<FixedWidget>> children;
    for (int i = 0; i < 300; ++i)
        children.push_back(makeComponent<FixedWidget>(box.get(), "", "c", Size { 1, 1 }));
    box->pack();
    // The box stops at 256 high. Child 255 sits at y 255, and every later child lands at y 256
    // with its 1px height kept.
    EXPECT_EQ(box->getRect().height, 256);
    EXPECT_EQ(children[255]->getY(), 255);
    EXPECT_EQ(children[299]->getY(), 256);
    EXPECT_EQ(children[299]->getRect().height, 1);
    // No fixture here, so the rules are cleared by hand.
    StyleRuleStore::instance().clear();
}


// Sheets may give any 32-bit value. Packing with values at the limits must stay free of overflow
// (the sanitizers trap it) and saturate rather than wrap.
constexpr int32_t Max = std::numeric_limits<int32_t>::max();
constexpr int32_t Min = std::numeric_limits<int32_t>::min();

// One extreme case: a sheet with tokens already replaced, child sizes, and what the packed result
// must satisfy.
struct ExtremeCase {
    const char* name;
    std::string sheet;
    std::vector<Size> preferred;
    bool nonNegative; // no negative length in the sheet: no size comes out negative
    Size expectedBox { -1, -1 }; // the container's packed size, when checked
};

class LayoutExtremes : public ::testing::TestWithParam<ExtremeCase> {
protected:
    void TearDown() override { StyleRuleStore::instance().clear(); }
};

TEST_P(LayoutExtremes, SaturateWithoutOverflow)
{
    const ExtremeCase& c = GetParam();
    LaidOut laid = build({ c.name, c.sheet.c_str(), c.preferred, {} });
    const Rect& box = laid.box->getRect();
    // A width of -1 marks a case whose box size is not checked.
    if (c.expectedBox.width != -1) {
        EXPECT_EQ(box.width, c.expectedBox.width);
        EXPECT_EQ(box.height, c.expectedBox.height);
    }
    if (c.nonNegative) {
        EXPECT_GE(box.width, 0);
        EXPECT_GE(box.height, 0);
        for (size_t i = 0; i < laid.children.size(); ++i) {
            EXPECT_GE(laid.children[i]->getRect().width, 0) << "child " << i;
            EXPECT_GE(laid.children[i]->getRect().height, 0) << "child " << i;
        }
    }
    // Client area, repacking, focus search and centring over the extreme rectangles.
    Rect client = laid.box->getClientArea();
    (void)client;
    // Repacks within the largest and smallest bounds and then runs focus search and centring, so
    // more arithmetic runs over the extreme rectangles; the results are discarded.
    laid.box->packWithin({ Max, Max });
    laid.box->packWithin({ Min, Min });
    for (auto& child : laid.children) {
        (void)child->findInDirection(1, 0);
        (void)child->findInDirection(0, -1);
        child->centerInParent();
    }
}

// Replaces each MAX and MIN token with the decimal 32-bit limit. The search resumes where the
// replacement starts, and its digits contain neither token.
std::string limits(const char* text)
{
    std::string out = text;
    for (auto [key, value] : { std::pair { std::string("MAX"), std::to_string(Max) },
             std::pair { std::string("MIN"), std::to_string(Min) } }) {
        for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at))
            out.replace(at, key.size(), value);
    }
    return out;
}

// c0 sized at either limit; later sheets combine these with layout extremes.
const std::string HugeChild = ".c0 { width: MAXpx; height: MAXpx; }";
const std::string NegativeChild = ".c0 { width: MINpx; height: MINpx; }";
const std::string HugeMargins = ".c0 { margin-left: MAXpx; margin-right: MAXpx; margin-top: MAXpx; margin-bottom: MAXpx; }";
const std::string NegativeMargins = ".c0 { margin-left: MINpx; margin-right: MINpx; margin-top: MINpx; margin-bottom: MINpx; }";
// Springs at both limits on opposite sides, so positive and negative springs meet in one share.
const std::string LimitSprings = ".c0 { spring-left: MAX; spring-right: MIN; spring-top: MIN; spring-bottom: MAX; } "
                                 ".c1 { spring-left: MIN; spring-right: MIN; spring-top: MAX; spring-bottom: MAX; }";
// A min larger than any room, a max below zero, and for c2 min and max at the top over a negative
// width.
const std::string LimitMinMax = ".c0 { min-width: MAXpx; min-height: MAXpx; } .c1 { max-width: MINpx; max-height: MINpx; } "
                                ".c2 { min-width: MAXpx; max-width: MAXpx; width: MINpx; }";
// Absolute children offset and sized at opposite limits.
const std::string AbsoluteAtLimits = ".c0 { position: @position-absolute; left: MAXpx; top: MINpx; width: MAXpx; } "
                                     ".c1 { position: @position-absolute; left: MINpx; top: MAXpx; height: MAXpx; }";
const std::string HugePadding = "padding-left: MAXpx; padding-right: MAXpx; padding-top: MAXpx; padding-bottom: MAXpx;";
const std::string NegativePadding = "padding-left: MINpx; padding-right: MINpx; padding-top: MINpx; padding-bottom: MINpx;";

// Builds one sheet: the box rule with its layout and extras, then the child rules, with tokens
// replaced.
std::string sheet(const std::string& layout, const std::string& children, const std::string& boxExtra = "")
{
    return limits((".box { layout: " + layout + "; " + boxExtra + " } " + children).c_str());
}

const std::vector<Size> Three { { 10, 10 }, { 20, 5 }, { 30, 8 } };
// Preferred sizes at int max, so sums of sizes alone would overflow.
const std::vector<Size> HugeThree { { Max, Max }, { Max, Max }, { Max, Max } };

// Where every length is non-negative and a box size is given, the box must saturate at Max and not
// wrap. For example, two huge cells plus a huge gap still come out exactly Max wide.
INSTANTIATE_TEST_SUITE_P(Layouts, LayoutExtremes,
    ::testing::Values(
        ExtremeCase { "grid of huge cells and gaps", sheet("GridLayout { cols: 2; gap-col: MAXpx; gap-row: MAXpx; }", HugeChild),
            Three, true, { Max, Max } },
        ExtremeCase { "grid of huge preferred sizes", sheet("GridLayout { cols: 3; }", ""), HugeThree, true, { Max, Max } },
        ExtremeCase { "grid with negative gaps", sheet("GridLayout { cols: 2; gap-col: MINpx; gap-row: MINpx; }", HugeChild),
            Three, false },
        ExtremeCase { "grid stretching negative children", sheet("GridLayout { cols: 2; align-hor: 3; align-ver: 1; }", NegativeChild + HugeMargins),
            Three, false },
        ExtremeCase { "grid with springs at the limits", sheet("GridLayout { cols: 2; align-hor: 3; }", LimitSprings, "width: MAXpx; height: MAXpx;"),
            Three, true, { Max, Max } },
        ExtremeCase { "flow lines of huge gaps", sheet("FlowLayout { single-line: 0; gap-col: MAXpx; gap-line: MAXpx; }", HugeMargins),
            HugeThree, true, { Max, Max } },
        ExtremeCase { "flow with negative gaps and margins", sheet("FlowLayout { single-line: 0; gap-col: MINpx; gap-line: MINpx; }", NegativeMargins),
            Three, false },
        ExtremeCase { "flow springs at the limits", sheet("FlowLayout { gap-col: 0; align-line: 3; }", LimitSprings, "width: MAXpx; height: MAXpx;"),
            Three, true, { Max, Max } },
        ExtremeCase { "flow right to left at the limits", sheet("FlowLayout { flow-dir: 2; gap-col: MAXpx; align-col: MAX; }", HugeChild, "width: MAXpx;"),
            Three, true },
        ExtremeCase { "flow bottom up at the limits", sheet("FlowLayout { flow-dir: 3; single-line: 0; gap-col: MINpx; align-col: MIN; align-line: MAX; }", NegativeChild, "height: MAXpx;"),
            HugeThree, false },
        ExtremeCase { "flow maximised line", sheet("FlowLayout { maximize-line-height: 1; align-line: 2; gap-line: MAXpx; }", HugeChild + LimitSprings, "height: MINpx;"),
            Three, false },
        ExtremeCase { "flow absolute children", sheet("FlowLayout { }", AbsoluteAtLimits), Three, false },
        ExtremeCase { "over huge margins and springs", sheet("OverLayout { align-hor: 1; align-ver: 3; }", HugeMargins + LimitSprings),
            HugeThree, true, { Max, Max } },
        ExtremeCase { "over negative margins", sheet("OverLayout { align-hor: 2; align-ver: 2; }", NegativeMargins, "width: MAXpx; height: MAXpx;"),
            HugeThree, false },
        ExtremeCase { "over minimum and maximum sizes", sheet("OverLayout { align-hor: 3; }", LimitMinMax), Three, false },
        ExtremeCase { "over absolute children", sheet("OverLayout { }", AbsoluteAtLimits), Three, false },
        ExtremeCase { "grid absolute children", sheet("GridLayout { }", AbsoluteAtLimits), Three, false },
        ExtremeCase { "huge padding", sheet("GridLayout { }", HugeChild, HugePadding), Three, true, { Max, Max } },
        ExtremeCase { "negative padding", sheet("FlowLayout { }", HugeChild, NegativePadding), HugeThree, false },
        ExtremeCase { "huge padding in a fixed box", sheet("OverLayout { align-hor: 1; align-ver: 1; }", LimitSprings, HugePadding + "width: MAXpx; height: 10px;"),
            Three, false }),
    [](const ::testing::TestParamInfo<ExtremeCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return name;
    });

}
