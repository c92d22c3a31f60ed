/*
 * Tests the sound settings items, which pair one on/off item and one volume item with an audio
 * class and read or write that class's record in the audio manager. The first test builds items
 * from a scenario's "AudioClasses" table through the init chain. The second sets and reads indexes
 * on the items directly. The third loads values a player stored earlier.
 */
#include "app/InitChain.h"
#include "app/settings/AppSettingsBase.h"
#include "app/SystemContainer.h"
#include "app/settings/UserSettingManager.h"
#include "audio/AudioManager.h"
#include "audio/AudioSettingItems.h"
#include "scenario/VyrReader.h"
#include "tests/support/app/AppFixtures.h"

#include <gtest/gtest.h>

using namespace tyr;
using tyr::test::OptionNode;

TEST(AudioSettingItemsTest, ClassesWithANameGetTwoItems)
{
    auto entry = [](std::vector<OptionNode::Entry> members) { return OptionNode::map(std::move(members)); };
    // Of the five table entries only ids 2 and 0 get items: id 40 is outside the class range, id 3
    // has an empty name and id 4 is given as a string, so four items are expected.
    SystemContainer c;
    c.reader = test::makeScenarioReader({ { "AudioClasses",
        OptionNode::tuple({
            entry({ { "Id", OptionNode::integer(2) }, { "Name", OptionNode::string(u"BGM") } }),
            entry({ { "Id", OptionNode::integer(40) }, { "Name", OptionNode::string(u"Far") } }),
            entry({ { "Id", OptionNode::integer(3) }, { "Name", OptionNode::string(u"") } }),
            entry({ { "Id", OptionNode::string(u"4") }, { "Name", OptionNode::string(u"Text") } }),
            entry({ { "Id", OptionNode::integer(0) }, { "Name", OptionNode::string(u"Voice") }, { "Parent", OptionNode::integer(2) } }),
        }) } });
    c.userSettingManager = std::make_shared<UserSettingManager>();
    c.audioManager = std::make_shared<AudioManager>(c.reader.get());
    InitChain chain;
    contributeAudioSettingSteps(chain);
    // The items are added while the chain's steps run, so they exist only after initSystem
    // succeeds.
    ASSERT_TRUE(c.initSystem(chain));

    const auto& items = c.userSettingManager->items();
    ASSERT_EQ(items.size(), 4u);
    // Items follow table order, enabled before volume, and the caption is the entry's Name with
    // "Enabled" or "Volume" appended, so class 2 named "BGM" gives "BGMEnabled".
    EXPECT_EQ(items[0]->getKey(), u"AudioClass2Enabled");
    EXPECT_EQ(items[0]->getCaption(), u"BGMEnabled");
    EXPECT_EQ(items[0]->getUiKind(), SettingItem::UiBool);
    EXPECT_EQ(items[1]->getKey(), u"AudioClass2Volume");
    EXPECT_EQ(items[1]->getCaption(), u"BGMVolume");
    EXPECT_EQ(items[1]->getMaxIndex(), 10000);
    EXPECT_EQ(items[1]->getMaxCaption(), u"Big");
    // Class 0 still gets items even though its entry names a Parent.
    EXPECT_EQ(items[2]->getKey(), u"AudioClass0Enabled");
    c.tearDown();
}

TEST(AudioSettingItemsTest, ItemsReadAndWriteTheClassRecords)
{
    // No reader is given, yet class records can still be reached by number.
    auto audio = std::make_shared<AudioManager>(nullptr);
    SettingItemAudioEnabled enabled(audio, 5, u"SE");
    SettingItemAudioVolume volume(audio, 5, u"SE");
    AudioClass& record = *audio->audioClass(5);

    // Each pair is an index to set and the volume expected after clamping to 0..10000: 12000
    // becomes 10000, -5 becomes 0, and 7000 is kept.
    const std::pair<int32_t, int32_t> volumes[] = { { 12000, 10000 }, { -5, 0 }, { 7000, 7000 } };
    for (auto [index, expected] : volumes) {
        volume.setIndex(index);
        EXPECT_EQ(record.volume, expected) << index;
        EXPECT_EQ(volume.getIndex(), expected);
    }
    enabled.setIndex(0);
    EXPECT_EQ(record.enabled, 0);
    // Only 0 and 1 are taken, so 2 leaves the record at 0.
    enabled.setIndex(2);
    EXPECT_EQ(record.enabled, 0);
    EXPECT_EQ(enabled.getIndex(), 0);
    enabled.setIndex(1);
    EXPECT_EQ(record.enabled, 1);

    // The default (given when the settings are loaded) fills the stored fields without applying.
    enabled.setDefaultIndex(0);
    volume.setDefaultIndex(2500);
    EXPECT_EQ(record.storedEnabled, 0);
    EXPECT_EQ(record.storedVolume, 2500);
    EXPECT_EQ(record.enabled, 1);
    EXPECT_EQ(record.volume, 7000);
    EXPECT_EQ(volume.getDefaultIndex(), 2500);

    // A class outside 0..39: full volume, switched on, nothing written.
    SettingItemAudioEnabled outsideEnabled(audio, 40, u"X");
    SettingItemAudioVolume outsideVolume(audio, -1, u"X");
    outsideEnabled.setIndex(0);
    outsideVolume.setIndex(3);
    EXPECT_EQ(outsideEnabled.getIndex(), 1);
    EXPECT_EQ(outsideVolume.getIndex(), 10000);
}

TEST(AudioSettingItemsTest, LoadedSettingsAreTheClassesStoredValues)
{
    // The sandbox keeps the stored settings out of the real user folders.
    test::XdgSandbox sandbox;
    auto scenario = test::makeScenarioReader({ { "Registry", test::registryOption(u"Maker", u"Game") } });
    {
        // The writer lives in its own scope so it is gone before the manager loads the same store.
        AppSettingsWriter store(scenario.get());
        store.writeInt("AudioClass5Enabled", 0);
        store.writeInt("AudioClass5Volume", 3000);
    }
    auto audio = std::make_shared<AudioManager>(nullptr);
    // This volume is set before loading so the test can show it survives when class 6 has nothing
    // stored.
    audio->setClassVolume(6, 6000);
    UserSettingManager manager;
    for (int32_t classNumber : { 5, 6 }) {
        manager.addItem(std::make_shared<SettingItemAudioEnabled>(audio, classNumber, u"C"));
        manager.addItem(std::make_shared<SettingItemAudioVolume>(audio, classNumber, u"C"));
    }
    manager.loadStoredSettings(scenario.get());

    // The player's stored values are both the classes' values and what the sound page's reset
    // brings back; a class with nothing stored keeps the value it had.
    const AudioClass& stored = *audio->audioClass(5);
    EXPECT_EQ(stored.enabled, 0);
    EXPECT_EQ(stored.storedEnabled, 0);
    EXPECT_EQ(stored.volume, 3000);
    EXPECT_EQ(stored.storedVolume, 3000);
    const AudioClass& unstored = *audio->audioClass(6);
    EXPECT_EQ(unstored.enabled, 1);
    EXPECT_EQ(unstored.storedEnabled, 1);
    EXPECT_EQ(unstored.volume, 6000);
    EXPECT_EQ(unstored.storedVolume, 6000);
}
