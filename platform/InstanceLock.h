#pragma once

#include <string>
#include <string_view>

namespace ruvo::platform {

// An exclusive lock that one process at a time holds for a key: a lock file in the instance folder
// (see folderPath), locked with flock. The file name is a hash of the key, so the key (which may
// come from a scenario) never chooses a path. The lock is held until release or destruction, and
// the system drops it when the process ends.
class InstanceLock {
public:
    enum class Result {
        Acquired,      // this object now holds the lock (or already held it)
        HeldElsewhere, // another open lock on the same key holds it, normally another process
        Failed,        // no usable folder, or the lock file could not be opened or locked (see failure)
    };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Tries once, without waiting. A held lock is kept and answers Acquired, whatever the key.
    Result tryAcquire(std::string_view key);
    void release();
    bool isHeld() const { return m_fd >= 0; }
    // Why the last tryAcquire failed (English, for the log); empty when it did not.
    const std::string& failure() const { return m_failure; }

    // The folder of the lock files, where the sockets by which a second start reaches the first
    // live too: "tyr5/instance" in the user's data folder ($XDG_DATA_HOME when absolute, else
    // ~/.local/share), beside the games' saves that the lock guards. Every start that uses the same
    // data folder meets the same lock, whatever its session says of a runtime folder. Empty when
    // there is no data folder.
    static std::string folderPath();
    // Opens the folder (a close-on-exec directory descriptor), or answers -1 with the reason in
    // why. The folder is made when create is set (mode 0700, and any missing parent with it), and
    // is refused unless it is a folder of this user, not a symbolic link, that nobody else may
    // read, write or enter: so no one else can place, replace or remove the files in it.
    static int openFolder(bool create, std::string& why);
    // "tyr5-<16 hex digits of the key's hash><suffix>".
    static std::string fileName(std::string_view key, std::string_view suffix);
    // The lock file's path for a key: the folder and fileName(key, ".lock"); empty without a folder.
    static std::string lockFilePath(std::string_view key);

private:
    int m_fd { -1 };
    std::string m_failure;
};

}
