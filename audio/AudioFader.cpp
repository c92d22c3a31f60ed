/*
 * Runs linear volume fades over a table of reusable entries, all guarded by one recursive lock.
 * startFade fills a free entry from the target's current volume and the fader clock, and activate
 * lets it move, starting the periodic timer for the first active entry. Each tick advances the
 * clock and writes interpolated volumes to the target until an entry's end time passes. Stopping
 * the timer records the killed id, which the destructor waits for outside the lock.
 */
#include "audio/AudioFader.h"

#include "platform/PeriodicTimer.h"

namespace tyr {

using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

// Differences of the wrapping 32-bit fader clock.
int32_t timeDifference(int32_t later, int32_t earlier)
{
    // Unsigned subtraction wraps instead of overflowing, so a span across the clock's wrap keeps
    // its sign: later INT32_MIN + 4 minus earlier INT32_MAX - 5 gives 10.
    return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}

}

AudioFaderTarget::~AudioFaderTarget() = default;

AudioFader::AudioFader(std::shared_ptr<ruvo::platform::PeriodicTimer> timer)
    : m_timer(timer ? std::move(timer) : ruvo::platform::threadPeriodicTimer())
{
}

AudioFader::~AudioFader()
{
    // The ids are collected under the lock but waited for after it is released, because a tick
    // still running takes the same lock and would never finish while the destructor held it.
    std::vector<uint32_t> timers;
    {
        Lock lock(m_lock);
        // Killing the current timer stops further ticks; its id joins the list so its last
        // callback is also waited for.
        if (m_timerId != 0) {
            m_timer->kill(m_timerId);
            m_killedTimers.push_back(m_timerId);
            m_timerId = 0;
        }
        timers.swap(m_killedTimers);
    }
    for (uint32_t id : timers)
        m_timer->waitEnded(id);
}

void AudioFader::setTarget(AudioFaderTarget* target)
{
    Lock lock(m_lock);
    m_target = target;
}

AudioFader::Entry* AudioFader::entryLocked(int index)
{
    // Negative or past-the-end indices, including -1 from a refused startFade, give null, which
    // every caller treats as nothing to do.
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size())
        return nullptr;
    return &m_entries[index];
}

int AudioFader::startFade(int channel, int target, int durationMs)
{
    Lock lock(m_lock);
    if (!m_target || channel == -1)
        return -1;
    // Every used fade of the channel is cancelled first, so at most one entry drives a channel;
    // cancelling also drops an active one from the count and may stop the timer.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].used && m_entries[i].channel == channel)
            cancelLocked(static_cast<int>(i));
    }
    // The first free entry is reused; the table grows only when all entries are used and never
    // shrinks.
    size_t index = 0;
    while (index < m_entries.size() && m_entries[index].used)
        ++index;
    if (index == m_entries.size())
        m_entries.emplace_back();
    Entry& e = m_entries[index];
    e.used = true;
    e.active = false;
    e.channel = channel;
    // The start value is read now, not when the fade is activated.
    e.startValue = m_target->getCurrentValue(channel);
    e.targetValue = target;
    e.startTime = m_clock;
    // Unsigned addition wraps: clock 100 and 500 ms give endTime 600. A zero or negative duration
    // makes the first tick finish the fade.
    e.endTime = static_cast<int32_t>(static_cast<uint32_t>(m_clock) + static_cast<uint32_t>(durationMs));
    return static_cast<int>(index);
}

void AudioFader::activate(int index)
{
    Lock lock(m_lock);
    Entry* e = entryLocked(index);
    if (!e || !e->used || e->active)
        return;
    e->active = true;
    // m_timerId is checked as well, so no second timer is started while one is recorded.
    if (m_activeCount == 0 && m_timerId == 0)
        m_timerId = m_timer->start(TickMs, [this](uint32_t id) { tick(id); });
    ++m_activeCount;
}

void AudioFader::deactivateLocked(int index)
{
    Entry* e = entryLocked(index);
    if (!e || !e->used || !e->active)
        return;
    e->active = false;
    if (--m_activeCount == 0 && m_timerId != 0) {
        // Killing never waits, so it is safe here even on the timer's own thread. Timers whose
        // last tick is over need no waiting for any more: over a long play of fades the list
        // holds only those still leaving their callback.
        m_timer->kill(m_timerId);
        std::erase_if(m_killedTimers, [this](uint32_t id) { return m_timer->hasEnded(id); });
        m_killedTimers.push_back(m_timerId);
        m_timerId = 0;
    }
}

void AudioFader::deactivate(int index)
{
    Lock lock(m_lock);
    deactivateLocked(index);
}

void AudioFader::finish(int index)
{
    Lock lock(m_lock);
    Entry* e = entryLocked(index);
    // A created but not yet activated fade is left untouched.
    if (!e || !e->used || !e->active)
        return;
    if (m_target)
        m_target->setFadedValue(e->channel, e->targetValue);
    deactivateLocked(index);
}

void AudioFader::cancelLocked(int index)
{
    Entry* e = entryLocked(index);
    if (!e || !e->used)
        return;
    deactivateLocked(index);
    // The entry stays in the table for the next startFade to reuse.
    e->used = false;
}

void AudioFader::cancel(int index)
{
    Lock lock(m_lock);
    cancelLocked(index);
}

void AudioFader::tick(uint32_t timerId)
{
    Lock lock(m_lock);
    // A tick of a killed timer, or one arriving without a target, changes nothing, not even the
    // clock.
    if (timerId != m_timerId || !m_target)
        return;
    // A fade started at clock 0 lasting 1000 ms reaches its target when the clock reaches 1000, on
    // the 100th tick.
    m_clock = static_cast<int32_t>(static_cast<uint32_t>(m_clock) + TickMs);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry e = m_entries[i];
        if (!e.used || !e.active)
            continue;
        const int32_t left = timeDifference(e.endTime, m_clock);
        if (left > 0) {
            // 64-bit: full-range fades longer than about 214 s overflow 32 bits.
            const int64_t elapsed = timeDifference(m_clock, e.startTime);
            const int64_t span = timeDifference(e.endTime, e.startTime);
            // Start 0, target 10000, span 1000 and elapsed 250 give 2500; falling from 10000 to 0
            // at elapsed 333 gives -3330 + 10000 = 6670, the division truncating toward zero.
            const int64_t value = elapsed * (int64_t { e.targetValue } - e.startValue) / span + e.startValue;
            m_target->setFadedValue(e.channel, static_cast<int>(value));
        } else {
            // The last step writes the exact target, then deactivates the entry, which may kill
            // the timer from inside its own tick.
            m_target->setFadedValue(e.channel, e.targetValue);
            deactivateLocked(static_cast<int>(i));
        }
    }
}

// The accessors lock too, since the clock, timer id and count change on the timer's thread.
int32_t AudioFader::clock()
{
    Lock lock(m_lock);
    return m_clock;
}

bool AudioFader::hasTimer()
{
    Lock lock(m_lock);
    return m_timerId != 0;
}

int AudioFader::activeCount()
{
    Lock lock(m_lock);
    return m_activeCount;
}

}
