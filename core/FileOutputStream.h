#pragma once

#include "core/OutputStream.h"
#include "core/PosixFile.h"

#include <string>

namespace ruvo::io {

// Writes a file. After close, or when the open failed, every write throws IOException.
class FileOutputStream : public OutputStream {
public:
    // Opens with the given mode (PosixFile::open); the default creates or truncates the file.
    explicit FileOutputStream(const std::u16string& path, int mode = PosixFile::ModeWrite);
    // Takes over an already opened file.
    explicit FileOutputStream(PosixFile file);

    // One write of all n bytes; a short write throws IOException.
    void write(const void* buffer, size_t n) override;
    void writeByte(int value) override;
    void close() override;
    bool isOpen() const { return m_file.isOpen(); }

    PosixFile& file() { return m_file; }

private:
    PosixFile m_file;
};

}
