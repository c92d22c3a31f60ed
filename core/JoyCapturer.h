#pragma once

#include "platform/JoystickSource.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ruvo::core {

class JoyCapturingDeviceSdl;

// Samples the open joysticks every 8 ms on a thread of its own, so presses shorter than a pass of
// the main loop are not lost. The device list and every ring are guarded by one lock; the polling
// thread reads the clock inside it (the only nesting: this lock, then the clock's).
class JoyCapturer {
public:
    static constexpr uint32_t PeriodMs = 8;
    enum class Polling { Thread, Manual }; // Manual: no thread; the owner calls pollOnce

    JoyCapturer(JoystickSource& source, Polling polling);
    // Stops the polling thread and waits for it to end, then releases every device.
    ~JoyCapturer();
    JoyCapturer(const JoyCapturer&) = delete;
    JoyCapturer& operator=(const JoyCapturer&) = delete;

    JoystickSource& source() { return m_source; }
    bool hasDevice(int id);
    void addDevice(std::shared_ptr<JoyCapturingDeviceSdl> device);
    std::shared_ptr<JoyCapturingDeviceSdl> deviceAt(size_t index);
    bool isEmpty();
    // Releases every device and empties the list; the thread goes on polling an empty list.
    void releaseDevices();

    // Starts the polling thread unless it runs already (nothing in manual mode).
    void startPolling();
    bool isPolling() const { return m_thread.joinable(); }
    // One tick: stamps the clock and stores a reading of every device that answers.
    void pollOnce();

    std::mutex& lock() { return m_lock; }

private:
    void threadMain();
    void stopPolling();

    JoystickSource& m_source;
    Polling m_polling;
    std::mutex m_lock;
    std::vector<std::shared_ptr<JoyCapturingDeviceSdl>> m_devices;

    std::thread m_thread;
    std::mutex m_stopLock;
    std::condition_variable m_stopSignal;
    bool m_stop { false };
};

}
