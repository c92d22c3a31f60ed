#pragma once

#include <string>
#include <string_view>

namespace ruvo::platform {

// An exclusive lock that one process at a time holds for a key: a lock file in the user's runtime
// folder ($XDG_RUNTIME_DIR), locked with flock. The file name is a hash of the key, so the key (which
// may come from a scenario) never chooses a path. The lock is held until release or destruction, and
// the system drops it when the process ends.
class InstanceLock {
public:
    enum class Result {
        Acquired,      // this object now holds the lock (or already held it)
        HeldElsewhere, // another open lock on the same key holds it, normally another process
        Failed,        // no runtime folder, or the lock file could not be opened or locked
    };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Tries once, without waiting. A held lock is kept and answers Acquired, whatever the key.
    Result tryAcquire(std::string_view key);
    void release();
    bool isHeld() const { return m_fd >= 0; }

    // The lock file's path for a key: "$XDG_RUNTIME_DIR/tyr5-<16 hex digits>.lock"; empty when the
    // runtime folder is not set or not absolute.
    static std::string lockFilePath(std::string_view key);

private:
    int m_fd { -1 };
};

}
