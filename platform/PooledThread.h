#pragma once

#include "platform/Event.h"

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace ruvo::dsound {

// A worker thread that runs one job at a time and waits, idle, for the next. Threads live in one
// process-wide pool (assignPooledThread), so starting a job normally costs no thread creation.
class PooledThread {
public:
    PooledThread();
    PooledThread(const PooledThread&) = delete;
    PooledThread& operator=(const PooledThread&) = delete;
    // Asks the thread to quit and waits up to 60 s for it; a thread still busy after that is left
    // to finish on its own.
    ~PooledThread();

    bool isRunning() const { return m_thread.joinable(); }
    // No job assigned (the start event is clear).
    bool isIdle() const;
    // Waits until the current job has ended; false after the timeout (negative: no limit).
    bool waitIdle(int64_t timeoutMs = -1);
    // Hands the thread a job; the caller has checked that it is idle.
    void assign(std::function<void()> job);

    // How long the destructor waits for the thread.
    static constexpr int64_t JoinTimeoutMs = 60000;

private:
    void body();

    mutable std::mutex m_stateMutex;
    std::function<void()> m_job;
    platform::Event m_quit { platform::Event::Reset::Manual };
    platform::Event m_start { platform::Event::Reset::Manual };
    platform::Event m_idle { platform::Event::Reset::Manual, true };
    std::shared_ptr<platform::Event> m_finished;
    std::thread m_thread;
};

// Runs the job on the first idle pooled thread, making a new one when none is idle. Answers the
// thread's index in the pool, or -1 when no thread could be started.
int assignPooledThread(std::function<void()> job);
// The pooled thread with that index, or none.
std::shared_ptr<PooledThread> getPooledThread(int index);
size_t pooledThreadCount();

}
