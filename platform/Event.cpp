#include "platform/Event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ruvo::platform {

namespace {

// Waits are rare and short, so one lock for every event is cheaper than per-event bookkeeping for
// waits on several events. Both live until the process ends: pooled threads may still wait on
// them while static objects are destroyed at exit.
std::mutex& eventMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::condition_variable& eventCondition()
{
    static auto* condition = new std::condition_variable;
    return *condition;
}

template<typename Ready>
bool waitUntil(std::unique_lock<std::mutex>& lock, int64_t timeoutMs, Ready ready)
{
    if (timeoutMs < 0) {
        eventCondition().wait(lock, ready);
        return true;
    }
    return eventCondition().wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

}

Event::Event(Reset reset, bool initiallySet)
    : m_reset(reset)
    , m_set(initiallySet)
{
}

Event::~Event() = default;

void Event::set()
{
    {
        std::lock_guard lock(eventMutex());
        m_set = true;
    }
    eventCondition().notify_all();
}

void Event::reset()
{
    std::lock_guard lock(eventMutex());
    m_set = false;
}

bool Event::isSet() const
{
    std::lock_guard lock(eventMutex());
    return m_set;
}

bool Event::tryTakeLocked()
{
    if (!m_set)
        return false;
    if (m_reset == Reset::Auto)
        m_set = false;
    return true;
}

bool Event::wait(int64_t timeoutMs)
{
    std::unique_lock lock(eventMutex());
    return waitUntil(lock, timeoutMs, [this] { return m_set; }) && tryTakeLocked();
}

int Event::waitAny(Event& a, Event& b, int64_t timeoutMs)
{
    std::unique_lock lock(eventMutex());
    if (!waitUntil(lock, timeoutMs, [&] { return a.m_set || b.m_set; }))
        return -1;
    if (a.tryTakeLocked())
        return 0;
    b.tryTakeLocked();
    return 1;
}

}
