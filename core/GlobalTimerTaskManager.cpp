#include "core/GlobalTimerTaskManager.h"

namespace ruvo::core {

GlobalTimerTaskManager::GlobalTimerTaskManager()
    : m_queue(getClockTimeNs())
{
}

GlobalTimerTaskManager& GlobalTimerTaskManager::getInstance()
{
    // Never destroyed: tasks with static lifetime may unlink themselves after static destruction
    // has begun, and the queue's list ends must still be there.
    static GlobalTimerTaskManager* instance = new GlobalTimerTaskManager;
    return *instance;
}

uint32_t GlobalTimerTaskManager::getWaitTimeMs(ClockTime now)
{
    return m_queue.getWaitTimeMs(now);
}

bool GlobalTimerTaskManager::process()
{
    m_queue.runPass(getClockTimeNs());
    return true;
}

}
