// The message preview: typing at the message speed, the auto-mode wait after the text, repeats,
// the test button, clicks, the virtual font and the opacity bound to a setting; and the general
// page that places it and restarts it when the speed changes.
#include "app/settings/BuiltInSettingItems.h"
#include "app/settings/SettingItem.h"
#include "app/settings/UserSettingManager.h"
#include "app/settings/VirtualFontNameTable.h"
#include "message/AutoClickManager.h"
#include "message/AutoClickSettingItems.h"
#include "scenario/PauseState.h"
#include "scenario/VyrReader.h"
#include "tests/support/app/AppFixtures.h"
#include "tests/windows/WindowFixture.h"
#include "ui/PushButton.h"
#include "ui/SliderBase.h"
#include "ui/TextLabel.h"
#include "ui/TextRenderer.h"
#include "windows/ConfigWindow.h"
#include "windows/GeneralConfigPanel.h"
#include "windows/MessageBox.h"
#include "windows/MessagePreviewPanel.h"

#include <gtest/gtest.h>

using namespace tyr;
using ruvo::imagecompo::makeComponent;
using tyr::test::OptionNode;
using tyr::test::makeScenarioReader;
using tyr::test::WindowFixture;

namespace {

// "UserMessageSpeed" over a shared percentage and "AutoClickWait" over an auto-click manager.
struct SpeedSettings {
    // The speed item's arguments (200, 20) are the ones the general-page test drives through its
    // slider. The wait per character starts at 0, so the end wait is just the fixed part.
    SpeedSettings()
    {
        manager->addItem(std::make_shared<SettingItemUserMessageSpeed>(speed, 200, 20));
        manager->addItem(std::make_shared<SettingItemAutoClickWaitPerChar>(autoClick, 400));
        autoClick->setWaitPerChar(0);
    }
    std::shared_ptr<int32_t> speed = std::make_shared<int32_t>(100);
    std::shared_ptr<AutoClickManager> autoClick = std::make_shared<AutoClickManager>();
    std::shared_ptr<UserSettingManager> manager = std::make_shared<UserSettingManager>();
};

class MessagePreview : public ::testing::Test {
protected:
    // Each call builds a fresh panel on the root and attaches the shared settings before packing.
    MessagePreviewPanel& make()
    {
        preview = makeComponent<MessagePreviewPanel>(w.root(), "", "tyr-config-message-preview");
        preview->setUserSettingManager(settings.manager);
        preview->pack();
        return *preview;
    }
    // The label's current text, which during typing holds only the characters typed so far.
    std::u16string shown() const { return preview->getTextLabel()->getText(); }

    WindowFixture w;
    SpeedSettings settings;
    ruvo::imagecompo::ComponentPtr<MessagePreviewPanel> preview;
};

}

TEST_F(MessagePreview, TimingFollowsTheSpeedAndTheAutoModeWait)
{
    auto& p = make();
    p.setBasePeriod(15);
    struct Case {
        int32_t percent;
        int32_t interval;
        int32_t runInterval;
    };
    // The interval is the base period scaled by the speed: 15 × 50 / 100 = 7.5 gives 7, and 200 %
    // gives 30. At 0 % the reported interval is 0, but the running timer uses 1.
    for (Case c : { Case { 100, 15, 15 }, Case { 50, 7, 7 }, Case { 0, 0, 1 }, Case { 200, 30, 30 } }) {
        SCOPED_TRACE(c.percent);
        *settings.speed = c.percent;
        EXPECT_EQ(p.getCharacterIntervalMs(), c.interval);
        p.start(0);
        EXPECT_EQ(p.getInterval(), c.runInterval);
        p.stop();
    }

    // Ten characters, one of them a surrogate pair, at 100 ms each.
    settings.autoClick->setWaitPerChar(100);
    p.setText(u"abcdefgh\U0001F600i");
    // The surrogate pair counts as one character, so ten characters at 100 ms plus a fixed 300 ms
    // gives 1300.
    EXPECT_EQ(p.getEndWaitMs(), 10 * 100 + 300);

    // Without the settings: the base period and half a second.
    p.setUserSettingManager(std::make_shared<UserSettingManager>());
    // With a manager that has neither item, the panel falls back to its base period and a 500 ms
    // end wait.
    EXPECT_EQ(p.getCharacterIntervalMs(), 15);
    EXPECT_EQ(p.getEndWaitMs(), 500);
}

TEST_F(MessagePreview, TypesWaitsAndRepeatsEndlessly)
{
    auto& p = make();
    p.setBasePeriod(10);
    p.setText(u"a\U0001F600b");
    EXPECT_EQ(p.getState(), MessagePreviewPanel::Idle);
    EXPECT_EQ(shown(), u"a\U0001F600b");

    // The first character shows on the first timer step, at 0 ms; until then the label keeps the
    // whole text.
    p.start(0);
    w.advance(0);
    EXPECT_EQ(p.getState(), MessagePreviewPanel::Typing);
    EXPECT_EQ(shown(), u"a");
    w.advance(10);
    // A surrogate pair is never split across two steps.
    EXPECT_EQ(shown(), u"a\U0001F600"); // the pair in one step
    w.advance(10);
    EXPECT_EQ(shown(), u"a\U0001F600b");
    EXPECT_EQ(p.getState(), MessagePreviewPanel::Waiting);

    // Three characters without a wait per character: 300 ms, then the typing starts again.
    w.advance(299);
    EXPECT_EQ(p.getState(), MessagePreviewPanel::Waiting);
    // With a wait per character of 0, the wait after the text is the fixed 300 ms, and then the
    // next run begins.
    w.advance(1);
    EXPECT_EQ(p.getState(), MessagePreviewPanel::Typing);
    w.advance(10);
    EXPECT_EQ(shown(), u"a");

    // A click during the typing starts it over at once.
    w.advance(10);
    // The position counts UTF-16 units: "a" plus the pair is 3.
    EXPECT_EQ(p.getPosition(), 3);
    w.click(&p);
    EXPECT_EQ(p.getState(), MessagePreviewPanel::Typing);
    EXPECT_EQ(p.getPosition(), 0);
    w.advance(0);
    EXPECT_EQ(p.getPosition(), 1);

    // Stopping returns to Idle and puts the whole text back on the label.
    p.stop();
    EXPECT_EQ(p.getState(), MessagePreviewPanel::Idle);
    EXPECT_EQ(shown(), u"a\U0001F600b");
}

TEST_F(MessagePreview, TheTestButtonRunsOnceOrTwice)
{
    auto& p = make();
    p.setBasePeriod(10);
    p.setText(u"ab");
    // The button's action command decides the number of runs, command + 1, so 0 gives one run and
    // 1 gives two. Each iteration adds a fresh button and removes it afterwards.
    for (int32_t command : { 0, 1 }) {
        SCOPED_TRACE(command);
        auto button = makeComponent<MessagePreviewControlButton>(&p, "", "tyr-config-message-preview-start", w.root());
        button->setVisible(true);
        button->setActionCommand(command, 0, 0);
        p.pack();
        w.click(button.get());
        EXPECT_EQ(p.getState(), MessagePreviewPanel::Typing);
        int runs = 0;
        // Steps in 10 ms until the panel falls Idle, capped at 100 steps so a panel that never
        // stops cannot hang the test.
        for (int step = 0; step < 100 && p.getState() != MessagePreviewPanel::Idle; ++step) {
            const int32_t before = p.getState();
            w.advance(10);
            // A run is counted each time a wait after the text ends.
            if (before == MessagePreviewPanel::Waiting && p.getState() != MessagePreviewPanel::Waiting)
                ++runs;
        }
        EXPECT_EQ(p.getState(), MessagePreviewPanel::Idle);
        EXPECT_EQ(runs, command + 1);
        EXPECT_EQ(shown(), u"ab");
        p.removeChild(button.get());
    }
}

TEST_F(MessagePreview, OpacityFollowsItsSettingAndTheFontFollowsTheTable)
{
    auto& p = make();
    auto opacity = std::make_shared<SettingItemAnyInt>(u"BGOpacity", u"BG", 1, 2, 0, 8, u"", u"");
    settings.manager->addItem(opacity);
    p.setBackgroundOpacitySetting(u"BGOpacity", 4);
    ASSERT_TRUE(p.getOpacityController());
    // The checked values fit 255 × index / divisor, truncated and capped at 255. With a divisor of
    // 4, the item's starting value gives 127, index 1 gives 63, and index 8 gives 510, capped to
    // 255.
    EXPECT_EQ(p.getTextLabel()->getOpacity(), 127);
    opacity->setIndex(1);
    EXPECT_EQ(p.getTextLabel()->getOpacity(), 63);
    opacity->setIndex(8); // twice the divisor: full cover, not more
    EXPECT_EQ(p.getTextLabel()->getOpacity(), 255);

    opacity->setIndex(1);
    // A divisor of 0 is stored as 1, so index 1 already gives full cover.
    p.setBackgroundOpacitySetting(u"BGOpacity", 0);
    EXPECT_EQ(p.getOpacityController()->getDivisor(), 1);
    EXPECT_EQ(p.getTextLabel()->getOpacity(), 255);
    // A key of another kind of item changes nothing.
    p.setBackgroundOpacitySetting(u"UserMessageSpeed", 4);
    EXPECT_EQ(p.getOpacityController()->getDivisor(), 1);

    auto fonts = std::make_shared<VirtualFontNameTable>();
    fonts->add(u"@msg", u"Message", 0, u"sans-serif");
    p.setVirtualFont(fonts, u"@msg");
    const auto& renderer = p.getTextLabel()->getRenderer();
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->face(), u"sans-serif");
    fonts->setUserFace(u"@msg", u"serif");
    // The new user face reaches the renderer once events are pumped.
    w.pump();
    EXPECT_EQ(renderer->face(), u"serif");
}

namespace {

// A "General" tab named "Game" listing the given item names in order.
OptionNode generalTab(std::vector<std::u16string> names)
{
    std::vector<OptionNode> nodes;
    for (auto& n : names)
        nodes.push_back(OptionNode::string(n));
    return OptionNode::map({ { "Name", OptionNode::string(u"Game") }, { "Type", OptionNode::string(u"General") },
        { "Items", OptionNode::tuple(std::move(nodes)) } });
}

}

TEST_F(MessagePreview, TheGeneralPageStartsItsPreviewsAndRestartsThemOnSpeedChanges)
{
    for (int32_t manual : { 0, 1 }) {
        SCOPED_TRACE(manual);
        *settings.speed = 100;
        // "-" separates two categories, each ending in its own preview. The preview period (20)
        // and message ("Hello") come from the ConfigWindow options.
        std::vector<OptionNode::Entry> config { { "Tabs", OptionNode::tuple({ generalTab(
            { u"UserMessageSpeed", u"@MessagePreview", u"-", u"AutoClickWait", u"@MessagePreview" }) }) },
            { "MessagePreviewPeriod", OptionNode::integer(20) },
            { "MessagePreviewMessage", OptionNode::string(u"Hello") } };
        // The manual-mode option is written only for the second pass; the first pass runs without
        // it.
        if (manual)
            config.emplace_back("MessagePreviewManualMode", OptionNode::integer(manual));
        auto reader = makeScenarioReader({ { "ConfigWindow", OptionNode::map(std::move(config)) } });
        auto pause = std::make_shared<PauseState>();
        auto command = std::make_shared<UserCmdConfigQiv>(settings.manager, w.root(), pause, nullptr, nullptr,
            reader, std::make_shared<MessageBoxFactoryQiv>(w.root()));
        command->start(nullptr);
        w.pump();
        auto* page = WindowFixture::find(command->getWindow(), "tab0-panel");
        ASSERT_TRUE(page);
        auto* first = findMessagePreviewPanel(WindowFixture::find(page, "tab0-panel-cat0"));
        auto* second = findMessagePreviewPanel(WindowFixture::find(page, "tab0-panel-cat1"));
        ASSERT_TRUE(first && second);
        ASSERT_NE(first, second);
        EXPECT_EQ(first->getBasePeriod(), 20);
        EXPECT_EQ(first->getText(), u"Hello");
        if (!manual)
            w.savePicture("config-window-message-preview");

        // The automatic preview types its first character after half a second; the manual one waits.
        EXPECT_EQ(first->getState(), manual ? MessagePreviewPanel::Idle : MessagePreviewPanel::Typing);
        // Both previews start the same way: typing in automatic mode, idle in manual mode.
        EXPECT_EQ(second->getState(), first->getState());
        w.advance(499);
        EXPECT_EQ(first->getTextLabel()->getText(), u"Hello"); // kept until the first step
        w.advance(1);
        EXPECT_EQ(first->getTextLabel()->getText(), manual ? u"Hello" : u"H");
        // The idle manual preview keeps its position at the text's end, 5 for "Hello".
        EXPECT_EQ(second->getPosition(), manual ? 5 : 1);
        if (manual) {
            // In manual mode the panel's last child is its control button.
            auto* test = dynamic_cast<MessagePreviewControlButton*>(first->getChildren().back());
            ASSERT_TRUE(test);
            w.savePicture("config-window-message-preview-manual");
        }

        // Halving the speed restarts both 100 ms later at half the interval.
        auto* slider = dynamic_cast<ruvo::qiv::SliderBase*>(WindowFixture::find(page, "slider_UserMessageSpeed"));
        ASSERT_TRUE(slider);
        slider->setValue(15, true); // index 15 of 20 steps over 200 %: 50 %
        w.pump();
        EXPECT_EQ(*settings.speed, 50);
        w.advance(99);
        // Each preview is restarted at position 0 right away and waits 100 ms before typing again.
        EXPECT_EQ(first->getPosition(), 0);
        w.advance(1);
        for (auto* p : { first, second }) {
            EXPECT_EQ(p->getState(), MessagePreviewPanel::Typing);
            // The new interval is the period scaled by the new speed: 20 × 50 / 100 = 10.
            EXPECT_EQ(p->getInterval(), 10);
            EXPECT_EQ(p->getPosition(), 1);
        }
        // The OK button closes the window, so the next pass builds a fresh one.
        w.click(WindowFixture::find(command->getWindow(), "ok-button"));
        EXPECT_FALSE(command->getWindow());
    }
}
