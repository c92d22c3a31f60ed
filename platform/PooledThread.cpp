/*
 * Keeps a growing process-wide list of worker threads, each looping on two manual-reset events.
 * The start event marks a job as assigned and stays set while it runs, and the quit event ends the
 * loop. Pool indices stay valid because threads are only ever appended.
 */
#include "platform/PooledThread.h"

#include <mutex>
#include <system_error>
#include <vector>

namespace ruvo::dsound {

PooledThread::PooledThread()
    : m_finished(std::make_shared<platform::Event>(platform::Event::Reset::Manual))
{
    try {
        // The thread holds its own share of m_finished, so the event it signals stays alive even
        // when the destructor gave up and detached.
        m_thread = std::thread([this, finished = m_finished] {
            body();
            finished->set();
        });
    } catch (const std::system_error&) {
        // isRunning() stays false; the pool does not keep such a thread.
    }
}

PooledThread::~PooledThread()
{
    if (!m_thread.joinable())
        return;
    // Quit is only seen between jobs, so a job still running delays the join by up to
    // JoinTimeoutMs.
    m_quit.set();
    if (m_finished->wait(JoinTimeoutMs))
        m_thread.join();
    else
        m_thread.detach();
}

bool PooledThread::waitIdle(int64_t timeoutMs)
{
    return m_idle.wait(timeoutMs);
}

bool PooledThread::isIdle() const
{
    std::lock_guard lock(m_stateMutex);
    return !m_start.isSet();
}

void PooledThread::assign(std::function<void()> job)
{
    std::lock_guard lock(m_stateMutex);
    m_job = std::move(job);
    // Idle is cleared before start is set, under the mutex, so a waitIdle right after assign waits
    // for this job instead of seeing the last one's idle state.
    m_idle.reset();
    m_start.set();
}

void PooledThread::body()
{
    for (;;) {
        const int which = platform::Event::waitAny(m_quit, m_start);
        if (which != 1)
            return;
        // The start event (manual reset) stays set while the job runs: it marks the thread busy.
        if (m_job)
            m_job();
        // Becoming idle is one step for isIdle and assign.
        std::lock_guard lock(m_stateMutex);
        m_job = nullptr;
        m_idle.set();
        m_start.reset();
    }
}

namespace {

struct Pool {
    std::mutex mutex;
    std::vector<std::shared_ptr<PooledThread>> threads;
};

Pool& pool()
{
    static Pool instance;
    return instance;
}

}

int assignPooledThread(std::function<void()> job)
{
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    // The pool lock covers both the idle check and the assign, so two callers cannot hand jobs to
    // the same idle thread.
    for (size_t i = 0; i < p.threads.size(); ++i) {
        if (p.threads[i]->isIdle()) {
            p.threads[i]->assign(std::move(job));
            return static_cast<int>(i);
        }
    }
    auto thread = std::make_shared<PooledThread>();
    if (!thread->isRunning())
        return -1;
    p.threads.push_back(thread);
    thread->assign(std::move(job));
    return static_cast<int>(p.threads.size() - 1);
}

std::shared_ptr<PooledThread> getPooledThread(int index)
{
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    if (index < 0 || static_cast<size_t>(index) >= p.threads.size())
        return nullptr;
    return p.threads[index];
}

size_t pooledThreadCount()
{
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    return p.threads.size();
}

}
