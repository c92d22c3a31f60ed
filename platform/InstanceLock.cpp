#include "platform/InstanceLock.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ruvo::platform {

namespace {

// 64-bit FNV-1a: only needs to spread keys, not to resist anyone.
uint64_t hashKey(std::string_view key)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : key) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

}

InstanceLock::~InstanceLock()
{
    release();
}

std::string InstanceLock::lockFilePath(std::string_view key)
{
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (!dir || dir[0] != '/')
        return {};
    char name[64];
    std::snprintf(name, sizeof name, "/tyr5-%016llx.lock", static_cast<unsigned long long>(hashKey(key)));
    return std::string(dir) + name;
}

InstanceLock::Result InstanceLock::tryAcquire(std::string_view key)
{
    if (m_fd >= 0)
        return Result::Acquired;
    std::string path = lockFilePath(key);
    if (path.empty())
        return Result::Failed;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Result::Failed;
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        bool busy = errno == EWOULDBLOCK;
        close(fd);
        return busy ? Result::HeldElsewhere : Result::Failed;
    }
    m_fd = fd;
    return Result::Acquired;
}

void InstanceLock::release()
{
    if (m_fd < 0)
        return;
    // Closing the descriptor drops the lock. The file stays: removing it could let a third
    // process lock a new file while a second one still waits on the old one.
    close(m_fd);
    m_fd = -1;
}

}
