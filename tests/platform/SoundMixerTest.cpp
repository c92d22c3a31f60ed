#include "platform/Event.h"
#include "platform/SoundDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace ruvo::platform;

namespace {

// A 16-bit mono buffer whose samples are 100 x (frame + 1).
std::shared_ptr<MixerBuffer> rampBuffer(SoundDevice& device, uint32_t frames, uint32_t rate = 44100, uint32_t flags = 0)
{
    auto buffer = device.createBuffer(PcmWaveFormat::pcm(1, rate, 16), frames * 2, flags);
    uint8_t* p1;
    uint32_t n1;
    EXPECT_TRUE(buffer->lock(0, frames * 2, &p1, &n1, nullptr, nullptr));
    for (uint32_t i = 0; i < frames; ++i) {
        const int16_t v = static_cast<int16_t>(100 * (i + 1));
        std::memcpy(p1 + 2 * i, &v, 2);
    }
    EXPECT_TRUE(buffer->unlock(p1, n1, nullptr, 0));
    return buffer;
}

std::vector<int16_t> left(const std::vector<int16_t>& stereo)
{
    std::vector<int16_t> out;
    for (size_t i = 0; i < stereo.size(); i += 2)
        out.push_back(stereo[i]);
    return out;
}

TEST(SoundMixerTest, PlaysOneShotAndLoopingBuffersAtTheirRate)
{
    VirtualSoundDevice device(4);
    device.setRecording(true);
    auto buffer = rampBuffer(device, 6);
    ASSERT_TRUE(buffer->play(false));
    device.advance(8);
    EXPECT_EQ(left(device.takeOutput()), (std::vector<int16_t> { 100, 200, 300, 400, 500, 600, 0, 0 }));
    EXPECT_FALSE(buffer->isPlaying());
    uint32_t play = 9, write = 9;
    ASSERT_TRUE(buffer->getCurrentPosition(&play, &write));
    EXPECT_EQ(play, 0u); // a one-shot buffer rewinds at its end

    ASSERT_TRUE(buffer->setCurrentPosition(9)); // inside frame 4
    ASSERT_TRUE(buffer->play(true));
    device.advance(5);
    EXPECT_EQ(left(device.takeOutput()), (std::vector<int16_t> { 500, 600, 100, 200, 300 }));
    ASSERT_TRUE(buffer->stop());
    device.advance(2);
    EXPECT_EQ(left(device.takeOutput()), (std::vector<int16_t> { 0, 0 }));
    ASSERT_TRUE(buffer->getCurrentPosition(&play, &write));
    EXPECT_EQ(play, 6u);
    EXPECT_EQ(write, 6u);

    // Half the rate: every frame twice, halfway frames interpolated.
    ASSERT_TRUE(buffer->setFrequency(22050));
    ASSERT_TRUE(buffer->setCurrentPosition(0));
    ASSERT_TRUE(buffer->play(false));
    device.advance(4);
    EXPECT_EQ(left(device.takeOutput()), (std::vector<int16_t> { 100, 150, 200, 250 }));
}

TEST(SoundMixerTest, AppliesVolumePanAndSampleFormats)
{
    VirtualSoundDevice device(16);
    device.setRecording(true);
    auto buffer = device.createBuffer(PcmWaveFormat::pcm(2, 44100, 8), 4, 0);
    uint8_t* p;
    uint32_t n;
    ASSERT_TRUE(buffer->lock(0, 4, &p, &n, nullptr, nullptr));
    const uint8_t bytes[] = { 0xC0, 0x40, 0x80, 0xFF };
    std::memcpy(p, bytes, 4);
    ASSERT_TRUE(buffer->play(false));
    device.advance(2);
    EXPECT_EQ(device.takeOutput(), (std::vector<int16_t> { 16384, -16384, 0, 32512 }));

    ASSERT_TRUE(buffer->setVolume(-602)); // half the amplitude
    ASSERT_TRUE(buffer->setPan(10000));   // the left side silenced
    ASSERT_TRUE(buffer->play(false));
    device.advance(1);
    const std::vector<int16_t> panned = device.takeOutput();
    ASSERT_EQ(panned.size(), 2u);
    EXPECT_EQ(panned[0], 0);
    EXPECT_NEAR(panned[1], -8192, 2);

    int32_t value = 1;
    EXPECT_FALSE(buffer->setVolume(1));
    EXPECT_FALSE(buffer->setVolume(-10001));
    EXPECT_FALSE(buffer->setPan(10001));
    EXPECT_FALSE(buffer->setFrequency(99));
    EXPECT_FALSE(buffer->setFrequency(100001));
    ASSERT_TRUE(buffer->getVolume(&value));
    EXPECT_EQ(value, -602);
    ASSERT_TRUE(buffer->getPan(&value));
    EXPECT_EQ(value, 10000);

    EXPECT_FALSE(device.createBuffer(PcmWaveFormat::pcm(3, 44100, 16), 600, 0));
    EXPECT_FALSE(device.createBuffer(PcmWaveFormat::pcm(1, 44100, 24), 600, 0));
    EXPECT_FALSE(device.createBuffer(PcmWaveFormat::pcm(1, 50, 16), 600, 0));
    EXPECT_FALSE(device.createBuffer(PcmWaveFormat::pcm(2, 44100, 16), 3, 0));
}

TEST(SoundMixerTest, LocksWrapAndCursorsKeepTheirDistance)
{
    VirtualSoundDevice device(256);
    auto buffer = rampBuffer(device, 8000);
    uint8_t *p1, *p2;
    uint32_t n1, n2;
    ASSERT_TRUE(buffer->lock(15000, 2000, &p1, &n1, &p2, &n2));
    EXPECT_EQ(n1, 1000u);
    EXPECT_EQ(n2, 1000u);
    EXPECT_TRUE(buffer->unlock(p1, n1, p2, n2));
    EXPECT_FALSE(buffer->lock(15000, 2000, &p1, &n1, nullptr, nullptr));
    EXPECT_FALSE(buffer->lock(16000, 2, &p1, &n1, &p2, &n2));

    ASSERT_TRUE(buffer->setCurrentPosition(15800));
    ASSERT_TRUE(buffer->play(true));
    device.advance(256);
    uint32_t play, write;
    ASSERT_TRUE(buffer->getCurrentPosition(&play, &write));
    EXPECT_EQ(play, (7900u + 256 - 8000) * 2);
    EXPECT_EQ(write, play + 2 * 257); // one mixer period (and a frame) ahead
}

TEST(SoundMixerTest, SignalsNotificationPositionsAsThePlayCursorPassesThem)
{
    VirtualSoundDevice device(100);
    auto buffer = rampBuffer(device, 1000, 44100, MixerBuffer::FlagCtrlPositionNotify);
    auto event = std::make_shared<Event>(Event::Reset::Auto);
    EXPECT_FALSE(rampBuffer(device, 10)->setNotificationPositions({ 2 }, event));
    EXPECT_FALSE(buffer->setNotificationPositions({ 1, 2, 3, 4, 5, 6, 7, 8, 9 }, event));
    EXPECT_FALSE(buffer->setNotificationPositions({ 2000 }, event));
    ASSERT_TRUE(buffer->setNotificationPositions({ 500, 1999 }, event));
    ASSERT_TRUE(buffer->play(true));
    device.advance(200); // bytes 0..399
    EXPECT_FALSE(event->isSet());
    device.advance(100); // passes byte 500
    EXPECT_TRUE(event->wait(0));
    device.advance(600); // up to byte 1799
    EXPECT_FALSE(event->isSet());
    device.advance(100); // the last frame holds byte 1999
    EXPECT_TRUE(event->wait(0));
    device.advance(300); // wraps and passes 500 again
    EXPECT_TRUE(event->wait(0));
}

TEST(SoundMixerTest, CapturesTheBytesThePlayCursorPasses)
{
    VirtualSoundDevice device(7);
    auto buffer = rampBuffer(device, 10);
    buffer->setCapture(true);
    ASSERT_TRUE(buffer->setCurrentPosition(16));
    ASSERT_TRUE(buffer->play(true));
    device.advance(5);
    const std::vector<uint8_t> bytes = buffer->takeCaptured();
    ASSERT_EQ(bytes.size(), 10u);
    EXPECT_EQ(bytes[0], 900 & 0xFF);
    EXPECT_EQ(bytes[4], 100);
    EXPECT_EQ(bytes[8], 300 & 0xFF);
}

TEST(SoundDeviceTest, OpensTheSdlOutputOrNothing)
{
    // The tests run with SDL's dummy audio driver; without any driver the device is simply absent.
    std::shared_ptr<SoundDevice> device = openSdlSoundDevice();
    if (!device)
        GTEST_SKIP() << "no audio output";
    auto buffer = device->createBuffer(PcmWaveFormat::pcm(2, 44100, 16), 44100 * 4, 0);
    ASSERT_TRUE(buffer);
    EXPECT_TRUE(buffer->play(true));
    EXPECT_TRUE(buffer->isPlaying());
    device.reset();
    EXPECT_TRUE(buffer->stop()); // a buffer outliving its device stays usable
}

TEST(SoundDeviceTest, StartsSdlWithoutAutolaunchingASessionBus)
{
    // An X display and no session bus (an ssh -X login, a su shell), where the sound output is the
    // first of SDL's subsystems to start: SDL connects to the bus then, and libdbus would run
    // dbus-launch to start one for the display. A start that fails leaves memory of libdbus's that
    // the leak check at the end of this program reports.
    setenv("DISPLAY", ":97", 1);
    setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
    for (const char* name : { "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "IBUS_ADDRESS", "SDL_IM_MODULE",
             "XMODIFIERS", "GTK_IM_MODULE", "QT_IM_MODULE" })
        unsetenv(name);
    std::shared_ptr<SoundDevice> device = openSdlSoundDevice();
    EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr); // left as it was
    if (!device)
        GTEST_SKIP() << "no audio output";
}

}
