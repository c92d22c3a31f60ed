#pragma once

#include "core/OutputStream.h"
#include "core/PosixFile.h"

#include <string>

namespace ruvo::io {

// Writes a new version of a file so that a failure never destroys the old one: the bytes go to
// a temporary file in the same folder, and commit flushes it to the disk and renames it over the
// target. A stream destroyed without commit (an error, an exception) removes its temporary file
// and leaves the old file as it was. For save files, the system context file and settings.
class ReplacingFileOutputStream : public OutputStream {
public:
    // Creates the temporary file; see isOpen. The path is an engine path.
    explicit ReplacingFileOutputStream(const std::u16string& path);
    ~ReplacingFileOutputStream() override;

    void write(const void* buffer, size_t n) override;
    void writeByte(int value) override;
    bool isOpen() const { return m_file.isOpen(); }

    // Flushes, closes and renames the temporary file over the target; throws IOException when
    // any step fails (the old file then stays). Later writes throw.
    void commit();

private:
    PosixFile m_file;
    std::string m_target;
    std::string m_temporary;
};

}
