/*
 * Wraps one POSIX descriptor behind the engine's open-mode bits. open turns the disposition and
 * access bits into open(2) flags, refuses directories, and records errno in m_openError instead of
 * throwing. Reads and writes loop over partial transfers and retry on EINTR, and readAt uses pread
 * so the shared position is left alone. lock polls a non-blocking flock until a deadline, and a
 * process-wide injected error lets tests drive its failure branches.
 */
#include "core/PosixFile.h"

#include "core/IOException.h"
#include "platform/NativePath.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace ruvo::io {

namespace {

// open(2) flags for the creation disposition of the mode, or -1 when the mode names none.
int dispositionFlags(int mode)
{
    bool reading = mode & PosixFile::ModeRead;
    bool writing = mode & PosixFile::ModeWrite;
    switch (mode & (PosixFile::ModeCreateAlways | PosixFile::ModeOpenAlways | PosixFile::ModeOpenExisting | PosixFile::ModeCreateNew)) {
    case 0:
        // With no disposition bits, a write-only open behaves like CreateAlways, while read-write
        // gets no flags and needs the file to exist.
        return writing && !reading ? O_CREAT | O_TRUNC : 0;
    case 4:
        return O_CREAT | O_TRUNC;
    case 8:
        return O_CREAT;
    case 16:
    case 16 + 8:
        return 0;
    case 16 + 4:
        // Truncating needs write access, as it does elsewhere.
        return writing ? O_TRUNC : -1;
    case 32:
    case 32 + 4:
    case 32 + 8:
        // O_EXCL with O_CREAT makes the open fail with EEXIST when the path already exists.
        return O_CREAT | O_EXCL;
    default:
        return -1;
    }
}

}

PosixFile::PosixFile(PosixFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_openError(other.m_openError)
{
}

PosixFile& PosixFile::operator=(PosixFile&& other) noexcept
{
    // Self-move is skipped, because close() would otherwise shut the descriptor about to be taken
    // over.
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_openError = other.m_openError;
    }
    return *this;
}

PosixFile::~PosixFile()
{
    close();
}

void PosixFile::open(const std::u16string& path, int mode, int)
{
    close();
    // EINVAL is set first so that each early return below reports an error; it is later replaced
    // by errno or 0.
    m_openError = EINVAL;
    int disposition = dispositionFlags(mode);
    if (disposition < 0 || path.empty())
        return;
    bool reading = mode & ModeRead;
    bool writing = mode & ModeWrite;
    int access = writing ? (reading ? O_RDWR : O_WRONLY) : O_RDONLY;
    if (writing && (mode & ModeWriteAtEnd))
        access |= O_APPEND;
    std::string native = platform::toNativePath(path);

    int fd;
    do {
        // O_CLOEXEC keeps the descriptor out of child processes, and 0666 is narrowed by the umask
        // when the file is created.
        fd = ::open(native.c_str(), access | disposition | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_openError = errno;
        return;
    }
    struct stat st;
    // A read-only open(2) can succeed on a directory, so this check makes it fail with EISDIR; a
    // failing fstat also reports EISDIR.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        m_openError = EISDIR;
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_openError = 0;
    // A failed seek to the end closes the file while m_openError stays 0, so the failure shows
    // only through isOpen.
    if ((mode & ModeAppend) && lseek(m_fd, 0, SEEK_END) < 0)
        close();
}

void PosixFile::adopt(int fd)
{
    // Any descriptor already held is closed first, and m_openError is left as it was.
    close();
    m_fd = fd;
}

void PosixFile::close()
{
    if (m_fd != -1) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void PosixFile::requireOpen() const
{
    if (m_fd == -1)
        throw IOException("file is not open");
}

namespace {

// Reads until n bytes are in or the file ends: readPart(to, count, done) reads up to count bytes
// into to, the part after the done bytes already read, as read(2) does.
template<typename ReadPart>
size_t readUpTo(void* buffer, size_t n, ReadPart readPart)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < n) {
        // readPart returns what read(2) returns: -1 with errno set, 0 at end of file, or a
        // positive count that is added to done.
        ssize_t count = readPart(bytes + done, n - done, done);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw IOException("file read failed");
        }
        // Zero means end of file, so fewer than n bytes come back and read turns that into
        // IOFormatException.
        if (count == 0)
            break;
        done += size_t(count);
    }
    return done;
}

}

size_t PosixFile::readSome(void* buffer, size_t n)
{
    requireOpen();
    return readUpTo(buffer, n, [this](uint8_t* to, size_t count, size_t) { return ::read(m_fd, to, count); });
}

size_t PosixFile::readAt(int64_t offset, void* buffer, size_t n) const
{
    requireOpen();
    if (offset < 0)
        throw IOException("file read at a negative offset");
    return readUpTo(buffer, n, [this, offset](uint8_t* to, size_t count, size_t done) {
        // Each pread asks at offset plus the bytes already read, so offset 100 after 30 bytes asks
        // at 130.
        return ::pread(m_fd, to, count, off_t(offset + int64_t(done)));
    });
}

void PosixFile::read(void* buffer, size_t n)
{
    if (readSome(buffer, n) != n)
        throw IOFormatException("unexpected end of file");
}

void PosixFile::write(const void* buffer, size_t n)
{
    requireOpen();
    auto* bytes = static_cast<const uint8_t*>(buffer);
    size_t done = 0;
    while (done < n) {
        ssize_t count = ::write(m_fd, bytes + done, n - done);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw IOException(std::string("file write failed: ") + std::strerror(errno));
        }
        // A write of zero bytes with bytes still left would repeat forever, so it counts as a
        // failure.
        if (count == 0)
            throw IOException("file write failed");
        done += size_t(count);
    }
}

int64_t PosixFile::seek(int64_t offset, int origin)
{
    requireOpen();
    // Origin 0 and any unknown value both map to SEEK_SET.
    int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    off_t position = lseek(m_fd, off_t(offset), whence);
    if (position < 0)
        throw IOException("file seek failed");
    return int64_t(position);
}

int64_t PosixFile::tell()
{
    // A zero move from the current position reports the position without changing it.
    return seek(0, 1);
}

int64_t PosixFile::size()
{
    requireOpen();
    struct stat st;
    if (fstat(m_fd, &st) != 0)
        throw IOException("file size unknown");
    return int64_t(st.st_size);
}

void PosixFile::sync()
{
    requireOpen();
    // EINVAL from fsync means the descriptor cannot be synced (for example a pipe), so it is not
    // thrown.
    if (fsync(m_fd) != 0 && errno != EINVAL)
        throw IOException(std::string("file sync failed: ") + std::strerror(errno));
}

namespace {

std::atomic<int> g_lockErrorForTest { 0 };

}

void PosixFile::setLockErrorForTest(int error)
{
    g_lockErrorForTest = error;
}

PosixFile::LockResult PosixFile::lock(int timeoutMs)
{
    if (m_fd == -1)
        return LockResult::Unavailable;
    // Polled rather than waited for, so that a holder that stopped (a process under a debugger)
    // costs the waiter no more than the time-out, however late the polls come.
    constexpr auto kPoll = std::chrono::milliseconds(2);
    // steady_clock keeps the deadline unaffected by changes to the wall clock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int injected = g_lockErrorForTest;
        // An injected error skips the real flock and stands in for its errno.
        if (injected == 0 && flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            return LockResult::Taken;
        const int error = injected != 0 ? injected : errno;
        // An interrupted flock is retried at once, without checking the deadline.
        if (error == EINTR)
            continue;
        // Any error other than EWOULDBLOCK, such as ENOLCK, means the file cannot be locked at
        // all.
        if (error != EWOULDBLOCK)
            return LockResult::Unavailable;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return LockResult::HeldElsewhere;
        // Each sleep lasts at most 2 ms and never runs past the deadline. With timeoutMs 0 the
        // first EWOULDBLOCK returns HeldElsewhere.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kPoll, deadline - now));
    }
}

void PosixFile::unlock()
{
    if (m_fd != -1)
        flock(m_fd, LOCK_UN);
}

bool PosixFile::isFileAt(const std::u16string& path) const
{
    struct stat open;
    struct stat named;
    if (m_fd == -1 || fstat(m_fd, &open) != 0 || path.empty())
        return false;
    std::string native = platform::toNativePath(path);
    // Device and inode together identify the file, so renaming it away or creating a new file
    // under the path makes them differ.
    return ::stat(native.c_str(), &named) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

}
