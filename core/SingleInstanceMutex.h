#pragma once

#include "platform/InstanceLock.h"

namespace ruvo::core {

// Makes sure that one instance of a program runs: the first process to acquire a name holds it
// until it exits; others are refused. Failures count as being the only instance: the game plays,
// and a warning in the log says why the lock could not be made.
class SingleInstanceMutex {
public:
    // True when this process now holds the name (or already held one), or when the lock could not
    // be made at all; false when another process holds it. A null name means the program's path.
    bool acquire(const char16_t* name);
    bool isHeld() const { return m_lock.isHeld(); }

    // The process-wide instance that the application platform uses.
    static SingleInstanceMutex& getInstance();

private:
    platform::InstanceLock m_lock;
};

}
