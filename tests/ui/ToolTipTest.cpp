// Tool tips shown after the pointer rests over their widget; button sizing from its skin, caption and icon.
#include "core/GlobalTimerTaskManager.h"
#include "image/GlyphCache.h"
#include "image/ImageBARGB.h"
#include "image/ImageFactories.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/image/TestGlyphSource.h"
#include "tests/support/ui/ScreenFakes.h"
#include "tests/support/ui/WidgetFixtures.h"
#include "ui/ButtonView.h"
#include "ui/FilledRectShape.h"
#include "ui/PushButton.h"
#include "ui/ScreenInputComponent.h"
#include "ui/StyleRuleStore.h"
#include "ui/TextRenderer.h"
#include "ui/ToolTip.h"

#include <gtest/gtest.h>

using namespace ruvo::qiv;
using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::makeComponent;
using ruvo::imagecompo::ScreenInputComponent;
using ruvo::test::FakeClock;
using ruvo::test::FakeScreen2D;
using ruvo::test::pumpMessages;

namespace {

// The root wraps a 200x100 fake screen. The 40x20 widget with id ok gets the tooltip text "tip"
// from the sheet, and the rule for ok_ToolTipText makes the tip 30x10.
class ToolTips : public ::testing::Test {
protected:
    std::shared_ptr<FakeScreen2D> screen = std::make_shared<FakeScreen2D>(200, 100);
    ComponentPtr<ScreenInputComponent> root = makeComponent<ScreenInputComponent>(screen);
    ComponentPtr<ruvo::qiv::test::FixedWidget> widget;

    void SetUp() override
    {
        // The fake clock is installed before any timer work, then timers are processed once before
        // the widget is built.
        FakeClock::install();
        ruvo::core::GlobalTimerTaskManager::getInstance().process();
        ruvo::qiv::test::useStyleSheet("#ok { tooltip-text: \"tip\"; } #ok_ToolTipText { width: 30px; height: 10px; }");
        root->setVisible(true);
        root->setFocusable(true);
        widget = makeComponent<ruvo::qiv::test::FixedWidget>(root.get(), "ok", "", Size { 40, 20 });
        widget->pack();
    }
    void TearDown() override
    {
        widget.reset();
        root->removeAllChildren();
        pumpMessages();
        StyleRuleStore::instance().clear();
    }

    void wait(uint32_t ms)
    {
        // Advances one millisecond per step and runs timers and messages each time, so a due timer
        // fires on that exact millisecond.
        for (uint32_t i = 0; i < ms; ++i) {
            FakeClock::advanceMs(1);
            ruvo::core::GlobalTimerTaskManager::getInstance().process();
            pumpMessages();
        }
    }
    void move(int32_t x, int32_t y)
    {
        root->mouseMove(x, y, 0);
        pumpMessages();
    }
};

TEST_F(ToolTips, ShowsWhenThePointerRestsAndHidesOnLeave)
{
    widget->setPosition(50, 20);
    ToolTip* tip = widget->getToolTip();
    ASSERT_NE(tip, nullptr);
    // A move every 50 ms keeps restarting the wait, so the tip never appears.
    for (int i = 0; i < 5; ++i) {
        move(55 + i, 30);
        wait(50);
    }
    EXPECT_FALSE(tip->isVisible());
    move(60, 30);
    // The tip appears exactly 100 ms after the last move, not at 99.
    wait(99);
    EXPECT_FALSE(tip->isVisible());
    wait(1);
    EXPECT_TRUE(tip->isVisible());
    // Horizontally the 30-wide tip is centred on the pointer: 60 - 15 = 45.
    EXPECT_EQ(tip->getX(), 45);
    EXPECT_EQ(tip->getY(), 54);
    // Leaving the widget hides the tip at once, without waiting.
    move(150, 5); // off the widget
    EXPECT_FALSE(tip->isVisible());
}

TEST_F(ToolTips, FlipsAboveNearTheBottomAndStaysInside)
{
    widget->setPosition(180, 70);
    widget->setSize(20, 30);
    ToolTip* tip = widget->getToolTip();
    // Centring on x 195 would put the tip at 180..210, so it is pulled back to 200 - 30 = 170.
    move(195, 80);
    wait(100);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->getX(), 170); // kept inside the 200 pixel wide root
    EXPECT_EQ(tip->getY(), 56);
}

TEST(ButtonSizes, SkinCaptionAndIcon)
{
    ruvo::image::test::TestGlyphSource source;
    ruvo::image::GlyphCache cache;
    TextRendererParams font;
    font.face = u"Test";
    ButtonViewParams params;
    // The skin's shape has 2 on every side in both Insets arguments.
    params.states[0].shape = std::make_shared<FilledRectShape>(RectColors {}, Insets { 2, 2, 2, 2 }, Insets { 2, 2, 2, 2 });
    params.textRenderer = std::make_shared<TextRenderer>(source, cache, font);
    auto view = std::make_shared<ButtonView>(params);
    // "ab" is 16 wide on a 16-row line; 2 on each side gives 20x20, and a left of 5 widens it to
    // 23 while the height stays 20.
    EXPECT_EQ(view->getPreferredSize(nullptr, u"ab", true, { 2, 2, 2, 2 }), (Size { 20, 20 }));
    EXPECT_EQ(view->getPreferredSize(nullptr, u"ab", true, { 5, 1, 0, 0 }), (Size { 23, 20 }));
    std::shared_ptr<ruvo::image::Image> icon = ruvo::image::createImageBARGB(10, 30, true);
    // The 10x30 icon sits beside the caption: 10 + 16 + 4 = 30 wide, and its 30 rows plus 4 make
    // 34.
    EXPECT_EQ(view->getPreferredSize(icon.get(), u"ab", true, { 2, 2, 2, 2 }), (Size { 30, 34 }));
    Shape& skin = *params.states[0].shape;
    EXPECT_EQ(view->getPreferredSize(icon.get(), u"ab", false, { 2, 2, 2, 2 }),
        (Size { skin.getMinWidth(), skin.getMinHeight() })); // unbounded insets: the skin's minimum
    // A view with default parameters has no skin and no renderer, so it asks for no space.
    EXPECT_EQ(ButtonView().getPreferredSize(nullptr, u"ab", true, {}), (Size { 0, 0 }));

    ruvo::qiv::test::useStyleSheet("");
    auto button = makeComponent<PushButton>(nullptr, "", "");
    EXPECT_EQ(button->getPreferredSize(), (Size { 0, 0 })); // no view
    button->setView(view);
    button->setText(u"ab");
    // With the view and a caption, the button takes the view's size and the skin's insets.
    EXPECT_EQ(button->getPreferredSize(), (Size { 20, 20 }));
    EXPECT_EQ(button->getBackgroundInsets(), (Insets { 2, 2, 2, 2 }));
    // This test has no fixture, so it clears the shared style store itself.
    StyleRuleStore::instance().clear();
}

}
