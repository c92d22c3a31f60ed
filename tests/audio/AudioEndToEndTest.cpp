#include "audio/AudioCmdExecutor.h"
#include "audio/AudioManager.h"
#include "audio/AudioPlayerSdl.h"
#include "core/ByteArrayOutputStream.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/MemoryInputStream.h"
#include "platform/PeriodicTimer.h"
#include "platform/SoundDevice.h"
#include "scenario/Decoder.h"
#include "scenario/NativeFunctionManager.h"
#include "tests/audio/AudioTestScenario.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/scenario/CommandAssembler.h"

#include <gtest/gtest.h>

namespace tyr::test {
namespace {

using Op = CommandAssembler;
using ruvo::platform::VirtualPeriodicTimer;
using ruvo::platform::VirtualSoundDevice;
using ruvo::test::FakeClock;

// The whole audio service on the virtual device: the scenario's class tree, the commands, the
// player with real files, class switches, the end-of-sound wait, and a save and load.
TEST(AudioEndToEndTest, PlaysWaitsMutesAndSurvivesASaveAndLoad)
{
    FakeClock::install();
    AudioTestFiles files;
    files.write("voice.wav", files.pcmWav(2205));
    files.write("bgm.war", files.loopingWar(22050));
    ScenarioBuilder builder;
    builder.option("AudioClasses", OptionNode::tuple({
        OptionNode::map({ { "Id", OptionNode::integer(3) }, { "Parent", OptionNode::integer(1) } }),
    }));
    addAudioResource(builder, "voice", "file-wav", "voice.wav");
    addAudioResource(builder, "bgm", "file-war", "bgm.war", 0);
    CommandAssembler c(builder.code());
    c.command(0x110, { Op::intValue(0, 1), Op::intValue(1, 3), Op::intValue(2, 1), Op::boolValue(3, false) });
    c.command(0x110, { Op::intValue(0, 2), Op::intValue(1, 3), Op::intValue(2, 0) });
    c.command(0x116, { Op::intValue(0, 2) });
    c.command(0x112, { Op::intValue(0, 99), Op::intValue(2, 0) }); // reached after the wait
    VyrReader reader;
    ASSERT_TRUE(readScenario(builder, reader));

    auto device = std::make_shared<VirtualSoundDevice>();
    auto player = std::make_shared<AudioPlayerSdl>(device, files.base(), std::make_shared<VirtualPeriodicTimer>());
    auto manager = std::make_shared<AudioManager>(&reader);
    manager->setAudioPlayer(player);
    manager->readClassOptions();
    AudioCmdExecutor executor(manager, nullptr);
    NativeFunctionManager natives;
    Decoder decoder(nullptr, &natives, reader);
    decoder.registerExecutor(&executor);
    auto passes = [&] {
        ruvo::core::GlobalTimerTaskManager::getInstance().process();
        for (int n = 0; n < 100 && decoder.isScheduled(); ++n)
            ruvo::core::GlobalTimerTaskManager::getInstance().process();
    };
    ASSERT_TRUE(decoder.start(0));
    passes();

    // Both play in class 3; the script waits for the voice.
    Sound* bgm = manager->findSound(1);
    ASSERT_TRUE(bgm && manager->findSound(2));
    EXPECT_TRUE(bgm->isChannelPlaying());
    EXPECT_TRUE(bgm->loopPlaying());
    EXPECT_TRUE(manager->findSound(2)->isChannelPlaying());
    EXPECT_TRUE(executor.isWaiting());
    device->advance(44100 / 5); // 0.2 s: the 0.1 s voice is over
    FakeClock::advanceMs(50);
    passes();
    EXPECT_FALSE(executor.isWaiting());
    EXPECT_TRUE(manager->findSound(99));
    EXPECT_TRUE(bgm->isChannelPlaying());
    EXPECT_GT(bgm->getPosition(), 0);

    // Class 1 off closes the channel of the class-3 music; on again, it starts from the beginning.
    manager->audioClass(1)->enabled = 0;
    manager->updateAudibility();
    EXPECT_EQ(bgm->channel(), -1);
    EXPECT_EQ(player->channelBuffer(0), nullptr);
    manager->audioClass(1)->enabled = 1;
    manager->updateAudibility();
    ASSERT_NE(bgm->channel(), -1);
    EXPECT_TRUE(bgm->isChannelPlaying());
    EXPECT_EQ(bgm->getPosition(), 0);

    // A save and load: the loop comes back playing, the finished one-shot voice does not.
    ruvo::io::ByteArrayOutputStream out;
    manager->save(out);
    manager->reset();
    EXPECT_FALSE(player->isPlaying(0));
    ruvo::io::MemoryInputStream in(out.data(), out.data() + out.length());
    ASSERT_TRUE(manager->load(in));
    EXPECT_FALSE(manager->findSound(2));
    ASSERT_TRUE(manager->findSound(1));
    EXPECT_TRUE(manager->findSound(1)->isChannelPlaying());
    EXPECT_TRUE(manager->findSound(99));

    manager->reset();
}

}
}
