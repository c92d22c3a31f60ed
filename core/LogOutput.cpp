#include "core/LogOutput.h"

#include "core/IOException.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"
#include "platform/Utf.h"

namespace ruvo::core {

LogOutput::~LogOutput() = default;

void LogOutputToMessageBox::write(const char16_t*, const char16_t* text)
{
    platform::showMessageBox("Report", platform::utf16ToUtf8(text));
}

void LogOutputToDebugString::write(const char16_t* timeStamp, const char16_t* text)
{
    std::u16string line = std::u16string(timeStamp) + u' ' + text + u'\n';
    platform::writeDebugOutput(platform::utf16ToUtf8(line));
}

LogOutputToFile::LogOutputToFile(const std::u16string& path, bool append)
{
    int mode = io::PosixFile::ModeWrite | (append ? io::PosixFile::ModeOpenAlways | io::PosixFile::ModeAppend : io::PosixFile::ModeCreateAlways);
    m_file.open(path, mode, io::PosixFile::ShareRead);
}

void LogOutputToFile::write(const char16_t* timeStamp, const char16_t* text)
{
    if (!m_file.isOpen())
        return;
    std::u16string line = std::u16string(timeStamp) + u' ' + text + u"\r\n";
    std::string bytes(line.size() * 2, '\0');
    for (size_t i = 0; i < line.size(); ++i) {
        bytes[2 * i] = char(line[i] & 0xFF);
        bytes[2 * i + 1] = char(line[i] >> 8);
    }
    try {
        m_file.write(bytes.data(), bytes.size());
    } catch (const io::IOException&) {
        // A log that cannot be written stays silent.
    }
}

}
