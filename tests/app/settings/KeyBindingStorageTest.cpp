/*
 * Checks that saveKeyBindings stores a KeyCommandMap as numbered "bindN" text values of the form
 * "Command:Stroke" under the scenario's "keybindings" key, and that loadKeyBindings reads them
 * back over a defaults map. The fixture gives each test a sandboxed store and a scenario reader
 * whose "Registry" option provides the key. store writes raw values, so a test can lay out gaps
 * and damaged entries. Reading stops at the first missing or malformed value and keeps what came
 * before it. Commands of the defaults without a saved stroke load with empty stroke lists.
 */
#include "app/settings/AppSettingsBase.h"
#include "app/settings/KeyBindingStorage.h"

#include "scenario/VyrReader.h"
#include "tests/support/app/AppFixtures.h"
#include "ui/KeyCommandMap.h"
#include "ui/KeyNames.h"

#include <gtest/gtest.h>

#include <map>

using namespace tyr;
using ruvo::qiv::KeyBinding;
using ruvo::qiv::KeyCommandMap;
using ruvo::qiv::KeyStroke;

namespace {

class KeyBindingStorageTest : public ::testing::Test {
protected:
    // Replaces the stored values by exactly these (the key is made when missing).
    void store(const std::map<std::string, std::u16string>& strings, const std::map<std::string, int32_t>& numbers = {})
    {
        AppSettingsWriter writer(reader.get(), u"keybindings");
        ASSERT_TRUE(writer.isOpen());
        // Clearing bind0 to bind19 first stops values from a previous case leaking into the next;
        // the tests never write past bind19.
        for (int i = 0; i < 20; ++i)
            writer.deleteValue(keyBindingValueName(i));
        for (const auto& [name, text] : strings)
            writer.writeString(name, text);
        for (const auto& [name, value] : numbers)
            writer.writeInt(name, value);
    }

    std::vector<std::string> storedNames()
    {
        AppSettingsReader settings(reader.get(), u"keybindings");
        std::vector<std::string> names;
        // Scans the same 20 slots that store clears, in index order.
        for (int i = 0; i < 20; ++i) {
            if (settings.hasValue(keyBindingValueName(i)))
                names.push_back(keyBindingValueName(i));
        }
        return names;
    }

    // Declared before reader, so it is built first and destroyed last.
    test::XdgSandbox sandbox;
    // The "Registry" option is what gives the reader a settings key; the second test shows that a
    // reader without it reads and writes nothing.
    std::shared_ptr<VyrReader> reader = test::makeScenarioReader({ { "Registry", test::registryOption(u"Maker", u"Game") } });
    KeyCommandMap defaults;
};

// The third field is true for a press; kReleaseSpace has false and is saved with a leading "/", as
// bind2 shows.
const KeyStroke kEnter { 13, 0, true };
const KeyStroke kCtrlShiftF { 'F', KeyStroke::Ctrl | KeyStroke::Shift, true };
const KeyStroke kReleaseSpace { 32, 0, false };

}

TEST_F(KeyBindingStorageTest, SavedBindingsReadBackInMapOrderAndShorterListsLeaveNoStaleValues)
{
    defaults.addStroke(u"Basic.Enter", kEnter);
    defaults.addStroke(u"Basic.Escape", { 27, 0, true });

    KeyCommandMap current;
    // Added first yet saved last: slots follow the map's order by command name, and each stroke of
    // a command takes its own slot.
    current.addStroke(u"Scenario.Skip", kReleaseSpace);
    current.addStroke(u"Basic.Enter", kEnter);
    current.addStroke(u"Basic.Enter", kCtrlShiftF);
    // Escape has no stroke, so it takes no slot, yet it still loads with an empty stroke list.
    current.addCommand(u"Basic.Escape"); // unbound by the player
    saveKeyBindings(reader.get(), current);
    {
        AppSettingsReader settings(reader.get(), u"keybindings");
        EXPECT_EQ(settings.readString("bind0", u""), u"Basic.Enter:Enter");
        EXPECT_EQ(settings.readString("bind1", u""), u"Basic.Enter:Ctrl+Shift+F");
        EXPECT_EQ(settings.readString("bind2", u""), u"Scenario.Skip:/Space");
    }
    EXPECT_EQ(storedNames(), (std::vector<std::string> { "bind0", "bind1", "bind2" }));

    KeyCommandMap loaded = loadKeyBindings(reader.get(), defaults);
    EXPECT_EQ(loaded.getBindings(), current.getBindings());
    ASSERT_NE(loaded.findStrokes(u"Basic.Escape"), nullptr);
    EXPECT_TRUE(loaded.findStrokes(u"Basic.Escape")->empty());

    KeyCommandMap shorter;
    shorter.addStroke(u"Basic.Enter", kEnter);
    // Saving a shorter map removes bind1 and bind2, so the next load cannot pick up the old tail.
    saveKeyBindings(reader.get(), shorter);
    EXPECT_EQ(storedNames(), (std::vector<std::string> { "bind0" }));
    EXPECT_EQ(loadKeyBindings(reader.get(), defaults).getBindings(), shorter.getBindings());
}

TEST_F(KeyBindingStorageTest, NoKeyGivesAnEmptyMapAndAnEmptyKeyUnbindsEveryDefault)
{
    defaults.addStroke(u"Basic.Enter", kEnter);
    // The key has not been written yet, so loading gives an empty map rather than the defaults.
    EXPECT_TRUE(loadKeyBindings(reader.get(), defaults).getCommandNames().empty());
    // Without a "Registry" option there is no key to read or write.
    auto anonymous = test::makeScenarioReader({});
    saveKeyBindings(anonymous.get(), defaults);
    EXPECT_TRUE(loadKeyBindings(anonymous.get(), defaults).getCommandNames().empty());

    // An existing but empty key keeps each default command with no strokes, which unbinds all of
    // them.
    store({});
    KeyCommandMap loaded = loadKeyBindings(reader.get(), defaults);
    EXPECT_EQ(loaded.getCommandNames(), std::vector<std::u16string> { u"Basic.Enter" });
    EXPECT_TRUE(loaded.getBindings().empty());
}

TEST_F(KeyBindingStorageTest, ReadingStopsAtTheFirstGapOrMalformedValue)
{
    struct Case {
        const char* what;
        std::map<std::string, std::u16string> strings;
        std::map<std::string, int32_t> numbers;
        std::vector<KeyBinding> expected;
    };
    const std::u16string enter = u"Basic.Enter:Enter";
    const std::u16string space = u"Basic.Enter:/Space";
    // A malformed or missing value ends the list and drops every value after it, even good ones; a
    // duplicate is dropped without stopping the read, and commands the defaults lack are kept.
    const std::vector<Case> cases = {
        { "a gap", { { "bind0", enter }, { "bind1", space }, { "bind3", u"Basic.Escape:Esc" } }, {},
            { { u"Basic.Enter", kEnter }, { u"Basic.Enter", kReleaseSpace } } },
        { "no colon", { { "bind0", enter }, { "bind1", u"Basic.Escape" }, { "bind2", space } }, {},
            { { u"Basic.Enter", kEnter } } },
        { "no stroke", { { "bind0", u"Basic.Escape:" }, { "bind1", enter } }, {}, {} },
        { "an unknown key", { { "bind0", enter }, { "bind1", u"Basic.Escape:Ctrl+Nothing" }, { "bind2", space } }, {},
            { { u"Basic.Enter", kEnter } } },
        { "a modifier that is none", { { "bind0", u"Basic.Enter:A+B" }, { "bind1", enter } }, {}, {} },
        { "a number in place of a text", { { "bind0", enter }, { "bind2", space } }, { { "bind1", 7 } },
            { { u"Basic.Enter", kEnter } } },
        { "a duplicate", { { "bind0", enter }, { "bind1", enter }, { "bind2", space } }, {},
            { { u"Basic.Enter", kEnter }, { u"Basic.Enter", kReleaseSpace } } },
        { "a command the defaults lack", { { "bind0", u"Scenario.Exit:Ctrl+Q" }, { "bind1", u"Only:/Space" } }, {},
            { { u"Only", kReleaseSpace }, { u"Scenario.Exit", { 'Q', KeyStroke::Ctrl, true } } } },
    };
    // Whatever each case loads, Escape from the defaults must stay present as a command.
    defaults.addStroke(u"Basic.Escape", { 27, 0, true });
    for (const Case& c : cases) {
        store(c.strings, c.numbers);
        KeyCommandMap loaded = loadKeyBindings(reader.get(), defaults);
        EXPECT_EQ(loaded.getBindings(), c.expected) << c.what;
        EXPECT_NE(loaded.findStrokes(u"Basic.Escape"), nullptr) << c.what;
    }
}
