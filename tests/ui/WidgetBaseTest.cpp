// The widget base: sizing from style properties, packing and placing, stacking, keyboard focus
// movement, tool tips and event posting.
#include "core/ActionListener.h"
#include "core/ChangeListener.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "raster3d/Canvas.h"
#include "tests/support/image/PixelOracle.h"
#include "tests/support/ui/ScreenFakes.h"
#include "tests/support/ui/WidgetFixtures.h"
#include "ui/KeyCommandMap.h"
#include "ui/Panel.h"
#include "ui/StyleRuleStore.h"
#include "ui/ToolTip.h"

#include <gtest/gtest.h>

using namespace ruvo::qiv;
using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::Rect;
using ruvo::imagecompo::makeComponent;
using ruvo::qiv::test::FixedWidget;
using ruvo::qiv::test::FocusWidget;
using ruvo::qiv::test::keyEvent;
using ruvo::qiv::test::useDefaultKeys;
using ruvo::qiv::test::useStyleSheet;

namespace {

// TearDown empties the global StyleRuleStore and pumps pending messages so that rules and posted
// events from one test do not reach the next; FocusMoves calls this SetUp before its own.
class WidgetBase : public ::testing::Test {
protected:
    void SetUp() override { useDefaultKeys(); }
    void TearDown() override
    {
        StyleRuleStore::instance().clear();
        ruvo::test::pumpMessages();
    }

    // A 300 x 200 parent with one child of class "w" whose preferred size is preferred.
    Size sizeIn(const char* rule, Size preferred = { 7, 9 })
    {
        // The parent is packed before the child exists, so its 300 x 200 rect is what the child's
        // percentages refer to, e.g. width 50% gives 150.
        useStyleSheet(std::string(".parent { width: 300px; height: 200px; } .w { ") + rule + " }");
        auto parent = makeComponent<Panel>(nullptr, "", "parent");
        parent->pack();
        auto w = makeComponent<FixedWidget>(parent.get(), "", "w", preferred);
        w->pack();
        return { w->getRect().width, w->getRect().height };
    }
};

TEST_F(WidgetBase, SizingFromProperties)
{
    // Expected sizes follow from the 300 x 200 parent and the 7 x 9 preferred size: max-width wins
    // over a larger min-width (100, not 200), min-height 10% of 200 gives 20, and a value without
    // a unit or @auto leaves the preferred value.
    struct Case {
        const char* rule;
        Size expected;
    } cases[] = {
        { "width: 50%;", { 150, 9 } },
        { "width: 50%; max-width: 100px;", { 100, 9 } },
        { "width: 50%; min-width: 200px; max-width: 100px;", { 100, 9 } },
        { "min-width: 20px; min-height: 10%;", { 20, 20 } },
        { "height: 20;", { 7, 9 } }, // a plain number is not a length
        { "height: @auto; width: 3px;", { 3, 9 } },
        { "width: 10%; height: 50%;", { 30, 100 } },
        { "padding-left: 5px;", { 7, 9 } }, // the preferred size of a leaf is its own business
    };
    for (const Case& c : cases) {
        Size s = sizeIn(c.rule);
        EXPECT_EQ(s.width, c.expected.width) << c.rule;
        EXPECT_EQ(s.height, c.expected.height) << c.rule;
    }
}

TEST_F(WidgetBase, FixedSizeNeverAsksThePreferredSize)
{
    useStyleSheet(".w { width: 30px; height: 20px; } .v { width: 30px; }");
    auto w = makeComponent<FixedWidget>(nullptr, "", "w", Size { 5, 5 });
    w->pack();
    // With both width and height fixed the preferred size is never requested and one layout runs;
    // v fixes only the width, so its height costs exactly one request.
    EXPECT_EQ(w->preferredRequests, 0);
    EXPECT_EQ(w->getRect().width, 30);
    EXPECT_EQ(w->layouts, 1);
    auto v = makeComponent<FixedWidget>(nullptr, "", "v", Size { 5, 5 });
    v->pack();
    EXPECT_EQ(v->preferredRequests, 1);
}

TEST_F(WidgetBase, WithoutParentPacksWithin640x480)
{
    useStyleSheet(".w { width: 50%; height: 50%; }");
    auto w = makeComponent<FixedWidget>(nullptr, "", "w");
    w->pack();
    // Without a parent the available area is 640 x 480, so 50% gives 320 x 240 and
    // getLastAvailable reports that area.
    EXPECT_EQ(w->getRect().width, 320);
    EXPECT_EQ(w->getRect().height, 240);
    EXPECT_EQ(w->getLastAvailable(), (Size { 640, 480 }));
}

TEST_F(WidgetBase, ZIndexPutsTheLargerInFront)
{
    useStyleSheet(".a { z-index: 2; } .b { z-index: 1; } .c { z-index: 2px; }");
    auto parent = makeComponent<Panel>(nullptr, "", "");
    auto a = makeComponent<FixedWidget>(parent.get(), "", "a");
    auto b = makeComponent<FixedWidget>(parent.get(), "", "b");
    auto c = makeComponent<FixedWidget>(parent.get(), "", "c");
    // A z-index of 2 becomes the z order -2; "2px" is not a plain number and leaves the default 0.
    EXPECT_EQ(a->getZOrder(), -2);
    EXPECT_EQ(c->getZOrder(), 0); // not a number
    // Children run back to front: c (0), then b (-1), then a (-2) in front.
    ASSERT_EQ(parent->getChildren().size(), 3u);
    EXPECT_EQ(parent->getChildren()[0], c.get());
    EXPECT_EQ(parent->getChildren()[2], a.get());
}

TEST_F(WidgetBase, CentringAndPlacing)
{
    useStyleSheet(".parent { width: 300px; height: 100px; } .w { width: 101px; height: 10px; }"
                  ".abs { position: @position-absolute; left: 10px; top: 10%; }"
                  ".rel { left: 5px; }");
    auto parent = makeComponent<Panel>(nullptr, "", "parent");
    parent->pack();
    auto w = makeComponent<FixedWidget>(parent.get(), "", "w");
    w->pack();
    // centerInParent puts the 101 x 10 widget at (100, 45): (300 - 101) / 2 = 99.5 comes out as
    // 100, and (100 - 10) / 2 = 45.
    w->centerInParent();
    EXPECT_EQ(w->getX(), 100);
    EXPECT_EQ(w->getY(), 45);

    auto abs = makeComponent<FixedWidget>(parent.get(), "", "abs");
    // For an absolutely positioned widget, left 10px and top 10% of the parent's height 100
    // override placeAt, giving (10, 10).
    abs->placeAt(50, 50);
    EXPECT_EQ(abs->getX(), 10);
    EXPECT_EQ(abs->getY(), 10);
    auto rel = makeComponent<FixedWidget>(parent.get(), "", "rel");
    // Without absolute positioning, left 5px is added to the placed x, 50 + 5 = 55, while y stays
    // 50.
    rel->placeAt(50, 50);
    EXPECT_EQ(rel->getX(), 55);
    EXPECT_EQ(rel->getY(), 50);
}

TEST_F(WidgetBase, ClientInsetsAddPaddingToBoundedBackground)
{
    useStyleSheet(".w { padding-left: 10%; padding-top: 2px; }");
    auto w = makeComponent<FixedWidget>(nullptr, "", "w", Size {}, Insets { 1, 2, 3, 1000000 });
    // The first two components add the widget's own insets to the padding: 1 + 10% of the 200
    // width = 21 and 2 + 2 = 4; the third stays 3 and the fourth, given as 1000000, comes back as
    // 0.
    Insets i = w->getClientInsets({ 200, 100 });
    EXPECT_EQ(i, (Insets { 21, 4, 3, 0 }));
    EXPECT_FALSE(w->hasBoundedBackgroundInsets());
}

// A root panel of 1000 x 1000 with focusable widgets placed by hand.
class FocusMoves : public WidgetBase {
protected:
    // add hands back a raw pointer while the ComponentPtr itself is kept in widgets for the
    // fixture's lifetime.
    ComponentPtr<Panel> root = makeComponent<Panel>(nullptr, "", "");
    std::vector<ComponentPtr<FocusWidget>> widgets;

    FocusWidget* add(ruvo::imagecompo::Component* parent, int32_t x, int32_t y, int32_t w = 20, int32_t h = 20)
    {
        auto widget = makeComponent<FocusWidget>(parent, "", "");
        widget->setSize(w, h);
        widget->setPosition(x, y);
        widgets.push_back(widget);
        return widget.get();
    }

    void SetUp() override
    {
        WidgetBase::SetUp();
        // The base SetUp runs first, then the root gets its 1000 x 1000 size.
        root->setSize(1000, 1000);
    }
};

TEST_F(FocusMoves, DirectionPrefersTheNearestAlongTheDirection)
{
    FocusWidget* start = add(root.get(), 0, 0);
    FocusWidget* lower = add(root.get(), 100, 300);
    FocusWidget* sameRow = add(root.get(), 200, 0);
    FocusWidget* below = add(root.get(), 0, 100); // not to the right
    start->requestFocus();
    // lower at (100, 300) wins over sameRow at (200, 0), so here the shorter distance along x
    // outweighs the offset in y, and below at (0, 100) is no candidate for Right.
    start->navigateByKey(keyEvent(39)); // Right
    EXPECT_TRUE(lower->hasFocus());
    EXPECT_FALSE(sameRow->hasFocus());
    EXPECT_EQ(lower->findFocusTarget(FocusDirection::Left), below);
    EXPECT_EQ(below->findFocusTarget(FocusDirection::Up), start);
    // Nothing lies above the top-left widget, so the search returns nullptr.
    EXPECT_EQ(start->findFocusTarget(FocusDirection::Up), nullptr);
}

TEST_F(FocusMoves, DisabledAndHiddenAreSkipped)
{
    FocusWidget* start = add(root.get(), 0, 0);
    FocusWidget* disabled = add(root.get(), 50, 0);
    auto hiddenPanel = makeComponent<Panel>(root.get(), "", "");
    hiddenPanel->setSize(1000, 1000);
    add(hiddenPanel.get(), 80, 0);
    FocusWidget* far = add(root.get(), 400, 0);
    // The disabled widget (x = 50) and the one in the hidden panel (x = 80) lie between start and
    // far on the same row, yet every search skips them.
    disabled->enabled = false;
    hiddenPanel->setVisible(false);
    EXPECT_EQ(start->findFocusTarget(FocusDirection::Right), far);
    EXPECT_EQ(UIComponent::findNextFocus(start), far);
    EXPECT_EQ(root->findFirstFocusable(), start);
    EXPECT_EQ(root->findLastFocusable(), far);
}

TEST_F(FocusMoves, DescendantsOfACandidateCompete)
{
    FocusWidget* start = add(root.get(), 0, 0);
    auto group = makeComponent<Panel>(root.get(), "", "");
    group->setSize(300, 300);
    group->setPosition(100, 0);
    FocusWidget* inner = add(group.get(), 0, 0);
    // The group panel only holds a focusable child; inner competes with the other candidates and
    // wins both Right and End, while Home from inner stays on inner.
    EXPECT_EQ(start->findFocusTarget(FocusDirection::Right), inner);
    EXPECT_EQ(start->findFocusTarget(FocusDirection::End), inner);
    EXPECT_EQ(inner->findFocusTarget(FocusDirection::Home), inner);
}

TEST_F(FocusMoves, NextAndPreviousCycleThroughTheTree)
{
    FocusWidget* a = add(root.get(), 0, 0);
    auto group = makeComponent<Panel>(root.get(), "", "");
    FocusWidget* b = add(group.get(), 0, 0);
    FocusWidget* c = add(group.get(), 0, 0);
    FocusWidget* d = add(root.get(), 0, 0);
    // Tree order is a, b, c, d with b and c reached inside group; next from the last wraps to the
    // first and previous from the first wraps to the last.
    EXPECT_EQ(UIComponent::findNextFocus(a), b);
    EXPECT_EQ(UIComponent::findNextFocus(b), c);
    EXPECT_EQ(UIComponent::findNextFocus(c), d);
    EXPECT_EQ(UIComponent::findNextFocus(d), a); // wraps at the root
    EXPECT_EQ(UIComponent::findPreviousFocus(b), a);
    EXPECT_EQ(UIComponent::findPreviousFocus(a), d);

    a->requestFocus();
    // Tab moves focus forward as findNextFocus does; with the extra arguments (Shift, per the
    // comment) it moves back.
    a->navigateByKey(keyEvent(9)); // Tab
    EXPECT_TRUE(b->hasFocus());
    b->navigateByKey(keyEvent(9, true, 1)); // Shift+Tab
    EXPECT_TRUE(a->hasFocus());
    d->navigateByKey(keyEvent(9)); // d has no focus: nothing moves
    EXPECT_TRUE(a->hasFocus());
}

// Focus marks painted: the root is painted into an 80 x 40 image; colours are 0xRRGGBB.
class FocusMarks : public FocusMoves {
protected:
    std::shared_ptr<ruvo::image::Image> paint()
    {
        // The expected rows read 0 where nothing was painted on this new 80 x 40 image.
        std::shared_ptr<ruvo::image::Image> target(ruvo::image::createImageBRGB(80, 40));
        ruvo::screen2d::Canvas canvas(target);
        ruvo::imagecompo::Component* start = nullptr;
        // The whole tree, focus marks included, is painted from the root onto this target.
        root->paint(canvas, &start);
        return target;
    }
    // Same 0xRRGGBB packing as rgbAt in the transform tests.
    static uint32_t rgb(const ruvo::image::Image& image, int32_t x, int32_t y)
    {
        auto p = ruvo::test::readPixel(image, x, y);
        return uint32_t(p.c[2]) << 16 | uint32_t(p.c[1]) << 8 | uint32_t(p.c[0]);
    }
    // A 20 x 20 widget of that class at (10, 10), covered by a grey child.
    FocusWidget* addCovered(const char* styleClass)
    {
        // The cover child fills the whole widget, so with withCover's grey background the widget's
        // inside reads 0x808080.
        auto widget = makeComponent<FocusWidget>(root.get(), "", styleClass);
        widget->setSize(20, 20);
        widget->setPosition(10, 10);
        widgets.push_back(widget);
        auto cover = makeComponent<Panel>(widget.get(), "", "cover");
        cover->setSize(20, 20);
        return widget.get();
    }
    static std::string withCover(const std::string& rules)
    {
        // Prepends a grey, borderless filled background for class cover to the given rules.
        return ".cover { background-shape: FilledRectShape { color: #ff808080; border-width: 0px; }; } " + rules;
    }
};

// The focus shape lies around the widget while the widget holds the focus and can take it; the
// widget and its children stay as they are. Rings of 2 px: outer red, middle green, inner blue.
TEST_F(FocusMarks, ShowAroundTheWidgetWhileFocused)
{
    useStyleSheet(withCover(".marked { focus-shape: FocusMarkShape { color-outer: #ffff0000; "
                            "color-middle: #ff00ff00; color-inner: #ff0000ff; ring-width: 2px; }; }"));
    // marked spans x and y 10..29; other exists so that focus can be moved away later.
    FocusWidget* marked = addCovered("marked");
    FocusWidget* other = add(root.get(), 50, 10);
    const auto unfocused = paint();
    EXPECT_EQ(rgb(*unfocused, 10, 10), 0x808080u);

    marked->requestFocus();
    ASSERT_TRUE(marked->showsFocusMark());
    const auto focused = paint();
    // Across the mark at y = 20: two pixels of each ring on either side, all outside the widget.
    const uint32_t row[] = { 0, 0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00, 0x0000FF, 0x0000FF, 0x808080 };
    for (int32_t i = 0; i < 8; ++i) {
        // From the left, x = 3 is untouched, 4..9 are the red, green and blue rings and x = 10 is
        // the grey widget; from the right the same sequence runs from x = 36 down to 29.
        EXPECT_EQ(rgb(*focused, 3 + i, 20), row[i]) << "left " << i;
        EXPECT_EQ(rgb(*focused, 36 - i, 20), row[i]) << "right " << i;
    }
    // Rows 4 and 35 lie in the outer red ring above and below the widget, 6 pixels out like the
    // sides.
    EXPECT_EQ(rgb(*focused, 20, 4), 0xFF0000u);
    EXPECT_EQ(rgb(*focused, 20, 35), 0xFF0000u);
    // Painting the mark must leave every pixel of the widget and its cover unchanged.
    for (int32_t y = 10; y < 30; ++y) {
        for (int32_t x = 10; x < 30; ++x)
            ASSERT_EQ(rgb(*focused, x, y), rgb(*unfocused, x, y)) << x << "," << y;
    }

    marked->enabled = false; // a widget that cannot take the focus shows no mark
    // x = 4 lies in the outer ring; 0 there means no mark was painted.
    EXPECT_EQ(rgb(*paint(), 4, 20), 0u);
    marked->enabled = true;
    other->requestFocus();
    EXPECT_FALSE(marked->showsFocusMark());
    EXPECT_EQ(rgb(*paint(), 4, 20), 0u);
}

// A sheet that gives no focus shape keeps the built-in mark (white, navy and white rings of one
// pixel around the widget); a mark whose inset is given lies that far outside the widget.
TEST_F(FocusMarks, SheetWithoutAMarkKeepsTheBuiltInOne)
{
    // The built-in mark's three 1 px rings occupy x = 7..9, 3 px outside the widget; inset 0 moves
    // them onto x = 10..12 over the widget's edge, and inset 4 with ring width 1 puts them at x =
    // 6..8.
    constexpr uint32_t white = 0xFFFFFF, navy = 0x102060, grey = 0x808080;
    const struct {
        const char* rules;
        uint32_t row[7]; // x = 6 to 12 at y = 20; the widget starts at x = 10
    } cases[] = {
        { "", { 0, white, navy, white, grey, grey, grey } },
        { ".marked { focus-shape: FocusMarkShape { inset: Insets { size: 0px; }; }; }",
            { 0, 0, 0, 0, white, navy, white } },
        { ".marked { focus-shape: FocusMarkShape { ring-width: 1px; inset: Insets { size: 4px; }; }; }",
            { white, navy, white, 0, grey, grey, grey } },
    };
    for (const auto& c : cases) {
        // Each case clears the store and, at its end, removes all children and the held pointers,
        // so every case paints one freshly styled widget.
        StyleRuleStore::instance().clear();
        useStyleSheet(withCover(c.rules));
        FocusWidget* marked = addCovered("marked");
        marked->requestFocus();
        const auto image = paint();
        for (int32_t i = 0; i < 7; ++i)
            EXPECT_EQ(rgb(*image, 6 + i, 20), c.row[i]) << c.rules << " x " << 6 + i;
        root->removeAllChildren();
        widgets.clear();
    }
}

// The mark's room outside the widget is repainted whenever the mark may go or come: the widget
// hides or moves while focused, or a widget that showed the mark can no longer take the focus and
// repaints itself.
TEST_F(FocusMarks, RoomIsRepaintedWhenTheMarkGoes)
{
    useStyleSheet("");
    // 97 and 26 are the 20 x 20 widget at (100, 100) grown by the built-in mark's 3 px on every
    // side.
    const Rect room { 97, 97, 26, 26 }; // a 20 x 20 widget at (100, 100) with the built-in mark
    // True only when some invalidated rectangle contains the whole room, not just part of it.
    auto covers = [&room](const ruvo::test::InvalidationRecorder& recorder) {
        for (const Rect& r : recorder.rects) {
            if (ruvo::imagecompo::rectContains(r, room))
                return true;
        }
        return false;
    };
    const struct {
        const char* change;
        void (*apply)(FocusWidget&);
    } cases[] = {
        { "hidden", [](FocusWidget& w) { w.setVisible(false); } },
        { "moved", [](FocusWidget& w) { w.setPosition(300, 300); } },
        { "disabled", [](FocusWidget& w) { w.enabled = false; w.invalidateRect(); } },
    };
    for (const auto& c : cases) {
        // Each case gets a fresh recorder root that logs invalidated rectangles; it is painted
        // once with w focused, then the log is cleared so only the change's invalidations are
        // checked.
        auto recorder = makeComponent<ruvo::test::InvalidationRecorder>();
        recorder->setSize(1000, 1000);
        recorder->setVisible(true);
        recorder->setFocusable(true);
        auto w = makeComponent<FocusWidget>(recorder.get(), "", "");
        w->setSize(20, 20);
        w->setPosition(100, 100);
        w->requestFocus();
        ASSERT_TRUE(w->showsFocusMark());
        std::shared_ptr<ruvo::image::Image> target(ruvo::image::createImageBRGB(400, 400));
        ruvo::screen2d::Canvas canvas(target);
        ruvo::imagecompo::Component* start = nullptr;
        recorder->paint(canvas, &start);
        recorder->rects.clear();
        c.apply(*w);
        EXPECT_TRUE(covers(*recorder)) << c.change;
    }
    // Once a paint has covered the room without a mark, a widget that cannot take the focus repaints
    // its own rectangle only.
    auto recorder = makeComponent<ruvo::test::InvalidationRecorder>();
    recorder->setSize(1000, 1000);
    recorder->setVisible(true);
    auto w = makeComponent<FocusWidget>(recorder.get(), "", "");
    w->setSize(20, 20);
    w->setPosition(100, 100);
    w->enabled = false;
    recorder->rects.clear();
    w->invalidateRect();
    // The widget was never focused and is disabled, so it invalidates exactly its own 20 x 20
    // rectangle and nothing of the room around it.
    ASSERT_EQ(recorder->rects.size(), 1u);
    EXPECT_EQ(recorder->rects[0], (Rect { 100, 100, 20, 20 }));
}

TEST_F(WidgetBase, KeysAreTestedAsKeyCommands)
{
    auto w = makeComponent<FixedWidget>(nullptr, "", "");
    // Key codes 37 and 35 map to Left and End under the default map; with the second keyEvent
    // argument false the same code yields None.
    EXPECT_EQ(w->keyToDirection(keyEvent(37)), FocusDirection::Left);
    EXPECT_EQ(w->keyToDirection(keyEvent(35)), FocusDirection::End);
    EXPECT_EQ(w->keyToDirection(keyEvent(37, false)), FocusDirection::None);
    KeyCommandMap rebound = KeyCommandMap::getDefault();
    // Binding code 65 to Basic.DirLeft in a copy of the default map and making that copy current
    // turns 65 into a navigation key and a match for the command.
    rebound.addStroke(u"Basic.DirLeft", { 65, 0, true }); // A
    KeyCommandMap::setCurrent(rebound);
    EXPECT_TRUE(w->isNavigationKey(keyEvent(65)));
    EXPECT_TRUE(matchesKeyCommand(u"Basic.DirLeft", keyEvent(65)));
}

TEST_F(WidgetBase, ToolTipTextMakesATipAtTheRoot)
{
    useStyleSheet("#ok { tooltip-text: \"\x82\xA0\"; }");
    auto root = makeComponent<Panel>(nullptr, "", "");
    auto panel = makeComponent<Panel>(root.get(), "", "");
    auto w = makeComponent<FixedWidget>(panel.get(), "ok", "btn");
    ToolTip* tip = w->getToolTip();
    ASSERT_NE(tip, nullptr);
    // The tip's id and style class are the widget's id and class with "_ToolTipText" appended.
    EXPECT_EQ(tip->getId(), "ok_ToolTipText");
    EXPECT_EQ(tip->styleClass(), "btn_ToolTipText");
    EXPECT_EQ(tip->getText(), u"\u3042");
    // The tip is parented to the root, not to panel, the widget's own parent, and starts hidden.
    EXPECT_EQ(tip->getParent(), root.get());
    EXPECT_EQ(tip->getTarget(), w.get());
    EXPECT_FALSE(tip->isVisible());
    // Replacing the tip takes the old one out of the tree.
    w->setToolTipText(u"x");
    // The root then holds panel and the new tip only, so setToolTipText replaced the old tip
    // rather than adding a second.
    EXPECT_EQ(root->getChildren().size(), 2u);
    // The widget and panel are released before the root's children are removed.
    w.reset();
    panel.reset();
    root->removeAllChildren();
    EXPECT_TRUE(root->getChildren().empty());
}

TEST_F(WidgetBase, ToolTipsGetNoTipsOfTheirOwn)
{
    useStyleSheet("Fixed { tooltip-text: \"a\"; } ToolTip { tooltip-text: \"b\"; }");
    auto root = makeComponent<Panel>(nullptr, "", "");
    auto w = makeComponent<FixedWidget>(root.get(), "w", "");
    // Both rules match, but only the widget gets a tip; the rule aimed at tips gives the tip none,
    // so the root holds the widget and one tip.
    ASSERT_NE(w->getToolTip(), nullptr);
    EXPECT_EQ(w->getToolTip()->getToolTip(), nullptr);
    EXPECT_EQ(root->getChildren().size(), 2u);
}

// Logs each event as text so a test can check both which events arrived and in what order.
struct Recorder : ruvo::core::ChangeListener, ruvo::core::ActionListener {
    std::vector<std::string> log;
    void stateChanged(const ruvo::core::ChangeEvent& e) override
    {
        // Records e.what then e.value, e.g. "change 4 5".
        log.push_back("change " + std::to_string(e.what) + " " + std::to_string(e.value));
    }
    void actionPerformed(const ruvo::core::ActionEvent& e) override
    {
        // Only the first element of the command is logged.
        log.push_back("action " + std::to_string(e.command[0]));
    }
};

TEST_F(WidgetBase, EventsArePostedToEachListenerLater)
{
    Recorder a, b;
    // The null entry sits among the listeners; a and b each still receive the change exactly once.
    postChangeEvent({ &a, nullptr, &b }, { nullptr, 0, 4, 5 });
    postActionEvent({ &b }, { nullptr, 0, { 7, 0, 0 } });
    // Posting only queues the events: nothing is delivered until the message pump runs.
    EXPECT_TRUE(a.log.empty());
    ruvo::test::pumpMessages();
    EXPECT_EQ(a.log, (std::vector<std::string> { "change 4 5" }));
    // b gets the change before the action, in posting order.
    EXPECT_EQ(b.log, (std::vector<std::string> { "change 4 5", "action 7" }));
}

}
