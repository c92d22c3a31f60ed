#include "core/SingleInstanceMutex.h"

#include "platform/ExecutablePath.h"

#include <string>

namespace ruvo::core {

bool SingleInstanceMutex::acquire(const char16_t* name)
{
    if (m_lock.isHeld())
        return true;
    std::string key;
    if (name) {
        // The UTF-16 units, low byte first; the key is hashed, never used as a path.
        for (const char16_t* p = name; *p; ++p) {
            key.push_back(static_cast<char>(*p & 0xFF));
            key.push_back(static_cast<char>(*p >> 8));
        }
    } else {
        key = platform::executablePath();
        if (key.empty())
            return true;
    }
    return m_lock.tryAcquire(key) != platform::InstanceLock::Result::HeldElsewhere;
}

SingleInstanceMutex& SingleInstanceMutex::getInstance()
{
    static SingleInstanceMutex instance;
    return instance;
}

}
