// List box, drop-down list, scrollable panel and image label in a screen root.
#include "core/ChangeListener.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "tests/support/ui/ScreenFakes.h"
#include "tests/support/ui/WidgetFixtures.h"
#include "ui/DropDownList.h"
#include "ui/Frame.h"
#include "ui/ImageLabel.h"
#include "ui/ListBox.h"
#include "ui/Panel.h"
#include "ui/PushButton.h"
#include "ui/RadioButton.h"
#include "ui/ScreenInputComponent.h"
#include "ui/ScrollablePanel.h"
#include "ui/Scrollbar.h"
#include "ui/SliderBase.h"
#include "ui/StyleRuleStore.h"
#include "ui/TextLabel.h"

#include <gtest/gtest.h>

using namespace ruvo::qiv;
using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::makeComponent;
using ruvo::imagecompo::RoutedEventArgs;
using ruvo::imagecompo::ScreenInputComponent;
using ruvo::test::FakeScreen2D;
using ruvo::test::pumpMessages;

namespace {

using Log = std::vector<std::string>;

struct ListRecorder : ruvo::core::ChangeListener {
    Log log;
    void stateChanged(const ruvo::core::ChangeEvent& e) override
    {
        log.push_back(std::to_string(e.what) + " " + std::to_string(e.value));
    }
};

constexpr const char* Sheet = R"(
    ScrollTrack { view: ScrollTrackView { vertical: 1; }; }
    .-qiv-h-scrollbar-track { view: ScrollTrackView { vertical: 0; }; }
    Scrollbar { width: 16px; layout: FlowLayout { flow-dir: 1; gap-col: 0px; gap-line: 0px; align-line: 3; }; }
    .-qiv-scrollablepanel-hscroll { width: @auto; height: 16px; }
    .-qiv-v-scrollbar-up { width: 16px; height: 16px; }
    .-qiv-v-scrollbar-down { width: 16px; height: 16px; }
    .-qiv-v-scrollbar-track { spring-bottom: -1; }
    ListBox { width: 120px; height: 144px; layout: FlowLayout { flow-dir: 0; gap-col: 0px; gap-line: 0px; align-line: 3; single-line: 1; maximize-line-height: 1; }; }
    .-qiv-listbox-vscroll { height: 100%; }
    .-qiv-listbox-content { layout: FlowLayout { flow-dir: 1; gap-col: 0px; gap-line: 0px; }; }
    .-qiv-listbox-item-button { width: 100px; height: 18px; }
    .wide .-qiv-listbox-item-button { width: 200px; }
    .bar-first .-qiv-listbox-item-button { width: 200px; }
    ListBox.bar-first { layout: FlowLayout { flow-dir: 2; gap-col: 0px; gap-line: 0px; align-line: 3; single-line: 1; maximize-line-height: 1; }; }
    DropDownList { width: 120px; height: 20px; layout: FlowLayout { gap-col: 0px; }; }
    DropDownList.dd-wide { width: 180px; }
    .-qiv-dropdownlist-button { width: 20px; height: 20px; }
    .-qiv-dropdownlist-listbox { position: @position-absolute; }
    .fixed { width: 100px; height: 80px; }
    .-qiv-scrollablepanel-window { layout: OverLayout { }; }
    .half { image-width: 50%; image-opacity: 50%; }
    .plain { image-opacity: 128; }
)";

class ListWidgets : public ::testing::Test {
protected:
    std::shared_ptr<FakeScreen2D> screen = std::make_shared<FakeScreen2D>(400, 300);
    ComponentPtr<ScreenInputComponent> root = makeComponent<ScreenInputComponent>(screen);
    ListRecorder rec;

    void SetUp() override
    {
        ruvo::qiv::test::useDefaultKeys();
        ruvo::qiv::test::useStyleSheet(Sheet);
        root->setVisible(true);
        root->setFocusable(true);
    }
    void TearDown() override
    {
        root->removeAllChildren();
        pumpMessages();
        StyleRuleStore::instance().clear();
    }
    Log drain()
    {
        pumpMessages();
        return std::exchange(rec.log, {});
    }

    ComponentPtr<ListBox> listOf(int items)
    {
        auto list = makeComponent<ListBox>(root.get(), "", "");
        for (int i = 0; i < items; ++i)
            list->addItem(u"item");
        list->updateItems();
        return list;
    }
    // The end of the focus chain.
    ruvo::imagecompo::InputableComponent* focused() const
    {
        ruvo::imagecompo::InputableComponent* end = root.get();
        while (auto* next = end->getFocusedChild())
            end = next;
        return end;
    }
    static RoutedEventArgs wheel(ruvo::imagecompo::InputableComponent* source, int delta)
    {
        RoutedEventArgs args;
        args.event.source = source;
        args.event.wheelDelta = delta;
        args.sender = source;
        return args;
    }
};

}

TEST_F(ListWidgets, ListBoxScrollRangeAndWheel)
{
    auto list = listOf(20);
    ScrollTrack* track = list->getScrollbar()->getTrack();
    EXPECT_EQ(list->getRect().height, 144);
    EXPECT_EQ(track->getMaximum() - track->getMinimum(), 360);
    EXPECT_EQ(track->getExtent(), 144);
    EXPECT_EQ(track->getUnitIncrement(), 18);
    EXPECT_TRUE(track->getState().isEnabled());

    RoutedEventArgs down = wheel(list.get(), -120);
    list->wheelMoved(down);
    EXPECT_TRUE(down.handled);
    EXPECT_EQ(track->getValue(), 54);
    pumpMessages();
    EXPECT_EQ(list->getContent()->getY(), -54);
}

// Items wider than a list of fixed width: the scroll bar stays inside the list against the edge it
// stands at, where a click reaches it, and the content gives up the bar's width.
TEST_F(ListWidgets, ListBoxKeepsItsScrollBarInsideWhenItemsAreWider)
{
    struct Case {
        const char* styleClass;
        int32_t barX;
        int32_t contentX;
    };
    for (const Case& c : { Case { "wide", 104, 0 }, Case { "bar-first", 0, 16 } }) {
        SCOPED_TRACE(c.styleClass);
        auto list = makeComponent<ListBox>(root.get(), "", c.styleClass);
        for (int i = 0; i < 20; ++i)
            list->addItem(u"item");
        list->updateItems();
        list->setPosition(10, 20);
        Scrollbar* bar = list->getScrollbar();
        ScrollTrack* track = bar->getTrack();
        ASSERT_EQ(list->getRect().width, 120);
        EXPECT_EQ(list->getItem(0)->getRect().width, 200);
        EXPECT_EQ(bar->getX(), c.barX);
        EXPECT_EQ(bar->getRect().width, 16);
        EXPECT_EQ(bar->getRect().height, 144);
        EXPECT_EQ(list->getContent()->getX(), c.contentX);
        EXPECT_EQ(list->getContent()->getRect().width, 104);
        EXPECT_EQ(track->getMaximum() - track->getMinimum(), 360);

        // The bar's lower arrow, clicked where it shows, scrolls one item; a new layout keeps the place.
        const int32_t x = 10 + c.barX + 8;
        const int32_t y = 20 + 144 - 8;
        root->mouseMove(x, y, 0);
        pumpMessages();
        root->leftDown(x, y, 1, false);
        pumpMessages();
        root->leftUp(x, y, 0);
        pumpMessages();
        EXPECT_EQ(track->getValue(), 18);
        EXPECT_EQ(list->getContent()->getY(), -18);
        list->updateItems();
        EXPECT_EQ(bar->getX(), c.barX);
        EXPECT_EQ(list->getContent()->getY(), -18);
        root->removeChild(list.get());
    }
}

TEST_F(ListWidgets, ListBoxEnsureVisibleAndSelection)
{
    auto list = listOf(20);
    ScrollTrack* track = list->getScrollbar()->getTrack();
    list->ensureItemVisible(2, false);
    EXPECT_EQ(track->getValue(), 0);
    list->ensureItemVisible(10, false); // bottom 198 meets the view's bottom
    EXPECT_EQ(track->getValue(), 54);
    list->ensureItemVisible(1, false);
    EXPECT_EQ(track->getValue(), 18);

    list->addSelectionListener(&rec);
    list->setSelectedIndex(5);
    EXPECT_EQ(drain(), (Log { "1 5" }));
    EXPECT_EQ(list->getSelectedIndex(), 5);
    list->setSelectedIndex(99);
    EXPECT_EQ(drain(), Log {});

    list->insertTwoTextItem(0, u"left", u"right", true);
    EXPECT_EQ(list->getItemText(0), u"");
    EXPECT_EQ(list->getItemText(1), u"item");
    EXPECT_EQ(list->getItemText(100), u"");
}

TEST_F(ListWidgets, ListBoxRemovesItems)
{
    auto list = makeComponent<ListBox>(root.get(), "", "");
    for (char16_t c = u'a'; c < u'a' + 20; ++c)
        list->addItem(std::u16string(1, c));
    list->updateItems();
    list->addSelectionListener(&rec);
    list->setSelectedIndex(10);
    drain();

    list->removeItem(2, true); // before the selection: it moves up
    list->removeItem(40, true);
    EXPECT_EQ(drain(), (Log { "1 9" }));
    EXPECT_EQ(list->getItemCount(), 19);
    EXPECT_EQ(list->getContent()->getChildren().size(), 19u);
    EXPECT_EQ(list->getItemText(2), u"d");
    list->removeItem(9, true); // the selected item
    EXPECT_EQ(drain(), (Log { "1 -1" }));
    EXPECT_EQ(list->getItemText(9), u"l");
    EXPECT_EQ(list->getScrollbar()->getTrack()->getMaximum() - list->getScrollbar()->getTrack()->getMinimum(), 18 * 18);

    list->setSelectedIndex(17);
    EXPECT_GT(list->getScrollbar()->getTrack()->getValue(), 0);
    drain();
    list->removeAllItems();
    EXPECT_EQ(drain(), (Log { "1 -1" }));
    EXPECT_EQ(list->getItemCount(), 0);
    EXPECT_TRUE(list->getContent()->getChildren().empty());
    EXPECT_EQ(list->getScrollbar()->getTrack()->getValue(), 0);
    EXPECT_EQ(list->getContent()->getY(), 0);
}

TEST_F(ListWidgets, DropDownOpensChoosesAndCloses)
{
    auto dd = makeComponent<DropDownList>(root.get(), "", "dd");
    dd->addChangeListener(&rec);
    for (const char16_t* text : { u"alpha", u"beta", u"gamma" })
        dd->addItem(text);
    dd->pack();
    dd->setPosition(30, 40);
    EXPECT_EQ(dd->getSelectedText(), u"");
    EXPECT_EQ(dd->getSelectedTextLabel()->getText(), u"");
    EXPECT_EQ(dd->findItem(u"Beta"), 3u);
    EXPECT_EQ(dd->findItem(u"bet"), 3u);
    EXPECT_EQ(dd->findItem(u"beta"), 1u);

    dd->setSelectedIndex(1);
    dd->setSelectedIndex(1);
    dd->setSelectedIndex(7);
    EXPECT_EQ(drain(), (Log { "1 1", "1 1" }));
    EXPECT_EQ(dd->getSelectedTextLabel()->getText(), u"beta");

    dd->openDropBox();
    ListBox* box = dd->getDropBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->getId(), "--dd--dropbox");
    EXPECT_EQ(box->getParent(), root.get());
    EXPECT_EQ(box->getX(), 30);
    // Below the list by the room of the box's focus mark (the built-in one: 3 pixels).
    EXPECT_EQ(box->getY(), 63);
    EXPECT_EQ(box->getItemCount(), 3);
    // The selected item has the focus, so it is the hot one.
    EXPECT_EQ(drain(), (Log { "16 1", "2 1" }));

    // Choosing the selected item again keeps the box open; another one selects it and closes.
    box->getGroup().setSelectedIndex(1);
    EXPECT_EQ(drain(), Log {});
    EXPECT_TRUE(dd->getDropBox());
    box->getGroup().setSelectedIndex(2);
    EXPECT_EQ(drain(), (Log { "1 2", "16 0" }));
    EXPECT_FALSE(dd->getDropBox());
    EXPECT_EQ(dd->getSelectedText(), u"gamma");
}

// A list wider than its box's own size drops a box of its width, which keeps it when it lays its
// items out again; a box wider than its list stays as it is.
TEST_F(ListWidgets, DropBoxIsAsWideAsItsList)
{
    for (const auto& [styleClass, width] : { std::pair { "dd-wide", 180 }, std::pair { "dd", 120 } }) {
        auto dd = makeComponent<DropDownList>(root.get(), "", styleClass);
        dd->addItem(u"one");
        dd->addItem(u"two");
        dd->pack();
        ASSERT_EQ(dd->getRect().width, width);
        dd->openDropBox();
        ListBox* box = dd->getDropBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->getRect().width, width) << styleClass;
        box->updateItems();
        EXPECT_EQ(box->getRect().width, width) << styleClass;
        dd->closeDropBox();
        root->removeChild(dd.get());
    }
}

TEST_F(ListWidgets, DropDownClosesOnAPressOutside)
{
    auto dd = makeComponent<DropDownList>(root.get(), "", "dd");
    dd->addChangeListener(&rec);
    dd->addItem(u"one");
    dd->addItem(u"two");
    dd->pack();
    dd->openDropBox();
    drain();
    root->mouseMove(390, 290, 0);
    root->leftDown(390, 290, 1, false);
    root->leftUp(390, 290, 0);
    EXPECT_EQ(drain(), (Log { "16 0" }));
    EXPECT_FALSE(dd->getDropBox());
}

namespace {

enum Vk {
    Tab = 9, Shift = 16, Return = 13, Escape = 27, PageUp = 33, PageDown = 34, End = 35, Home = 36, Left = 37,
    Up = 38, Right = 39, Down = 40
};

// The keys that reach the window behind the list; like the system windows it takes every key.
struct WindowKeys : ruvo::imagecompo::KeyListener {
    std::vector<int> pressed;
    bool handleKey(const ruvo::imagecompo::KeyEvent&) override { return true; }
    void keyPressed(const ruvo::imagecompo::KeyEvent& e) override { pressed.push_back(e.keyCode); }
};

// A window (a panel that takes every key) holding a drop-down list of twelve items whose button has
// the focus, as the keys leave it when they reach the list.
struct KeyedDropDown {
    ComponentPtr<Panel> window;
    ComponentPtr<DropDownList> dd;
    WindowKeys behind;

    KeyedDropDown(ScreenInputComponent* root, int selected)
    {
        window = makeComponent<Panel>(root, "", "");
        window->addKeyListener(&behind);
        dd = makeComponent<DropDownList>(window.get(), "", "dd");
        for (int i = 0; i < 12; ++i) {
            std::string number = std::to_string(i);
            dd->addItem(u"item " + std::u16string(number.begin(), number.end()));
        }
        if (selected >= 0)
            dd->setSelectedIndex(static_cast<uint32_t>(selected));
        dd->pack();
        dd->setPosition(30, 40);
        dd->getButton()->requestFocus();
        pumpMessages();
    }
    ~KeyedDropDown() { window->removeKeyListener(&behind); }

    // As the main loop does, the press is delivered before the release is routed: a button takes
    // the release of the key that pressed it.
    void key(ScreenInputComponent* root, int vk)
    {
        bool handled = false;
        root->key(handled, vk, true, false);
        pumpMessages();
        root->key(handled, vk, false, false);
        pumpMessages();
    }
    int32_t focusedItem() const
    {
        ListBox* box = dd->getDropBox();
        for (int32_t i = 0; box && i < box->getItemCount(); ++i)
            if (box->getItem(i)->hasFocus())
                return i;
        return -1;
    }
};

}

// Return on the focused list opens its box with the focus on the selected item (the first without a
// selection); the arrows, Home and End move it and stop at the ends, keeping it in view; Return
// chooses, Escape closes without a change. No key reaches the window behind while the box is open,
// and the focus goes back to the list when it closes.
TEST_F(ListWidgets, DropBoxByKeys)
{
    struct Case {
        const char* name;
        int selected;
        std::vector<int> keys;
        int32_t focused; // with the box open, -1 when it closed
        uint32_t chosen;
    };
    const Case cases[] = {
        { "open", 1, {}, 1, 1 },
        { "down down return", 1, { Down, Down, Return }, -1, 3 },
        { "down escape", 1, { Down, Escape }, -1, 1 },
        { "return on the selected item", 1, { Return }, -1, 1 },
        { "up at the top stays", 1, { Up, Up, Up }, 0, 1 },
        { "down at the bottom stays", 1, { End, Down }, 11, 1 },
        { "end return", 1, { End, Return }, -1, 11 },
        { "home return", 5, { Home, Return }, -1, 0 },
        { "no selection starts at the first", -1, { Down, Return }, -1, 1 },
        { "other keys stay in the box", 1, { Tab, Left, Right, Down }, 2, 1 },
        // Eight items show: a page down goes to the last one in view, the next a view further.
        { "page down", 1, { PageDown }, 7, 1 },
        { "page down twice", 1, { PageDown, PageDown }, 11, 1 },
        { "page up from the end", 1, { End, PageUp }, 4, 1 },
        { "page up at the top stays", 1, { Home, PageUp }, 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyedDropDown w(root.get(), c.selected);
        w.key(root.get(), Return);
        ASSERT_TRUE(w.dd->getDropBox());
        for (int vk : c.keys)
            w.key(root.get(), vk);
        EXPECT_EQ(w.behind.pressed, std::vector<int> {});
        ListBox* box = w.dd->getDropBox();
        if (c.focused >= 0) {
            ASSERT_TRUE(box);
            EXPECT_EQ(w.focusedItem(), c.focused);
            EXPECT_TRUE(box->getItem(c.focused)->getModel().isFocused());
            ScrollTrack* track = box->getScrollbar()->getTrack();
            RadioButton* item = box->getItem(c.focused);
            int32_t top = item->getY() + item->getRect().y;
            EXPECT_GE(top, track->getValue());
            EXPECT_LE(top + item->getRect().height, track->getValue() + track->getExtent());
        } else {
            EXPECT_FALSE(box);
            EXPECT_TRUE(w.dd->getButton()->hasFocus());
            // The next Escape is the window's again.
            w.key(root.get(), Escape);
            EXPECT_EQ(w.behind.pressed, std::vector<int> { Escape });
        }
        EXPECT_EQ(w.dd->getSelectedIndex(), c.chosen);
        root->removeChild(w.window.get());
        pumpMessages();
    }
}

// The events of a choice by keys are those of a choice by the mouse, with the hot index following
// the focus.
TEST_F(ListWidgets, DropBoxKeysPostTheMouseEvents)
{
    KeyedDropDown w(root.get(), 1);
    w.dd->addChangeListener(&rec);
    w.key(root.get(), Return);
    w.key(root.get(), Down);
    w.key(root.get(), Return);
    EXPECT_EQ(drain(), (Log { "16 1", "2 1", "2 2", "1 2", "16 0" }));
}

// The pointer and the keys share one current item: resting on an item gives it the focus, and a key
// that moves on takes the highlight from the item under the pointer.
TEST_F(ListWidgets, DropBoxPointerAndKeysShareTheCurrentItem)
{
    KeyedDropDown w(root.get(), 1);
    w.key(root.get(), Return);
    ListBox* box = w.dd->getDropBox();
    ASSERT_TRUE(box);
    RadioButton* fourth = box->getItem(4);
    int32_t x = box->getX() + box->getContent()->getX() + fourth->getX() + 5;
    int32_t y = box->getY() + box->getContent()->getY() + fourth->getY() + 5;
    root->mouseMove(x, y, 0);
    pumpMessages();
    EXPECT_TRUE(fourth->getModel().isRollover());
    EXPECT_EQ(w.focusedItem(), 4);
    w.key(root.get(), Down);
    EXPECT_EQ(w.focusedItem(), 5);
    EXPECT_FALSE(fourth->getModel().isRollover());
    w.key(root.get(), Return);
    EXPECT_EQ(w.dd->getSelectedIndex(), 5u);
}

// A list's row and a drop-down's arrow fill their widget edge to edge and name it in
// "focus-mark-on": while the part holds the focus, the widget shows the mark around itself (repainted
// with its room as the focus comes and goes) and the part shows none. The list's track names nothing
// and shows its own; a row outside any list box shows its own too.
TEST_F(ListWidgets, PartsWithoutRoomAreMarkedByTheirWidget)
{
    ruvo::qiv::test::useStyleSheet(std::string(Sheet)
        + R"(.-qiv-listbox-item-button { focus-mark-on: "ListBox"; }
             .-qiv-dropdownlist-button { focus-mark-on: "DropDownList"; }
             .ground { background-shape: FilledRectShape { color: #ff808080; border-width: 0px; }; })");
    // A grey ground under the widgets, as a game's screen is under the windows.
    auto ground = makeComponent<Panel>(root.get(), "", "ground");
    ground->setSize(400, 300);
    auto list = listOf(20);
    list->setPosition(50, 50);
    auto dd = makeComponent<DropDownList>(root.get(), "", "dd");
    dd->addItem(u"one");
    dd->pack();
    dd->setPosition(250, 50);
    auto loose = makeComponent<RadioButton>(root.get(), "", "-qiv-listbox-item-button");
    EXPECT_EQ(loose->getFocusMarkHolder(), loose.get());
    // As the flipper does: the dirty areas are painted, presented and forgotten.
    auto redraw = [&] {
        root->redrawDirty();
        root->presentDirty();
    };
    root->markAllDirty();
    redraw();
    // The navy ring lies 2 pixels outside the widget: left of the list at x = 48, below it at
    // y = 195, left of the drop-down at x = 248, below it at y = 71.
    const uint32_t navy = 0x102060;
    const uint32_t grey = 0x808080;
    ASSERT_EQ(screen->pixel(100, 195), grey);
    ASSERT_EQ(screen->pixel(300, 71), grey);

    RadioButton* row = list->getItem(0);
    ScrollTrack* track = list->getScrollbar()->getTrack();
    PushButton* arrow = dd->getButton();
    EXPECT_EQ(row->getFocusMarkHolder(), list.get());
    EXPECT_EQ(track->getFocusMarkHolder(), track);
    EXPECT_EQ(arrow->getFocusMarkHolder(), dd.get());
    const struct {
        UIComponent* focused;
        UIComponent* marked;
        uint32_t aroundList;
        uint32_t aroundDropDown;
    } steps[] = {
        { row, list.get(), navy, grey },
        { track, track, grey, grey },
        { arrow, dd.get(), grey, navy },
        { list->getItem(1), list.get(), navy, grey },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.focused->getTypeName());
        step.focused->requestFocus();
        pumpMessages();
        redraw();
        for (UIComponent* widget : { static_cast<UIComponent*>(list.get()), static_cast<UIComponent*>(row),
                 static_cast<UIComponent*>(track), static_cast<UIComponent*>(dd.get()), static_cast<UIComponent*>(arrow) })
            EXPECT_EQ(widget->showsFocusMark(), widget == step.marked) << widget->getTypeName();
        EXPECT_EQ(screen->pixel(48, 100), step.aroundList);
        EXPECT_EQ(screen->pixel(100, 195), step.aroundList);
        EXPECT_EQ(screen->pixel(248, 60), step.aroundDropDown);
        EXPECT_EQ(screen->pixel(300, 71), step.aroundDropDown);
    }

    // The open box shows the mark of its focused entry around itself; it stands apart from the
    // drop-down by the mark's room, so the drop-down's lowest row (y = 69) stays as it was. The box
    // takes the mark along when it closes.
    const uint32_t dropDownBottom = screen->pixel(300, 69);
    dd->openDropBox();
    pumpMessages();
    redraw();
    ListBox* box = dd->getDropBox();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->showsFocusMark());
    EXPECT_FALSE(dd->showsFocusMark());
    EXPECT_EQ(screen->pixel(300, 71), navy);
    EXPECT_EQ(screen->pixel(300, 69), dropDownBottom);
    EXPECT_EQ(screen->pixel(248, 100), navy);
    dd->closeDropBox();
    pumpMessages();
    redraw();
    EXPECT_EQ(screen->pixel(248, 100), grey);
}

TEST_F(ListWidgets, ScrollablePanelShowsBarsOnlyWhenNeeded)
{
    auto panel = makeComponent<ScrollablePanel>(root.get(), "", "fixed");
    auto content = makeComponent<ruvo::qiv::test::FixedWidget>(panel->getWindow(), "", "", Size { 50, 40 });
    panel->setContent(content.get());
    panel->pack();
    EXPECT_FALSE(panel->getVerticalBar()->isVisible());
    EXPECT_FALSE(panel->getHorizontalBar()->isVisible());
    EXPECT_EQ(panel->getWindow()->getRect().width, 100);
    EXPECT_EQ(panel->getWindow()->getRect().height, 80);
}

TEST_F(ListWidgets, ScrollablePanelTallContentNeedsBothBars)
{
    ruvo::qiv::test::useStyleSheet(std::string(Sheet) + ".content { width: 100px; height: 200px; }");
    auto panel = makeComponent<ScrollablePanel>(root.get(), "", "fixed");
    auto content = makeComponent<ruvo::qiv::test::FixedWidget>(panel->getWindow(), "", "content");
    panel->setContent(content.get());
    content->pack();
    panel->pack();
    EXPECT_TRUE(panel->getVerticalBar()->isVisible());
    EXPECT_TRUE(panel->getHorizontalBar()->isVisible());
    EXPECT_EQ(panel->getWindow()->getRect().width, 84);
    EXPECT_EQ(panel->getWindow()->getRect().height, 64);

    ScrollTrack* track = panel->getVerticalBar()->getTrack();
    EXPECT_EQ(track->getMaximum(), 200);
    EXPECT_EQ(track->getExtent(), 64);
    RoutedEventArgs down = wheel(panel.get(), -120);
    panel->wheelMoved(down);
    EXPECT_EQ(track->getValue(), 30);
    pumpMessages();
    EXPECT_EQ(content->getY(), -30);
}

TEST_F(ListWidgets, ImageLabelSizeAndOpacity)
{
    auto half = makeComponent<ImageLabel>(root.get(), "", "half");
    EXPECT_EQ(half->getPreferredSize().width, 0);
    half->setImage(std::shared_ptr<ruvo::image::Image>(ruvo::image::createImageBARGB(200, 60, true)));
    EXPECT_EQ(half->getPreferredSize().width, 100);
    EXPECT_EQ(half->getPreferredSize().height, 60);
    EXPECT_EQ(half->imageOpacity(), 127);
    auto plain = makeComponent<ImageLabel>(root.get(), "", "plain");
    EXPECT_EQ(plain->imageOpacity(), 128);
}

// Near the bottom of its window the box opens above the list, the bottom of its mark against the
// list's top; with room below it opens below, as ever. A list outside any frame has the screen.
TEST_F(ListWidgets, DropBoxOpensUpwardWithoutRoomBelow)
{
    auto frame = makeComponent<Frame>(root.get(), "", "");
    frame->setVisible(true);
    frame->setPositionAndSize(0, 10, 400, 240);
    struct Case {
        ruvo::imagecompo::Component* parent;
        int32_t y; // of the list in its parent
        bool upward;
    };
    for (const Case& c : { Case { frame.get(), 30, false }, Case { frame.get(), 190, true },
             Case { root.get(), 250, true }, Case { root.get(), 30, false } }) {
        auto dd = makeComponent<DropDownList>(c.parent, "", "dd");
        dd->addItem(u"one");
        dd->addItem(u"two");
        dd->pack();
        dd->setPosition(30, c.y);
        dd->openDropBox();
        ListBox* box = dd->getDropBox();
        ASSERT_TRUE(box);
        int32_t listTop = 0;
        int32_t x = 0;
        for (ruvo::imagecompo::Component* p = dd.get(); p != root.get(); p = p->getParent())
            listTop += p->getY(), x += p->getX();
        EXPECT_EQ(box->getX(), x);
        // The built-in mark's room is 3 pixels.
        if (c.upward)
            EXPECT_EQ(box->getY() + box->getRect().height + 3, listTop) << c.y;
        else
            EXPECT_EQ(box->getY(), listTop + dd->getRect().height + 3) << c.y;
        dd->closeDropBox();
        c.parent->removeChild(dd.get());
    }
}

// A list is one stop of the focus moves: Tab from the widget before it enters it at its current row
// (the first, then the row the keys left, then the row selected) and the next Tab leaves it;
// Shift+Tab and the arrows from beside it come back to that row, and the arrows across it leave
// it. An empty list is passed over.
TEST_F(ListWidgets, AListIsOneStopOfTheFocusMoves)
{
    // In a window, where the cycle wraps.
    auto window = makeComponent<Frame>(root.get(), "", "");
    window->setVisible(true);
    window->setPositionAndSize(0, 0, 400, 300);
    auto make = [&](int32_t x, int32_t y) {
        auto button = makeComponent<PushButton>(window.get(), "", "");
        button->setVisible(true);
        button->setPositionAndSize(x, y, 60, 20);
        return button;
    };
    auto before = make(0, 0);
    auto list = makeComponent<ListBox>(window.get(), "", "");
    for (int i = 0; i < 20; ++i)
        list->addItem(u"item");
    list->updateItems();
    list->setPosition(0, 30);
    auto after = make(200, 30);
    auto key = [&](int vk, bool shift = false) {
        screen->input.keysDown[0] = shift ? Shift : 0;
        bool handled = false;
        root->key(handled, vk, true, false);
        pumpMessages();
        root->key(handled, vk, false, false);
        pumpMessages();
        screen->input.keysDown[0] = 0;
    };
    before->requestFocus();
    key(Tab);
    EXPECT_EQ(focused(), list->getItem(0));
    for (int i = 0; i < 12; ++i)
        key(Down);
    EXPECT_EQ(focused(), list->getItem(12));
    EXPECT_EQ(list->getItem(12)->getVisibleRect(), list->getItem(12)->getRect());
    key(Tab);
    EXPECT_EQ(focused(), after.get());
    key(Tab, true);
    EXPECT_EQ(focused(), list->getItem(12));
    key(Tab, true);
    EXPECT_EQ(focused(), before.get());
    // Right leaves for the button beside the list; Left comes back to the row.
    key(Tab);
    key(Right);
    EXPECT_EQ(focused(), after.get());
    key(Left);
    EXPECT_EQ(focused(), list->getItem(12));
    // A row selected by its owner is where the next Tab enters.
    key(Tab);
    list->setSelectedIndex(17);
    pumpMessages();
    key(Tab, true);
    EXPECT_EQ(focused(), list->getItem(17));
    EXPECT_EQ(list->getItem(17)->getVisibleRect(), list->getItem(17)->getRect());

    // Without rows the list is passed over.
    before->requestFocus();
    list->removeAllItems();
    list->updateItems();
    key(Tab);
    EXPECT_EQ(focused(), after.get());
}

// Building a scroll bar, alone or in a list or a scroll view, leaves the focus where it is; the bar's
// track takes the keys once the focus comes to the bar.
TEST_F(ListWidgets, BuildingAScrollBarLeavesTheFocusWhereItIs)
{
    auto window = makeComponent<Frame>(root.get(), "", "");
    window->setVisible(true);
    auto button = makeComponent<PushButton>(window.get(), "", "");
    button->setVisible(true);
    ASSERT_EQ(button->requestFocus(), 1);
    auto list = makeComponent<ListBox>(window.get(), "", "");
    auto panel = makeComponent<ScrollablePanel>(window.get(), "", "fixed");
    auto bar = makeComponent<Scrollbar>(window.get(), "", "", true);
    pumpMessages();
    EXPECT_EQ(focused(), button.get());
    EXPECT_TRUE(button->getModel().isFocused());
    EXPECT_EQ(bar->requestFocus(), 1);
    EXPECT_EQ(focused(), bar->getTrack());
}

// The focus that reaches a widget outside a scrolled panel's view scrolls the panel until the widget
// and its mark show; a widget in view moves nothing.
TEST_F(ListWidgets, TheFocusScrollsAPanelToItsWidget)
{
    ruvo::qiv::test::useStyleSheet(std::string(Sheet) + ".tall { width: 100px; height: 300px; }");
    auto panel = makeComponent<ScrollablePanel>(root.get(), "", "fixed");
    auto content = makeComponent<Panel>(panel->getWindow(), "", "tall");
    content->setVisible(true);
    panel->setContent(content.get());
    std::vector<ComponentPtr<PushButton>> buttons;
    for (int32_t y : { 10, 120, 250 }) {
        buttons.push_back(makeComponent<PushButton>(content.get(), "", ""));
        buttons.back()->setVisible(true);
        buttons.back()->setPositionAndSize(10, y, 60, 20);
    }
    content->pack();
    panel->pack();
    ScrollTrack* track = panel->getVerticalBar()->getTrack();
    ASSERT_EQ(panel->getWindow()->getRect().height, 64);
    auto wholeInView = [](PushButton* b) { return b->getVisibleRect() == b->getRect(); };

    buttons[0]->requestFocus();
    EXPECT_EQ(track->getValue(), 0);
    buttons[2]->requestFocus();
    // The mark (3 pixels around) ends at the view's bottom.
    EXPECT_EQ(track->getValue(), 250 + 20 + 3 - 64);
    EXPECT_EQ(content->getY(), -track->getValue());
    EXPECT_TRUE(wholeInView(buttons[2].get()));
    buttons[1]->requestFocus();
    EXPECT_EQ(track->getValue(), 120 - 3);
    EXPECT_TRUE(wholeInView(buttons[1].get()));
    buttons[0]->requestFocus();
    EXPECT_EQ(track->getValue(), 7);
    EXPECT_TRUE(wholeInView(buttons[0].get()));
}
