/*
 * Tests AudioPlayerSdl, which joins a scenario's audio resource paths to a base directory and
 * chooses a file reader by storage kind: plain or ACM wav, ogg, or an entry of a war archive. Each
 * open takes the lowest free channel slot. Its buffer is either a static buffer decoded at open or
 * a stream buffer filled by a worker, played on a VirtualSoundDevice advanced by hand. Volume is
 * converted between a linear 0..10000 scale and the device scale, and fades go through the
 * player's AudioFader on a VirtualPeriodicTimer. Failures are logged once per event, with the
 * resource name, the opened file and a translated reason, and the tests capture them with
 * LogCapture.
 */
#include "audio/AcmWavFileReader.h"
#include "audio/AudioPlayerSdl.h"
#include "audio/AudioSteps.h"
#include "audio/OggFileReader.h"
#include "audio/PlainWavFileReader.h"
#include "audio/SoundBuffer.h"
#include "audio/StaticSoundBuffer.h"
#include "audio/StreamSoundBuffer.h"
#include "audio/WarFileReader.h"
#include "platform/PeriodicTimer.h"
#include "platform/SoundDevice.h"
#include "platform/Utf.h"
#include "core/MessageCatalog.h"
#include "core/WideFormat.h"
#include "tests/audio/AudioTestScenario.h"
#include "tests/support/audio/AudioWriters.h"
#include "tests/support/core/LogCapture.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace tyr::test {
namespace {

using ruvo::platform::VirtualPeriodicTimer;
using ruvo::platform::VirtualSoundDevice;

// Resource indexes, in the order SetUpTestSuite adds the resources.
enum Resource : int {
    Tone,
    Adpcm,
    Music,
    Loop,
    WarWithoutIndex,
    WarNegativeIndex,
    ImageCategory,
    NoPath,
    UnknownKind,
    MissingFile,
    BrokenWav,
    DamagedOgg,
    MixedChainOgg,
    WarEntryMissing,
    HoledMusic,
    HoledStream,
    OddFormat,
    EmptyVoice,
};

// The frame count of music.ogg, which getLength reports back.
constexpr uint32_t kMusicFrames = 150000;

// The files and the scenario naming them, shared by every test of the player.
class AudioPlayerTest : public ::testing::Test {
protected:
    // Writes the files and reads the scenario once for the suite. They are kept in static members
    // and freed in TearDownTestSuite.
    static void SetUpTestSuite()
    {
        files = new AudioTestFiles;
        files->write("sub/tone.wav", files->pcmWav());
        files->write("adpcm.wav", files->adpcmWav());
        files->write("music.ogg", files->ogg(kMusicFrames));
        files->write("set.war", files->loopingWar());
        files->write("sub/broken.wav", "RIFF....WAVEfmt ");
        files->write("damaged.ogg", std::string(5000, 'x'));
        // A mono stream chained to a stereo one: the chain would play in the first one's format.
        using testsupport::encodeOggVorbis;
        using testsupport::makeTone;
        files->write("mixed.ogg", encodeOggVorbis(makeTone(800, 1, 8000), 1, 8000, 0.3f, 3)
                + encodeOggVorbis(makeTone(4410, 2, 44100), 2, 44100));
        // Music of eight seconds that loops endlessly, with one byte of a middle page damaged: the
        // decoder loses that page. Decoded whole at open, and streamed.
        std::string holed = encodeOggVorbis(makeTone(176400, 1, 22050), 1, 22050, 0.2f);
        // Picks an audio page halfway past the two header pages and flips the bits of one byte 40
        // bytes into it.
        const std::vector<size_t> pages = testsupport::oggPageOffsets(holed);
        ASSERT_GE(pages.size(), 5u); // two header pages, then at least three of audio
        holed[pages[2 + (pages.size() - 2) / 2] + 40] ^= 0x5A;
        testsupport::WarWriterEntry music;
        music.codec = 2;
        music.loopCount = -1;
        // The loop end equals the 176400 frames of the tone, so the whole sound loops without end.
        music.loopEnd = 176400;
        music.payload = holed;
        testsupport::WarWriterEntry streamed = music;
        // The same entry with flags 1, which opens as a streamed buffer rather than a static one.
        streamed.flags = 1;
        // PCM of three channels, which the sound device does not play.
        testsupport::WarWriterEntry odd;
        odd.payload = testsupport::warWavPayload(testsupport::pcmFormatBytes(3, 22050, 16), std::string(6000, '\0'));
        // A short voice whose only page of audio is damaged: nothing is left of it.
        std::string voice = encodeOggVorbis(makeTone(2000, 1, 22050), 1, 22050);
        // Exactly three pages: two header pages and one page of audio, which is the page damaged
        // next.
        ASSERT_EQ(testsupport::oggPageOffsets(voice).size(), 3u);
        voice[testsupport::oggPageOffsets(voice)[2] + 40] ^= 0x5A;
        testsupport::WarWriterEntry empty;
        empty.codec = 2;
        empty.payload = voice;
        // The entry order gives the archive indexes 0 to 3 used by the resources below.
        files->write("damaged.war", testsupport::makeWar({ music, streamed, odd, empty }));
        ScenarioBuilder builder;
        // Written with "\" and another case than the file: found as DESIGN.md's paths rule says.
        addAudioResource(builder, "tone", "file-wav", "Sub\\Tone.WAV");
        addAudioResource(builder, "adpcm", "file-wav", "adpcm.wav");
        addAudioResource(builder, "music", "file-ogg", "music.ogg");
        addAudioResource(builder, "loop", "file-war", "set.war", 0);
        addAudioResource(builder, "war-no-index", "file-war", "set.war");
        // An archive index of -2.
        builder.resources().add("war-negative", "audio", "file-war", { { "path", std::string("set.war") }, { "arc-index", -2 } });
        // In the "image" category, so it is not an audio resource.
        builder.resources().add("picture", "image", "file-wav", { { "path", std::string("adpcm.wav") } });
        builder.resources().add("no-path", "audio", "file-wav", {});
        addAudioResource(builder, "mp3", "file-mp3", "adpcm.wav");
        addAudioResource(builder, "missing", "file-ogg", "none.ogg");
        addAudioResource(builder, "broken", "file-wav", "Sub\\Broken.wav");
        addAudioResource(builder, "damaged", "file-ogg", "damaged.ogg");
        addAudioResource(builder, "mixed", "file-ogg", "mixed.ogg");
        addAudioResource(builder, "war-entry-7", "file-war", "set.war", 7);
        addAudioResource(builder, "holed-music", "file-war", "damaged.war", 0);
        addAudioResource(builder, "holed-stream", "file-war", "damaged.war", 1);
        addAudioResource(builder, "odd-format", "file-war", "damaged.war", 2);
        addAudioResource(builder, "empty-voice", "file-war", "damaged.war", 3);
        reader = new VyrReader;
        ASSERT_TRUE(readScenario(builder, *reader));
    }
    static void TearDownTestSuite()
    {
        delete reader;
        delete files;
    }

    // A Resource value is the scenario's resource index.
    static const ResourceEntry* entry(int index) { return reader->getResource(index); }

    // The file a resource's warning names: the path the readers opened, found on disk.
    static std::u16string openedFile(Resource resource)
    {
        std::u16string path;
        entry(resource)->getPathProperty(*reader, path);
        if (path.empty())
            return path;
        return files->base() + (resource == BrokenWav ? u"/sub/broken.wav" : u"/" + path);
    }

    static AudioTestFiles* files;
    static VyrReader* reader;
};

AudioTestFiles* AudioPlayerTest::files = nullptr;
VyrReader* AudioPlayerTest::reader = nullptr;

TEST_F(AudioPlayerTest, ConvertsVolumesTruncatingBothWays)
{
    struct Case {
        int32_t linear;
        int32_t device;
        int32_t readBack;
    };
    // Each direction truncates, so 7000 reads back as 7006 and 9999 as 10000. 0 maps to the device
    // floor of -10000.
    const Case cases[] = {
        { 0, -10000, 0 },
        { 1, -8000, 1 },
        { 5000, -602, 5000 },
        { 7000, -309, 7006 },
        { 9999, 0, 10000 },
        { 10000, 0, 10000 },
    };
    auto device = std::make_shared<VirtualSoundDevice>();
    AudioPlayerSdl player(device, files->base(), std::make_shared<VirtualPeriodicTimer>());
    const int channel = player.open(*reader, entry(Tone), nullptr);
    ASSERT_EQ(channel, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linear);
        EXPECT_EQ(AudioPlayerSdl::linearToDevice(c.linear), c.device);
        EXPECT_EQ(AudioPlayerSdl::deviceToLinear(c.device), c.readBack);
        player.setVolume(channel, c.linear);
        EXPECT_EQ(player.getVolume(channel), c.readBack);
    }
    // Outside 0..10000 the device refuses the value and the channel keeps its volume.
    player.setVolume(channel, 7000);
    for (int32_t refused : { 12000, -5 }) {
        player.setVolume(channel, refused);
        EXPECT_EQ(player.getVolume(channel), 7006) << refused;
    }
}

TEST_F(AudioPlayerTest, JoinsTheBaseDirectory)
{
    // The base and the path are joined with "/". An empty path stays empty, and with no base the
    // path is returned unchanged.
    AudioPlayerSdl withBase(nullptr, u"C:\\game\\sound");
    EXPECT_EQ(withBase.resolvePath(u"bgm/a.ogg"), u"C:\\game\\sound/bgm/a.ogg");
    EXPECT_EQ(withBase.resolvePath(u""), u"");
    AudioPlayerSdl withoutBase(nullptr, u"");
    EXPECT_EQ(withoutBase.resolvePath(u"bgm/a.ogg"), u"bgm/a.ogg");
}

TEST_F(AudioPlayerTest, TakesTheBaseDirectoryFromAudioPath)
{
    AudioTestFiles game;
    game.write("sound/tone.wav", game.pcmWav());
    ScenarioBuilder builder;
    builder.option("AudioPath", OptionNode::string(u"Sound\\"));
    addAudioResource(builder, "tone", "file-wav", "Tone.WAV");
    builder.code().end();
    std::vector<uint8_t> bytes = builder.bytes();
    game.write("game.vyr5", std::string(bytes.begin(), bytes.end()));
    VyrReader scenario;
    ASSERT_TRUE(scenario.readFile(game.base() + u"/game.vyr5"));
    // A relative "AudioPath" is joined to the scenario's folder, and its trailing separator is
    // dropped. The tone opens even though the folder on disk is "sound" in lower case.
    EXPECT_EQ(audioBaseDirectory(scenario), game.base() + u"/Sound");
    AudioPlayerSdl player(std::make_shared<VirtualSoundDevice>(), audioBaseDirectory(scenario), std::make_shared<VirtualPeriodicTimer>());
    const int channel = player.open(scenario, scenario.getResource(0), nullptr);
    ASSERT_EQ(channel, 0);
    EXPECT_TRUE(player.channelBuffer(channel));

    // An absolute "AudioPath" stays; none gives the scenario's folder.
    VyrReader absolute;
    ScenarioBuilder withAbsolute;
    withAbsolute.option("AudioPath", OptionNode::string(u"/srv/sound/"));
    ASSERT_TRUE(readScenario(withAbsolute, absolute));
    // An absolute "AudioPath" keeps only its trailing slash dropped. A scenario with no
    // "AudioPath" and not read from a file gives an empty base.
    EXPECT_EQ(audioBaseDirectory(absolute), u"/srv/sound");
    EXPECT_EQ(audioBaseDirectory(*reader), u"");
}

TEST_F(AudioPlayerTest, ChoosesTheReaderByStorageKind)
{
    const char* unnamed = "the resource names no sound file.";
    const char* unreadable = "the file is missing or is not a sound this program plays.";
    struct Case {
        Resource resource;
        const std::type_info* reader; // null: no reader, open answers -1
        const char* why;              // the reason each failed open logs, with the resource's name
    };
    // Each failing resource logs once from openReader, once from probe and once from open, so
    // three equal lines. The image resource fails silently.
    const Case cases[] = {
        { Tone, &typeid(ruvo::dsound::PlainWavFileReader), nullptr },
        // The plain reader refuses ADPCM (format tag 0x11); the compressed reader takes it.
        { Adpcm, &typeid(ruvo::dsound::AcmWavFileReader), nullptr },
        { Music, &typeid(ruvo::dsound::OggFileReader), nullptr },
        { Loop, &typeid(ruvo::dsound::WarFileReader), nullptr },
        { WarWithoutIndex, nullptr, unnamed },
        { WarNegativeIndex, nullptr, unnamed },
        { ImageCategory, nullptr, nullptr }, // not a sound: nothing to report here
        { NoPath, nullptr, unnamed },
        { UnknownKind, nullptr, unnamed },
        { MissingFile, nullptr, "cannot open .ogg file." },
        { BrokenWav, nullptr, unreadable },
        { DamagedOgg, nullptr, "ov_open_callbacks failed." },
        { MixedChainOgg, nullptr, "ov_open_callbacks failed." },
        { WarEntryMissing, nullptr, unreadable },
    };
    AudioPlayerSdl player(nullptr, files->base());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resource);
        testsupport::LogCapture log;
        auto source = player.openReader(*reader, entry(c.resource));
        // Set to true first, so the check below shows probe writing false for every resource
        // except the looping war entry.
        bool loops = true;
        if (!c.reader) {
            EXPECT_FALSE(source);
            EXPECT_FALSE(player.probe(*reader, entry(c.resource), &loops));
            EXPECT_EQ(player.open(*reader, entry(c.resource), &loops), -1);
            std::vector<std::string> expected;
            if (c.why)
                expected.assign(3, ruvo::platform::utf16ToUtf8(ruvo::util::formatString(ruvo::core::translate("Sound %S (%s) could not be read: %s"),
                                       entry(c.resource)->getName(), openedFile(c.resource), std::u16string(ruvo::core::translate(c.why)))));
            EXPECT_EQ(log.lines(), expected) << "one line for each of the three attempts";
            continue;
        }
        ASSERT_TRUE(source);
        EXPECT_EQ(typeid(*source), *c.reader);
        EXPECT_TRUE(player.probe(*reader, entry(c.resource), &loops));
        EXPECT_EQ(loops, c.resource == Loop);
        EXPECT_TRUE(log.lines().empty());
    }
    // A null entry fails both probe and open.
    EXPECT_FALSE(player.probe(*reader, nullptr, nullptr));
    EXPECT_EQ(player.open(*reader, nullptr, nullptr), -1);
}

TEST_F(AudioPlayerTest, ReportsOnceASoundThatFailsToStartOrSkips)
{
    auto line = [](Resource resource, const char* format, const char* why) {
        return ruvo::platform::utf16ToUtf8(ruvo::util::formatString(ruvo::core::translate(format), entry(resource)->getName(), openedFile(resource),
            std::u16string(ruvo::core::translate(why))));
    };
    const char* partly = "Sound %S (%s) did not play in full: %s";
    const char* skipped = "part of the sound data is damaged and was skipped.";
    auto device = std::make_shared<VirtualSoundDevice>(1000);
    AudioPlayerSdl player(device, files->base(), std::make_shared<VirtualPeriodicTimer>());
    testsupport::LogCapture log;

    // Decoded whole when opened: the line comes with the open.
    const int music = player.open(*reader, entry(HoledMusic), nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<ruvo::dsound::StaticSoundBuffer>(player.channelBuffer(music)));
    EXPECT_EQ(log.lines(), std::vector<std::string> { line(HoledMusic, partly, skipped) });
    log.clear();

    // A format the device refuses, or no samples at all: the channel has no buffer, and says why.
    const struct {
        Resource resource;
        const char* why;
    } unplayable[] = {
        { OddFormat, "the sound device does not take its format or length." },
        { EmptyVoice, "it holds no sound data." },
    };
    for (const auto& c : unplayable) {
        SCOPED_TRACE(c.resource);
        // The channel slot is still taken even though it gets no buffer.
        const int channel = player.open(*reader, entry(c.resource), nullptr);
        EXPECT_GE(channel, 0);
        EXPECT_FALSE(player.channelBuffer(channel));
        EXPECT_EQ(log.lines(), std::vector<std::string> { line(c.resource, "Sound %S (%s) could not be played: %s", c.why) });
        log.clear();
    }

    // Streamed: the worker meets the lost page and tells it once, however often the loop passes it.
    const int stream = player.open(*reader, entry(HoledStream), nullptr);
    auto buffer = std::dynamic_pointer_cast<ruvo::dsound::StreamSoundBuffer>(player.channelBuffer(stream));
    ASSERT_TRUE(buffer);
    player.play(stream, true, nullptr);
    EXPECT_TRUE(log.lines().empty()) << "the first seconds are whole";
    // Advances the device 2000 at a time to three times 2 * 176400 and waits after each step for
    // the worker to settle. The log is then read only after decoding has caught up, with the lost
    // page passed on more than one loop.
    for (uint32_t played = 0; played < 3 * 2 * 176400; played += 2000) {
        device->advance(2000);
        ASSERT_TRUE(buffer->waitUntilSettled());
    }
    EXPECT_TRUE(player.isPlaying(stream));
    EXPECT_EQ(log.lines(), std::vector<std::string> { line(HoledStream, partly, skipped) });
    log.clear();

    // Whole sounds say nothing.
    player.play(player.open(*reader, entry(Tone), nullptr), true, nullptr);
    player.play(player.open(*reader, entry(Loop), nullptr), true, nullptr);
    device->advance(20000);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(AudioPlayerTest, ReusesTheFirstFreeSlot)
{
    AudioPlayerSdl player(std::make_shared<VirtualSoundDevice>(), files->base(), std::make_shared<VirtualPeriodicTimer>());
    // Slots are handed out in order, and a closed slot is reused before a new one is added.
    EXPECT_EQ(player.open(*reader, entry(Tone), nullptr), 0);
    EXPECT_EQ(player.open(*reader, entry(Adpcm), nullptr), 1);
    EXPECT_EQ(player.open(*reader, entry(Loop), nullptr), 2);
    player.close(0);
    player.close(1);
    // A closed channel answers -1 for its length and has no buffer.
    EXPECT_EQ(player.getLength(0), -1);
    EXPECT_FALSE(player.channelBuffer(1));
    bool loops = false;
    EXPECT_EQ(player.open(*reader, entry(Loop), &loops), 0);
    EXPECT_TRUE(loops);
    EXPECT_EQ(player.open(*reader, entry(Tone), nullptr), 1);
    // The two reopens reused slots 0 and 1, so the table did not grow.
    EXPECT_EQ(player.channelSlots(), 3);
    // Closing twice, or a channel never opened, does nothing.
    player.close(1);
    player.close(1);
    player.close(7);
    player.close(-1);
    EXPECT_EQ(player.getSampleRate(0), 22050);
}

TEST_F(AudioPlayerTest, WorksWithoutADevice)
{
    AudioPlayerSdl player(nullptr, files->base());
    bool loops = false;
    // Without a device, open still reads the sound's details: the loop flag, 2205 frames and 22050
    // Hz. It creates no buffer, so play does nothing and the position reads -1.
    const int channel = player.open(*reader, entry(Loop), &loops);
    ASSERT_EQ(channel, 0);
    EXPECT_TRUE(loops);
    EXPECT_FALSE(player.channelBuffer(channel));
    player.play(channel, true, &loops);
    EXPECT_FALSE(player.isPlaying(channel));
    EXPECT_EQ(player.getLength(channel), 2205);
    EXPECT_EQ(player.getSampleRate(channel), 22050);
    EXPECT_EQ(player.getPosition(channel), -1);
    // The fade is ignored and the volume stays 10000. A channel never opened reads 0.
    player.fadeVolume(channel, 0, 500);
    EXPECT_EQ(player.getVolume(channel), 10000);
    EXPECT_EQ(player.getVolume(channel + 1), 0);
    const int music = player.open(*reader, entry(Music), nullptr);
    EXPECT_EQ(player.getLength(music), static_cast<int32_t>(kMusicFrames));
}

TEST_F(AudioPlayerTest, PlaysStaticAndStreamedSoundsOnTheDevice)
{
    auto device = std::make_shared<VirtualSoundDevice>();
    AudioPlayerSdl player(device, files->base(), std::make_shared<VirtualPeriodicTimer>());
    const int tone = player.open(*reader, entry(Tone), nullptr);
    bool loops = true;
    const int loop = player.open(*reader, entry(Loop), &loops);
    const int music = player.open(*reader, entry(Music), nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<ruvo::dsound::StaticSoundBuffer>(player.channelBuffer(tone)));
    auto stream = std::dynamic_pointer_cast<ruvo::dsound::StreamSoundBuffer>(player.channelBuffer(music));
    ASSERT_TRUE(stream);

    // play writes whether the channel loops.
    player.play(tone, true, &loops);
    EXPECT_FALSE(loops);
    player.play(loop, true, &loops);
    EXPECT_TRUE(loops);
    player.play(music, true, &loops);
    EXPECT_TRUE(player.isPlaying(tone));
    // 0.1 s of the tone at 22050 Hz is 0.2 s of output and more; the loop goes on.
    for (int i = 0; i < 20; ++i) {
        device->advance(1024);
        ASSERT_TRUE(stream->waitUntilSettled());
    }
    EXPECT_FALSE(player.isPlaying(tone));
    EXPECT_TRUE(player.isPlaying(loop));
    EXPECT_TRUE(player.isPlaying(music));
    EXPECT_GT(player.getPosition(music), 0);

    // stop freezes the position while the device keeps running, and setPosition then moves it.
    player.stop(music);
    const int32_t stoppedAt = player.getPosition(music);
    device->advance(4096);
    EXPECT_EQ(player.getPosition(music), stoppedAt);
    player.setPosition(music, 1000);
    EXPECT_EQ(player.getPosition(music), 1000);
    player.play(music, false, nullptr);
    EXPECT_TRUE(player.isPlaying(music));

    player.setPan(loop, -10000);
    player.setPitch(loop, 12000);
    int32_t pan = 0;
    int32_t pitch = 0;
    // Pan and pitch read back unchanged from the buffer.
    ASSERT_TRUE(player.channelBuffer(loop)->getPan(&pan));
    ASSERT_TRUE(player.channelBuffer(loop)->getPitch(&pitch));
    EXPECT_EQ(pan, -10000);
    EXPECT_EQ(pitch, 12000);

    // Closing the streamed channel ends its worker's job.
    player.close(music);
    // Only the test's own pointer is left, so neither the player nor the worker still holds the
    // buffer.
    EXPECT_EQ(stream.use_count(), 1);
    EXPECT_FALSE(player.isPlaying(music));
}

TEST_F(AudioPlayerTest, FadesTheChannelVolume)
{
    auto timer = std::make_shared<VirtualPeriodicTimer>();
    AudioPlayerSdl player(std::make_shared<VirtualSoundDevice>(), files->base(), timer);
    const int channel = player.open(*reader, entry(Tone), nullptr);

    // 0 ms is a plain set.
    player.fadeVolume(channel, 5000, 0);
    EXPECT_EQ(player.getVolume(channel), 5000);
    EXPECT_EQ(timer->liveCount(), 0u);

    player.setVolume(channel, 10000);
    player.fadeVolume(channel, 0, 100);
    for (int i = 0; i < 5; ++i)
        timer->fire();
    // Five ticks of 10 ms are half of a 100 ms fade. The readback may be 1 off because of the
    // conversion to the device scale and back.
    EXPECT_NEAR(player.getVolume(channel), 5000, 1);
    // Stopping during the fade jumps to its target and ends it.
    player.stop(channel);
    EXPECT_EQ(player.getVolume(channel), 0);
    EXPECT_EQ(player.fader().activeCount(), 0);

    // A plain set during a fade cancels the fade.
    player.fadeVolume(channel, 10000, 100);
    timer->fire();
    // A plain set cancels the running fade. 7000 reads back as 7006 through the device conversion.
    player.setVolume(channel, 7000);
    for (int i = 0; i < 20; ++i)
        timer->fire();
    EXPECT_EQ(player.getVolume(channel), 7006);
    EXPECT_EQ(player.fader().activeCount(), 0);

    // A fade runs to its end by itself; closing the channel drops it.
    player.fadeVolume(channel, 0, 30);
    for (int i = 0; i < 3; ++i)
        timer->fire();
    EXPECT_EQ(player.getVolume(channel), 0);
    player.fadeVolume(channel, 10000, 1000);
    // Closing the channel drops its fade, which had 1000 ms still to run.
    player.close(channel);
    EXPECT_EQ(player.fader().activeCount(), 0);
}

}
}
