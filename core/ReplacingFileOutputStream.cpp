#include "core/ReplacingFileOutputStream.h"

#include "core/IOException.h"
#include "platform/NativePath.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvo::io {

namespace {

constexpr std::string_view s_temporaryInfix = ".tmp-";
// The "XXXXXX" that mkostemp fills in.
constexpr size_t s_temporaryUniqueLength = 6;

std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a finished rename durable by syncing the folder that holds it.
void syncFolderOf(const std::string& path)
{
    int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        ::close(fd);
    }
}

// Removes the target's temporary files that no writer holds and that have not changed for a while
// (a writer locks its file right after making it; the pause covers that moment).
void removeStaleTemporaries(const std::string& target)
{
    size_t slash = target.rfind('/');
    std::string prefix = target.substr(slash == std::string::npos ? 0 : slash + 1);
    prefix += s_temporaryInfix;
    DIR* dir = opendir(folderOf(target).c_str());
    if (!dir)
        return;
    time_t now = time(nullptr);
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + s_temporaryUniqueLength || name.substr(0, prefix.size()) != prefix)
            continue;
        int fd = openat(dirfd(dir), entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_mtime + ReplacingFileOutputStream::StaleSeconds <= now
            && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(dirfd(dir), entry->d_name, 0);
        ::close(fd);
    }
    closedir(dir);
}

}

ReplacingFileOutputStream::ReplacingFileOutputStream(const std::u16string& path)
    : m_target(platform::toNativePath(path))
{
    if (m_target.empty()) {
        m_openError = EINVAL;
        return;
    }
    std::string pattern = m_target + std::string(s_temporaryInfix) + std::string(s_temporaryUniqueLength, 'X');
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        m_openError = errno;
        return;
    }
    // Held until the file is closed: the file is being written.
    flock(fd, LOCK_EX | LOCK_NB);
    m_temporary = pattern;
    m_file.adopt(fd);
}

ReplacingFileOutputStream::~ReplacingFileOutputStream()
{
    if (!m_temporary.empty()) {
        m_file.close();
        unlink(m_temporary.c_str());
    }
}

void ReplacingFileOutputStream::write(const void* buffer, size_t n)
{
    m_file.write(buffer, n);
}

void ReplacingFileOutputStream::writeByte(int value)
{
    uint8_t byte = uint8_t(value);
    m_file.write(&byte, 1);
}

void ReplacingFileOutputStream::commit()
{
    m_file.sync();
    // Renamed while still open, so that the lock covers the file until it is the target.
    if (std::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        throw IOException(std::string("cannot replace the file: ") + std::strerror(errno));
    m_file.close();
    m_temporary.clear();
    syncFolderOf(m_target);
    removeStaleTemporaries(m_target);
}

}
