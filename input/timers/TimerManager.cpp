/*
 * Script timers: each Timer is a task on the global timer queue that fires once or repeatedly and
 * calls its listeners, and TimerManager owns the timers by id in an ordered map. A timer is
 * created stopped and must be started; start, stop, pause and resume keep m_running and m_paused
 * in step with whether the task is queued. TimerManager hands game pause and resume down to every
 * timer, tells its own listeners after a timer leaves the map, and writes and reads the timers
 * with the saved game. The natives call create, remove, start and stop on one id.
 */
#include "input/timers/TimerManager.h"

#include "core/HandledException.h"
#include "core/InputStream.h"
#include "core/Log.h"
#include "core/MainLoop.h"
#include "core/MessageCatalog.h"
#include "core/OutputStream.h"
#include "core/ScopeRestore.h"
#include "layers/LayerNatives.h"
#include "scenario/NativeFunctionManager.h"

#include <algorithm>
#include <cstring>

namespace tyr {

namespace {

constexpr char kTag[4] = { 'T', 'I', 'M', 'M' };
// Delays and intervals are kept in milliseconds and turned into queue nanoseconds with this; 250
// ms becomes 250,000,000 ns.
constexpr uint64_t kNsPerMs = 1000000;

}

// --- Timer ---

Timer::Timer(int32_t id, int32_t delayMs, int32_t intervalMs, bool fixedRate)
    : m_id(id)
    , m_delay(delayMs < 0 ? 0 : delayMs)
    , m_interval(intervalMs < 1 ? 0 : intervalMs)
    , m_fixedRate(fixedRate)
{
}

Timer::~Timer() = default;

void Timer::addListener(Listener* listener)
{
    // Null and duplicate listeners are ignored, so a listener is called at most once per firing.
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void Timer::removeListener(Listener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
    // run walks a copy of the list, so the removed listener is also nulled in that copy; run skips
    // null entries.
    if (m_calling)
        std::replace(m_calling->begin(), m_calling->end(), listener, static_cast<Listener*>(nullptr));
}

void Timer::schedule(uint64_t firstNs)
{
    const uint64_t period = periodNs();
    // An interval of 0 means a one-shot timer, queued once at firstNs, which may be 0.
    if (period == 0) {
        scheduleAtBaseOffsetNs(this, firstNs);
        return;
    }
    // A repeating timer with no delay waits one full period first: delay 0 with interval 100 ms
    // first fires at 100 ms.
    if (firstNs == 0)
        firstNs = period;
    if (m_fixedRate)
        scheduleFixedRateAtBaseOffsetNs(this, firstNs, period);
    else
        scheduleRepeatAtBaseOffsetNs(this, firstNs, period);
}

void Timer::start()
{
    if (m_running)
        return;
    // The delay is widened to 64 bits before the multiply; 5000 ms gives 5,000,000,000 ns, which
    // would not fit in 32 bits.
    schedule(uint64_t(uint32_t(m_delay)) * kNsPerMs);
    m_running = true;
    m_paused = false;
}

void Timer::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_paused = false;
    cancel();
}

void Timer::pause()
{
    // Only a running timer that is actually queued has time left to keep; stopped, already paused
    // or just-fired one-shot timers are left alone.
    if (!m_running || m_paused || !isScheduled())
        return;
    // Time left is the due time minus the queue's base time; due at 1.5 s with base 1.2 s keeps
    // 300,000,000 ns.
    m_remaining = static_cast<int64_t>(getDueTime() - ruvo::core::getTimerBaseTimeNs());
    m_paused = true;
    cancel();
}

void Timer::resume()
{
    if (!m_running || !m_paused)
        return;
    int64_t first = m_remaining;
    // With no time left, a repeating timer waits one period and a one-shot timer is queued at the
    // base time.
    if (first <= 0)
        first = periodNs() > 0 ? static_cast<int64_t>(periodNs()) : 0;
    schedule(static_cast<uint64_t>(first));
    m_paused = false;
}

void Timer::startWithRemaining(int64_t remainingNs)
{
    m_running = true;
    // Marking it running and paused lets resume pass its guard and queue the saved remainder.
    m_paused = true;
    m_remaining = remainingNs;
    resume();
}

int64_t Timer::remainingNs() const
{
    // While paused or off the queue the kept m_remaining is returned instead of a live value.
    if (m_paused || !isScheduled())
        return m_remaining;
    return static_cast<int64_t>(getDueTime() - ruvo::core::getTimerBaseTimeNs());
}

void Timer::run()
{
    // A listener may delete this timer.
    std::shared_ptr<Timer> self = shared_from_this();
    // A one-shot timer is marked stopped before its listeners run, so a listener can start it
    // again and a save taken now sees it as not running.
    if (m_interval == 0 && m_running) {
        m_running = false;
        m_paused = false;
        if (isScheduled())
            cancel();
    }
    // Lateness is the last run time minus its due time, clamped to 0 when passed on.
    const int64_t lateness = static_cast<int64_t>(getLastRunTime() - getLastDueTime());
    std::vector<Listener*> listeners = m_listeners;
    // m_calling points at this copy during the loop, which lets removeListener null out entries
    // that are still to be called.
    ruvo::core::ScopedValue<std::vector<Listener*>*> calling(m_calling, &listeners);
    for (size_t i = 0; i < listeners.size(); ++i) {
        std::string what;
        // When succeeds reports a failure, the text it put in what goes to listenerFailed and the
        // loop carries on.
        if (listeners[i]
            && !ruvo::core::succeeds([&] { listeners[i]->onTimer(m_id, lateness < 0 ? 0 : lateness); }, what))
            listenerFailed(what);
    }
}

void Timer::listenerFailed(const std::string& what)
{
    // The firing still reaches the other listeners and the timer goes on, so that what waits on
    // it is still fed. The player hears of the first failure; the later ones reach the log.
    if (!m_failureTold) {
        // The flag is per timer, so each timer reports to the player only once.
        m_failureTold = true;
        ruvo::core::MainLoop::reportHandledError(what.c_str());
        return;
    }
    ruvo::core::log(ruvo::core::LogLevelWarning, u"%s: %hs",
        ruvo::core::translate("The work of a script timer failed again"), what.c_str());
}

// --- TimerManager ---

TimerManager::TimerManager() = default;
TimerManager::~TimerManager() = default;

std::shared_ptr<Timer> TimerManager::find(int32_t id) const
{
    auto it = m_timers.find(id);
    return it == m_timers.end() ? nullptr : it->second;
}

void TimerManager::eraseAndTell(int32_t id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    // Holding the timer here keeps it alive while the listeners are told, even when they drop
    // their own references.
    std::shared_ptr<Timer> gone = std::move(it->second);
    m_timers.erase(it);
    // Listeners are told after the erase, so find(id) already returns null for them; the copy lets
    // a listener remove itself.
    std::vector<Listener*> listeners = m_listeners;
    for (Listener* listener : listeners)
        listener->onTimerRemoved(id);
}

void TimerManager::create(int32_t id, int32_t delayMs, int32_t intervalMs, bool fixedRate)
{
    // The old timer of this id is erased and reported first. The new timer starts with no
    // listeners.
    eraseAndTell(id);
    m_timers[id] = std::make_shared<Timer>(id, delayMs, intervalMs, fixedRate);
}

void TimerManager::remove(int32_t id)
{
    eraseAndTell(id);
}

template<typename Action>
void TimerManager::forRange(int32_t first, int32_t last, Action action)
{
    if (first > last)
        return;
    // Ids are collected first because the action may erase map entries. The range is inclusive:
    // first 3 and last 5 take ids 3, 4 and 5 where they exist.
    std::vector<int32_t> ids;
    for (auto it = m_timers.lower_bound(first); it != m_timers.end() && it->first <= last; ++it)
        ids.push_back(it->first);
    for (int32_t id : ids)
        action(id);
}

void TimerManager::removeRange(int32_t first, int32_t last)
{
    forRange(first, last, [this](int32_t id) { eraseAndTell(id); });
}

void TimerManager::removeAll()
{
    std::vector<int32_t> ids;
    for (const auto& [id, timer] : m_timers)
        ids.push_back(id);
    for (int32_t id : ids)
        eraseAndTell(id);
}

void TimerManager::start(int32_t id)
{
    if (std::shared_ptr<Timer> timer = find(id))
        timer->start();
}

void TimerManager::startRange(int32_t first, int32_t last)
{
    forRange(first, last, [this](int32_t id) { start(id); });
}

void TimerManager::startAll()
{
    // The full int32 range covers every id.
    forRange(INT32_MIN, INT32_MAX, [this](int32_t id) { start(id); });
}

void TimerManager::stop(int32_t id)
{
    if (std::shared_ptr<Timer> timer = find(id))
        timer->stop();
}

void TimerManager::stopRange(int32_t first, int32_t last)
{
    forRange(first, last, [this](int32_t id) { stop(id); });
}

void TimerManager::stopAll()
{
    forRange(INT32_MIN, INT32_MAX, [this](int32_t id) { stop(id); });
}

void TimerManager::addListener(Listener* listener)
{
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void TimerManager::removeListener(Listener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void TimerManager::onPause(const PauseEvent&)
{
    // Timers that are stopped or already paused skip this through their own guard.
    for (const auto& [id, timer] : m_timers)
        timer->pause();
}

void TimerManager::onResume(const PauseEvent&)
{
    std::vector<std::shared_ptr<Timer>> timers;
    for (const auto& [id, timer] : m_timers)
        timers.push_back(timer);
    for (const std::shared_ptr<Timer>& timer : timers)
        timer->resume();
}

bool TimerManager::reset()
{
    // Every timer goes through eraseAndTell, so listeners hear of each one.
    removeAll();
    return true;
}

void TimerManager::save(ruvo::io::OutputStream& stream)
{
    stream.write(kTag, sizeof kTag);
    // Each record holds id, delay, interval, a fixed-rate byte and a running byte, and then the
    // time left only when running. The delay and interval are the values after the constructor's
    // clamping.
    ruvo::io::writeSize32(stream, m_timers.size());
    for (const auto& [id, timer] : m_timers) {
        ruvo::io::writeInt32(stream, id);
        ruvo::io::writeInt32(stream, timer->delay());
        ruvo::io::writeInt32(stream, timer->interval());
        stream.writeByte(timer->isFixedRate() ? 1 : 0);
        stream.writeByte(timer->isRunning() ? 1 : 0);
        if (timer->isRunning())
            ruvo::io::writeInt64(stream, timer->remainingNs());
    }
}

bool TimerManager::load(ruvo::io::InputStream& stream)
{
    char tag[sizeof kTag];
    ruvo::io::readFully(stream, tag, sizeof tag);
    // A wrong tag fails the load with nothing read beyond the tag.
    if (std::memcmp(tag, kTag, sizeof kTag) != 0)
        return false;
    const uint32_t count = ruvo::io::readUInt32(stream);
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t id = ruvo::io::readInt32(stream);
        const int32_t delay = ruvo::io::readInt32(stream);
        const int32_t interval = ruvo::io::readInt32(stream);
        const bool fixedRate = ruvo::io::readBool(stream);
        const bool running = ruvo::io::readBool(stream);
        // The time left is read even for a record that will be skipped, so the stream stays
        // aligned for the next record.
        const int64_t remaining = running ? ruvo::io::readInt64(stream) : 0;
        // A timer already in the map keeps its place, and the saved record for that id is dropped.
        if (m_timers.count(id))
            continue;
        auto timer = std::make_shared<Timer>(id, delay, interval, fixedRate);
        m_timers[id] = timer;
        // Scheduled at once, even while the game is paused.
        if (running)
            timer->startWithRemaining(remaining);
    }
    return true;
}

// --- natives ---

void initTimerFunctions(NativeFunctionManager& natives, TimerManager& manager)
{
    TimerManager* m = &manager;
    // Takes id, delay, interval and a fixed-rate flag, where any nonzero value means fixed rate.
    natives.registerFunction(nativeIdFromHex("bc7c2db9da6d9f4f94fab9ab4316447c"), [m](ketvm::ExecutionContext& c) {
        NativeArgumentsNoResult args(c, 4);
        const int32_t id = args.int32At(0);
        const int32_t delay = args.int32At(1);
        const int32_t interval = args.int32At(2);
        m->create(id, delay, interval, args.int32At(3) != 0);
    });
    natives.registerFunction(nativeIdFromHex("12ec1d20b5833846a2fc835837fe1867"), [m](ketvm::ExecutionContext& c) {
        NativeArgumentsNoResult args(c, 1);
        m->remove(args.int32At(0));
    });
    natives.registerFunction(nativeIdFromHex("7ed43f56958dbf40ab5f7c690981b153"), [m](ketvm::ExecutionContext& c) {
        NativeArgumentsNoResult args(c, 1);
        m->start(args.int32At(0));
    });
    natives.registerFunction(nativeIdFromHex("e3a02b82957f5f4fa067e1f48d4c09dc"), [m](ketvm::ExecutionContext& c) {
        NativeArgumentsNoResult args(c, 1);
        m->stop(args.int32At(0));
    });
}

}
