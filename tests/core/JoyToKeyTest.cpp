/*
 * Tests WindowJoyToKeySdl, which turns joystick axes and buttons into key messages for a Window.
 * FakeJoystickSource supplies device states and FakeClock the time. RecordingJoyToKey records each
 * key sent along with the number of the run() pass that sent it, so tests check both what was sent
 * and when. Under manual polling, step() plays the polling thread and the main loop in turn, 8 ms
 * a step; the last two tests use the real polling thread.
 */
#include "core/GlobalTimerTaskManager.h"
#include "core/JoyCapturingDeviceSdl.h"
#include "core/Window.h"
#include "core/WindowJoyToKeySdl.h"
#include "platform/WindowSdlRaw.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/core/FakeJoystickSource.h"
#include "tests/support/core/FakeWindowPlatform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace ruvo::core;
using ruvo::test::FakeClock;
using ruvo::test::FakeJoystickSource;
using ruvo::test::FakeWindowPlatform;

namespace {

struct SentKey {
    uint32_t message;
    uint32_t code;
    int64_t lParam;
    // The count of run() calls when the key was sent, so a key from the first pass has 1.
    int run;
    bool operator==(const SentKey&) const = default;
};

class RecordingJoyToKey : public WindowJoyToKeySdl {
public:
    RecordingJoyToKey(Window& window, JoystickSource& source, JoyCapturer::Polling polling = JoyCapturer::Polling::Manual)
        : WindowJoyToKeySdl(window, &source, polling)
    {
    }
    std::vector<SentKey> sent;
    int runs { 0 };
    void run() override
    {
        ++runs;
        WindowJoyToKeySdl::run();
    }

protected:
    // Keys are recorded here instead of reaching the window.
    void sendKey(uint32_t message, uint32_t code, int64_t lParam) override { sent.push_back({ message, code, lParam, runs }); }
};

class JoyToKeyTest : public testing::Test {
protected:
    // Installed before each test, so time moves only by advanceMs.
    void SetUp() override { FakeClock::install(); }

    // One 8 ms step: the polling thread's tick, then the main loop's pass.
    void step(RecordingJoyToKey& joy)
    {
        joy.capturer().pollOnce();
        FakeClock::advanceMs(8);
        GlobalTimerTaskManager::getInstance().process();
    }

    Window m_window { std::make_unique<FakeWindowPlatform>() };
    FakeJoystickSource m_source;
};

constexpr int32_t s_center = 0;
constexpr int32_t s_low = -32768;
constexpr int32_t s_high = 32767;

}

TEST_F(JoyToKeyTest, ThresholdsLeaveTheMiddleHalfDead)
{
    // The middle half of each axis is dead. For x in 0..65535, 16383 to 49152 give 0, lower gives
    // -1 and higher gives 1. For y in -100..100, the dead part is -50 to 50.
    JoyCapturingDeviceSdl device(0, { 0, 65535, -100, 100 });
    EXPECT_EQ(device.xState(16382), -1);
    EXPECT_EQ(device.xState(16383), 0);
    EXPECT_EQ(device.xState(49152), 0);
    EXPECT_EQ(device.xState(49153), 1);
    EXPECT_EQ(device.yState(-51), -1);
    EXPECT_EQ(device.yState(-50), 0);
    EXPECT_EQ(device.yState(51), 1);
}

TEST_F(JoyToKeyTest, StickFromLeftToRightReleasesLeftThenPressesRight)
{
    m_source.plug(1);
    m_source.set(1, s_center, s_center, 0);
    RecordingJoyToKey joy(m_window, m_source);
    joy.setEnabled(true);
    ASSERT_TRUE(joy.isScheduled());
    m_source.set(1, s_low, s_center, 0);
    step(joy);
    m_source.set(1, s_high, s_center, 0);
    step(joy);
    m_source.set(1, s_high, s_low, 1u << 3);
    step(joy);
    // Device 1's codes are offset by JoystickKeyStride, while device 0's button key 288 has no
    // offset. Left is 272, right 274, up 273, and button bit 3 is 288 + 3 = 291.
    uint32_t base = WindowJoyToKeySdl::JoystickKeyStride;
    // lParam 1 marks a press and 0xC0000001 a release. In pass 2 the left release comes before the
    // right press.
    EXPECT_EQ(joy.sent, (std::vector<SentKey> {
        { WM_KEYDOWN, base + 272, 1, 1 },
        { WM_KEYUP, base + 272, 0xC0000001, 2 },
        { WM_KEYDOWN, base + 274, 1, 2 },
        { WM_KEYDOWN, base + 273, 1, 3 },
        { WM_KEYDOWN, base + 291, 1, 3 },
    }));
}

TEST_F(JoyToKeyTest, HeldButtonRepeatsAfterTheDelayAtTheInterval)
{
    uint32_t initial = 0;
    uint32_t interval = 0;
    // Three fixed settings map to a delay and an interval in milliseconds.
    WindowJoyToKeySdl::repeatSettingsFor(1, 31, initial, interval);
    EXPECT_EQ(initial, 500u);
    EXPECT_EQ(interval, 50u);
    WindowJoyToKeySdl::repeatSettingsFor(2, 10, initial, interval);
    EXPECT_EQ(initial, 750u);
    EXPECT_EQ(interval, 88u);
    WindowJoyToKeySdl::repeatSettingsFor(0, 0, initial, interval);
    EXPECT_EQ(initial, 250u);
    EXPECT_EQ(interval, 400u);

    m_source.plug(0);
    m_source.set(0, s_center, s_center, 0);
    RecordingJoyToKey joy(m_window, m_source);
    joy.setRepeatSettings(500, 50);
    joy.setEnabled(true);
    m_source.set(0, s_center, s_center, 1);
    // 250 steps of 8 ms make the two seconds.
    for (int i = 0; i < 250; ++i) // two seconds
        step(joy);
    m_source.set(0, s_center, s_center, 0);
    step(joy);
    std::vector<int> repeats;
    for (const auto& key : joy.sent) {
        if (key.lParam == 0x40000001)
            repeats.push_back(key.run);
    }
    ASSERT_GE(repeats.size(), 3u);
    EXPECT_EQ(joy.sent.front(), (SentKey { WM_KEYDOWN, 288, 1, 1 }));
    // The press is sampled at 0 ms and passes come every 8 ms. Pass 62 at 496 ms is short of the
    // 500 ms delay, so pass 63 at 504 ms repeats first. Each 50 ms interval then takes 7 passes,
    // since 6 would be only 48 ms.
    EXPECT_EQ(repeats[0], 63);
    EXPECT_EQ(repeats[1], 70);
    EXPECT_EQ(repeats[2], 77);
    EXPECT_EQ(repeats.back(), 63 + 7 * int(repeats.size() - 1));
    EXPECT_LE(repeats.back(), 250);
    // The release is sampled in step 251 and sent in that step's pass.
    EXPECT_EQ(joy.sent.back(), (SentKey { WM_KEYUP, 288, 0xC0000001, 251 }));
    EXPECT_EQ(joy.heldKeyCount(), 0u);
}

TEST_F(JoyToKeyTest, DeactivationStopsTheDevicesAndReactivationFindsThemAgain)
{
    m_source.plug(0);
    RecordingJoyToKey joy(m_window, m_source);
    joy.setEnabled(true);
    m_source.set(0, s_low, s_center, 0);
    step(joy);
    ASSERT_EQ(joy.heldKeyCount(), 1u);

    WindowSdlRaw raw;
    bool consumed = true;
    // Deactivation leaves the message unconsumed, stops the task, closes the device and forgets
    // the held keys.
    joy.onMessage(raw, { WM_ACTIVATE, WA_INACTIVE, 0 }, consumed);
    EXPECT_FALSE(consumed);
    EXPECT_FALSE(joy.isScheduled());
    EXPECT_FALSE(m_source.isOpen(0));
    EXPECT_EQ(joy.heldKeyCount(), 0u);
    auto sentBefore = joy.sent.size();
    m_source.set(0, s_high, s_center, 0);
    step(joy);
    // While inactive, a moved stick sends nothing.
    EXPECT_EQ(joy.sent.size(), sentBefore);

    // Reactivation reopens the device and schedules the task again.
    joy.onMessage(raw, { WM_ACTIVATE, WA_ACTIVE, 0 }, consumed);
    EXPECT_TRUE(joy.isScheduled());
    EXPECT_TRUE(m_source.isOpen(0));
    step(joy);
    EXPECT_GT(joy.sent.size(), sentBefore);

    joy.setEnabled(false);
    EXPECT_FALSE(joy.isScheduled());
    joy.onMessage(raw, { WM_ACTIVATE, WA_ACTIVE, 0 }, consumed); // disabled: stays off
    EXPECT_FALSE(joy.isScheduled());
}

TEST_F(JoyToKeyTest, NoJoystickMeansNoThreadAndNoTask)
{
    // With no joystick plugged, Thread polling starts neither the thread nor the task.
    RecordingJoyToKey joy(m_window, m_source, JoyCapturer::Polling::Thread);
    joy.setEnabled(true);
    EXPECT_FALSE(joy.capturer().isPolling());
    EXPECT_FALSE(joy.isScheduled());
}

TEST_F(JoyToKeyTest, ThePollingThreadSamplesAndIsJoinedOnDestruction)
{
    m_source.plug(0);
    auto joy = std::make_unique<RecordingJoyToKey>(m_window, m_source, JoyCapturer::Polling::Thread);
    joy->setEnabled(true);
    ASSERT_TRUE(joy->capturer().isPolling());
    auto device = joy->capturer().deviceAt(0);
    ASSERT_NE(device, nullptr);
    // This waits up to 200 × 5 ms for the thread's first sample. pendingCount is read under the
    // capturer's lock because the thread writes it.
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard guard(joy->capturer().lock());
            if (device->pendingCount() > 0)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    {
        std::lock_guard guard(joy->capturer().lock());
        EXPECT_GT(device->pendingCount(), 0u);
    }
    joy->setEnabled(false); // devices go, the thread polls an empty list
    EXPECT_TRUE(joy->capturer().isPolling());
    joy.reset(); // joins the thread
}
