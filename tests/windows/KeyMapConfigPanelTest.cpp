// The key map page: the binding list in both orders, adding and removing bindings in the current
// map, Cancel back to the map of the moment the page was built and "Reset Tab" to the default map.
#include "app/settings/UserSettingManager.h"
#include "core/MessageCatalog.h"
#include "image/Image.h"
#include "input/SimpleUserCmdSettingItems.h"
#include "scenario/PauseState.h"
#include "scenario/VyrReader.h"
#include "tests/support/app/AppFixtures.h"
#include "platform/VirtualKey.h"
#include "tests/windows/WindowFixture.h"
#include "ui/Frame.h"
#include "ui/KeyCommandMap.h"
#include "ui/KeyCommandRegistry.h"
#include "ui/KeyNames.h"
#include "ui/ListBox.h"
#include "ui/Panel.h"
#include "ui/PushButton.h"
#include "ui/RadioButton.h"
#include "ui/Scrollbar.h"
#include "ui/SliderBase.h"
#include "ui/TextLabel.h"
#include "ui/ToggleButton.h"
#include "windows/ConfigWindow.h"
#include "windows/GeneralConfigPanel.h"
#include "windows/KeyMapConfigPanel.h"
#include "windows/MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace tyr::test {
namespace {

using ruvo::imagecompo::ComponentPtr;
using ruvo::qiv::KeyBinding;
using ruvo::qiv::KeyCommandMap;
using ruvo::qiv::KeyStroke;
using ruvo::qiv::ListBox;
using Rows = std::vector<std::string>;

KeyStroke stroke(int code, int modifiers = 0, bool onPress = true)
{
    return { code, modifiers, onPress };
}

std::string narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

std::u16string caption(const char16_t* name)
{
    return ruvo::qiv::KeyCommandRegistry::getOrCreate(name)->getCaption();
}

// "caption | key stroke" for every item of a list of two-text items.
Rows rowTexts(ListBox* list)
{
    Rows rows;
    for (int32_t i = 0; i < list->getItemCount(); ++i) {
        std::string text;
        for (auto* child : list->getItem(i)->getChildren()) {
            if (auto* label = dynamic_cast<ruvo::qiv::TextLabel*>(child))
                text += (text.empty() ? "" : " | ") + narrow(label->getText());
        }
        rows.push_back(text);
    }
    return rows;
}

// The rows of the page's model, "command | stroke".
Rows modelRows(const KeyMapConfigPanel& page)
{
    Rows rows;
    for (const KeyBinding& row : page.rows())
        rows.push_back(narrow(row.name) + " | " + row.stroke.toText());
    return rows;
}

Rows mapRows(const KeyCommandMap& map)
{
    Rows rows;
    for (const KeyBinding& row : map.getBindings())
        rows.push_back(narrow(row.name) + " | " + row.stroke.toText());
    return rows;
}

struct Box {
    int32_t left, top, right, bottom;
};

Box screenBox(ruvo::imagecompo::Component* c)
{
    int32_t x = 0;
    int32_t y = 0;
    WindowFixture::screenOrigin(c, x, y);
    x += c->getRect().x;
    y += c->getRect().y;
    return { x, y, x + c->getRect().width, y + c->getRect().height };
}

class KeyMapPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedDefault = KeyCommandMap::getDefault();
        ruvo::qiv::registerKeyCommand(u"Scenario.Skip", u"Skip");
        ruvo::qiv::registerKeyCommand(u"Scenario.Auto", u"Auto");
        // The scenario's commands join the default map, as its "InitialKeyMap" does.
        KeyCommandMap::getDefault().addStroke(u"Scenario.Skip", stroke('S', KeyStroke::Ctrl));

        KeyCommandMap map;
        map.addStroke(u"Basic.Enter", stroke(13));
        map.addStroke(u"Basic.Enter", stroke(288));
        map.addStroke(u"Basic.Escape", stroke(27));
        map.addStroke(u"Scenario.Skip", stroke('S', KeyStroke::Ctrl));
        map.addStroke(u"Scenario.Skip", stroke(32, 0, false));
        map.addStroke(u"Scenario.Auto", stroke(13));
        map.addCommand(u"Scenario.Empty");
        KeyCommandMap::setCurrent(map);
    }
    void TearDown() override
    {
        w.root()->removeAllChildren();
        w.pump();
        KeyCommandMap::getDefault() = savedDefault;
        KeyCommandMap::setCurrent(savedDefault);
    }

    ComponentPtr<KeyMapConfigPanel> makePage()
    {
        auto page = ruvo::imagecompo::makeComponent<KeyMapConfigPanel>(w.root(), "tab2-panel", "tyr-config-key-map-panel");
        // A page fills the room its window gives it (its scroll view asks for none).
        page->packToSize({ 800, 600 }, 720, 460);
        w.pump();
        return page;
    }
    struct PageInWindow {
        ComponentPtr<ruvo::qiv::Frame> frame;
        ComponentPtr<ruvo::qiv::Panel> body, tabBody;
        ComponentPtr<KeyMapConfigPanel> page;
    };
    // The page where the configuration window puts it: in the tab body of the window's body.
    PageInWindow makePageInWindow()
    {
        PageInWindow p;
        p.frame = ruvo::imagecompo::makeComponent<ruvo::qiv::Frame>(w.root(), "", "tyr-config");
        p.body = ruvo::imagecompo::makeComponent<ruvo::qiv::Panel>(p.frame.get(), "body", "tyr-config-body");
        p.tabBody = ruvo::imagecompo::makeComponent<ruvo::qiv::Panel>(p.body.get(), "config-tab-body", "tab-body-panel");
        for (auto* panel : { p.body.get(), p.tabBody.get() })
            panel->setVisible(true);
        p.page = ruvo::imagecompo::makeComponent<KeyMapConfigPanel>(
            p.tabBody.get(), "tab0-panel", "tyr-config-key-map-panel");
        p.frame->pack();
        p.frame->centerInParent();
        p.frame->activate(true);
        w.pump();
        return p;
    }
    void select(ListBox* list, int32_t index)
    {
        list->setSelectedIndex(index);
        w.pump();
    }
    int32_t keyIndex(const KeyMapConfigPanel& page, int code)
    {
        auto found = std::find(page.keyCodes().begin(), page.keyCodes().end(), code);
        return found == page.keyCodes().end() ? -1 : static_cast<int32_t>(found - page.keyCodes().begin());
    }
    int32_t commandIndex(const KeyMapConfigPanel& page, const char16_t* name)
    {
        auto names = KeyCommandMap::getCurrent().getCommandNames();
        auto found = std::find(names.begin(), names.end(), name);
        EXPECT_EQ(page.getCommandList()->getItemCount(), static_cast<int32_t>(names.size()));
        return static_cast<int32_t>(found - names.begin());
    }
    // Chooses a command, a key and the modifiers, then presses Add.
    void add(KeyMapConfigPanel& page, const char16_t* command, int code, bool ctrl, bool shift, bool onPress)
    {
        select(page.getCommandList(), commandIndex(page, command));
        select(page.getKeyList(), keyIndex(page, code));
        for (auto [toggle, on] : { std::pair { page.getCtrlToggle(), ctrl }, std::pair { page.getShiftToggle(), shift },
                 std::pair { page.getKeyDownToggle(), onPress } }) {
            if (toggle->getModel().isSelected() != on)
                w.click(toggle);
        }
        ASSERT_TRUE(page.getAddButton()->getModel().isEnabled());
        w.click(page.getAddButton());
    }

    WindowFixture w;
    KeyCommandMap savedDefault;
};

}

TEST_F(KeyMapPage, ListsTheBindingsInCommandOrderWithTheStartingStates)
{
    auto page = makePage();
    const std::string enter = narrow(caption(u"Basic.Enter"));
    const std::string escape = narrow(caption(u"Basic.Escape"));
    EXPECT_EQ(rowTexts(page->getBindingList()), (Rows { enter + " | Enter", enter + " | Joy1Trig1",
        escape + " | Esc", "Auto | Enter", "Skip | Ctrl+S", "Skip | /Space" }));
    EXPECT_EQ(modelRows(*page), mapRows(KeyCommandMap::getCurrent()));

    // Every command of the map, the one without strokes too, by its caption.
    ListBox* commands = page->getCommandList();
    ASSERT_EQ(commands->getItemCount(), 5);
    EXPECT_EQ(commands->getItemText(0), caption(u"Basic.Enter"));
    EXPECT_EQ(commands->getItemText(2), u"Auto");
    EXPECT_EQ(commands->getItemText(3), u"Scenario.Empty");

    EXPECT_FALSE(page->getRemoveButton()->getModel().isEnabled());
    EXPECT_FALSE(page->getAddButton()->getModel().isEnabled());
    EXPECT_TRUE(page->getKeyDownToggle()->getModel().isSelected());
    EXPECT_FALSE(page->getCtrlToggle()->getModel().isSelected());
    EXPECT_FALSE(page->getShiftToggle()->getModel().isSelected());
    EXPECT_TRUE(page->getSortByCommandButton()->getModel().isSelected());
    EXPECT_EQ(page->getSortByCommandButton()->getText(), ruvo::core::translate("Command (Sort)"));
    EXPECT_EQ(page->getSortByKeyButton()->getText(), ruvo::core::translate("Key stroke"));
    for (const char* id : { "current-panel", "current-list-title", "current-footer", "addition-panel", "addition-body",
             "addition-command", "addition-command-title", "addition-key", "addition-key-title", "addition-modifier",
             "addition-footer" })
        EXPECT_TRUE(WindowFixture::find(page.get(), id)) << id;
    EXPECT_EQ(WindowFixture::find(page.get(), "current-list-box"), page->getBindingList());
    EXPECT_EQ(WindowFixture::find(page.get(), "addition-button-add"), page->getAddButton());

    // The key list offers the named keys that our input sends, with their codes alongside.
    ListBox* keys = page->getKeyList();
    ASSERT_EQ(static_cast<size_t>(keys->getItemCount()), page->keyCodes().size());
    for (int32_t i = 0; i < keys->getItemCount(); ++i)
        ASSERT_EQ(narrow(keys->getItemText(i)), ruvo::core::getKeyName(page->keyCodes()[static_cast<size_t>(i)]));
    for (int code : { 8, 13, 16, 27, int('A'), int('Z'), int('0'), 96 + 9, 112 + 23, 186, 226, 272, 288, 303, 307, 335 })
        EXPECT_GE(keyIndex(*page, code), 0) << code;
    for (int code : { 1, 2, 4, 256, 257 })
        EXPECT_EQ(keyIndex(*page, code), -1) << code;
}

TEST_F(KeyMapPage, KnowsWhichKeyCodesOurInputSends)
{
    const struct {
        int32_t code;
        bool sent;
    } cases[] = {
        { -1, false }, { 0, false }, { 1, false }, { 4, false }, { 13, true }, { 17, true }, { int32_t('Q'), true },
        { 0xA0, false }, // the sided Shift never arrives as a key
        { 255, false }, { 256, false }, { 257, false }, { 271, false }, { 272, true }, { 275, true }, { 276, false },
        { 288, true }, { 303, true }, { 304, true }, { 307, true }, { 308, false }, { 320, true }, { 335, true },
        { 336, false }, { 100000, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyMapConfigPanel::isKeyCodeFromInput(c.code), c.sent) << c.code;
}

TEST_F(KeyMapPage, SortsByKeyStrokeStablyAndScrollsToTheChosenRows)
{
    auto page = makePage();
    w.click(page->getSortByKeyButton());
    EXPECT_EQ(page->getSortMode(), KeyMapConfigPanel::ByKeyStroke);
    EXPECT_EQ(page->getSortByCommandButton()->getText(), ruvo::core::translate("Command"));
    EXPECT_EQ(page->getSortByKeyButton()->getText(), ruvo::core::translate("Key stroke (Sort)"));
    // The two commands on Enter keep their map order.
    EXPECT_EQ(modelRows(*page), (Rows { "Basic.Enter | Enter", "Scenario.Auto | Enter", "Basic.Escape | Esc",
        "Scenario.Skip | /Space", "Scenario.Skip | Ctrl+S", "Basic.Enter | Joy1Trig1" }));
    EXPECT_EQ(rowTexts(page->getBindingList()).back(), narrow(caption(u"Basic.Enter")) + " | Joy1Trig1");

    // Enough rows to scroll: a key takes its first row to the top; a key no row uses leaves the list.
    for (int code = 'A'; code <= 'P'; ++code)
        KeyCommandMap::getCurrent().addStroke(u"Scenario.Empty", stroke(code));
    page->updateFromSettings();
    w.pump();
    ruvo::qiv::ScrollTrack* track = page->getBindingList()->getScrollbar()->getTrack();
    ASSERT_EQ(track->getValue(), 0);
    select(page->getKeyList(), keyIndex(*page, 'F'));
    const int32_t rowF = 4 + ('F' - 'A');
    auto* item = page->getBindingList()->getItem(rowF);
    EXPECT_EQ(track->getValue(), item->getY() + item->getRect().y);
    EXPECT_GT(track->getValue(), 0);
    const int32_t scrolled = track->getValue();
    select(page->getKeyList(), keyIndex(*page, 'Z'));
    EXPECT_EQ(track->getValue(), scrolled);
    // In key order the command list does not scroll.
    select(page->getCommandList(), commandIndex(*page, u"Basic.Enter"));
    EXPECT_EQ(track->getValue(), scrolled);

    // Back to command order: the command list scrolls, the list was rebuilt from the top.
    w.click(page->getSortByCommandButton());
    EXPECT_EQ(page->getSortMode(), KeyMapConfigPanel::ByCommand);
    EXPECT_EQ(modelRows(*page), mapRows(KeyCommandMap::getCurrent()));
    EXPECT_EQ(track->getValue(), 0);
    select(page->getCommandList(), commandIndex(*page, u"Scenario.Empty"));
    item = page->getBindingList()->getItem(4);
    EXPECT_EQ(track->getValue(), item->getY() + item->getRect().y);
    EXPECT_GT(track->getValue(), 0);
    EXPECT_EQ(modelRows(*page)[4], "Scenario.Empty | A");
}

TEST_F(KeyMapPage, AddsABindingToTheCurrentMap)
{
    auto page = makePage();
    // Ctrl+Shift+F on release for "Auto": before the command's older row in command order.
    add(*page, u"Scenario.Auto", 'F', true, true, false);
    const KeyStroke added = stroke('F', KeyStroke::Ctrl | KeyStroke::Shift, false);
    EXPECT_EQ(*KeyCommandMap::getCurrent().findStrokes(u"Scenario.Auto"), (KeyCommandMap::StrokeList { stroke(13), added }));
    EXPECT_EQ(modelRows(*page)[3], "Scenario.Auto | Ctrl+Shift+/F");
    EXPECT_EQ(rowTexts(page->getBindingList())[3], "Auto | Ctrl+Shift+/F");
    EXPECT_EQ(page->getBindingList()->getSelectedIndex(), 3);
    EXPECT_TRUE(page->getRemoveButton()->getModel().isEnabled());
    // The inputs are cleared, the command stays chosen.
    EXPECT_EQ(page->getKeyList()->getSelectedIndex(), -1);
    EXPECT_FALSE(page->getCtrlToggle()->getModel().isSelected());
    EXPECT_FALSE(page->getShiftToggle()->getModel().isSelected());
    EXPECT_TRUE(page->getKeyDownToggle()->getModel().isSelected());
    EXPECT_EQ(page->getCommandList()->getSelectedIndex(), commandIndex(*page, u"Scenario.Auto"));
    EXPECT_FALSE(page->getAddButton()->getModel().isEnabled());
    w.savePicture("keymap-page");

    // The same stroke again: refused, nothing changes and the inputs stay.
    add(*page, u"Scenario.Auto", 'F', true, true, false);
    EXPECT_EQ(KeyCommandMap::getCurrent().findStrokes(u"Scenario.Auto")->size(), 2u);
    EXPECT_EQ(page->getBindingList()->getItemCount(), 7);
    EXPECT_EQ(page->getKeyList()->getSelectedIndex(), keyIndex(*page, 'F'));
    EXPECT_TRUE(page->getCtrlToggle()->getModel().isSelected());

    // The same key for another command: both bindings stand.
    add(*page, u"Scenario.Empty", 'F', true, true, false);
    EXPECT_EQ(*KeyCommandMap::getCurrent().findStrokes(u"Scenario.Empty"), KeyCommandMap::StrokeList { added });
    EXPECT_EQ(page->getBindingList()->getItemCount(), 8);
    EXPECT_EQ(modelRows(*page)[5], "Scenario.Empty | Ctrl+Shift+/F");

    // A rebuild shows map order: the new stroke after the older one.
    page->updateFromSettings();
    EXPECT_EQ(modelRows(*page), mapRows(KeyCommandMap::getCurrent()));
    EXPECT_EQ(modelRows(*page)[4], "Scenario.Auto | Ctrl+Shift+/F");

    // In key order a new row goes before the rows of an equal stroke.
    w.click(page->getSortByKeyButton());
    add(*page, u"Basic.Escape", 13, false, false, true);
    EXPECT_EQ(modelRows(*page)[0], "Basic.Escape | Enter");
    EXPECT_EQ(modelRows(*page)[1], "Basic.Enter | Enter");
    EXPECT_EQ(page->getBindingList()->getSelectedIndex(), 0);
}

TEST_F(KeyMapPage, RemovesTheSelectedBinding)
{
    auto page = makePage();
    select(page->getBindingList(), 2); // Escape's only stroke
    ASSERT_TRUE(page->getRemoveButton()->getModel().isEnabled());
    w.click(page->getRemoveButton());
    ASSERT_NE(KeyCommandMap::getCurrent().findStrokes(u"Basic.Escape"), nullptr);
    EXPECT_TRUE(KeyCommandMap::getCurrent().findStrokes(u"Basic.Escape")->empty());
    EXPECT_EQ(modelRows(*page), mapRows(KeyCommandMap::getCurrent()));
    EXPECT_EQ(page->getBindingList()->getItemCount(), 5);
    EXPECT_EQ(page->getBindingList()->getSelectedIndex(), -1);
    EXPECT_FALSE(page->getRemoveButton()->getModel().isEnabled());
    page->removeSelectedBinding(); // nothing selected
    EXPECT_EQ(page->getBindingList()->getItemCount(), 5);

    // The command without strokes is still offered on the next opening.
    w.root()->removeChild(page.get());
    page = makePage();
    EXPECT_EQ(page->getCommandList()->getItemText(commandIndex(*page, u"Basic.Escape")), caption(u"Basic.Escape"));
    EXPECT_EQ(page->getCommandList()->getItemCount(), 5);
}

TEST_F(KeyMapPage, CancelRestoresTheMapOfTheBuildAndResetTheDefaultMap)
{
    const Rows atBuild = mapRows(KeyCommandMap::getCurrent());
    auto page = makePage();
    add(*page, u"Basic.Enter", 'X', false, false, true);
    select(page->getBindingList(), 5);
    w.click(page->getRemoveButton());
    ASSERT_NE(mapRows(KeyCommandMap::getCurrent()), atBuild);

    page->revertChanges();
    EXPECT_EQ(mapRows(KeyCommandMap::getCurrent()), atBuild);
    EXPECT_EQ(KeyCommandMap::getCurrent().getCommandNames(), page->snapshot().getCommandNames());

    // Reset: the default map with the scenario's commands, listed in the order chosen.
    w.click(page->getSortByKeyButton());
    page->resetToDefaults();
    page->updateFromSettings();
    w.pump();
    EXPECT_EQ(mapRows(KeyCommandMap::getCurrent()), mapRows(KeyCommandMap::getDefault()));
    EXPECT_EQ(*KeyCommandMap::getCurrent().findStrokes(u"Scenario.Skip"),
        KeyCommandMap::StrokeList { stroke('S', KeyStroke::Ctrl) });
    EXPECT_EQ(page->getSortMode(), KeyMapConfigPanel::ByKeyStroke);
    Rows byStroke = mapRows(KeyCommandMap::getDefault());
    EXPECT_EQ(modelRows(*page).size(), byStroke.size());
    EXPECT_EQ(modelRows(*page).front(), "Basic.FocusNext | Tab");
    EXPECT_EQ(page->getBindingList()->getItemCount(), static_cast<int32_t>(byStroke.size()));

    // The page changes the current map only: the default stays as it was.
    KeyCommandMap expectedDefault = savedDefault;
    expectedDefault.addStroke(u"Scenario.Skip", stroke('S', KeyStroke::Ctrl));
    EXPECT_EQ(mapRows(KeyCommandMap::getDefault()), mapRows(expectedDefault));
}

TEST_F(KeyMapPage, FitsItsTabAndDraws)
{
    auto [frame, body, tabBody, page] = makePageInWindow();
    select(page->getCommandList(), 1);
    select(page->getKeyList(), keyIndex(*page, 'F'));
    w.click(page->getCtrlToggle());

    // Every widget of the page lies inside the page, and the page inside the tab body.
    const Box pageBox = screenBox(page.get());
    const Box tabBox = screenBox(tabBody.get());
    EXPECT_LE(pageBox.right, tabBox.right);
    EXPECT_LE(pageBox.bottom, tabBox.bottom);
    for (const char* id : { "current-list-box", "current-button-remove", "addition-command-list", "addition-key-list",
             "addition-modifier-press", "addition-button-add" }) {
        const Box box = screenBox(WindowFixture::find(page.get(), id));
        EXPECT_GE(box.left, pageBox.left) << id;
        EXPECT_LE(box.right, pageBox.right) << id;
        EXPECT_LE(box.bottom, pageBox.bottom) << id;
    }
    // The second texts of the rows start under the second column title.
    EXPECT_NEAR(screenBox(page->getBindingList()->getItem(0)->getChildren().back()).left,
        screenBox(page->getSortByKeyButton()).left, 6);
    w.savePicture("keymap-page-in-window");
    w.root()->removeChild(frame.get());
}

// Every key the key list offers, bound beside the default bindings: each key name in the binding
// list is drawn whole, the one-letter names and those whose last letter reaches past its advance
// ("Enter", "K", "L") too.
TEST_F(KeyMapPage, DrawsEveryKeyNameWholeInTheBindingList)
{
    KeyCommandMap map = KeyCommandMap::getDefault();
    for (int code = 0; code < 512; ++code) {
        if (KeyMapConfigPanel::isKeyCodeFromInput(code))
            map.addStroke(u"Scenario.Skip", stroke(code));
    }
    KeyCommandMap::setCurrent(map);
    auto [frame, body, tabBody, page] = makePageInWindow();
    ListBox* list = page->getBindingList();
    ASSERT_EQ(list->getItemCount(), static_cast<int32_t>(map.getBindings().size()));
    int32_t rowOfEnter = -1, rowOfK = -1;
    for (int32_t i = 0; i < list->getItemCount(); ++i) {
        auto* key = dynamic_cast<ruvo::qiv::TextLabel*>(list->getItem(i)->getChildren().back());
        ASSERT_TRUE(key);
        EXPECT_FALSE(key->getText().empty()) << i;
        EXPECT_EQ(key->getShownText(), key->getText()) << i;
        if (key->getText() == u"Enter" && rowOfEnter < 0)
            rowOfEnter = i;
        if (key->getText() == u"K")
            rowOfK = i;
    }
    ASSERT_GE(rowOfEnter, 0);
    ASSERT_GE(rowOfK, 0);
    select(list, rowOfEnter);
    w.savePicture("keymap-page-key-names-enter");
    select(list, rowOfK + 1);
    w.savePicture("keymap-page-key-names-k-l");
    w.root()->removeChild(frame.get());
}

// Captions wider than the command list: the list's scroll bar stays inside the list, where the
// player can reach it, and scrolls the list; the captions are cut at the bar.
TEST_F(KeyMapPage, KeepsTheScrollBarOfAListWithWideCaptionsInSight)
{
    KeyCommandMap map = KeyCommandMap::getCurrent();
    for (const char16_t* name : { u"Scenario.MessageHistory", u"Scenario.QuickSaveConfirmationOfTheCurrentGame",
             u"Scenario.ScreenShot", u"Scenario.SkipToTheNextChoice", u"Scenario.WindowFrameHider" })
        map.addCommand(name);
    KeyCommandMap::setCurrent(map);
    auto [frame, body, tabBody, page] = makePageInWindow();
    ListBox* list = page->getCommandList();
    ASSERT_EQ(list->getItemCount(), 10);
    select(list, 2);
    w.savePicture("keymap-page-wide-captions");

    // The widest caption is wider than the list; the bar lies inside the list's inner edge.
    EXPECT_EQ(list->getItemText(5), u"Scenario.QuickSaveConfirmationOfTheCurrentGame");
    EXPECT_GT(list->getItem(5)->getPreferredSize().width, list->getRect().width);
    const Box listBox = screenBox(list);
    const Box barBox = screenBox(list->getScrollbar());
    const auto client = list->getClientArea();
    EXPECT_GE(barBox.left, listBox.left + client.x);
    EXPECT_EQ(barBox.right, listBox.left + client.x + client.width);
    EXPECT_LE(barBox.bottom, listBox.bottom);
    EXPECT_LE(screenBox(list->getContent()).right, barBox.left);

    // A click on the bar's lower arrow scrolls the list by one item.
    auto* track = list->getScrollbar()->getTrack();
    ASSERT_TRUE(track->getState().isEnabled());
    const int32_t top = track->getValue();
    w.click((barBox.left + barBox.right) / 2, barBox.bottom - 4);
    EXPECT_EQ(track->getValue(), top + list->getItem(0)->getRect().height);
    EXPECT_EQ(list->getContent()->getY(), list->getClientArea().y - track->getValue());
    w.savePicture("keymap-page-wide-captions-scrolled");
    w.root()->removeChild(frame.get());
}

namespace {

std::shared_ptr<VyrReader> readerWithTabs(std::vector<OptionNode> tabs)
{
    return makeScenarioReader({ { "ConfigWindow", OptionNode::map({ { "Tabs", OptionNode::tuple(std::move(tabs)) } }) } });
}

OptionNode tab(const char16_t* name, const char16_t* type)
{
    std::vector<OptionNode::Entry> entries;
    if (name)
        entries.emplace_back("Name", OptionNode::string(name));
    entries.emplace_back("Type", OptionNode::string(type));
    return OptionNode::map(std::move(entries));
}

}

// The page as the window's "Key" tab: Cancel, OK and Reset Tab reach it like any page.
TEST_F(KeyMapPage, WorksAsTheKeyTabOfTheConfigurationWindow)
{
    auto reader = readerWithTabs({ tab(u"A", u"General"), tab(nullptr, u"Key"), tab(u"B", u"Key") });
    auto pause = std::make_shared<PauseState>();
    auto boxes = std::make_shared<MessageBoxFactoryQiv>(w.root());
    auto command = std::make_shared<UserCmdConfigQiv>(std::make_shared<UserSettingManager>(), w.root(), pause, nullptr,
        nullptr, reader, boxes);
    auto openPage = [&]() -> KeyMapConfigPanel* {
        command->start(nullptr);
        w.pump();
        auto* window = command->getWindow();
        EXPECT_TRUE(window);
        if (!window)
            return nullptr;
        EXPECT_TRUE(dynamic_cast<GeneralConfigPanel*>(WindowFixture::find(window, "tab0-panel")));
        EXPECT_FALSE(WindowFixture::find(window, "tab1-panel"));
        EXPECT_EQ(window->getPages().size(), 2u);
        w.click(WindowFixture::find(window, "tab1"));
        auto* page = dynamic_cast<KeyMapConfigPanel*>(WindowFixture::find(window, "tab2-panel"));
        EXPECT_TRUE(page && page->isVisible());
        return page;
    };
    auto button = [&](const char* id) { return WindowFixture::find(command->getWindow(), id); };
    const Rows atOpen = mapRows(KeyCommandMap::getCurrent());

    // Cancel after adding and removing.
    KeyMapConfigPanel* page = openPage();
    ASSERT_TRUE(page);
    add(*page, u"Basic.Escape", 'Q', true, false, true);
    select(page->getBindingList(), 0);
    w.click(page->getRemoveButton());
    ASSERT_NE(mapRows(KeyCommandMap::getCurrent()), atOpen);
    w.savePicture("keymap-tab");
    w.click(button("cancel-button"));
    EXPECT_FALSE(command->getWindow());
    EXPECT_EQ(mapRows(KeyCommandMap::getCurrent()), atOpen);
    EXPECT_EQ(pause->count(), 0);

    // OK keeps an added binding.
    page = openPage();
    ASSERT_TRUE(page);
    add(*page, u"Basic.Escape", 'Q', true, false, true);
    w.click(button("ok-button"));
    EXPECT_EQ(*KeyCommandMap::getCurrent().findStrokes(u"Basic.Escape"),
        (KeyCommandMap::StrokeList { stroke(27), stroke('Q', KeyStroke::Ctrl) }));

    // Reset Tab: No keeps the map, Yes puts the default map in force and lists it.
    page = openPage();
    ASSERT_TRUE(page);
    const Rows beforeReset = mapRows(KeyCommandMap::getCurrent());
    auto answer = [&](const char* id) {
        w.click(WindowFixture::find(page, "reset-button"));
        auto* box = dynamic_cast<MessageBoxQiv*>(command->getWindow()->getConfirmationBox());
        ASSERT_TRUE(box);
        w.click(WindowFixture::find(&box->frame(), id));
    };
    answer("no-button");
    EXPECT_EQ(mapRows(KeyCommandMap::getCurrent()), beforeReset);
    answer("yes-button");
    EXPECT_EQ(mapRows(KeyCommandMap::getCurrent()), mapRows(KeyCommandMap::getDefault()));
    EXPECT_EQ(modelRows(*page), mapRows(KeyCommandMap::getDefault()));
    EXPECT_EQ(page->getBindingList()->getItemCount(), static_cast<int32_t>(modelRows(*page).size()));
    // Cancel then goes back to the map of this opening.
    w.click(button("cancel-button"));
    EXPECT_EQ(mapRows(KeyCommandMap::getCurrent()), beforeReset);
    EXPECT_EQ(pause->count(), 0);
}


// Reset Tab stands at the same place on every kind of page, so it does not jump when the player
// changes tabs.
TEST_F(KeyMapPage, ResetTabStandsAtTheSamePlaceOnEveryKindOfPage)
{
    auto reader = readerWithTabs({ tab(u"A", u"General"), tab(u"S", u"Audio"), tab(u"B", u"Key") });
    auto pause = std::make_shared<PauseState>();
    auto command = std::make_shared<UserCmdConfigQiv>(std::make_shared<UserSettingManager>(), w.root(), pause, nullptr,
        nullptr, reader, std::make_shared<MessageBoxFactoryQiv>(w.root()));
    command->start(nullptr);
    w.pump();
    auto* window = command->getWindow();
    ASSERT_TRUE(window);
    auto resetRect = [&](int32_t tab) {
        auto* page = WindowFixture::find(window, "tab" + std::to_string(tab) + "-panel");
        auto* reset = page ? WindowFixture::find(page, "reset-button") : nullptr;
        EXPECT_TRUE(reset);
        ruvo::imagecompo::Rect r {};
        if (reset) {
            WindowFixture::screenOrigin(reset, r.x, r.y);
            r.width = reset->getRect().width;
            r.height = reset->getRect().height;
        }
        return std::tuple { r.x, r.y, r.width, r.height };
    };
    EXPECT_EQ(resetRect(1), resetRect(0));
    EXPECT_EQ(resetRect(2), resetRect(0));
    w.click(WindowFixture::find(window, "cancel-button"));
}
}

namespace tyr::test {

// A general page's item that rebinds the right button and the key map page of the same window: each
// page shows what the other changed once its tab is chosen, after a change and after a reset alike.
TEST_F(KeyMapPage, FollowsTheGeneralPagesKeyCommandItemAndTheGeneralPageFollowsIt)
{
    const KeyStroke rightPress = stroke(2);
    KeyCommandMap::getDefault().addStroke(u"Scenario.MainMenu", rightPress);
    auto rightClick = std::make_shared<SettingItemRightClickCommand>();
    rightClick->setDefaultIndex(2);
    auto settings = std::make_shared<UserSettingManager>();
    settings->addItem(rightClick);

    auto general = OptionNode::map({ { "Name", OptionNode::string(u"G") }, { "Type", OptionNode::string(u"General") },
        { "Items", OptionNode::tuple({ OptionNode::string(u"RightClickCommand") }) } });
    auto reader = readerWithTabs({ std::move(general), tab(u"K", u"Key") });
    auto pause = std::make_shared<PauseState>();
    auto boxes = std::make_shared<MessageBoxFactoryQiv>(w.root());
    auto command = std::make_shared<UserCmdConfigQiv>(settings, w.root(), pause, nullptr, nullptr,
        reader, boxes);
    command->start(nullptr);
    w.pump();
    auto* window = command->getWindow();
    ASSERT_TRUE(window);
    auto* page = dynamic_cast<KeyMapConfigPanel*>(WindowFixture::find(window, "tab1-panel"));
    auto* generalPage = WindowFixture::find(window, "tab0-panel");
    ASSERT_TRUE(page && generalPage);
    auto choice = [&](int32_t i) {
        return dynamic_cast<ruvo::qiv::RadioButton*>(WindowFixture::find(generalPage, "choice" + std::to_string(i)));
    };
    auto chosen = [&] {
        for (int32_t i = 0; i < 4; ++i) {
            if (choice(i)->getModel().isSelected())
                return i;
        }
        return -1;
    };
    auto listsTheCurrentMap = [&] {
        EXPECT_EQ(modelRows(*page), mapRows(KeyCommandMap::getCurrent()));
        EXPECT_EQ(page->getBindingList()->getItemCount(), static_cast<int32_t>(page->rows().size()));
        EXPECT_EQ(page->getCommandList()->getItemCount(),
            static_cast<int32_t>(KeyCommandMap::getCurrent().getCommandNames().size()));
    };
    auto resetTab = [&](ruvo::imagecompo::Component* tabPage) {
        w.click(WindowFixture::find(tabPage, "reset-button"));
        auto* box = dynamic_cast<MessageBoxQiv*>(window->getConfirmationBox());
        ASSERT_TRUE(box);
        w.click(WindowFixture::find(&box->frame(), "yes-button"));
    };
    EXPECT_EQ(chosen(), 3); // nothing bound to the right button yet

    // The general page binds the right button to "Scenario.HideFrames", a command the map lacked.
    w.click(choice(1));
    ASSERT_EQ(rightClick->getIndex(), 1);
    w.click(WindowFixture::find(window, "tab1"));
    ASSERT_TRUE(page->isVisible());
    listsTheCurrentMap();
    EXPECT_NE(std::find(page->rows().begin(), page->rows().end(), KeyBinding { u"Scenario.HideFrames", rightPress }),
        page->rows().end());
    // An unchanged map keeps the lists as they were, the chosen row included.
    select(page->getBindingList(), 2);
    w.click(WindowFixture::find(window, "tab0"));
    w.click(WindowFixture::find(window, "tab1"));
    EXPECT_EQ(page->getBindingList()->getSelectedIndex(), 2);
    EXPECT_TRUE(page->getRemoveButton()->getModel().isEnabled());

    // Reset Tab on the key page: the default map binds the right button to the main menu.
    resetTab(page);
    listsTheCurrentMap();
    EXPECT_EQ(mapRows(KeyCommandMap::getCurrent()), mapRows(KeyCommandMap::getDefault()));
    w.click(WindowFixture::find(window, "tab0"));
    EXPECT_EQ(chosen(), 0);
    EXPECT_EQ(rightClick->getIndex(), 0);

    // Reset Tab on the general page: the item's default moves the right button to the history.
    resetTab(generalPage);
    EXPECT_EQ(chosen(), 2);
    w.click(WindowFixture::find(window, "tab1"));
    listsTheCurrentMap();
    EXPECT_NE(std::find(page->rows().begin(), page->rows().end(), KeyBinding { u"Scenario.MessageHistory", rightPress }),
        page->rows().end());
    w.savePicture("keymap-tab-after-general-reset");

    // Cancel: the map of the opening, without a right-button binding.
    w.click(WindowFixture::find(window, "cancel-button"));
    EXPECT_EQ(rightClick->getIndex(), 3);
    EXPECT_EQ(pause->count(), 0);
}

}

namespace tyr::test {

namespace {

using ruvo::core::VK_DOWN;
using ruvo::core::VK_END;
using ruvo::core::VK_ESCAPE;
using ruvo::core::VK_HOME;
using ruvo::core::VK_NEXT;
using ruvo::core::VK_PRIOR;
using ruvo::core::VK_RETURN;
using ruvo::core::VK_RIGHT;
using ruvo::core::VK_TAB;
using ruvo::core::VK_UP;

// The row shows whole: inside its list's frame and inside the window.
bool wholeInView(ListBox* list, int32_t index)
{
    auto* row = list->getItem(index);
    return row && row->getVisibleRect() == row->getRect();
}

int32_t rowIndex(ListBox* list, ruvo::qiv::UIComponent* widget)
{
    for (int32_t i = 0; i < list->getItemCount(); ++i) {
        if (list->getItem(i) == widget)
            return i;
    }
    return -1;
}

// The default map and 24 commands more, as a released game has: every list is longer than its view.
void useManyBindings()
{
    KeyCommandMap map = KeyCommandMap::getDefault();
    for (char16_t i = 0; i < 24; ++i)
        map.addStroke(u"Scenario.Command" + std::u16string(1, u'A' + i), stroke('A' + i));
    KeyCommandMap::setCurrent(map);
}

// The "Config" command with those tabs, its window open.
std::shared_ptr<UserCmdConfigQiv> openConfig(WindowFixture& w, std::vector<OptionNode> tabs,
    std::shared_ptr<PauseState> pause = std::make_shared<PauseState>())
{
    auto command = std::make_shared<UserCmdConfigQiv>(std::make_shared<UserSettingManager>(), w.root(),
        std::move(pause), nullptr, nullptr, readerWithTabs(std::move(tabs)),
        std::make_shared<MessageBoxFactoryQiv>(w.root()));
    command->start(nullptr);
    w.pump();
    return command;
}

// The key page of the command's open window (the second of the tabs above); null when none.
KeyMapConfigPanel* keyPageOf(UserCmdConfigQiv& command)
{
    auto* window = command.getWindow();
    return window ? dynamic_cast<KeyMapConfigPanel*>(WindowFixture::find(window, "tab1-panel")) : nullptr;
}

}

// A player with the keys alone on a key page of 40 and more bindings, as a released game has: each
// list is one Tab stop, the keys move through its rows, the row they reach is always in view, and
// Add and OK are a few Tabs away.
TEST_F(KeyMapPage, AKeyboardPlayerMovesThroughTheRowsAndLeavesAListByOneTab)
{
    useManyBindings();
    auto pause = std::make_shared<PauseState>();
    auto command = openConfig(w, { tab(u"A", u"General"), tab(u"K", u"Key") }, pause);
    auto* page = keyPageOf(*command);
    ASSERT_TRUE(page);
    auto* window = command->getWindow();
    ListBox* bindings = page->getBindingList();
    ListBox* commands = page->getCommandList();
    ListBox* keys = page->getKeyList();
    const int32_t rows = bindings->getItemCount();
    ASSERT_GE(rows, 40);
    auto focusedRow = [&] { return rowIndex(bindings, w.focused()); };

    // To the key tab: the first Tab enters the window at its first tab, → and Enter choose the next.
    w.key(VK_TAB);
    EXPECT_EQ(w.focused(), WindowFixture::find(window, "tab0"));
    w.key(VK_RIGHT);
    w.key(VK_RETURN);
    ASSERT_TRUE(page->isVisible());
    // The two column titles, then the binding list at its first row.
    w.key(VK_TAB);
    EXPECT_EQ(w.focused(), page->getSortByCommandButton());
    w.key(VK_TAB);
    EXPECT_EQ(w.focused(), page->getSortByKeyButton());
    w.key(VK_TAB);
    EXPECT_EQ(focusedRow(), 0);
    EXPECT_TRUE(bindings->showsFocusMark());

    // Down to row 30: each row reached is in view.
    for (int32_t i = 1; i <= 30; ++i) {
        w.key(VK_DOWN);
        ASSERT_EQ(focusedRow(), i);
        ASSERT_TRUE(wholeInView(bindings, i)) << i;
    }
    EXPECT_TRUE(bindings->showsFocusMark());
    w.savePicture("keymap-keys-row30");

    // One Tab leaves the list. Remove waits for a chosen row, so the command list is next.
    w.key(VK_TAB);
    EXPECT_EQ(w.focused(), commands->getItem(0));
    EXPECT_TRUE(commands->showsFocusMark());
    EXPECT_FALSE(bindings->showsFocusMark());
    // Shift+Tab comes back to the row it left.
    w.shiftKey(VK_TAB);
    EXPECT_EQ(focusedRow(), 30);
    EXPECT_TRUE(wholeInView(bindings, 30));

    // Page Down: from the last row in view, the last row a view further; then the view's last row
    // again, and so on to the end.
    w.key(VK_NEXT);
    const int32_t paged = focusedRow();
    EXPECT_GT(paged, 31);
    EXPECT_TRUE(wholeInView(bindings, paged));
    EXPECT_FALSE(wholeInView(bindings, paged + 1));
    EXPECT_TRUE(wholeInView(bindings, 31));
    w.savePicture("keymap-keys-page-down");
    // Page Up: the first row in view, then a view back.
    w.key(VK_PRIOR);
    const int32_t firstInView = focusedRow();
    EXPECT_LT(firstInView, paged);
    EXPECT_TRUE(wholeInView(bindings, firstInView));
    EXPECT_FALSE(wholeInView(bindings, firstInView - 1));
    w.key(VK_PRIOR);
    EXPECT_LT(focusedRow(), firstInView);
    EXPECT_TRUE(wholeInView(bindings, focusedRow()));
    // End and Home; the ends hold the focus in the list.
    w.key(VK_END);
    EXPECT_EQ(focusedRow(), rows - 1);
    EXPECT_TRUE(wholeInView(bindings, rows - 1));
    w.key(VK_DOWN);
    w.key(VK_NEXT);
    EXPECT_EQ(focusedRow(), rows - 1);
    w.savePicture("keymap-keys-end");
    w.key(VK_HOME);
    EXPECT_EQ(focusedRow(), 0);
    EXPECT_TRUE(wholeInView(bindings, 0));
    EXPECT_EQ(bindings->getScrollbar()->getTrack()->getValue(), 0);
    w.key(VK_UP);
    w.key(VK_PRIOR);
    EXPECT_EQ(focusedRow(), 0);

    // Enter chooses the row; Remove then takes the next Tab.
    w.key(VK_END);
    w.key(VK_RETURN);
    EXPECT_EQ(bindings->getSelectedIndex(), rows - 1);
    w.key(VK_TAB);
    EXPECT_EQ(w.focused(), page->getRemoveButton());

    // A command and a key chosen by the keys, the toggles, Add, Reset Tab and OK, a Tab each.
    w.key(VK_TAB);
    EXPECT_EQ(w.focused(), commands->getItem(0));
    w.key(VK_DOWN);
    w.key(VK_RETURN);
    EXPECT_EQ(commands->getSelectedIndex(), 1);
    w.key(VK_TAB);
    EXPECT_EQ(w.focused(), keys->getItem(0));
    w.key(VK_END);
    EXPECT_EQ(w.focused(), keys->getItem(keys->getItemCount() - 1));
    EXPECT_TRUE(wholeInView(keys, keys->getItemCount() - 1));
    w.key(VK_RETURN);
    for (auto* widget : std::initializer_list<ruvo::qiv::UIComponent*> { page->getCtrlToggle(), page->getShiftToggle(),
             page->getKeyDownToggle(), page->getAddButton(), WindowFixture::find(page, "reset-button"),
             WindowFixture::find(window, "ok-button") }) {
        w.key(VK_TAB);
        EXPECT_EQ(w.focused(), widget) << widget->getId();
    }
    // Shift+Tab goes back the same way, into the key list at its row.
    for (int i = 0; i < 6; ++i)
        w.shiftKey(VK_TAB);
    EXPECT_EQ(w.focused(), keys->getItem(keys->getItemCount() - 1));
    w.key(VK_ESCAPE);
    EXPECT_FALSE(command->getWindow());
    EXPECT_EQ(pause->count(), 0);
}

// Remove and Add act on the chosen rows, which the keys may have scrolled out of view since: the
// button taking the focus brings them back, so that Enter never removes or adds out of sight.
TEST_F(KeyMapPage, TheRowsAButtonActsOnComeIntoViewWithItsFocus)
{
    useManyBindings();
    auto command = openConfig(w, { tab(u"A", u"General"), tab(u"K", u"Key") });
    auto* page = keyPageOf(*command);
    ASSERT_TRUE(page);
    ListBox* bindings = page->getBindingList();
    ListBox* commands = page->getCommandList();
    ListBox* keys = page->getKeyList();
    w.key(VK_TAB);
    w.key(VK_RIGHT);
    w.key(VK_RETURN);
    for (int i = 0; i < 3; ++i)
        w.key(VK_TAB);
    ASSERT_EQ(rowIndex(bindings, w.focused()), 0);

    // Row 2 chosen, then End: the chosen row is out of view. Tab to Remove shows it again.
    w.key(VK_DOWN);
    w.key(VK_DOWN);
    w.key(VK_RETURN);
    ASSERT_EQ(bindings->getSelectedIndex(), 2);
    w.key(VK_END);
    ASSERT_FALSE(wholeInView(bindings, 2));
    w.key(VK_TAB);
    ASSERT_EQ(w.focused(), page->getRemoveButton());
    EXPECT_TRUE(wholeInView(bindings, 2));

    // A command and a key chosen near the top, both lists left at their ends, then Tab to Add.
    w.key(VK_TAB);
    w.key(VK_DOWN);
    w.key(VK_RETURN);
    w.key(VK_END);
    w.key(VK_TAB);
    w.key(VK_RETURN);
    w.key(VK_END);
    ASSERT_EQ(commands->getSelectedIndex(), 1);
    ASSERT_EQ(keys->getSelectedIndex(), 0);
    ASSERT_FALSE(wholeInView(commands, 1));
    ASSERT_FALSE(wholeInView(keys, 0));
    for (int i = 0; i < 4; ++i)
        w.key(VK_TAB);
    ASSERT_EQ(w.focused(), page->getAddButton());
    EXPECT_TRUE(wholeInView(commands, 1));
    EXPECT_TRUE(wholeInView(keys, 0));
    w.savePicture("keymap-keys-add-shows-its-rows");
    w.key(VK_ESCAPE);
}

}

namespace tyr::test {

// The lists' frames stay whole under their rows: a chosen (lit) row scrolled half over the top or
// the bottom edge is cut at the frame, whose lines keep their colours across the rows' width.
TEST_F(KeyMapPage, AListsRowsStayInsideItsFrame)
{
    KeyCommandMap map = KeyCommandMap::getCurrent();
    for (int code = 'A'; code <= 'P'; ++code)
        map.addStroke(u"Scenario.Empty", stroke(code));
    KeyCommandMap::setCurrent(map);
    auto [frame, body, tabBody, page] = makePageInWindow();
    const uint32_t shadow = 0x808088;
    const uint32_t light = 0xb0b0b8;
    const uint32_t selection = 0x3060c0;
    for (ListBox* list : { page->getBindingList(), page->getKeyList() }) {
        SCOPED_TRACE(list->getId());
        // A row a view down the list, which both edges can cut.
        const int32_t row = 12;
        select(list, row);
        const Box box = screenBox(list);
        const Box bar = screenBox(list->getScrollbar());
        auto* track = list->getScrollbar()->getTrack();
        auto* item = list->getItem(row);
        const int32_t top = item->getY() + item->getRect().y;
        auto pixel = [&](const std::shared_ptr<ruvo::image::Image>& picture, int32_t x, int32_t y) {
            const uint8_t* p = picture->pixelAddress(x, y);
            return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        };
        // The line keeps its colour all along; the row shows right inside it (but where its text is).
        auto framedAcrossTheRow = [&](int32_t lineY, uint32_t lineColor, int32_t insideY) {
            auto picture = w.paint();
            int32_t lit = 0;
            int32_t samples = 0;
            for (int32_t x = box.left + 1; x < bar.left; ++x, ++samples) {
                ASSERT_EQ(pixel(picture, x, lineY), lineColor) << x;
                lit += pixel(picture, x, insideY) == selection;
            }
            EXPECT_GT(lit, samples * 3 / 4);
        };
        // Half over the top edge, then half over the bottom edge.
        track->setValue(top + item->getRect().height / 2, true);
        w.pump();
        framedAcrossTheRow(box.top, shadow, box.top + 1);
        w.savePicture("keymap-row-over-the-top-edge-" + list->getId());
        track->setValue(top + item->getRect().height / 2 - track->getExtent(), true);
        w.pump();
        framedAcrossTheRow(box.bottom - 1, light, box.bottom - 2);
        w.savePicture("keymap-row-over-the-bottom-edge-" + list->getId());
        // The part of the row under the frame takes no click: the press goes to the list.
        int32_t x = 0;
        int32_t y = 0;
        EXPECT_NE(w.root()->findInputTargetAt(box.left + 20, box.bottom - 1, x, y,
                      ruvo::imagecompo::InputableComponent::MouseClassLeft),
            item);
    }
    w.root()->removeChild(frame.get());
}

}

namespace tyr::test {

namespace {

bool isInside(ruvo::imagecompo::Component* c, ruvo::imagecompo::Component* ancestor)
{
    for (; c; c = c->getParent()) {
        if (c == ancestor)
            return true;
    }
    return false;
}

}

// A click on a tab hands the keys to the page it shows, at the page's first stop: never to the page
// just hidden, nor to a list's scroll bar. So Down after a click on the key tab enters the binding
// list, and the next Down moves its rows. (A tab chosen by the keys keeps the focus on its button,
// as the keyboard player's test shows.)
TEST_F(KeyMapPage, AClickOnATabGivesTheKeysToItsPage)
{
    KeyCommandMap::setCurrent(KeyCommandMap::getDefault());
    auto command = openConfig(w, { tab(u"A", u"General"), tab(u"S", u"Audio"), tab(u"K", u"Key") });
    auto* window = command->getWindow();
    ASSERT_TRUE(window);
    auto* page = dynamic_cast<KeyMapConfigPanel*>(WindowFixture::find(window, "tab2-panel"));
    ASSERT_TRUE(page);
    ListBox* bindings = page->getBindingList();
    // Building the lists and scroll views of the pages took no focus: the window holds it alone.
    EXPECT_EQ(w.focused(), window);

    w.click(WindowFixture::find(window, "tab2"));
    ASSERT_TRUE(page->isVisible());
    EXPECT_EQ(w.focused(), page->getSortByCommandButton());
    EXPECT_TRUE(page->getSortByCommandButton()->showsFocusMark());
    w.savePicture("keymap-click-key-tab");
    w.key(VK_DOWN);
    EXPECT_EQ(w.focused(), bindings->getItem(0));
    w.key(VK_DOWN);
    EXPECT_EQ(w.focused(), bindings->getItem(1));
    EXPECT_TRUE(bindings->showsFocusMark());
    EXPECT_EQ(page->getKeyList()->getScrollbar()->getTrack()->getValue(), 0);
    w.savePicture("keymap-click-key-tab-down");

    // From a page to another by clicks, the focus always lands on a widget of the page shown.
    for (const char* id : { "tab0", "tab1", "tab2", "tab0" }) {
        SCOPED_TRACE(id);
        w.click(WindowFixture::find(window, id));
        auto* shown = WindowFixture::find(window, std::string(id) + "-panel");
        ASSERT_TRUE(shown && shown->isVisible());
        ruvo::qiv::UIComponent* focused = w.focused();
        ASSERT_TRUE(focused);
        EXPECT_TRUE(focused->isFocusTarget());
        EXPECT_TRUE(isInside(focused, shown));
        EXPECT_NE(focused->getTypeName(), "ScrollTrack");
    }
    w.key(VK_ESCAPE);
    EXPECT_FALSE(command->getWindow());
}

// A click on a row gives its list the keys at that row, with the list's focus ring, as the keys
// would, so Down then moves in the list clicked. A click on a list's scroll bar gives the list the
// keys at its current row and leaves the view where the bar put it, until a key moves the row.
TEST_F(KeyMapPage, AClickInAListGivesItTheKeys)
{
    useManyBindings();
    auto command = openConfig(w, { tab(u"A", u"General"), tab(u"K", u"Key") });
    auto* window = command->getWindow();
    ASSERT_TRUE(window);
    w.click(WindowFixture::find(window, "tab1"));
    auto* page = dynamic_cast<KeyMapConfigPanel*>(WindowFixture::find(window, "tab1-panel"));
    ASSERT_TRUE(page && page->isVisible());
    ListBox* bindings = page->getBindingList();
    ListBox* commands = page->getCommandList();
    ListBox* keys = page->getKeyList();

    // A command row: chosen, and Down moves on in the command list.
    w.click(commands->getItem(2));
    EXPECT_EQ(commands->getSelectedIndex(), 2);
    EXPECT_EQ(w.focused(), commands->getItem(2));
    EXPECT_TRUE(commands->showsFocusMark());
    w.savePicture("keymap-click-command-row");
    w.key(VK_DOWN);
    EXPECT_EQ(w.focused(), commands->getItem(3));
    w.key(VK_RETURN);
    EXPECT_EQ(commands->getSelectedIndex(), 3);

    // A binding row in view (the list shows the chosen command's rows): the ring leaves the command
    // list.
    int32_t row = 0;
    while (row < bindings->getItemCount() && !wholeInView(bindings, row))
        ++row;
    ASSERT_LT(++row, bindings->getItemCount());
    ASSERT_TRUE(wholeInView(bindings, row));
    w.click(bindings->getItem(row));
    EXPECT_EQ(bindings->getSelectedIndex(), row);
    EXPECT_EQ(w.focused(), bindings->getItem(row));
    EXPECT_TRUE(bindings->showsFocusMark());
    EXPECT_FALSE(commands->showsFocusMark());
    w.key(VK_DOWN);
    EXPECT_EQ(w.focused(), bindings->getItem(row + 1));
    EXPECT_EQ(commands->getSelectedIndex(), 3);

    // The key list's lower arrow, twice: each click scrolls a row, and the list has the keys at its
    // first row, out of view now.
    auto* track = keys->getScrollbar()->getTrack();
    const int32_t unit = keys->getItem(0)->getRect().height;
    ASSERT_EQ(track->getValue(), 0);
    for (int32_t clicks = 1; clicks <= 2; ++clicks) {
        w.click(keys->getScrollbar()->getDownButton());
        EXPECT_EQ(track->getValue(), clicks * unit);
        EXPECT_EQ(w.focused(), keys->getItem(0));
    }
    EXPECT_TRUE(keys->showsFocusMark());
    EXPECT_FALSE(bindings->showsFocusMark());
    w.savePicture("keymap-click-key-list-bar");
    // Down moves from there and brings the row it reaches into view.
    w.key(VK_DOWN);
    EXPECT_EQ(w.focused(), keys->getItem(1));
    EXPECT_TRUE(wholeInView(keys, 1));
    w.key(VK_ESCAPE);
    EXPECT_FALSE(command->getWindow());
}

}
