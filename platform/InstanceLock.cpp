#include "platform/InstanceLock.h"

#include "platform/NativePath.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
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

std::string errorText(int error)
{
    return std::generic_category().message(error);
}

// Makes every missing folder of the path, each with mode 0700; those that exist stay as they are.
bool makeFolders(const std::string& path, std::string& why)
{
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        if (part.back() != '/' && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            why = part + ": the folder could not be made: " + errorText(errno);
            return false;
        }
        if (end == std::string::npos)
            return true;
    }
}

}

InstanceLock::~InstanceLock()
{
    release();
}

std::string InstanceLock::folderPath()
{
    std::string data = userDataHome();
    if (data.empty())
        return {};
    while (data.size() > 1 && data.back() == '/')
        data.pop_back();
    return data + "/tyr5/instance";
}

int InstanceLock::openFolder(bool create, std::string& why)
{
    const std::string path = folderPath();
    if (path.empty()) {
        why = "there is no folder for it: neither XDG_DATA_HOME nor HOME names an absolute path";
        return -1;
    }
    if (create && !makeFolders(path, why))
        return -1;
    // Never through a link at the last step; the descriptor is what is checked and then used.
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            why = path + ": a symbolic link, not a folder";
        else
            why = path + ": " + errorText(error);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        why = path + ": " + errorText(errno);
    } else if (info.st_uid != ::geteuid()) {
        why = path + ": the folder belongs to another user (" + std::to_string(info.st_uid) + ")";
    } else if ((info.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        why = path + ": others may use the folder (mode " + mode + "; it must be 0700)";
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

std::string InstanceLock::fileName(std::string_view key, std::string_view suffix)
{
    char name[32];
    std::snprintf(name, sizeof name, "tyr5-%016llx", static_cast<unsigned long long>(hashKey(key)));
    return std::string(name) + std::string(suffix);
}

std::string InstanceLock::lockFilePath(std::string_view key)
{
    std::string dir = folderPath();
    return dir.empty() ? dir : dir + "/" + fileName(key, ".lock");
}

InstanceLock::Result InstanceLock::tryAcquire(std::string_view key)
{
    if (m_fd >= 0)
        return Result::Acquired;
    m_failure.clear();
    int dir = openFolder(true, m_failure);
    if (dir < 0)
        return Result::Failed;
    const std::string name = fileName(key, ".lock");
    int fd = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    const int openError = errno;
    ::close(dir);
    if (fd < 0) {
        m_failure = lockFilePath(key) + ": " + errorText(openError);
        return Result::Failed;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Result::HeldElsewhere;
        // A file system without locks (some network and shared folders) ends here.
        m_failure = lockFilePath(key) + ": the file could not be locked: " + errorText(error);
        return Result::Failed;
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
    ::close(m_fd);
    m_fd = -1;
}

}
