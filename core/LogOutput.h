#pragma once

#include "core/PosixFile.h"

#include <string>

namespace ruvo::core {

// Where log lines go. write receives the time stamp and the text, both terminated.
class LogOutput {
public:
    virtual ~LogOutput();
    virtual void write(const char16_t* timeStamp, const char16_t* text) = 0;
};

// A modal box captioned "Report" with the text (no time stamp), through the platform's message box.
class LogOutputToMessageBox : public LogOutput {
public:
    void write(const char16_t* timeStamp, const char16_t* text) override;
};

// The debugger channel (stderr here): the time stamp, a blank, the text and a line feed.
class LogOutputToDebugString : public LogOutput {
public:
    void write(const char16_t* timeStamp, const char16_t* text) override;
};

// A file in UTF-16LE without byte-order mark: each line is the time stamp, a blank, the text and
// CR LF, handed to the system at once. With append the file is kept and written at its end,
// otherwise it is emptied. A file that cannot be opened makes the output silent.
class LogOutputToFile : public LogOutput {
public:
    LogOutputToFile(const std::u16string& path, bool append);
    void write(const char16_t* timeStamp, const char16_t* text) override;
    bool isOpen() const { return m_file.isOpen(); }

private:
    io::PosixFile m_file;
};

}
