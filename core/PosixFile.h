#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ruvo::io {

// Owner of one open file descriptor (-1 when closed). Paths are engine paths (UTF-16, "\" or "/"),
// resolved as platform::toNativePath describes. Failures of read, seek, tell and size throw
// IOException; the descriptor is closed on destruction. Moves, never copies.
class PosixFile {
public:
    // Mode bits.
    enum : int {
        ModeRead = 1,
        ModeWrite = 2,
        // Creation disposition, bits 4 to 32; see open.
        ModeCreateAlways = 4,
        ModeOpenAlways = 8,
        ModeOpenExisting = 16,
        ModeCreateNew = 32,
        // After a successful open the position moves to the end.
        ModeAppend = 128,
        // Every write lands at the file's end as it is at that moment, whatever other descriptors
        // or processes wrote meanwhile (O_APPEND); reads and seeks are not affected.
        ModeWriteAtEnd = 256,
    };
    // Share bits. The file system here does not enforce sharing; the bits are accepted and ignored.
    enum : int {
        ShareRead = 1,
        ShareWrite = 2,
        ShareByMode = 4,
    };

    PosixFile() = default;
    PosixFile(PosixFile&& other) noexcept;
    PosixFile& operator=(PosixFile&& other) noexcept;
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;
    ~PosixFile();

    // Closes any open descriptor, then opens the path. The disposition comes from mode bits 4..32:
    //   none: CreateAlways when writing without reading, else OpenExisting;
    //   4 CreateAlways (create or truncate); 8 OpenAlways (create or open); 16 OpenExisting;
    //   16+4 truncate an existing file; 16+8 OpenExisting; 32, 32+4, 32+8 CreateNew (fails when
    //   the file exists); 4+8, 16+4+8 and anything else: the file is not opened.
    // A directory is never opened. Whether the open succeeded is seen through isOpen.
    void open(const std::u16string& path, int mode, int share = ShareByMode);
    void close();
    bool isOpen() const { return m_fd != -1; }
    // The errno of the last open that failed (EISDIR for a directory, EINVAL for a mode or path
    // that opens nothing); 0 after one that succeeded.
    int openError() const { return m_openError; }
    // Takes ownership of an open descriptor, closing any held before.
    void adopt(int fd);

    // Reads exactly n bytes: a closed file or a failing call throws IOException, fewer bytes
    // throw IOFormatException.
    void read(void* buffer, size_t n);
    // Reads up to n bytes; fewer only at the end of the file.
    size_t readSome(void* buffer, size_t n);
    // Reads up to n bytes at the offset without moving the position; fewer only at the end of the
    // file. A closed file, one opened for writing only, or a failing call throws IOException.
    size_t readAt(int64_t offset, void* buffer, size_t n) const;
    // Writes all n bytes; anything less throws IOException.
    void write(const void* buffer, size_t n);
    // Origin 1 = current position, 2 = end, anything else = beginning; returns the new position.
    int64_t seek(int64_t offset, int origin);
    int64_t tell();
    int64_t size();
    // Pushes written data to the disk.
    void sync();

    enum class LockResult {
        Taken,
        // Another descriptor or process held it all the time waited.
        HeldElsewhere,
        // The file keeps no locks: its file system has none (ENOLCK, EOPNOTSUPP and the like),
        // or the file is closed.
        Unavailable,
    };
    // Takes the advisory lock on the file (flock) that other descriptors and processes taking it
    // wait for, waiting at most timeoutMs for one that holds it (0: not at all).
    LockResult lock(int timeoutMs);
    void unlock();
    // For tests: while error is not 0, lock fails with it as flock would (0 restores flock).
    static void setLockErrorForTest(int error);
    // Whether the path names this open file (the same device and inode): false once the file was
    // moved, removed or replaced there, or when the path cannot be examined.
    bool isFileAt(const std::u16string& path) const;

    int descriptor() const { return m_fd; }

private:
    void requireOpen() const;

    int m_fd { -1 };
    int m_openError { 0 };
};

}
