#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace ruvo::platform {
class PeriodicTimer;
}

namespace tyr {

// What the fader moves: channel volumes on the linear scale 0..10000 (the audio player).
class AudioFaderTarget {
public:
    virtual ~AudioFaderTarget();
    // Sets the channel's volume without touching its fade.
    virtual void setFadedValue(int channel, int value) = 0;
    virtual int getCurrentValue(int channel) = 0;
};

// Linear volume fades, driven by a periodic 10 ms timer that runs only while a fade is active.
// The fader's clock advances exactly 10 ms per tick, whatever time really passed.
//
// Locking: every operation holds the fader's lock, and calls the target while holding it; so
// the fader's lock comes before the player's. The timer is never waited for under that lock.
class AudioFader {
public:
    static constexpr uint32_t TickMs = 10;

    // Uses the given timer service (the process-wide timer thread when none).
    explicit AudioFader(std::shared_ptr<ruvo::platform::PeriodicTimer> timer = nullptr);
    AudioFader(const AudioFader&) = delete;
    AudioFader& operator=(const AudioFader&) = delete;
    // Kills a remaining timer and waits until no tick can reach the fader any more.
    virtual ~AudioFader();

    // None until the player's device is ready; without a target no fade starts and ticks do nothing.
    void setTarget(AudioFaderTarget* target);

    // A new fade of the channel from its current volume to `target` over `durationMs` of fader
    // time, replacing the channel's other fades; it moves once activated. Answers its index, or
    // -1 without a target or for channel -1.
    int startFade(int channel, int target, int durationMs);
    // Lets a created fade move, starting the timer when it is the only active one.
    void activate(int index);
    // Holds an active fade; the timer stops with the last active one.
    void deactivate(int index);
    // Jumps an active fade to its end: the channel gets the target volume.
    void finish(int index);
    // Deactivates a fade and frees its entry.
    void cancel(int index);

    // One timer tick (from the timer's thread); ticks of a timer that is no longer current are
    // ignored.
    void tick(uint32_t timerId);

    int32_t clock();
    bool hasTimer();
    int activeCount();

private:
    struct Entry {
        bool used { false };
        bool active { false };
        int32_t channel { 0 };
        int32_t startValue { 0 };
        int32_t targetValue { 0 };
        int32_t startTime { 0 };
        int32_t endTime { 0 };
    };

    Entry* entryLocked(int index);
    void deactivateLocked(int index);
    void cancelLocked(int index);

    std::recursive_mutex m_lock;
    std::shared_ptr<ruvo::platform::PeriodicTimer> m_timer;
    std::vector<Entry> m_entries;
    AudioFaderTarget* m_target { nullptr };
    int32_t m_clock { 0 };
    uint32_t m_timerId { 0 };
    int m_activeCount { 0 };
    // Timers killed under the lock, whose last tick the destructor still waits for.
    std::vector<uint32_t> m_killedTimers;
};

}
