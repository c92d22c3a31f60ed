#include "core/SingleInstanceMutex.h"

#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "platform/ExecutablePath.h"
#include "platform/Utf.h"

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
    switch (m_lock.tryAcquire(key)) {
    case platform::InstanceLock::Result::HeldElsewhere:
        return false;
    case platform::InstanceLock::Result::Failed:
        // The game plays all the same; the player learns from the log why a second start may run
        // beside it.
        logWithDetails(LogLevelWarning, u": " + platform::utf8ToUtf16(m_lock.failure()),
            translate("Starting the game twice cannot be prevented: the single-instance lock could not be made"));
        return true;
    default:
        return true;
    }
}

SingleInstanceMutex& SingleInstanceMutex::getInstance()
{
    static SingleInstanceMutex instance;
    return instance;
}

}
