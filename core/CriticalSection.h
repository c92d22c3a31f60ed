#pragma once

#include <mutex>

namespace ruvo::core {

// A lock that the thread holding it may take again.
using CriticalSection = std::recursive_mutex;

// Holds a critical section for its own lifetime.
using CriticalSectionLock = std::lock_guard<CriticalSection>;

}
