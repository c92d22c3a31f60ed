/*
 * Tests AudioFader with a virtual periodic timer that each test fires by hand, and a recording
 * target that receives the faded values. A fade is set up with startFade, which returns an entry
 * index, and it only moves once activate is called on that index. Each fire advances the fader
 * clock by one 10 ms tick and writes an interpolated value through setFadedValue. All active fades
 * share one timer: it is started only when the active count leaves zero and killed once the last
 * fade ends. The last test runs on a real timer thread instead.
 */
#include "audio/AudioFader.h"
#include "platform/PeriodicTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

using tyr::AudioFader;

namespace {

// Keeps the last value written for each channel. getCurrentValue answers 10000 for a channel never
// written, so a fade on such a channel starts from full.
class RecordingTarget : public tyr::AudioFaderTarget {
public:
    void setFadedValue(int channel, int value) override { values[channel] = value; }
    int getCurrentValue(int channel) override { return values.count(channel) ? values[channel] : 10000; }

    std::map<int, int> values;
};

struct FaderFixture : testing::Test {
    // Declared before fader because members are initialised in declaration order, and the fader
    // takes this timer when it is constructed.
    std::shared_ptr<ruvo::platform::VirtualPeriodicTimer> timer = std::make_shared<ruvo::platform::VirtualPeriodicTimer>();
    RecordingTarget target;
    AudioFader fader { timer };

    // The target must be set before any startFade, because startFade returns -1 while there is no
    // target.
    FaderFixture() { fader.setTarget(&target); }

    // Starts and activates a fade in one step. A started but inactive fade does not move and is
    // ignored by finish.
    int fade(int channel, int to, int ms)
    {
        const int index = fader.startFade(channel, to, ms);
        fader.activate(index);
        return index;
    }
};

// 10000 to 0 over 100 ms is ten ticks of 10 ms. The first fire gives 10000 - 10000 * 10 / 100 =
// 9000, nine fires give 1000 with the fade still active, and the tenth reaches 0, ends the fade
// and kills the timer.
TEST_F(FaderFixture, FadesLinearlyPerTickAndStopsTheTimer)
{
    target.values[2] = 10000;
    fade(2, 0, 100);
    EXPECT_TRUE(fader.hasTimer());
    timer->fire();
    EXPECT_EQ(target.values[2], 9000);
    for (int i = 0; i < 8; ++i)
        timer->fire();
    EXPECT_EQ(target.values[2], 1000);
    EXPECT_EQ(fader.activeCount(), 1);
    timer->fire();
    EXPECT_EQ(target.values[2], 0);
    EXPECT_EQ(fader.activeCount(), 0);
    EXPECT_FALSE(fader.hasTimer());
    // liveCount 0 shows the timer was killed and not just left idle.
    EXPECT_EQ(timer->liveCount(), 0u);
    EXPECT_EQ(fader.clock(), 100);
}

// Several cases that run on one fixture, so channels and timer starts carry over from one case to
// the next.
TEST_F(FaderFixture, FadeCases)
{
    // A fade shorter than a tick ends at the first one.
    target.values[1] = 0;
    // 5 ms is less than one 10 ms tick, so the first fire already lands on 8000.
    fade(1, 8000, 5);
    timer->fire();
    EXPECT_EQ(target.values[1], 8000);
    EXPECT_FALSE(fader.hasTimer());

    // A second fade on a fading channel replaces the first and starts where the volume is now.
    target.values[3] = 10000;
    const int first = fade(3, 0, 100);
    timer->fire();
    timer->fire();
    ASSERT_EQ(target.values[3], 8000);
    // The new fade starts from the current 8000 and has four ticks to reach 10000, so it moves
    // (10000 - 8000) / 4 = 500 per tick.
    const int second = fade(3, 10000, 40);
    EXPECT_EQ(second, first); // the cancelled entry is reused
    EXPECT_EQ(fader.activeCount(), 1);
    timer->fire();
    EXPECT_EQ(target.values[3], 8500);

    // Two fades on different channels share one timer, which stops after both end.
    fade(4, 0, 20);
    EXPECT_EQ(timer->liveCount(), 1u);
    timer->fire();
    timer->fire();
    EXPECT_EQ(target.values[4], 0);
    EXPECT_TRUE(fader.hasTimer());
    // The fourth tick of the 40 ms fade, 8500 then 9000, 9500 and 10000, ends the last active
    // fade.
    timer->fire();
    EXPECT_EQ(target.values[3], 10000);
    EXPECT_FALSE(fader.hasTimer());
    // Three starts: the short fade, the first fade on channel 3, and its replacement, whose
    // cancelled predecessor brought the active count to zero. The fade on channel 4 joined a
    // running timer.
    EXPECT_EQ(timer->startCount(), 3u);
}

TEST_F(FaderFixture, FinishCancelAndOutOfRangeIndexes)
{
    target.values[5] = 10000;
    const int index = fader.startFade(5, 2000, 1000);
    // finish acts only on an active entry.
    fader.finish(index); // not active yet: nothing
    EXPECT_EQ(target.values[5], 10000);
    EXPECT_FALSE(fader.hasTimer());
    fader.activate(index);
    // On an active entry, finish writes the target at once. Since no other fade is active, the
    // timer stops as well.
    fader.finish(index);
    EXPECT_EQ(target.values[5], 2000);
    EXPECT_FALSE(fader.hasTimer());
    // cancel frees the entry, so the next startFade gets the same index back.
    fader.cancel(index);
    EXPECT_EQ(fader.startFade(6, 0, 10), index);
    // Indexes that name no started entry are ignored by all four calls.
    for (int bad : { -1, 1, 99 }) {
        fader.activate(bad);
        fader.deactivate(bad);
        fader.finish(bad);
        fader.cancel(bad);
    }
    EXPECT_EQ(fader.activeCount(), 0);
    // A negative channel, and later a null target, make startFade refuse with -1.
    EXPECT_EQ(fader.startFade(-1, 0, 10), -1);
    fader.setTarget(nullptr);
    EXPECT_EQ(fader.startFade(1, 0, 10), -1);
}

// 25000 ticks of 10 ms are 250000 ms of a 300000 ms fade: 10000 * 250000 / 300000 = 8333. The
// product 2.5e9 is above INT32_MAX, so it must not be formed in a 32-bit int.
TEST_F(FaderFixture, LongFullRangeFadesDoNotOverflow)
{
    target.values[0] = 0;
    fade(0, 10000, 300000);
    for (int i = 0; i < 25000; ++i)
        timer->fire();
    EXPECT_EQ(target.values[0], 8333);
}

// When the timer fails to start, the fade stays active without a timer. The fader tries to start a
// timer only when the active count leaves zero, so the second fade makes no new attempt.
TEST_F(FaderFixture, FailedTimerStartKeepsTheFadeActive)
{
    timer->setFailing(true);
    fade(0, 0, 100);
    EXPECT_FALSE(fader.hasTimer());
    EXPECT_EQ(fader.activeCount(), 1);
    timer->setFailing(false);
    fade(1, 0, 100); // the count was not 0: no new attempt
    EXPECT_FALSE(fader.hasTimer());
}

// A virtual timer that counts the waits for ended timers.
class CountingTimer final : public ruvo::platform::PeriodicTimer {
public:
    // Forwards to the inner virtual timer, but waitEnded only counts the call and does not wait.
    uint32_t start(uint32_t periodMs, Callback callback) override { return inner.start(periodMs, std::move(callback)); }
    void kill(uint32_t id) override { inner.kill(id); }
    void waitEnded(uint32_t) override { ++waits; }
    bool hasEnded(uint32_t id) override { return inner.hasEnded(id); }

    ruvo::platform::VirtualPeriodicTimer inner;
    int waits { 0 };
};

// Each 5 ms fade ends at its first fire, so every fade starts its own timer: 1000 starts in all.
TEST(AudioFaderTimersTest, EndedTimersAreForgotten)
{
    auto timer = std::make_shared<CountingTimer>();
    RecordingTarget target;
    auto fader = std::make_unique<AudioFader>(timer);
    fader->setTarget(&target);
    // A long play: a thousand fades, each with its own timer that stops when the fade ends.
    for (int i = 0; i < 1000; ++i) {
        fader->activate(fader->startFade(i % 3, i % 2 ? 0 : 10000, 5));
        timer->inner.fire();
    }
    EXPECT_FALSE(fader->hasTimer());
    EXPECT_EQ(timer->inner.startCount(), 1000u);
    fader.reset();
    // Timers that have already ended are not waited for again, so destroying the fader waits at
    // most once.
    EXPECT_LE(timer->waits, 1) << "the destructor waits only for timers that may still be in a tick";
}

// A default-constructed fader uses a real periodic timer thread.
TEST(AudioFaderThreadTest, RunsOnTheTimerThreadAndStopsItself)
{
    RecordingTarget target;
    auto fader = std::make_unique<AudioFader>();
    fader->setTarget(&target);
    target.values[0] = 10000;
    fader->activate(fader->startFade(0, 0, 30));
    // Polls for up to 500 * 5 ms = 2.5 s for the timer to stop itself after the fade ends.
    for (int i = 0; i < 500 && fader->hasTimer(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(fader->hasTimer());
    // 30 ms is three ticks of 10 ms.
    EXPECT_EQ(fader->clock(), 30);
    fader.reset();
    // Read after the fader is destroyed, so the timer thread no longer writes to the target.
    EXPECT_EQ(target.values[0], 0);
}

}
