// The configuration window: tabs from the scenario's options, the general page's controls over
// setting items, OK, Cancel, Reset Tab with its question, Escape and the right button, the pause.
#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "app/settings/SettingItem.h"
#include "app/settings/UserSettingManager.h"
#include "image/Image.h"
#include "input/usercmd/UserCmdManager.h"
#include "platform/FontFamilyList.h"
#include "platform/Utf.h"
#include "scenario/PauseState.h"
#include "scenario/VyrReader.h"
#include "tests/support/app/AppFixtures.h"
#include "tests/support/image/PixelOracle.h"
#include "tests/windows/WindowFixture.h"
#include "ui/DropDownList.h"
#include "ui/ListBox.h"
#include "ui/Panel.h"
#include "ui/PushButton.h"
#include "ui/RadioButton.h"
#include "ui/SliderBase.h"
#include "ui/ToggleButton.h"
#include "windows/ConfigSteps.h"
#include "windows/ConfigWindow.h"
#include "windows/GeneralConfigPanel.h"
#include "windows/MessageBox.h"

#include <gtest/gtest.h>

using namespace tyr;
using tyr::test::OptionNode;
using tyr::test::makeScenarioReader;
using tyr::test::WindowFixture;

namespace {

// A string item of kind 3 or 4 over fixed choices.
class FakeStringItem final : public SettingItemString {
public:
    // Both key arguments of the base get the key. The value starts at the first choice, or at the
    // empty string when there are no choices.
    FakeStringItem(std::u16string key, int32_t kind, std::vector<std::u16string> choices, bool persistent = true)
        : SettingItemString(key, key)
        , m_kind(kind)
        , m_choices(std::move(choices))
        , m_persistent(persistent)
        , m_value(m_choices.empty() ? u"" : m_choices[0])
    {
    }
    int32_t getUiKind() const override { return m_kind; }
    // A value of false marks the item as not stored; the Cancel test shows that such an item keeps
    // its value when the window is cancelled.
    bool isPersistent() const override { return m_persistent; }
    std::u16string getString() const override { return m_value; }
    void setString(const std::u16string& value) override { m_value = value; }
    int32_t getStringChoiceCount() const override { return static_cast<int32_t>(m_choices.size()); }
    // An index outside the choices gives nullopt instead of reading past the vector.
    std::optional<std::u16string> getChoiceCaption(int32_t i) const override
    {
        if (i < 0 || i >= getStringChoiceCount())
            return std::nullopt;
        return m_choices[static_cast<size_t>(i)];
    }

private:
    int32_t m_kind;
    std::vector<std::u16string> m_choices;
    bool m_persistent;
    std::u16string m_value;
};

// Wraps item names as a tuple of string nodes, the form the Items entry of a tab takes.
OptionNode items(std::vector<std::u16string> names)
{
    std::vector<OptionNode> nodes;
    for (auto& n : names)
        nodes.push_back(OptionNode::string(n));
    return OptionNode::tuple(std::move(nodes));
}

// Builds a tab entry. Name is left out when it is empty, Type is always set, and Items only when
// the list has entries, so tests can make entries that lack a name or items.
OptionNode tab(std::u16string name, std::u16string type, std::vector<std::u16string> list = {})
{
    std::vector<OptionNode::Entry> entries;
    if (!name.empty())
        entries.emplace_back("Name", OptionNode::string(name));
    entries.emplace_back("Type", OptionNode::string(type));
    if (!list.empty())
        entries.emplace_back("Items", items(std::move(list)));
    return OptionNode::map(std::move(entries));
}

// Six setting items registered with a fresh manager. The tests find choice as radio buttons, speed
// as a slider with end captions, flag as a checkbox, text and loose as drop-down lists and font as
// a font list.
struct Settings {
    Settings()
    {
        choice = std::make_shared<SettingItemAnyInt>(u"Choice", u"Choice", 0, 1,
            std::vector<std::u16string> { u"One", u"Two", u"Three" });
        speed = std::make_shared<SettingItemAnyInt>(u"Speed", u"Speed", 1, 40, 0, 100, u"Slow", u"Fast");
        flag = std::make_shared<SettingItemAnyInt>(u"Flag", u"Flag", 2, 0, 0, 1, u"", u"");
        text = std::make_shared<FakeStringItem>(u"Text", 3, std::vector<std::u16string> { u"a", u"b", u"c" });
        loose = std::make_shared<FakeStringItem>(u"Loose", 3, std::vector<std::u16string> { u"x", u"y" }, false);
        font = std::make_shared<FakeStringItem>(u"Font", 4, std::vector<std::u16string> { u"Face A", u"Face B" });
        // The defaults Reset Tab restores: choice 2, speed 75, flag 1 and text "c". Text is on
        // another page, so the Reset Tab test expects it to keep its value.
        choice->setDefaultIndex(2);
        speed->setDefaultIndex(75);
        flag->setDefaultIndex(1);
        text->setDefaultString(u"c");
        for (SettingItemPtr item : std::vector<SettingItemPtr> { choice, speed, flag, text, loose, font })
            manager->addItem(item);
    }
    std::shared_ptr<UserSettingManager> manager = std::make_shared<UserSettingManager>();
    std::shared_ptr<SettingItemAnyInt> choice, speed, flag;
    std::shared_ptr<FakeStringItem> text, loose, font;
};

class ConfigWindowTest : public ::testing::Test {
protected:
    // Builds a reader with only the given ConfigWindow option and starts the command with the
    // fixture's setting manager, pause and message-box factory, but no audio manager. A failed
    // ASSERT here returns only from open, so the calling test goes on.
    void open(OptionNode config)
    {
        reader = makeScenarioReader({ { "ConfigWindow", std::move(config) } });
        command = std::make_shared<UserCmdConfigQiv>(settings.manager, w.root(), pause, nullptr, nullptr,
            reader, boxes);
        command->start(nullptr);
        w.pump();
        ASSERT_TRUE(command->getWindow());
    }
    ConfigWindowQiv* window() const { return command->getWindow(); }
    template<typename T>
    T* find(const std::string& id) const
    {
        return dynamic_cast<T*>(WindowFixture::find(window(), id));
    }
    // Answers the open Reset Tab question.
    void answer(const char* button)
    {
        // The Reset Tab question is a MessageBoxQiv; its buttons are found inside its frame.
        auto* box = dynamic_cast<MessageBoxQiv*>(window()->getConfirmationBox());
        ASSERT_TRUE(box);
        w.click(WindowFixture::find(&box->frame(), button));
    }

    WindowFixture w;
    Settings settings;
    std::shared_ptr<PauseState> pause = std::make_shared<PauseState>();
    // Members are initialized in declaration order, so w and its root exist before this factory
    // takes w.root().
    std::shared_ptr<MessageBoxFactory> boxes = std::make_shared<MessageBoxFactoryQiv>(w.root());
    std::shared_ptr<VyrReader> reader;
    std::shared_ptr<UserCmdConfigQiv> command;
};

// Two General tabs: Game holds Choice, a "-" separator, Speed and Flag; Text holds Text, Loose and
// Font.
OptionNode standardConfig()
{
    return OptionNode::map({ { "Tabs",
        OptionNode::tuple({ tab(u"Game", u"General", { u"Choice", u"-", u"Speed", u"Flag" }),
            tab(u"Text", u"General", { u"Text", u"Loose", u"Font" }) }) } });
}

}

TEST_F(ConfigWindowTest, TabsAreMadeForUsableEntriesOnlyAndPagesKeepTheirEntryNumber)
{
    // Entries 0 and 4 are usable. The others lack a name, use the type "general" in lower case,
    // are an integer instead of a map, or have an empty type. Only the usable entries get tabs.
    open(OptionNode::map({ { "Tabs",
        OptionNode::tuple({ tab(u"A", u"General", { u"Choice" }), tab(u"", u"General"), tab(u"C", u"general"),
            OptionNode::integer(5), tab(u"D", u"General", { u"Flag" }), tab(u"E", u"") }) } }));
    EXPECT_TRUE(find<ruvo::qiv::RadioButton>("tab0"));
    EXPECT_TRUE(find<ruvo::qiv::RadioButton>("tab1"));
    // Tab buttons are numbered by position, so there are only tab0 and tab1. Panels keep their
    // entry numbers, 0 and 4.
    EXPECT_FALSE(find<ruvo::qiv::RadioButton>("tab2"));
    auto* first = find<GeneralConfigPanel>("tab0-panel");
    auto* second = find<GeneralConfigPanel>("tab4-panel");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(window()->getPages().size(), 2u);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());

    w.click(find<ruvo::qiv::RadioButton>("tab1"));
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(WindowFixture::find(second, "panel_Flag"));

    // The reset button of the second page resets the second page only.
    settings.choice->setIndex(0);
    settings.flag->setIndex(0);
    w.click(WindowFixture::find(second, "reset-button"));
    answer("yes-button");
    EXPECT_EQ(settings.flag->getIndex(), 1);
    EXPECT_EQ(settings.choice->getIndex(), 0);
}

TEST_F(ConfigWindowTest, WithoutTabsTheWindowStillOpensAndCloses)
{
    // A ConfigWindow option without Tabs still opens a window, without pages, and still pauses the
    // game.
    open(OptionNode::map({}));
    EXPECT_FALSE(find<ruvo::qiv::RadioButton>("tab0"));
    EXPECT_TRUE(window()->getPages().empty());
    EXPECT_EQ(pause->count(), 1);
    w.click(find<ruvo::qiv::PushButton>("cancel-button"));
    EXPECT_FALSE(command->getWindow());
    EXPECT_EQ(pause->count(), 0);
    EXPECT_FALSE(command->isRunning());
}

TEST_F(ConfigWindowTest, GeneralPageBuildsCategoriesAndStopsAtAnUnknownKey)
{
    // A leading "-" closes an empty first category. The two @ entries add no control here. The
    // unknown key "Nothing" stops the build, so Flag, which follows it, never gets a control.
    open(OptionNode::map({ { "Tabs",
        OptionNode::tuple({ tab(u"G", u"General",
            { u"-", u"Choice", u"@MessagePreview", u"@Other", u"-", u"Speed", u"Nothing", u"Flag" }) }) } }));
    auto* page = find<GeneralConfigPanel>("tab0-panel");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->getCategoryCount(), 3);
    auto* cat0 = WindowFixture::find(page, "tab0-panel-cat0");
    auto* cat1 = WindowFixture::find(page, "tab0-panel-cat1");
    auto* cat2 = WindowFixture::find(page, "tab0-panel-cat2");
    ASSERT_TRUE(cat0 && cat1 && cat2);
    EXPECT_TRUE(cat0->getChildren().empty());
    EXPECT_TRUE(WindowFixture::find(cat1, "panel_Choice"));
    EXPECT_TRUE(WindowFixture::find(cat2, "panel_Speed"));
    EXPECT_FALSE(WindowFixture::find(page, "panel_Flag"));
    // Only Choice and Speed got controls.
    EXPECT_EQ(page->getControls().size(), 2u);
    EXPECT_TRUE(WindowFixture::find(page, "name_Choice"));
    // Radio buttons are named by choice index, so choice2 is the third choice.
    EXPECT_TRUE(WindowFixture::find(page, "choice2"));
    EXPECT_TRUE(WindowFixture::find(page, "slider_Speed"));
}

TEST_F(ConfigWindowTest, CancelRevertsEveryPageAndTheOtherWaysOutKeepTheChanges)
{
    enum class Out { Cancel, Ok, Escape, Right };
    for (Out out : { Out::Cancel, Out::Ok, Out::Escape, Out::Right }) {
        SCOPED_TRACE(static_cast<int>(out));
        // The same settings serve every round, so their values are set again before each open.
        settings.choice->setIndex(1);
        settings.speed->setIndex(40);
        settings.flag->setIndex(0);
        settings.text->setString(u"a");
        settings.loose->setString(u"x");
        open(standardConfig());
        int kept = 0;
        // The handler counts how many times the command reports that the settings were kept.
        command->setSettingsKeptHandler([&kept] { ++kept; });
        EXPECT_EQ(pause->count(), 1);
        EXPECT_EQ(find<ruvo::qiv::SliderBase>("slider_Speed")->getValue(), 40);

        w.click(find<ruvo::qiv::RadioButton>("choice2"));
        find<ruvo::qiv::SliderBase>("slider_Speed")->setValue(63, true);
        w.click(find<ruvo::qiv::ToggleButton>("checkbox_Flag"));
        w.pump();
        w.click(find<ruvo::qiv::RadioButton>("tab1"));
        // Index 1 of each list is "b" for Text and "y" for Loose.
        find<ruvo::qiv::DropDownList>("dropdown_Text")->setSelectedIndex(1);
        find<ruvo::qiv::DropDownList>("dropdown_Loose")->setSelectedIndex(1);
        w.pump();
        EXPECT_EQ(settings.choice->getIndex(), 2);
        EXPECT_EQ(settings.speed->getIndex(), 63);
        EXPECT_EQ(settings.flag->getIndex(), 1);
        EXPECT_EQ(settings.text->getString(), u"b");
        EXPECT_EQ(settings.loose->getString(), u"y");

        switch (out) {
        case Out::Cancel: w.click(find<ruvo::qiv::PushButton>("cancel-button")); break;
        case Out::Ok: w.click(find<ruvo::qiv::PushButton>("ok-button")); break;
        case Out::Escape: w.key(27); break;
        // A right click at (3, 3) is the fourth way out.
        case Out::Right: w.rightClick(3, 3); break;
        }
        w.pump();
        EXPECT_FALSE(command->getWindow());
        EXPECT_EQ(pause->count(), 0);
        const bool reverted = out == Out::Cancel;
        // Only Cancel reverts the settings; every other way out reports the kept settings exactly
        // once.
        EXPECT_EQ(kept, reverted ? 0 : 1);
        EXPECT_EQ(settings.choice->getIndex(), reverted ? 1 : 2);
        EXPECT_EQ(settings.speed->getIndex(), reverted ? 40 : 63);
        EXPECT_EQ(settings.flag->getIndex(), reverted ? 0 : 1);
        EXPECT_EQ(settings.text->getString(), reverted ? u"a" : u"b");
        // An item that is not stored keeps its value on Cancel too.
        EXPECT_EQ(settings.loose->getString(), u"y");
    }
}

// The font list's entries are built by the page, not plain list items: the keys move the framed
// entry over them and choose one; Escape closes the list and leaves the window open.
TEST_F(ConfigWindowTest, TheFontListIsChosenByKeys)
{
    settings.font->setString(u"Face A");
    open(standardConfig());
    w.click(find<ruvo::qiv::RadioButton>("tab1"));
    auto* fonts = find<ruvo::qiv::DropDownList>("font_Font");
    ASSERT_TRUE(fonts);
    // The list's button gets the focus, so the key strokes below go to the list.
    fonts->getButton()->requestFocus();
    w.pump();
    auto key = [this](int vk) { w.keyStroke(vk); };

    key(13);
    ASSERT_TRUE(fonts->getDropBox());
    // 13 opened the drop box; 27 closes it without choosing, and the window stays open.
    key(27);
    EXPECT_FALSE(fonts->getDropBox());
    ASSERT_TRUE(window());
    EXPECT_EQ(settings.font->getString(), u"Face A");

    key(13);
    // After the list opens again, 40 moves the focus from Face A at index 0 to Face B at index 1.
    key(40);
    ASSERT_TRUE(fonts->getDropBox());
    EXPECT_TRUE(fonts->getDropBox()->getItem(1)->hasFocus());
    w.savePicture("config-window-font-list-by-keys");
    // 13 chooses the entry that has the focus and writes it to the item at once.
    key(13);
    EXPECT_FALSE(fonts->getDropBox());
    EXPECT_EQ(fonts->getSelectedText(), u"Face B");
    EXPECT_EQ(settings.font->getString(), u"Face B");
    ASSERT_TRUE(window());
}

TEST_F(ConfigWindowTest, ResetTabAsksFirstIgnoresASecondPressAndMovesTheControls)
{
    open(standardConfig());
    w.savePicture("config-window");
    settings.choice->setIndex(0);
    settings.speed->setIndex(10);
    auto* page = find<GeneralConfigPanel>("tab0-panel");
    // The values were set on the items directly, so the page has to reread them before the test
    // clicks.
    page->updateFromSettings();
    w.pump();
    auto* reset = dynamic_cast<ruvo::qiv::PushButton*>(WindowFixture::find(page, "reset-button"));
    ASSERT_TRUE(reset);

    w.click(reset);
    EXPECT_TRUE(window()->isResetPending());
    w.savePicture("config-window-reset-question");
    auto* firstBox = window()->getConfirmationBox();
    ruvo::core::ActionEvent again;
    again.source = reset;
    // Sends a second Reset Tab action straight to the window while the question is still open. The
    // same box stays, so no second question is asked.
    again.command[0] = ConfigWindowQiv::ResetCommand;
    window()->actionPerformed(again);
    EXPECT_EQ(window()->getConfirmationBox(), firstBox);

    // Answering no leaves both values as they were.
    answer("no-button");
    EXPECT_FALSE(window()->isResetPending());
    EXPECT_EQ(settings.choice->getIndex(), 0);
    EXPECT_EQ(settings.speed->getIndex(), 10);

    w.click(reset);
    ASSERT_TRUE(window()->isResetPending());
    answer("yes-button");
    EXPECT_EQ(settings.choice->getIndex(), 2);
    EXPECT_EQ(settings.speed->getIndex(), 75);
    EXPECT_EQ(settings.flag->getIndex(), 1);
    // Text is on the second page, so it keeps its starting value "a" instead of its default "c".
    EXPECT_EQ(settings.text->getString(), u"a"); // another page
    EXPECT_EQ(find<ruvo::qiv::SliderBase>("slider_Speed")->getValue(), 75);
    auto* checkbox = find<ruvo::qiv::ToggleButton>("checkbox_Flag");
    EXPECT_TRUE(checkbox->getModel().isSelected());
    EXPECT_TRUE(find<ruvo::qiv::RadioButton>("choice2")->getModel().isSelected());
    // Once the question is answered, the window takes input again.
    EXPECT_TRUE(window()->isInputEnabled());

    w.click(find<ruvo::qiv::RadioButton>("tab1"));
    w.savePicture("config-window-second-tab");
    w.click(find<ruvo::qiv::PushButton>("ok-button"));
    EXPECT_EQ(pause->count(), 0);
}

namespace {

// Records the key of each change a control reports, in order.
struct Changes : SettingItemUI::SettingItemValueChangedCallback {
    std::vector<std::u16string> keys;
    void valueChanged(const std::u16string& key) override { keys.push_back(key); }
};

}

TEST(SettingItemControls, SliderStepsFollowTheRange)
{
    struct Case {
        int32_t max, unit, block;
    };
    WindowFixture w;
    // Steps per maximum: up to 999 the unit is 1 and the block 2; at 1000 they are 10 and 20; at
    // 2000 and 2500 they are 20 and 40.
    for (const Case& c : { Case { 100, 1, 2 }, Case { 999, 1, 2 }, Case { 1000, 10, 20 }, Case { 2000, 20, 40 },
             Case { 2500, 20, 40 } }) {
        SCOPED_TRACE(c.max);
        SettingItemAnyInt item(u"S", u"S", 1, 0, 0, c.max, u"", u"");
        auto control = ruvo::imagecompo::makeComponent<SettingItemUISlider>(w.root(), "s", "", &item, nullptr);
        EXPECT_EQ(control->getSlider()->getUnitIncrement(), c.unit);
        EXPECT_EQ(control->getSlider()->getBlockIncrement(), c.block);
        w.root()->removeChild(control.get());
    }
}

TEST(SettingItemControls, ARadioButtonChosenTwiceReportsOnce)
{
    WindowFixture w;
    SettingItemAnyInt item(u"R", u"R", 0, 0, std::vector<std::u16string> { u"a", u"b" });
    Changes changes;
    auto control = ruvo::imagecompo::makeComponent<SettingItemUIRadioButton>(w.root(), "r", "", &item, &changes);
    control->pack();
    w.pump();
    auto* b = WindowFixture::find(control.get(), "choice1");
    w.click(b);
    // Clicking the choice that is already chosen changes nothing and reports nothing, so only one
    // change is recorded.
    w.click(b);
    EXPECT_EQ(item.getIndex(), 1);
    EXPECT_EQ(changes.keys, std::vector<std::u16string> { u"R" });
    // An index outside the item's range changes nothing but is still reported.
    control->setIndexAndNotify(7);
    EXPECT_EQ(item.getIndex(), 1);
    EXPECT_EQ(changes.keys.size(), 2u);
    w.root()->removeChild(control.get());
}

// The font list names a face as fontconfig does first (in the player's language, where the face has a
// name in it), while the value may name it otherwise: stored in another language, or the Windows
// face drawn with it. Such a value shows the row of its face; a face not in the list shows none.
TEST(SettingItemControls, TheFontListShowsTheRowOfTheValuesFaceWhateverItsName)
{
    // The test needs exactly two family names for the face, one in each language, and skips when
    // it does not get them.
    const std::vector<std::u16string> names = ruvo::platform::fontFamilyNames(u"IPAPGothic");
    if (names.size() != 2)
        GTEST_SKIP() << "IPA fonts are not installed";
    WindowFixture w;
    // Each name in turn is the listed one, while the other name serves as a value.
    for (size_t listed : { 0, 1 }) {
        const std::u16string& other = names[1 - listed];
        struct Case {
            std::u16string value;
            std::u16string row; // empty: none
        };
        // Four cases: the face's name in the other language and a Windows face name both show the
        // listed row, a plain listed name shows itself, and a face not in the list shows no row.
        for (const Case& c : { Case { other, names[listed] }, Case { u"MS PGothic", names[listed] },
                 Case { u"Face B", u"Face B" }, Case { u"DejaVu Sans", u"" } }) {
            SCOPED_TRACE(ruvo::platform::utf16ToUtf8(names[listed] + u" listed, value " + c.value));
            FakeStringItem item(u"Font", 4, { u"Face A", names[listed], u"Face B" });
            item.setString(c.value);
            auto control = ruvo::imagecompo::makeComponent<SettingItemUIFontString>(w.root(), "f", "", &item, nullptr);
            auto* list = control->getList();
            EXPECT_EQ(list->getSelectedText(), c.row);
            item.setString(u"Face A");
            control->updateFromSettings();
            EXPECT_EQ(list->getSelectedText(), u"Face A");
            item.setString(c.value);
            control->updateFromSettings();
            // For a value with no row, the test does not check what stays selected after the
            // update.
            if (!c.row.empty()) {
                EXPECT_EQ(list->getSelectedText(), c.row);
            }
            w.root()->removeChild(control.get());
        }
    }
}

TEST(FontSamples, OneImagePerFaceSizedByTheSampleHeight)
{
    struct Case {
        int32_t height;
        int32_t expected;
    };
    // fontSampleHeight is global, so it is saved here and put back at the end.
    const int32_t before = fontSampleHeight;
    // 0, 1024 and -3 are rejected and leave the height as it was; 1, 1023 and 24 are taken. So the
    // accepted range is 1 to 1023.
    for (const Case& c : { Case { 0, before }, Case { 1024, before }, Case { -3, before }, Case { 1, 1 },
             Case { 1023, 1023 }, Case { 24, 24 } }) {
        SCOPED_TRACE(c.height);
        auto reader = makeScenarioReader(
            { { "ConfigWindow", OptionNode::map({ { "FontSampleHeight", OptionNode::integer(c.height) } }) } });
        // Resetting before each read makes a rejected value visible as the old height.
        fontSampleHeight = before;
        UserCmdConfigQiv::readFontSampleOptions(reader.get());
        EXPECT_EQ(fontSampleHeight, c.expected);
    }
    // The last case left the height at 24, so this face's sample is 24 px high and, here, 96 px
    // wide.
    auto sample = getFontSampleImage(u"Sample Face Unique", 0xFFFF0000u);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->width(), 96);
    EXPECT_EQ(sample->height(), 24);
    // Asking again in another colour gives back the same image, so samples are kept per face and
    // not per colour.
    EXPECT_EQ(getFontSampleImage(u"Sample Face Unique", 0xFF00FF00u), sample);
    fontSampleHeight = before;
}

// A drop-down entry draws its sample in the face name's colour, the sheet's dark text colour.
TEST(FontSamples, AnEntryDrawsItsSampleInTheNamesColour)
{
    WindowFixture w;
    auto content = ruvo::imagecompo::makeComponent<ruvo::qiv::Panel>(w.root(), "", "");
    const std::u16string face = u"Sample Face For The Name Colour";
    auto entry = SettingItemUIFontString::createFontEntry(*content, face);
    ASSERT_TRUE(entry);
    // The entry was created first and drew the face's sample in the name colour. The request in
    // white gets that same image, so its drawn pixels must carry 0x20 in channels 0 and 2.
    auto sample = getFontSampleImage(face, 0xFFFFFFFFu);
    ASSERT_TRUE(sample);
    int32_t drawn = 0;
    for (int32_t y = 0; y < sample->height(); ++y) {
        for (int32_t x = 0; x < sample->width(); ++x) {
            const ruvo::test::Pixel p = ruvo::test::readPixel(*sample, x, y);
            if (p.a == 0)
                continue;
            ++drawn;
            EXPECT_EQ(p.c[0], 0x20) << x << "," << y;
            EXPECT_EQ(p.c[2], 0x20) << x << "," << y;
            // Stops at the first wrong pixel instead of reporting every pixel of the sample.
            if (p.c[0] != 0x20)
                return;
        }
    }
    EXPECT_GT(drawn, 0);
    w.root()->removeChild(content.get());
}

TEST(ConfigSteps, TheChainAddsTheConfigCommandAndStoresWhatThePlayerKeeps)
{
    WindowFixture w;
    InitChain chain;
    // Adds the configuration steps to the chain; running the chain registers the Config command.
    contributeConfigSteps(chain);
    SystemContainer c;
    c.userCmdManager = std::make_shared<UserCmdManager>();
    c.userSettingManager = std::make_shared<UserSettingManager>();
    c.reader = makeScenarioReader({});
    // The aliasing constructor shares ownership with an empty pointer, so the container points at
    // the fixture's root without ever deleting it.
    c.screenInput = std::shared_ptr<ruvo::imagecompo::ScreenInputComponent>(std::shared_ptr<void>(), w.root());
    std::vector<std::string> written;
    // The hooks record each write instead of storing anything.
    c.hooks.saveUserSettings = [&written] { written.push_back("user settings"); };
    c.hooks.saveKeyBindings = [&written] { written.push_back("key bindings"); };
    ASSERT_TRUE(chain.run(c));
    auto command = std::dynamic_pointer_cast<UserCmdConfigQiv>(c.userCmdManager->find(u"Config"));
    ASSERT_TRUE(command);

    // Kept settings are written at once, as at exit and only when the stored ones were loaded.
    struct Case {
        bool loaded;
        const char* button;
        std::vector<std::string> written;
    };
    // OK stores the user settings and then the key bindings, but only when the stored settings had
    // been loaded; Cancel stores nothing.
    const Case cases[] = {
        { true, "ok-button", { "user settings", "key bindings" } },
        { true, "cancel-button", {} },
        { false, "ok-button", {} },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.button);
        // The loaded flag is set before each start, so every round runs under its own case.
        c.userSettingsLoaded = k.loaded;
        written.clear();
        command->start(nullptr);
        w.pump();
        ASSERT_TRUE(command->getWindow());
        w.click(WindowFixture::find(command->getWindow(), k.button));
        w.pump();
        EXPECT_FALSE(command->getWindow());
        EXPECT_EQ(written, k.written);
    }
}
