/*
 * Tests auto mode over a message window's click waits on a fake clock. The fixture wires a
 * ClickCmdExecutor, an AutoClickManager, a text wait mark manager and an audio manager over a
 * virtual sound device. Each test assembles pages, starts the decoder, advances time and counts
 * probe runs to see when a wait ends. The tests cover reading time from text length, waiting for a
 * listed voice, switching by user commands with the mark swap, command-set voices and marks, and
 * the saved record and its rejection of bad input.
 */
#include "audio/AudioManager.h"
#include "audio/AudioPlayerSdl.h"
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "core/OutputStream.h"
#include "input/usercmd/UserCmdManager.h"
#include "message/AutoClickCmdExecutor.h"
#include "message/AutoClickManager.h"
#include "message/ClickCmdExecutor.h"
#include "message/TextWaitMark.h"
#include "message/UserCmdAutoClick.h"
#include "platform/PeriodicTimer.h"
#include "platform/SoundDevice.h"
#include "tests/audio/AudioTestScenario.h"
#include "tests/message/TextAreaCommandFixture.h"
#include "tests/support/ui/ScreenFakes.h"
#include "ui/ScreenInputComponent.h"

#include <string>
#include <vector>

using namespace tyr;
using namespace tyr::test;
using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::makeComponent;
using ruvo::imagecompo::ScreenInputComponent;

namespace {

// Auto mode over the click wait of a message window on the fake clock; the voice "voice" (0.1 s)
// plays on the virtual sound device. Image 3 is the click wait's mark, image 4 auto mode's.
class AutoClick : public TextAreaCommandFixture {
protected:
    // Images 3 and 4 are solid 6x4 fills that the mark lookup below returns, and the 2205-sample
    // file is the 0.1 s voice; the manager is wired to audio, click wait, marks and layers before
    // any command runs.
    AutoClick()
    {
        root->setVisible(true);
        root->setFocusable(true);
        images[3] = solidImage(6, 4, 0xFF0000FF);
        images[4] = solidImage(6, 4, 0xFF00FF00);
        files.write("voice.wav", files.pcmWav(2205));
        addAudioResource(builder, "voice", "file-wav", "voice.wav");
        audio->setAudioPlayer(player);
        manager->setAudioManager(audio.get());
        manager->setClickCmdExecutor(&click);
        manager->setTextWaitMarkManager(&marks);
        manager->setLayerManager(&layers);
        // Each run of the probe command bumps probes, which is how the tests see a click wait end.
        probe.probe = [this] { ++probes; };
    }
    ~AutoClick() override
    {
        // The click wait is aborted first, then the manager that holds a pointer to it and the
        // audio are reset.
        click.abort();
        manager->reset();
        audio->reset();
    }

    // Text and a click wait with the click wait's one-frame mark, then the probe.
    void page(const std::u16string& text)
    {
        c.command(0x61, { integer(1, 3) });
        // Empty text adds no text command, so the page has zero characters and still gets the
        // four-character minimum.
        if (!text.empty())
            c.text(text);
        c.command(0x60).command(ProbeCmdExecutor::Code);
    }
    void start()
    {
        // Both executors are loaded so the decoder handles click wait and auto mode commands from
        // offset 0.
        load({ &click, &executor });
        ASSERT_TRUE(decoder->start(0));
        settle();
    }
    // Advances until the click wait starts; then the ms until it ends (at most `limit`).
    int waitLength(int limit = 5000)
    {
        for (int i = 0; i < 5000 && click.state() != ClickCmdExecutor::ClickWait; ++i)
            advance(1);
        int before = probes;
        // Counting starts at the wait's start; the advance comes before the check, so a probe seen
        // on the first pass returns 1, and -1 means no probe within limit.
        for (int ms = 0; ms < limit; ++ms) {
            advance(1);
            if (probes != before)
                return ms + 1;
        }
        return -1;
    }
    // 0 when no mark is shown, else the first mark's frame count: 1 for the click wait's own mark
    // and 2 for auto mode's in these tests.
    size_t shownFrames() const { return marks.marks().empty() ? 0 : marks.marks()[0]->frameCount(); }

    AudioTestFiles files;
    std::shared_ptr<ruvo::platform::VirtualSoundDevice> device = std::make_shared<ruvo::platform::VirtualSoundDevice>();
    std::shared_ptr<AudioPlayerSdl> player = std::make_shared<AudioPlayerSdl>(device, files.base(),
        std::make_shared<ruvo::platform::VirtualPeriodicTimer>());
    std::shared_ptr<AudioManager> audio = std::make_shared<AudioManager>(&reader);
    std::shared_ptr<ruvo::test::FakeScreen2D> screen2d = std::make_shared<ruvo::test::FakeScreen2D>(800, 600);
    ComponentPtr<ScreenInputComponent> root = makeComponent<ScreenInputComponent>(screen2d);
    TextWaitMarkManager marks { layers, selector, [this](int32_t id) {
                                   auto found = images.find(id);
                                   return found == images.end() ? nullptr : found->second;
                               } };
    // Members initialize in declaration order, so marks exists before click takes its address and
    // manager before executor is built from it.
    ClickCmdExecutor click { root.get(), &execSpeed, &marks, &reader };
    std::shared_ptr<AutoClickManager> manager = std::make_shared<AutoClickManager>(&reader);
    AutoClickCmdExecutor executor { manager };
    int probes { 0 };
};

}

TEST_F(AutoClick, ReadingTimeFollowsTheText)
{
    // max(n, 4) x wait + lines x 100 + 200, ended at the first 33 ms tick at or past it.
    page(u"ab");
    page(u"");
    page(u"abcdef");
    page(u"abcdef");
    manager->setEnabled(true);
    start();
    struct Step {
        int32_t waitPerChar;
        int32_t total;
    };
    // At 100 ms per char "ab" gives 4 x 100 + 100 + 200 = 700, ended at 22 x 33 = 726 ms; the
    // empty page also gives 700; "abcdef" at 50 gives 300 + 100 + 200 = 600, ended at 627; at 0 it
    // is 300, ended at 330.
    for (Step step : { Step { 100, 700 }, Step { 100, 700 }, Step { 50, 600 }, Step { 0, 300 } }) {
        manager->setWaitPerChar(step.waitPerChar);
        int ms = waitLength();
        EXPECT_EQ(manager->total(), step.total);
        EXPECT_EQ(ms, (step.total + 32) / 33 * 33) << step.total;
    }
    // All four pages ran, so the decoder reached its end.
    EXPECT_TRUE(stopped());
}

TEST_F(AutoClick, AListedVoiceIsWaitedForWith200MsMore)
{
    c.command(0x68, { integer(2, 5) });
    page(u"ab");
    page(u"cd");
    manager->setEnabled(true);
    load({ &click, &executor });
    // Sound 5 plays before the decoder starts, so the first click wait finds a listed voice
    // already playing.
    audio->createSound(5, 0, 0, 10000, 0, 0);
    audio->playSoundChannel(5, true, false);
    ASSERT_TRUE(audio->findSound(5)->isChannelPlaying());
    ASSERT_TRUE(decoder->start(0));
    settle();
    for (int i = 0; i < 2000 && click.state() != ClickCmdExecutor::ClickWait; ++i)
        advance(1);
    ASSERT_EQ(click.state(), ClickCmdExecutor::ClickWait);
    EXPECT_EQ(manager->phase(), AutoClickManager::VoiceWait); // no reading time
    // The sound device moves only when advanced by hand, so the voice still plays after a second
    // of fake time and the wait holds.
    advance(1000);
    EXPECT_EQ(probes, 0);
    device->advance(44100 / 5); // the voice is over: the next tick sees it
    int ms = 0;
    // Polled 1 ms at a time, the switch to FinalWait must come within one 33 ms tick.
    while (ms < 40 && manager->phase() != AutoClickManager::FinalWait) {
        advance(1);
        ++ms;
    }
    EXPECT_LE(ms, 33);
    EXPECT_EQ(manager->phase(), AutoClickManager::FinalWait);
    // FinalWait lasts exactly 200 ms: nothing at 199, the probe at 200.
    advance(199);
    EXPECT_EQ(probes, 0);
    advance(1);
    EXPECT_EQ(probes, 1);

    // Without the voice wait the reading time alone ends the next wait, with no 200 ms more.
    manager->setVoiceWaitEnabled(false);
    audio->playSoundChannel(5, true, false);
    // 726 is the 33 ms tick after the 700 ms reading time of "cd", so the replayed voice adds
    // nothing.
    EXPECT_EQ(waitLength(), 726);
}

TEST_F(AutoClick, SwitchingOffShowsTheClickMarksAgain)
{
    // Operand 17 given twice gives auto mode's mark two frames of image 4, which shownFrames()
    // reports once auto mode is on.
    c.command(0x6A, { integer(16, 100), integer(17, 4), integer(17, 4), boolean(49, true) });
    page(u"ab");
    UserCmdManager commands;
    commands.add(std::make_shared<UserCmdAutoClickOn>(manager));
    commands.add(createUserCmdAutoClickOff(manager));
    commands.add(createUserCmdAutoClickOffExclusive(manager));
    commands.add(std::make_shared<UserCmdAutoClickToggle>(manager));
    // Delivers pending work first, then one flag per command in the order added: On, Off,
    // OffExclusive, Toggle.
    auto enabled = [&] {
        deliver();
        std::string flags;
        for (const UserCmdPtr& command : commands.commands())
            flags += command->isEnabled() ? '1' : '0';
        return flags;
    };
    EXPECT_EQ(enabled(), "1001");
    EXPECT_EQ(commands.find(u"AutoClickOffExclusive")->getPriority(), 1);
    EXPECT_TRUE(commands.find(u"AutoClickOffExclusive")->isExclusive());

    start();
    for (int i = 0; i < 2000 && click.state() != ClickCmdExecutor::ClickWait; ++i)
        advance(1);
    EXPECT_EQ(shownFrames(), 1u); // auto mode is off: the click wait's own mark

    // On during the wait: the reading wait starts at once with auto mode's marks.
    EXPECT_TRUE(commands.execute(u"AutoClickOn"));
    EXPECT_EQ(enabled(), "0111");
    EXPECT_EQ(manager->phase(), AutoClickManager::ReadingWait);
    EXPECT_EQ(shownFrames(), 2u);
    advance(330);
    EXPECT_EQ(manager->elapsed(), 330);
    AutoClickProgress progress(*manager);
    // Progress runs on a 0..10000 scale, so 330 ms of a 700 ms total gives 4714.
    EXPECT_EQ(progress.progress(), 330 * 10000 / manager->total());

    EXPECT_TRUE(commands.execute(u"AutoClickOffExclusive"));
    EXPECT_EQ(enabled(), "1001");
    // The exclusive off ends the reading wait at once and brings the click wait's own mark back.
    EXPECT_EQ(manager->phase(), AutoClickManager::Idle);
    EXPECT_EQ(shownFrames(), 1u);
    advance(2000);
    EXPECT_EQ(probes, 0); // still a click wait
    EXPECT_TRUE(commands.execute(u"AutoClickToggle"));
    EXPECT_EQ(manager->phase(), AutoClickManager::ReadingWait);
    root->leftDown(10, 10, 1, false); // a click ends the wait and the timer
    root->leftUp(10, 10, 0);
    settle();
    EXPECT_EQ(probes, 1);
    EXPECT_EQ(manager->phase(), AutoClickManager::Idle);
    EXPECT_FALSE(manager->isScheduled());
}

TEST_F(AutoClick, CommandsSetVoicesAndMarks)
{
    std::vector<std::vector<int32_t>> voices;
    // Each probe records the voice ids in force after the 0x68 command before it.
    probe.probe = [&] { voices.push_back(manager->voiceIds()); };
    auto voicesThen = [&](std::vector<CommandAssembler::Operand> operands) {
        c.command(0x68, operands).command(ProbeCmdExecutor::Code);
    };
    voicesThen({ integer(0, 5), integer(2, 7), integer(2, 8) });
    voicesThen({ integer(0, 5) });
    voicesThen({ integer(0, 5), boolean(1, true) });
    voicesThen({ integer(1, 0) });
    // Only the first of these three mark commands changes the voice wait marks, as the
    // expectations below show.
    c.command(0x6A, { integer(48, 1), integer(0, 1), integer(1, 4), integer(3, 9), integer(4, 3), integer(17, 4),
                        integer(34, 12), boolean(33, true) });
    c.command(0x6A, { integer(17, 4), integer(0, 2), integer(1, 4) }); // placement 2: not applied
    c.command(0x6A, { integer(48, 2), integer(17, 4) });               // neither
    c.command(0x69);
    manager->setEnabled(true);
    start();
    // One list per probe, in the order of the four 0x68 commands.
    EXPECT_EQ(voices, (std::vector<std::vector<int32_t>> { { 7, 8 }, { 5 }, {}, {} }));
    TextWaitMarkSettings& voice = manager->voiceWaitMarks();
    EXPECT_FALSE(voice.absolute);
    EXPECT_EQ(voice.x, 4);
    EXPECT_EQ(voice.lineMode, 2); // 9 is out of range
    EXPECT_EQ(voice.alignMode, 3);
    EXPECT_EQ(voice.frames, (std::vector<TextWaitMarkSettings::Frame> { { 4, 500 } }));
    EXPECT_EQ(voice.layerIds, (std::vector<int32_t> { 12 }));
    EXPECT_TRUE(voice.allTextAreas);
    TextWaitMarkSettings& chars = manager->charWaitMarks();
    EXPECT_EQ(chars.frames.size(), 1u);
    EXPECT_EQ(chars.x, 0);
    // Auto mode was enabled before start, but after these commands it is off.
    EXPECT_FALSE(manager->isEnabled());
}

TEST_F(AutoClick, SavedRecord)
{
    load();
    manager->setVoiceIds({ 3, -4 });
    manager->charWaitMarks().frames = { { 0, 70 } };
    manager->voiceWaitMarks().x = 9;
    ruvo::io::ByteArrayOutputStream out;
    manager->save(out);
    std::vector<uint8_t> bytes(out.data(), out.data() + out.length());
    // The tag fills bytes 0 to 3, and byte 16 must exist to be checked.
    ASSERT_GE(bytes.size(), 17u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "ACMC");
    EXPECT_EQ(bytes[16], 1);

    AutoClickManager copy(&reader);
    copy.setTextWaitMarkManager(&marks);
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    ASSERT_TRUE(copy.load(in));
    EXPECT_EQ(copy.voiceIds(), (std::vector<int32_t> { 3, -4 }));
    EXPECT_EQ(copy.charWaitMarks(), manager->charWaitMarks());
    EXPECT_EQ(copy.voiceWaitMarks(), manager->voiceWaitMarks());

    auto loads = [&](AutoClickManager& target, const std::vector<uint8_t>& data) {
        ruvo::io::MemoryInputStream stream(data.data(), data.data() + data.size());
        return target.load(stream);
    };
    AutoClickManager bare(&reader); // no mark manager: saved marks are refused
    EXPECT_FALSE(loads(bare, bytes));
    std::vector<uint8_t> tag = bytes;
    // A changed tag letter makes load return false rather than throw.
    tag[3] = 'X';
    EXPECT_FALSE(loads(copy, tag));
    ruvo::io::ByteArrayOutputStream many;
    // A record claiming 101 voice ids is refused even though all 101 follow.
    ruvo::io::writeUInt32(many, AutoClickManager::Tag);
    ruvo::io::writeUInt32(many, 101);
    for (int i = 0; i < 101; ++i)
        ruvo::io::writeInt32(many, i);
    many.writeByte(0);
    EXPECT_FALSE(loads(copy, std::vector<uint8_t>(many.data(), many.data() + many.length())));
    // Every cut of the record shorter than 17 bytes, down to empty, throws instead of returning
    // false.
    for (size_t n = 0; n < 17; ++n)
        EXPECT_THROW(loads(copy, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n))),
            ruvo::io::IOFormatException) << n;
}
