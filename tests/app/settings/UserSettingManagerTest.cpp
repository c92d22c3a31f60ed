/*
 * Tests how UserSettingManager loads items from, and saves them to, the settings store of a
 * scenario whose Registry option is Maker/Game, including the per-key SettingItemForcedStatus
 * option. Each case fills the store with AppSettingsWriter and adds test items that keep their own
 * value and count their sets. It then calls loadStoredSettings and checks values, defaults and
 * which items remain. saveStoredSettings is checked by reading the store back with
 * AppSettingsReader, and the fixture's XdgSandbox keeps the store in a private folder.
 */
#include "app/settings/AppSettingsBase.h"
#include "app/settings/SettingItem.h"
#include "app/settings/UserSettingManager.h"
#include "scenario/VyrReader.h"
#include "tests/support/app/AppFixtures.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tyr;
using tyr::test::OptionNode;

namespace {

// A string setting of kind 3 with its own value.
class StoredTextItem final : public SettingItemString {
public:
    StoredTextItem(std::u16string key, std::u16string value) : SettingItemString(std::move(key), u""), value(std::move(value)) {}
    int32_t getUiKind() const override { return UiStringList; }
    std::u16string getString() const override { return value; }
    void setString(const std::u16string& v) override
    {
        value = v;
        // Counts applied values so tests can tell a skipped set from an applied one.
        ++sets;
    }
    std::u16string value;
    int sets { 0 };
};

// A slider 0..10 with its own value that counts the sets.
class LevelItem final : public SettingItemIntLinear {
public:
    LevelItem(std::u16string key, int32_t value, bool persistent = true)
        : SettingItemIntLinear(std::move(key), u""), value(value), persistent(persistent)
    {
        // Load checks stored and forced values against this 0..10 range, rejecting 11, -4 and 50
        // in the cases below.
        setRange(0, 10);
    }
    // Non-persistent items are neither loaded nor saved, as the "Temporary" item shows.
    bool isPersistent() const override { return persistent; }
    int32_t getIndex() const override { return value; }
    void setIndex(int32_t v) override
    {
        value = v;
        ++sets;
    }
    int32_t value;
    bool persistent;
    int sets { 0 };
};

// Wraps per-key entries into the map given as the SettingItemForcedStatus option.
OptionNode forcedStatus(std::vector<OptionNode::Entry> entries)
{
    return OptionNode::map(std::move(entries));
}

class UserSettingManagerTest : public ::testing::Test {
protected:
    std::shared_ptr<VyrReader> reader(std::optional<OptionNode> forced = std::nullopt)
    {
        std::vector<OptionNode::Entry> options { { "Registry", test::registryOption(u"Maker", u"Game") } };
        if (forced)
            options.push_back({ "SettingItemForcedStatus", *forced });
        return test::makeScenarioReader(std::move(options));
    }

    test::XdgSandbox sandbox;
};

}

TEST_F(UserSettingManagerTest, LoadRulesForIntegerItems)
{
    struct Case {
        const char* name;
        std::optional<int32_t> stored;
        std::optional<OptionNode> forced;
        int32_t value;
        int32_t defaultIndex;
        bool kept;
    };
    auto forced = [](std::vector<OptionNode::Entry> members) {
        return forcedStatus({ { "Level", OptionNode::map(std::move(members)) } });
    };
    // Traces: a stored 11 is out of range, so Level keeps its own 3, and a stored -4 with a forced
    // default of 5 gives 5. A forced default of 50, or one of string kind, is ignored. Changeable
    // 0 removes the item and sets its default, 3 or the forced 6, without reading the stored 7.
    const Case cases[] = {
        { "nothing stored", std::nullopt, std::nullopt, 3, 3, true },
        { "stored value", 7, std::nullopt, 7, 3, true },
        { "stored value out of range", 11, std::nullopt, 3, 3, true },
        { "forced default", std::nullopt, forced({ { "DefaultValue", OptionNode::integer(5) } }), 5, 5, true },
        { "stored over forced default", 8, forced({ { "DefaultValue", OptionNode::integer(5) } }), 8, 5, true },
        { "stored out of range gives forced default", -4, forced({ { "DefaultValue", OptionNode::integer(5) } }), 5, 5,
            true },
        { "forced default out of range", std::nullopt, forced({ { "DefaultValue", OptionNode::integer(50) } }), 3, 3,
            true },
        { "forced default of another kind", std::nullopt, forced({ { "DefaultValue", OptionNode::string(u"5") } }), 3,
            3, true },
        { "not changeable", 7, forced({ { "Changeable", OptionNode::integer(0) } }), 3, 3, false },
        { "not changeable with a default", 7,
            forced({ { "Changeable", OptionNode::integer(0) }, { "DefaultValue", OptionNode::integer(6) } }), 6, 6,
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sandbox for each case, so a value stored by one case does not reach the next.
        test::XdgSandbox fresh;
        auto scenario = reader(c.forced);
        {
            AppSettingsWriter store(scenario.get());
            store.writeInt("Other", 1);
            if (c.stored)
                store.writeInt("Level", *c.stored);
        }
        UserSettingManager manager;
        auto item = std::make_shared<LevelItem>(u"Level", 3);
        manager.addItem(item);
        manager.addItem(std::make_shared<LevelItem>(u"After", 4));
        manager.loadStoredSettings(scenario.get());
        EXPECT_EQ(item->value, c.value);
        EXPECT_EQ(item->getDefaultIndex(), c.defaultIndex);
        // A value equal to the current one is not applied again.
        EXPECT_EQ(item->sets, c.value != 3 ? 1 : 0);
        EXPECT_EQ(manager.findItem(u"Level") != nullptr, c.kept);
        // Removal keeps the order of the rest, so "After" stays last either way.
        EXPECT_EQ(manager.items().size(), c.kept ? 2u : 1u);
        EXPECT_EQ(manager.items().back()->getKey(), u"After");

        // A removed item is never written.
        manager.saveStoredSettings(scenario.get());
        AppSettingsReader written(scenario.get());
        // For a removed item the store keeps what was there: 7 in the not-changeable cases, or
        // -100, meaning absent, when nothing was stored.
        EXPECT_EQ(written.readInt("Level", -100), c.kept ? c.value : c.stored.value_or(-100));
        EXPECT_EQ(written.readInt("After", -100), 4);
    }
}

TEST_F(UserSettingManagerTest, StringItemsAndPersistence)
{
    auto scenario = reader(forcedStatus({ { "Forced", OptionNode::map({ { "DefaultValue", OptionNode::string(u"forced") } }) } }));
    {
        AppSettingsWriter store(scenario.get());
        store.writeString("Stored", u"from the store");
        store.writeInt("Temporary", 9);
    }
    UserSettingManager manager;
    auto stored = std::make_shared<StoredTextItem>(u"Stored", u"start");
    auto forced = std::make_shared<StoredTextItem>(u"Forced", u"start");
    auto same = std::make_shared<StoredTextItem>(u"Same", u"start");
    auto temporary = std::make_shared<LevelItem>(u"Temporary", 1, false);
    for (SettingItemPtr item : std::vector<SettingItemPtr> { stored, forced, same, temporary })
        manager.addItem(item);
    manager.loadStoredSettings(scenario.get());
    EXPECT_EQ(stored->value, u"from the store");
    // Loading changes the value but not the default, which stays the item's start value; a forced
    // default sets both, as for "Forced".
    EXPECT_EQ(stored->getDefaultString(), u"start");
    EXPECT_EQ(forced->value, u"forced");
    EXPECT_EQ(forced->getDefaultString(), u"forced");
    // Neither a stored nor a forced value exists for "Same", so setString is never called.
    EXPECT_EQ(same->sets, 0);
    // "Temporary" is not persistent, so the stored 9 is not loaded.
    EXPECT_EQ(temporary->value, 1);

    stored->value = u"changed";
    temporary->value = 2;
    manager.saveStoredSettings(scenario.get());
    AppSettingsReader written(scenario.get());
    EXPECT_EQ(written.readString("Stored", u""), u"changed");
    // Items are written even when unchanged, and the non-persistent 2 never reaches the store.
    EXPECT_EQ(written.readString("Same", u""), u"start");
    EXPECT_EQ(written.readInt("Temporary", 0), 9);
}

TEST_F(UserSettingManagerTest, DuplicateKeysFindTheFirstAndWriteTheLast)
{
    auto scenario = reader();
    UserSettingManager manager;
    auto first = std::make_shared<LevelItem>(u"Twice", 1);
    auto second = std::make_shared<LevelItem>(u"Twice", 2);
    manager.addItem(first);
    manager.addItem(second);
    // Lookup returns the first item with the key and is case-sensitive.
    EXPECT_EQ(manager.findItem(u"Twice"), first);
    EXPECT_FALSE(manager.findItem(u"twice"));
    manager.saveStoredSettings(scenario.get());
    AppSettingsReader written(scenario.get());
    // Saving writes both items in order, so the second item's 2 overwrites the first's 1.
    EXPECT_EQ(written.readInt("Twice", 0), 2);
}
