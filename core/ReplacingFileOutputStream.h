#pragma once

#include "core/OutputStream.h"
#include "core/PosixFile.h"

#include <string>

namespace ruvo::io {

// Writes a new version of a file so that a failure never destroys the old one: the bytes go to
// a temporary file in the same folder ("<name>.tmp-XXXXXX"), and commit flushes it to the disk and
// renames it over the target. A stream destroyed without commit (an error, an exception) removes
// its temporary file and leaves the old file as it was. For save files, the system context file
// and settings.
//
// A process killed while writing leaves its temporary file behind; the next commit to the same
// target removes such leftovers. A writer holds a lock on its temporary file from the moment it
// exists, so that only files nobody writes any more are removed.
class ReplacingFileOutputStream : public OutputStream {
public:
    // Creates the temporary file; see isOpen. The path is an engine path.
    explicit ReplacingFileOutputStream(const std::u16string& path);
    ~ReplacingFileOutputStream() override;

    void write(const void* buffer, size_t n) override;
    void writeByte(int value) override;
    bool isOpen() const { return m_file.isOpen(); }
    // Why the temporary file could not be made (an errno value); 0 when it was.
    int openError() const { return m_openError; }

    // Flushes, closes and renames the temporary file over the target; throws IOException, with
    // the system's reason, when any step fails (the old file then stays). Later writes throw.
    void commit();

    // Temporary files of the target left by writers that ended without commit or cleanup, and
    // untouched for this many seconds, are removed after a commit.
    static constexpr int StaleSeconds = 2;

private:
    PosixFile m_file;
    std::string m_target;
    std::string m_temporary;
    int m_openError { 0 };
};

}
