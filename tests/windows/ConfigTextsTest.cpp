// The configuration window of a game that lists every built-in setting item, built through the
// real init chain under the built-in style sheet and catalog: no text on it is a raw message id.
// With TYR5_PICTURES set, every page is saved for a person to read.
#include "app/settings/SettingItem.h"
#include "app/settings/UserSettingManager.h"
#include "core/MessageCatalog.h"
#include "core/MoFile.h"
#include "core/TextEncoding.h"
#include "input/usercmd/UserCmd.h"
#include "input/usercmd/UserCmdManager.h"
#include "platform/ProgramResources.h"
#include "tests/support/engine/EngineFixture.h"
#include "ui/AbstractButton.h"
#include "ui/DropDownList.h"
#include "ui/KeyCommandMap.h"
#include "ui/ListBox.h"
#include "ui/TextLabel.h"
#include "windows/ConfigWindow.h"
#include "windows/KeyMapConfigPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

using namespace tyr;
using ruvo::imagecompo::Component;

namespace {

// Every message id a text of the window could come from: the catalog's own ids, and the ids the
// engine composes (setting keys and end captions, user command and key command names). An id whose
// translation is itself ("OK") does not count.
std::set<std::u16string> messageIds(SystemContainer& c)
{
    std::set<std::u16string> ids;
    auto bytes = ruvo::platform::findProgramResource("GMO", "ID_GMO_TYR5_WITH_ALBUM");
    ruvo::core::MoFile catalog(bytes.data(), bytes.size());
    for (uint32_t i = 0; i < catalog.messageCount(); ++i) {
        auto id = catalog.original(i);
        auto text = catalog.translation(i);
        if (id && !id->empty() && (!text || *text != *id))
            ids.insert(ruvo::util::decodeCString(std::string(*id).c_str(), ruvo::util::CodePageUtf8));
    }
    for (const SettingItemPtr& item : c.userSettingManager->items()) {
        ids.insert(item->getKey());
        for (const auto& end : { item->getMinCaption(), item->getMaxCaption() }) {
            if (end)
                ids.insert(*end);
        }
    }
    for (const UserCmdPtr& command : c.userCmdManager->commands())
        ids.insert(command->getName());
    for (const std::u16string& name : ruvo::qiv::KeyCommandMap::getDefault().getCommandNames())
        ids.insert(name);
    ids.erase(u"");
    return ids;
}

void collectTexts(Component* component, std::vector<std::u16string>& texts)
{
    if (auto* label = dynamic_cast<ruvo::qiv::TextLabel*>(component))
        texts.push_back(label->getText());
    if (auto* button = dynamic_cast<ruvo::qiv::AbstractButton*>(component))
        texts.push_back(button->getText());
    if (auto* list = dynamic_cast<ruvo::qiv::DropDownList*>(component)) {
        for (uint32_t i = 0; i < list->getItemCount(); ++i)
            texts.push_back(list->getItemText(i));
    }
    if (auto* list = dynamic_cast<ruvo::qiv::ListBox*>(component)) {
        for (int32_t i = 0; i < list->getItemCount(); ++i)
            texts.push_back(list->getItemText(i));
    }
    for (Component* child : component->getChildren())
        collectTexts(child, texts);
}

std::string utf8(const std::u16string& text)
{
    return ruvo::util::encodeString(text, ruvo::util::CodePageUtf8);
}

}

TEST(ConfigTexts, EveryTextOfTheBuiltInPagesIsTranslated)
{
    test::EngineFixture engine({ { "ConfigWindow", test::builtInConfigWindowOption() },
        { "AudioClasses", test::sampleAudioClassesOption() }, { "InitialKeyMap", test::sampleInitialKeyMapOption() } });
    ASSERT_TRUE(engine.started());
    ConfigWindowQiv* window = test::openConfigWindow(engine);
    ASSERT_TRUE(window);

    // Every page is built when the window opens, the hidden ones too.
    std::vector<std::u16string> texts;
    collectTexts(window, texts);
    const std::set<std::u16string> ids = messageIds(engine.system());
    std::string raw;
    for (const std::u16string& text : texts) {
        if (ids.contains(text))
            raw += " \"" + utf8(text) + "\"";
    }
    EXPECT_EQ(raw, "") << "texts of the configuration window that are message ids";
    // The check saw the pages: the caption, a choice, an end caption, a switch, user commands.
    auto has = [&texts](const std::u16string& text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
    const std::u16string game = ruvo::core::translate("Scenario.");
    for (const char* id : { "User Settings", "ScreenMode:Fullscreen", "Slow", "HideMouseCursor", "Min" })
        EXPECT_TRUE(has(ruvo::core::translate(id))) << id;
    for (const char* id : { "Exit", "Config", "QuickSave", "OpenSourceFile3" })
        EXPECT_TRUE(has(game + ruvo::core::translate(id))) << id;

    engine.savePicture("config-general");
    auto show = [&engine, window](const char* tab) {
        engine.click(test::findWidget(window, tab));
        Component* page = test::findWidget(window, std::string(tab) + "-panel");
        return page && page->isVisible() ? page : nullptr;
    };
    ASSERT_TRUE(show("tab1"));
    engine.savePicture("config-general-switches");
    ASSERT_TRUE(show("tab2"));
    engine.savePicture("config-sound");
    auto* keys = dynamic_cast<KeyMapConfigPanel*>(show("tab3"));
    ASSERT_TRUE(keys);
    // Scrolled to the game's own commands, which follow the widget kit's.
    ruvo::qiv::ListBox* bindings = keys->getBindingList();
    ruvo::qiv::ListBox* commands = keys->getCommandList();
    bindings->ensureItemVisible(bindings->getItemCount() - 1, false);
    for (int32_t i = 0; i < commands->getItemCount(); ++i) {
        if (commands->getItemText(i).starts_with(game)) {
            commands->ensureItemVisible(i, true);
            break;
        }
    }
    engine.settle();
    engine.savePicture("config-key");
}
