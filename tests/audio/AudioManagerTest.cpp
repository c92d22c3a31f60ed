/*
 * Tests AudioManager, which keeps sounds by id, each tied to a resource and an audio class, and
 * opens them on channels of a RecordingAudioPlayer. Classes 0 to 39 come from the "AudioClasses"
 * option and form parent chains. A sound's effective volume is its own volume scaled by each class
 * volume up the chain, truncated at every step. A disabled class anywhere in the chain closes its
 * sounds' channels until updateAudibility reopens them. Faded stops finish on timed tasks run
 * through GlobalTimerTaskManager under FakeClock. The tests also cover removal by id range, save
 * and load, and a manager without a player.
 */
#include "audio/AudioManager.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "core/ByteArrayOutputStream.h"
#include "tests/audio/AudioTestScenario.h"
#include "tests/audio/RecordingAudioPlayer.h"
#include "tests/support/core/FakeClock.h"

#include <gtest/gtest.h>

#include <climits>

namespace tyr::test {
namespace {

using ruvo::test::FakeClock;
using Calls = std::vector<std::string>;

// Resource indexes, in the order SetUp adds the five resources.
enum Resource : int32_t { Voice, Loop, Effect, Bgm, Broken };

class AudioManagerTest : public ::testing::Test {
protected:
    // Installed once for the suite, so the timed stop tasks follow FakeClock::advanceMs.
    static void SetUpTestSuite() { FakeClock::install(); }

    void SetUp() override
    {
        ScenarioBuilder builder;
        for (const char* name : { "voice", "loop", "effect", "bgm", "broken" })
            addAudioResource(builder, name, "file-ogg", std::string(name) + ".ogg");
        // Class 3 under class 1; entries without "Parent" or "Id", and a cycle 6 -> 7 -> 6.
        builder.option("AudioClasses", OptionNode::tuple({
            OptionNode::map({ { "Id", OptionNode::integer(1) }, { "Name", OptionNode::string(u"Voice") } }),
            OptionNode::map({ { "Id", OptionNode::integer(3) }, { "Parent", OptionNode::integer(1) } }),
            OptionNode::map({ { "Parent", OptionNode::integer(1) } }),
            OptionNode::map({ { "Id", OptionNode::integer(6) }, { "Parent", OptionNode::integer(7) } }),
            OptionNode::map({ { "Id", OptionNode::integer(7) }, { "Parent", OptionNode::integer(6) } }),
        }));
        ASSERT_TRUE(readScenario(builder, reader));
        player = std::make_shared<RecordingAudioPlayer>();
        // The player reports "loop" and "bgm" as looping, and it fails to open "broken".
        player->looping = { "loop", "bgm" };
        player->unopenable = { "broken" };
        manager = std::make_unique<AudioManager>(&reader);
        manager->setAudioPlayer(player);
        manager->readClassOptions();
    }

    // Runs one round of the global timer tasks, which is where stops waiting for their time are
    // finished.
    static void pass() { ruvo::core::GlobalTimerTaskManager::getInstance().process(); }

    VyrReader reader;
    std::shared_ptr<RecordingAudioPlayer> player;
    std::unique_ptr<AudioManager> manager;
};

TEST_F(AudioManagerTest, ScalesVolumesThroughTheClassChain)
{
    manager->setClassVolume(1, 5000);
    manager->setClassVolume(3, 5000);
    // 10000 * 5000 / 10000 for class 3 gives 5000, then * 5000 / 10000 for its parent class 1
    // gives 2500.
    manager->createSound(10, 3, Voice, 10000, -200, 300);
    EXPECT_EQ(player->take(), (Calls { "open voice=0", "volume 0 2500", "pan 0 -200", "pitch 0 300" }));
    // A class outside 0..39 does not scale and is never muted.
    manager->createSound(11, 45, Effect, 7000, 0, 0);
    EXPECT_EQ(player->channel(1)->volume, 7000);
    manager->audioClass(1)->enabled = 0;
    manager->updateAudibility();
    EXPECT_TRUE(player->channel(1));

    // Changing a class volume reaches every sound at once; truncation happens at every step.
    manager->audioClass(1)->enabled = 1;
    manager->updateAudibility();
    player->take();
    // Class 3 becomes 3333 * 5000 / 10000 = 1666, truncated from 1666.5, and the sound at 10000
    // keeps that 1666. At sound volume 3333 the channel gets 1666 * 3333 / 10000 = 555.
    manager->setClassVolume(1, 3333);
    EXPECT_EQ(manager->getClassEffectiveVolume(3), 3333 * 5000 / 10000);
    EXPECT_EQ(player->channel(0)->volume, 1666 * 10000 / 10000);
    manager->findSound(10)->setVolume(3333, 0);
    EXPECT_EQ(player->channel(0)->volume, 1666 * 3333 / 10000);
}

TEST_F(AudioManagerTest, IgnoresInvalidParentsAndEndsCycles)
{
    // Each call is ignored: a class as its own parent, parent 40 outside 0..39, class 40 and class
    // -1. Class 2 keeps parent -1.
    manager->setClassParent(2, 2);
    manager->setClassParent(2, 40);
    manager->setClassParent(40, 2);
    manager->setClassParent(-1, 2);
    EXPECT_EQ(manager->audioClass(2)->parent, -1);
    EXPECT_EQ(manager->audioClass(3)->parent, 1);
    EXPECT_EQ(manager->audioClass(40), nullptr);

    // The cycle 6 -> 7 -> 6 from the options: each class counts once and the walks end.
    manager->setClassVolume(6, 5000);
    manager->setClassVolume(7, 4000);
    EXPECT_EQ(manager->getClassEffectiveVolume(6), 2000);
    EXPECT_EQ(manager->getClassEffectiveVolume(7), 2000);
    EXPECT_TRUE(manager->isClassChainEnabled(6));
    manager->audioClass(7)->enabled = 0;
    EXPECT_FALSE(manager->isClassChainEnabled(6));
    // A sound created while its chain is disabled gets no channel.
    manager->createSound(1, 6, Voice, 10000, 0, 0);
    EXPECT_EQ(manager->findSound(1)->channel(), -1);
}

TEST_F(AudioManagerTest, ClosesAndReopensChannelsWithTheClassSwitch)
{
    // Sound 1 is an endless loop started with remove-when-stopped. Sound 2 is a one-shot played
    // with the second flag false, and sound 3 a one-shot started with remove-when-stopped.
    manager->createSound(1, 3, Loop, 10000, 0, 0);
    manager->playSoundChannel(1, true, true);
    manager->createSound(2, 3, Voice, 10000, 0, 0);
    manager->playSoundChannel(2, true, false);
    manager->createSound(3, 3, Effect, 10000, 0, 0);
    manager->playSoundChannel(3, true, true);
    player->take();

    // Class 1 off: every sound of class 3 loses its channel; the one-shot started with
    // remove-when-stopped is dropped, the endless loop and the kept sound stay.
    manager->audioClass(1)->enabled = 0;
    manager->updateAudibility();
    EXPECT_EQ(player->take(), (Calls { "close 0", "close 1", "close 2" }));
    ASSERT_TRUE(manager->findSound(1));
    EXPECT_EQ(manager->findSound(1)->channel(), -1);
    EXPECT_TRUE(manager->findSound(2));
    EXPECT_FALSE(manager->findSound(3));
    EXPECT_EQ(manager->getSoundParameter(1, SoundParamHasChannel), 0);

    // On again: channels reopen and the endless loop starts again from its beginning.
    manager->audioClass(1)->enabled = 1;
    manager->updateAudibility();
    // Sounds reopen in id order on the freed channels 0 and 1. Only the loop is played again, and
    // sound 3 stays gone.
    EXPECT_EQ(player->take(), (Calls { "open loop=0", "volume 0 10000", "pan 0 0", "pitch 0 0", "play 0 start",
                                  "open voice=1", "volume 1 10000", "pan 1 0", "pitch 1 0" }));
    EXPECT_TRUE(manager->findSound(1)->loopPlaying());
    EXPECT_FALSE(manager->findSound(3));

    // The sounds' own switches, by class.
    manager->setClassSoundsEnabled(3, false);
    EXPECT_EQ(player->take(), (Calls { "close 0", "close 1" }));
    manager->setClassSoundsEnabled(3, true);
    EXPECT_EQ(player->channels[0].playing, true);
}

TEST_F(AudioManagerTest, AStartedLoopCreatedWhileMutedStartsWhenHeard)
{
    manager->audioClass(1)->enabled = 0;
    // While muted, creating the sound only probes the resource, and no channel is opened.
    manager->createSound(5, 3, Bgm, 8000, 0, 0);
    EXPECT_EQ(player->take(), (Calls { "probe bgm" }));
    // The loop is marked as playing without any player call, so it can start once the class is
    // heard again.
    manager->playSoundChannel(5, true, true);
    EXPECT_TRUE(manager->findSound(5)->loopPlaying());
    EXPECT_TRUE(player->take().empty());
    manager->audioClass(1)->enabled = 1;
    manager->updateAudibility();
    EXPECT_EQ(player->take(), (Calls { "open bgm=0", "volume 0 8000", "pan 0 0", "pitch 0 0", "play 0 start" }));
}

TEST_F(AudioManagerTest, ReplacingASoundClosesTheOldChannelFirst)
{
    manager->createSound(1, 0, Voice, 10000, 0, 0);
    manager->createSound(1, 0, Effect, 10000, 0, 0);
    // The old channel is closed before the new resource opens, so the replacement gets channel 0
    // again.
    EXPECT_EQ(player->take(), (Calls { "open voice=0", "volume 0 10000", "pan 0 0", "pitch 0 0", "close 0",
                                  "open effect=0", "volume 0 10000", "pan 0 0", "pitch 0 0" }));
    // A resource the player cannot open leaves the sound without channel; it still stores values.
    manager->createSound(2, 0, Broken, 10000, 0, 0);
    // A sound without a channel still stores its volume. Position, length and sample rate read -1.
    manager->setSoundParameter(2, SoundParamVolume, 500);
    EXPECT_EQ(manager->getSoundVolume(2), 500);
    for (int32_t p : { SoundParamPosition, SoundParamLength, SoundParamSampleRate })
        EXPECT_EQ(manager->getSoundParameter(2, p), -1) << p;
}

TEST_F(AudioManagerTest, ReadsAndWritesParameters)
{
    manager->createSound(1, 0, Voice, 10000, 0, 0);
    manager->playSoundChannel(1, true, false);
    struct Case {
        int32_t parameter;
        int32_t set;
        int32_t get;
    };
    // HasChannel and Playing ignore sets, and Length and SampleRate come from the player whatever
    // is set. Unknown parameters 8 and -1 read 0, and an unknown sound reads 0 for every
    // parameter.
    const Case cases[] = {
        { SoundParamVolume, 4000, 4000 },
        { SoundParamPan, -3000, -3000 },
        { SoundParamPitch, 1200, 1200 },
        { SoundParamHasChannel, 0, 1 },
        { SoundParamPlaying, 0, 1 },
        { SoundParamPosition, 777, 777 },
        { SoundParamLength, 5, 44100 },
        { SoundParamSampleRate, 5, 22050 },
        { 8, 5, 0 },
        { -1, 5, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        manager->setSoundParameter(1, c.parameter, c.set);
        EXPECT_EQ(manager->getSoundParameter(1, c.parameter), c.get);
        EXPECT_EQ(manager->getSoundParameter(99, c.parameter), 0);
    }
    EXPECT_EQ(player->channel(0)->volume, 4000);
    EXPECT_EQ(player->channel(0)->pan, -3000);
    EXPECT_EQ(player->channel(0)->pitch, 1200);
    // Once the player ends channel 0, Playing reads 0.
    player->finish(0);
    EXPECT_EQ(manager->getSoundParameter(1, SoundParamPlaying), 0);
    EXPECT_EQ(manager->getSoundVolume(99), 0);
    EXPECT_EQ(manager->getSoundPan(1), -3000);
    EXPECT_EQ(manager->getSoundPitch(1), 1200);
}

TEST_F(AudioManagerTest, StopsAfterAFadeOutOnTheTimer)
{
    manager->createSound(1, 0, Loop, 10000, 0, 0);
    manager->playSoundChannel(1, true, true);
    manager->createSound(2, 0, Bgm, 10000, 0, 0);
    manager->playSoundChannel(2, true, false);
    player->take();

    // A faded stop sends the fade to the channel, sets the stored volume to 0, clears the loop
    // flag and marks the stop as pending.
    manager->stopSound(1, 500);
    manager->stopSound(2, 800);
    EXPECT_EQ(player->take(), (Calls { "fade 0 0 500", "fade 1 0 800" }));
    // The stored volume becomes 0 and the loop is forgotten at once.
    EXPECT_EQ(manager->getSoundVolume(1), 0);
    EXPECT_FALSE(manager->findSound(1)->loopPlaying());
    EXPECT_TRUE(manager->findSound(1)->stopPending());

    // The timer runs 20 ms after the first stop time.
    FakeClock::advanceMs(510);
    pass();
    EXPECT_TRUE(manager->findSound(1));
    EXPECT_TRUE(player->take().empty());
    FakeClock::advanceMs(10);
    pass();
    // Started with remove-when-stopped: erased with its channel. The other one waits for its own time.
    EXPECT_EQ(player->take(), (Calls { "stop 0", "close 0" }));
    EXPECT_FALSE(manager->findSound(1));
    ASSERT_TRUE(manager->findSound(2));
    // 510 + 10 + 299 = 819 ms; sound 2 is due at 800 + 20 = 820 ms.
    FakeClock::advanceMs(299); // 819 ms: its stop time 800 + 20 not reached
    pass();
    EXPECT_TRUE(player->take().empty());
    FakeClock::advanceMs(1);
    pass();
    // Sound 2 was played without remove-when-stopped, so it is only stopped and kept, with its
    // pending mark cleared.
    EXPECT_EQ(player->take(), (Calls { "stop 1" }));
    ASSERT_TRUE(manager->findSound(2));
    EXPECT_FALSE(manager->findSound(2)->stopPending());
    EXPECT_EQ(manager->getSoundVolume(2), 0);

    // Without fade: stopped at once, and erased when started with remove-when-stopped.
    manager->playSoundChannel(2, true, true);
    manager->stopSound(2, 0);
    EXPECT_FALSE(manager->findSound(2));
    // An unknown id is ignored.
    manager->stopSound(42, 100);
}

TEST_F(AudioManagerTest, RemovesRangesByTheSoundsTheyHold)
{
    for (int32_t id : { -5, 0, 7, 9, INT32_MAX })
        manager->createSound(id, 0, Voice, 10000, 0, 0);
    // With the bounds reversed nothing is removed.
    manager->removeSoundRange(9, 7);
    EXPECT_EQ(manager->sounds().size(), 5u);
    // Both bounds are inclusive: 7 and 9 go, and in the next call so do 0 and INT32_MAX.
    manager->removeSoundRange(7, 9);
    EXPECT_EQ(manager->sounds().size(), 3u);
    manager->removeSoundRange(0, INT32_MAX);
    ASSERT_EQ(manager->sounds().size(), 1u);
    EXPECT_TRUE(manager->findSound(-5));
    manager->removeSound(-5);
    EXPECT_TRUE(manager->sounds().empty());
    // All five sounds opened a channel, and every one was closed on removal.
    EXPECT_EQ(player->channels.size(), 5u);
    for (const auto& channel : player->channels)
        EXPECT_FALSE(channel.inUse);
}

TEST_F(AudioManagerTest, SavesAndRestoresLoopsAndKeptSounds)
{
    manager->createSound(1, 3, Loop, 9000, 10, 20); // endless loop playing, remove when stopped
    manager->playSoundChannel(1, true, true);
    manager->createSound(2, 0, Voice, 10000, 0, 0); // one-shot playing
    manager->playSoundChannel(2, true, true);
    manager->createSound(3, 0, Effect, 5000, -1, -2); // kept, never started
    manager->createSound(4, 0, -1, 10000, 0, 0);      // no resource
    ruvo::io::ByteArrayOutputStream out;
    // The save keeps only sound 1, an endless loop still playing, and sound 3, which is kept and
    // was never started. The one-shot started with remove-when-stopped and the sound without a
    // resource are not written.
    manager->save(out);
    std::vector<uint8_t> record(out.data(), out.data() + out.length());

    manager->reset();
    EXPECT_TRUE(manager->sounds().empty());
    player->take();
    ruvo::io::MemoryInputStream in(record.data(), record.data() + record.size());
    EXPECT_TRUE(manager->load(in));
    // On load the loop reopens and starts again, and the kept sound reopens without playing. Its
    // class and remove-when-stopped flag are restored.
    EXPECT_EQ(player->take(), (Calls { "open loop=0", "volume 0 9000", "pan 0 10", "pitch 0 20", "play 0 start",
                                  "open effect=1", "volume 1 5000", "pan 1 -1", "pitch 1 -2" }));
    ASSERT_EQ(manager->sounds().size(), 2u);
    EXPECT_TRUE(manager->findSound(1)->removeWhenStopped());
    EXPECT_EQ(manager->findSound(1)->audioClass(), 3);
    EXPECT_FALSE(manager->findSound(3)->loopPlaying());
    EXPECT_TRUE(manager->postLoad());
}

TEST_F(AudioManagerTest, ALoadErrorKeepsTheSoundsReadBeforeIt)
{
    manager->createSound(1, 0, Effect, 10000, 0, 0);
    manager->createSound(2, 0, Voice, 10000, 0, 0);
    ruvo::io::ByteArrayOutputStream out;
    manager->save(out);
    const std::vector<uint8_t> record(out.data(), out.data() + out.length());
    // Each sound's record: 4 + 4 + (4 + name) + 1 + 1 + 12.
    const size_t firstEnd = 4 + 4 + 4 + 4 + 6 + 2 + 12;

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> shortRecord(record.begin(), record.end() - 1);
    std::vector<uint8_t> unknownName = record;
    // Past the second record's two 4-byte fields and its 4-byte name length lies the first name
    // byte.
    unknownName[firstEnd + 8 + 4] = 'x'; // "voice" -> "xoice"
    std::vector<uint8_t> hugeName = record;
    // Sets the last byte of the second record's name length, the case named "huge name".
    hugeName[firstEnd + 8 + 3] = 0xFF;
    for (const Case& c : { Case { "short", shortRecord }, Case { "unknown name", unknownName }, Case { "huge name", hugeName } }) {
        SCOPED_TRACE(c.what);
        // reset before each load, so only sounds read by this load remain. Each case fails inside
        // the second record, after sound 1 has been restored.
        manager->reset();
        ruvo::io::MemoryInputStream in(c.bytes.data(), c.bytes.data() + c.bytes.size());
        EXPECT_THROW(manager->load(in), ruvo::io::IOFormatException);
        ASSERT_EQ(manager->sounds().size(), 1u);
        EXPECT_TRUE(manager->findSound(1));
    }
}

TEST_F(AudioManagerTest, KeepsSoundsWithoutAPlayer)
{
    // A manager without a player keeps its sounds without channels. A started loop is not marked
    // as playing, unlike the muted case.
    AudioManager alone(&reader);
    alone.createSound(1, 3, Loop, 10000, 0, 0);
    alone.playSoundChannel(1, true, true);
    EXPECT_EQ(alone.findSound(1)->channel(), -1);
    EXPECT_FALSE(alone.findSound(1)->loopPlaying());
    EXPECT_EQ(alone.getSoundParameter(1, SoundParamPosition), -1);
    alone.stopSound(1, 100);
    alone.audioClass(1)->enabled = 0;
    alone.updateAudibility();
    // The fixture's player, never given to this manager, records nothing.
    EXPECT_TRUE(player->calls.empty());
}

}
}
