#pragma once

#include "core/InputStream.h"
#include "core/PosixFile.h"

#include <string>

namespace ruvo::io {

// Reads a file. After close, or when the open failed, every read throws IOException.
class FileInputStream : public InputStream {
public:
    // Opens an existing file for reading (mode 1, shared for reading); see isOpen.
    explicit FileInputStream(const std::u16string& path);
    // Takes over an already opened file.
    explicit FileInputStream(PosixFile file);

    size_t read(void* buffer, size_t n) override;
    int readByte() override;
    // Counts below 4 are read; larger ones move the position, never beyond the end of the file.
    int64_t skip(int64_t n) override;
    void close() override;
    bool isOpen() const { return m_file.isOpen(); }

    // Absolute position, position and file size; failures throw IOException.
    int64_t seek(int64_t position) { return m_file.seek(position, 0); }
    int64_t tell() { return m_file.tell(); }
    int64_t size() { return m_file.size(); }

    PosixFile& file() { return m_file; }

private:
    PosixFile m_file;
};

}
