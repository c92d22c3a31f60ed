/*
 * Checks the base setting item kinds and the items a scenario declares. FlagItem and ThreeChoices
 * are minimal subclasses of SettingItemBool and SettingItemChoice. SettingItemAnyInt holds its own
 * value within a range. SettingItemRemapIntChoice shows another item's value as one of its choices
 * by range and writes a chosen value back. addDeclaredSettingItems builds items from
 * "SettingItemAny" records and addRemapSettingItems from "SettingItemRemap" records, skipping
 * malformed ones; the remap pass runs second, so each Source name can be found among the items
 * already in the manager.
 */
#include "app/settings/ScenarioSettingItems.h"
#include "app/settings/SettingItem.h"
#include "app/settings/UserSettingManager.h"
#include "scenario/VyrReader.h"
#include "tests/support/app/AppFixtures.h"

#include <gtest/gtest.h>

using namespace tyr;
using tyr::test::OptionNode;

namespace {

class FlagItem final : public SettingItemBool {
public:
    FlagItem() : SettingItemBool(u"Flag", u"") {}
    // The base class turns index 0 and 1 into these calls and ignores any other index.
    bool getBool() const override { return value; }
    void setBool(bool v) override { value = v; }
    bool value { false };
};

class ThreeChoices final : public SettingItemChoice {
public:
    ThreeChoices() : SettingItemChoice(u"Three", u"Caption")
    {
        addChoice(u"a");
        addChoice(u"b");
        addChoice(u"c");
    }
    // The index is fixed at 0 and writes are dropped; only the labels and range are under test.
    int32_t getIndex() const override { return 0; }
    void setIndex(int32_t) override {}
};

struct CountingObserver final : SettingItemObserver {
    void settingChanged(SettingItemObservable& observable) override
    {
        ++calls;
        // Cast back to SettingItem so a test can check which item notified.
        last = dynamic_cast<SettingItem*>(&observable);
    }
    int calls { 0 };
    SettingItem* last { nullptr };
};

// A linear item keyed "Level" over 0 to 10, unless the caller gives other bounds.
std::shared_ptr<SettingItemAnyInt> slider(int32_t value, int32_t minimum = 0, int32_t maximum = 10)
{
    return std::make_shared<SettingItemAnyInt>(u"Level", u"Level", SettingItem::UiLinear, value, minimum, maximum,
        u"low", u"high");
}

}

TEST(SettingItemTest, BaseKindsAnswerTheirRanges)
{
    FlagItem flag;
    // 2 and -1 are outside a check box's range and leave the value false.
    for (int32_t index : { 2, -1 }) {
        flag.setIndex(index);
        EXPECT_FALSE(flag.value) << index;
    }
    flag.setIndex(1);
    EXPECT_TRUE(flag.value);
    EXPECT_EQ(flag.getIndex(), 1);
    flag.setIndex(0);
    EXPECT_EQ(flag.getIndex(), 0);
    EXPECT_EQ(flag.getUiKind(), SettingItem::UiBool);
    EXPECT_EQ(flag.getMaxIndex(), 1);
    // No catalog entry: the key is its own caption.
    EXPECT_EQ(flag.getCaption(), u"Flag");

    ThreeChoices choices;
    EXPECT_EQ(choices.getCaption(), u"Caption");
    EXPECT_EQ(choices.getMaxIndex(), 2);
    EXPECT_EQ(choices.getChoiceCaption(2), u"c");
    // Indexes past either end give no caption at all, rather than an empty one.
    EXPECT_FALSE(choices.getChoiceCaption(3).has_value());
    EXPECT_FALSE(choices.getChoiceCaption(-1).has_value());
    // A plain choice is persistent; a remap item, below, is not.
    EXPECT_TRUE(choices.isPersistent());
    EXPECT_EQ(choices.getString(), u"");
}

TEST(SettingItemTest, AnyIntIgnoresValuesOutOfRangeAndNotifiesEveryAcceptedSet)
{
    auto item = slider(5);
    CountingObserver observer;
    item->addObserver(&observer);
    // The second add of the same observer has no effect: one accepted set counts 1.
    item->addObserver(&observer);
    item->setIndex(11);
    item->setIndex(-1);
    EXPECT_EQ(item->getIndex(), 5);
    EXPECT_EQ(observer.calls, 0);
    // 5 is the value already held, yet an accepted set notifies anyway.
    item->setIndex(5);
    EXPECT_EQ(observer.calls, 1);
    EXPECT_EQ(observer.last, item.get());
    item->setIndex(10);
    EXPECT_EQ(observer.calls, 2);
    EXPECT_EQ(item->getIndex(), 10);
    item->removeObserver(&observer);
    item->setIndex(0);
    EXPECT_EQ(observer.calls, 2);

    // The range by kind: a check box runs 0 to 1, a choice over its labels.
    SettingItemAnyInt box(u"Box", u"Box", SettingItem::UiBool, 0, 0, 0, u"", u"");
    EXPECT_EQ(box.getMaxIndex(), 1);
    SettingItemAnyInt pick(u"Pick", u"Pick", SettingItem::UiChoice, 0, { u"x", u"y" });
    EXPECT_EQ(pick.getMaxIndex(), 1);
    EXPECT_EQ(pick.getChoiceCaption(1), u"y");
    // Past the last label the caption reads as empty.
    EXPECT_EQ(pick.getChoiceCaption(2), u"");
}

TEST(SettingItemTest, RemapShowsAndSetsItsSourceThroughRanges)
{
    auto source = slider(2);
    SettingItemRemapIntChoice remap(u"Remap", u"Remap", source);
    // Each choice is a label, the value it writes, and the lower and upper bounds of the source
    // values that show as it; the source's 2 falls in low's bounds, so the index starts at 0.
    remap.addChoice(u"low", 1, 0, 3);
    remap.addChoice(u"high", 8, 5, 11);
    EXPECT_FALSE(remap.isPersistent());
    EXPECT_EQ(remap.getIndex(), 0);
    // Choosing high writes its value 8 into the source, and 8 lies in 5 to 11, so the remap reads
    // 1 back.
    remap.setIndex(1);
    EXPECT_EQ(source->getIndex(), 8);
    EXPECT_EQ(remap.getIndex(), 1);
    // A source value in no range shows as choice 0.
    source->setIndex(4);
    EXPECT_EQ(remap.getIndex(), 0);
    // The default goes to the source unchecked.
    remap.setDefaultIndex(1);
    EXPECT_EQ(source->getDefaultIndex(), 8);
    EXPECT_EQ(remap.getDefaultIndex(), 1);
    // Only two choices exist, so index 2 is refused and the source keeps 4.
    remap.setIndex(2);
    EXPECT_EQ(source->getIndex(), 4);

    // A choice whose value the source refuses changes nothing.
    remap.addChoice(u"out", 20, 20, 21);
    remap.setIndex(2);
    EXPECT_EQ(source->getIndex(), 4);

    // Once the test's pointer is dropped the source is gone: the remap reads 0, ignores the set,
    // and its default reads 0 too, so the remap does not keep the source alive.
    source.reset();
    EXPECT_EQ(remap.getIndex(), 0);
    remap.setIndex(1);
    EXPECT_EQ(remap.getDefaultIndex(), 0);
}

namespace {

// Puts the records in the "Items" tuple that the add functions read.
OptionNode items(std::vector<OptionNode> records)
{
    return OptionNode::map({ { "Items", OptionNode::tuple(std::move(records)) } });
}

OptionNode record(std::vector<OptionNode::Entry> entries)
{
    return OptionNode::map(std::move(entries));
}

OptionNode str(const std::u16string& text)
{
    return OptionNode::string(text);
}

}

TEST(ScenarioSettingItemsTest, DeclaredItemsFollowTheirRecords)
{
    // Linear's Default of 50 is past its Max of 10 and is still taken as the start value; Max only
    // limits later sets, so 11 is refused and 10 accepted below.
    auto reader = test::makeScenarioReader({
        { "SettingItemAny",
            items({
                record({ { "Id", str(u"Linear") }, { "Title", str(u"Linear title") }, { "Type", str(u"IntLinear") },
                    { "Default", OptionNode::integer(50) }, { "Max", OptionNode::integer(10) },
                    { "CaptionMin", str(u"lo") }, { "CaptionMax", str(u"hi") } }),
                record({ { "Id", str(u"Bool") }, { "Title", str(u"B") }, { "Type", str(u"IntBool") } }),
                record({ { "Id", str(u"Choice") }, { "Title", str(u"C") }, { "Type", str(u"IntChoice") },
                    { "Default", OptionNode::integer(1) },
                    { "Choices", OptionNode::tuple({ str(u"one"), str(u"two"), OptionNode::integer(3), str(u"four") }) } }),
                // Skipped: choices starting with a number, no title, an unknown type, no record.
                record({ { "Id", str(u"Numbers") }, { "Title", str(u"N") }, { "Type", str(u"IntChoice") },
                    { "Choices", OptionNode::tuple({ OptionNode::integer(1), str(u"x") }) } }),
                record({ { "Id", str(u"NoTitle") }, { "Type", str(u"IntBool") } }),
                record({ { "Id", str(u"Odd") }, { "Title", str(u"O") }, { "Type", str(u"IntOther") } }),
                OptionNode::integer(7),
                // A declared key shadows a built-in one registered later.
                record({ { "Id", str(u"ScreenMode") }, { "Title", str(u"Mine") }, { "Type", str(u"IntBool") } }),
            }) },
    });
    UserSettingManager manager;
    addDeclaredSettingItems(manager, *reader);
    manager.addItem(std::make_shared<FlagItem>());
    // Linear, Bool, Choice, the declared ScreenMode and the flag; the four malformed entries add
    // nothing.
    ASSERT_EQ(manager.items().size(), 5u);

    SettingItemPtr linear = manager.findItem(u"Linear");
    ASSERT_TRUE(linear);
    EXPECT_EQ(linear->getCaption(), u"Linear title");
    EXPECT_EQ(linear->getUiKind(), SettingItem::UiLinear);
    EXPECT_EQ(linear->getIndex(), 50);
    EXPECT_EQ(linear->getMaxCaption(), u"hi");
    linear->setIndex(11);
    EXPECT_EQ(linear->getIndex(), 50);
    linear->setIndex(10);
    EXPECT_EQ(linear->getIndex(), 10);

    EXPECT_EQ(manager.findItem(u"Bool")->getMaxIndex(), 1);
    SettingItemPtr choice = manager.findItem(u"Choice");
    // The choice list stops at the integer 3, leaving "one" and "two", and Default 1 selects
    // "two".
    EXPECT_EQ(choice->getMaxIndex(), 1);
    EXPECT_EQ(choice->getIndex(), 1);
    EXPECT_FALSE(manager.findItem(u"Numbers"));
    // The declared ScreenMode record is the one found, with its own title.
    EXPECT_EQ(manager.findItem(u"ScreenMode")->getCaption(), u"Mine");
}

TEST(ScenarioSettingItemsTest, RemapItemsNeedASourceAndAChoice)
{
    // In Coarse the leading integer is passed over, "two" gives no bounds and covers only 2,
    // "wide" covers 3 to 11, and the record without a Name ends the list, so "after the end" is
    // never read. Unknown names no existing source, Linear is not a choice, and Empty has no
    // choices, so none of the three is added.
    auto reader = test::makeScenarioReader({
        { "SettingItemAny",
            items({ record({ { "Id", str(u"Speed") }, { "Title", str(u"S") }, { "Type", str(u"IntLinear") },
                { "Default", OptionNode::integer(2) }, { "Max", OptionNode::integer(10) } }) }) },
        { "SettingItemRemap",
            items({
                record({ { "Id", str(u"Coarse") }, { "Title", str(u"C") }, { "Source", str(u"Speed") },
                    { "Type", str(u"IntChoice") },
                    { "Choices",
                        OptionNode::tuple({
                            OptionNode::integer(0),
                            record({ { "Name", str(u"two") }, { "Value", OptionNode::integer(2) } }),
                            record({ { "Name", str(u"wide") }, { "Value", OptionNode::integer(7) },
                                { "Lower", OptionNode::integer(3) }, { "Upper", OptionNode::integer(11) } }),
                            record({ { "Value", OptionNode::integer(9) } }),
                            record({ { "Name", str(u"after the end") }, { "Value", OptionNode::integer(0) } }),
                        }) } }),
                record({ { "Id", str(u"Unknown") }, { "Title", str(u"U") }, { "Source", str(u"Missing") },
                    { "Type", str(u"IntChoice") },
                    { "Choices", OptionNode::tuple({ record({ { "Name", str(u"x") } }) }) } }),
                record({ { "Id", str(u"Linear") }, { "Title", str(u"L") }, { "Source", str(u"Speed") },
                    { "Type", str(u"IntLinear") },
                    { "Choices", OptionNode::tuple({ record({ { "Name", str(u"x") } }) }) } }),
                record({ { "Id", str(u"Empty") }, { "Title", str(u"E") }, { "Source", str(u"Speed") },
                    { "Type", str(u"IntChoice") } }),
            }) },
    });
    UserSettingManager manager;
    addDeclaredSettingItems(manager, *reader);
    addRemapSettingItems(manager, *reader);
    ASSERT_EQ(manager.items().size(), 2u);
    SettingItemPtr coarse = manager.findItem(u"Coarse");
    ASSERT_TRUE(coarse);
    EXPECT_EQ(coarse->getMaxIndex(), 1);
    EXPECT_EQ(coarse->getIndex(), 0); // 2 lies in [2, 3)
    SettingItemPtr speed = manager.findItem(u"Speed");
    speed->setIndex(3);
    EXPECT_EQ(coarse->getIndex(), 1);
    speed->setIndex(10);
    EXPECT_EQ(coarse->getIndex(), 1);
    // 1 lies below both ranges, so the remap shows choice 0 without writing anything.
    speed->setIndex(1);
    EXPECT_EQ(coarse->getIndex(), 0); // in no range
    // Choosing "two" writes its value 2 back into Speed.
    coarse->setIndex(0);
    EXPECT_EQ(speed->getIndex(), 2);
}
