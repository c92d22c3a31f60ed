/*
 * Tests the quit-signal watch. After startQuitSignalWatch, raised SIGHUP, SIGINT and SIGTERM must
 * reach the handler on a thread other than the raiser's. After stopQuitSignalWatch, each signal's
 * disposition must be back as the watch found it. SignalLog records handler calls under a mutex
 * and lets the test block until enough have come.
 */
#include "platform/QuitSignals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

using namespace ruvo::platform;

namespace {

// The signals the watch's handler was called with, and on which thread.
class SignalLog {
public:
    std::function<void(int)> handler()
    {
        return [this](int signal) {
            std::lock_guard lock(m_mutex);
            m_signals.push_back(signal);
            m_threads.push_back(std::this_thread::get_id());
            m_changed.notify_all();
        };
    }
    // The signals once count have come (or after ten seconds).
    std::vector<int> await(size_t count)
    {
        std::unique_lock lock(m_mutex);
        // The time limit keeps a lost signal from hanging the test; the shorter list returned then
        // fails the comparison.
        m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_signals.size() >= count; });
        return m_signals;
    }
    std::vector<std::thread::id> threads()
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_signals;
    std::vector<std::thread::id> m_threads;
};

// Passing a null new action makes sigaction only report the current handler, leaving it unchanged.
void (*disposition(int signal))(int)
{
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

}

TEST(QuitSignalsTest, TheSignalsReachTheHandlerOnTheWatchsThread)
{
    SignalLog log;
    startQuitSignalWatch(log.handler());
    for (int signal : { SIGHUP, SIGINT, SIGTERM })
        std::raise(signal);
    EXPECT_EQ(log.await(3), (std::vector<int> { SIGHUP, SIGINT, SIGTERM }));
    for (std::thread::id thread : log.threads())
        EXPECT_NE(thread, std::this_thread::get_id());
    stopQuitSignalWatch();
    for (int signal : { SIGHUP, SIGINT, SIGTERM })
        EXPECT_EQ(disposition(signal), SIG_DFL) << signal;
}

// Started with nohup, or as a background job of a shell: the ignored signal stays ignored.
TEST(QuitSignalsTest, AnIgnoredSignalStaysIgnored)
{
    std::signal(SIGHUP, SIG_IGN);
    SignalLog log;
    startQuitSignalWatch(log.handler());
    std::raise(SIGHUP);
    std::raise(SIGTERM);
    // Awaiting one signal is enough: an ignored SIGHUP, raised first, would otherwise have been
    // logged ahead of SIGTERM.
    EXPECT_EQ(log.await(1), std::vector<int> { SIGTERM });
    stopQuitSignalWatch();
    EXPECT_EQ(disposition(SIGHUP), SIG_IGN);
    // Restores the default so the ignored SIGHUP does not carry over into later tests in this
    // process.
    std::signal(SIGHUP, SIG_DFL);
}
