/*
 * Keeps the joystick device list under m_lock. In thread mode, a thread polls the devices every
 * PeriodMs and sleeps on a condition variable, so stopPolling can end it at once. pollOnce reads
 * each device from the source and stores every answer with one shared clock stamp, and the main
 * thread drains the rings through the devices. The destructor stops the thread before releasing
 * the devices, so no poll runs against a released joystick.
 */
#include "core/JoyCapturer.h"

#include "core/Clock.h"
#include "core/JoyCapturingDeviceSdl.h"

#include <chrono>

namespace ruvo::core {

JoyCapturer::JoyCapturer(JoystickSource& source, Polling polling)
    : m_source(source)
    , m_polling(polling)
{
}

JoyCapturer::~JoyCapturer()
{
    stopPolling();
    releaseDevices();
}

bool JoyCapturer::hasDevice(int id)
{
    std::lock_guard guard(m_lock);
    for (const auto& device : m_devices) {
        if (device->getId() == id)
            return true;
    }
    return false;
}

void JoyCapturer::addDevice(std::shared_ptr<JoyCapturingDeviceSdl> device)
{
    std::lock_guard guard(m_lock);
    m_devices.push_back(std::move(device));
}

std::shared_ptr<JoyCapturingDeviceSdl> JoyCapturer::deviceAt(size_t index)
{
    std::lock_guard guard(m_lock);
    return index < m_devices.size() ? m_devices[index] : nullptr;
}

bool JoyCapturer::isEmpty()
{
    std::lock_guard guard(m_lock);
    return m_devices.empty();
}

void JoyCapturer::releaseDevices()
{
    std::vector<std::shared_ptr<JoyCapturingDeviceSdl>> released;
    {
        std::lock_guard guard(m_lock);
        // The list is swapped out under the lock and released afterwards, which keeps the source's
        // release calls outside m_lock.
        released.swap(m_devices);
    }
    for (const auto& device : released)
        m_source.releaseDevice(device->getId());
}

void JoyCapturer::startPolling()
{
    // A second start while the thread runs is ignored, and manual mode never starts a thread.
    if (m_polling == Polling::Manual || m_thread.joinable())
        return;
    {
        std::lock_guard guard(m_stopLock);
        // The flag is cleared here because an earlier stopPolling left it true.
        m_stop = false;
    }
    m_thread = std::thread([this] { threadMain(); });
}

void JoyCapturer::stopPolling()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard guard(m_stopLock);
        m_stop = true;
    }
    m_stopSignal.notify_all();
    m_thread.join();
}

void JoyCapturer::pollOnce()
{
    // Holding m_lock for the whole pass stops devices from being added or released mid-tick, and
    // keeps each ring consistent with the main thread's takeSample.
    std::lock_guard guard(m_lock);
    ClockTime now = getClockTimeNs();
    for (const auto& device : m_devices) {
        JoyInfo info;
        if (m_source.getPos(device->getId(), info))
            device->store(now, info);
    }
}

void JoyCapturer::threadMain()
{
    using Clock = std::chrono::steady_clock;
    constexpr auto period = std::chrono::milliseconds(PeriodMs);
    auto next = Clock::now();
    std::unique_lock guard(m_stopLock);
    while (!m_stop) {
        next += period;
        // After a long stall, start afresh instead of catching up tick by tick.
        auto now = Clock::now();
        // With 8 ms, a stall of more than 80 ms past the planned tick moves the next tick to one
        // period from now, instead of firing the missed ticks back to back.
        if (now > next + 10 * period)
            next = now + period;
        // Returns true only when m_stop is set. A time-out returns false, and a poll follows.
        if (m_stopSignal.wait_until(guard, next, [this] { return m_stop; }))
            break;
        // The stop lock is released during the poll, so stopPolling can set the flag without
        // waiting for the tick to finish.
        guard.unlock();
        pollOnce();
        guard.lock();
    }
}

}
