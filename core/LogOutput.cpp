#include "core/LogOutput.h"

#include "core/IOException.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"
#include "platform/NativePath.h"
#include "platform/Utf.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace ruvo::core {

LogOutput::~LogOutput() = default;

void LogOutput::writeReport(const char16_t* timeStamp, const char16_t* text, const char16_t*)
{
    write(timeStamp, text);
}

void LogOutput::writeRepeats(const char16_t* timeStamp, const char16_t* text, const char16_t* countText)
{
    std::u16string line = std::u16string(text) + u' ' + countText;
    write(timeStamp, line.c_str());
}

void LogOutput::writeLeftOut(const char16_t* timeStamp, const char16_t* countText)
{
    write(timeStamp, countText);
}

bool LogOutput::showsMessage() const
{
    return false;
}

void LogOutputToMessageBox::write(const char16_t*, const char16_t* text)
{
    show(text);
}

void LogOutputToMessageBox::writeReport(const char16_t*, const char16_t*, const char16_t* shown)
{
    show(shown);
}

void LogOutputToMessageBox::writeRepeats(const char16_t*, const char16_t* text, const char16_t* countText)
{
    if (m_counts.size() >= LogRecentTextsKept)
        m_counts.clear();
    m_counts[text] = countText;
}

void LogOutputToMessageBox::writeLeftOut(const char16_t*, const char16_t* countText)
{
    m_leftOut = countText;
}

void LogOutputToMessageBox::show(std::u16string shown)
{
    auto count = m_counts.find(shown);
    if (count != m_counts.end()) {
        std::u16string text = count->second;
        m_counts.erase(count);
        shown += u'\n';
        shown += text;
    }
    if (!m_leftOut.empty()) {
        shown += u'\n';
        shown += std::exchange(m_leftOut, std::u16string());
    }
    platform::showMessageBox(platform::utf16ToUtf8(translate("Report")), platform::utf16ToUtf8(shown));
}

void LogOutputToDebugString::write(const char16_t* timeStamp, const char16_t* text)
{
    std::u16string line = std::u16string(timeStamp) + u' ' + text + u'\n';
    platform::writeDebugOutput(platform::utf16ToUtf8(line));
}

namespace {

bool isHighSurrogate(unsigned unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// Reads n bytes at the offset without moving the file's position; false when they cannot be read
// (a file opened for writing only).
bool readAt(const io::PosixFile& file, int64_t offset, void* buffer, size_t n)
{
    ssize_t count;
    do {
        count = ::pread(file.descriptor(), buffer, n, off_t(offset));
    } while (count < 0 && errno == EINTR);
    return count == ssize_t(n);
}

}

LogOutputToFile::LogOutputToFile(const std::u16string& path, bool append, int64_t sizeLimit)
    : m_path(path)
    , m_sizeLimit(sizeLimit)
{
    openFile(append ? io::PosixFile::ModeOpenAlways | io::PosixFile::ModeAppend : io::PosixFile::ModeCreateAlways);
    try {
        m_size = m_file.isOpen() ? m_file.size() : 0;
    } catch (const io::IOException&) {
        m_size = 0;
    }
    if (m_size > 0 && !beginsWithMark())
        startNewFile();
    writeByteOrderMark();
    // A kept file may end inside a line that an earlier run could not finish.
    m_tail = m_size > int64_t(sizeof ByteOrderMark) ? Tail::Unknown : Tail::Whole;
}

void LogOutputToFile::openFile(int disposition)
{
    m_file.open(m_path, io::PosixFile::ModeRead | io::PosixFile::ModeWrite | disposition, io::PosixFile::ShareRead);
    if (!m_file.isOpen())
        m_file.open(m_path, io::PosixFile::ModeWrite | disposition, io::PosixFile::ShareRead);
}

bool LogOutputToFile::beginsWithMark()
{
    char mark[sizeof ByteOrderMark];
    if (m_size < int64_t(sizeof mark))
        return false;
    // A file that cannot be read back is appended to as it is.
    if (!readAt(m_file, 0, mark, sizeof mark))
        return true;
    return mark[0] == ByteOrderMark[0] && mark[1] == ByteOrderMark[1];
}

void LogOutputToFile::writeByteOrderMark()
{
    if (!m_file.isOpen() || m_size >= int64_t(sizeof ByteOrderMark))
        return;
    try {
        // What a write cut short left of it is completed.
        m_file.write(ByteOrderMark + m_size, sizeof ByteOrderMark - size_t(m_size));
        m_size = sizeof ByteOrderMark;
    } catch (const io::IOException&) {
        // The lines still go in; a reader without the mark takes UTF-16LE as the log's own form.
        updateSize();
    }
}

void LogOutputToFile::updateSize()
{
    try {
        m_size = m_file.size();
    } catch (const io::IOException&) {
    }
}

void LogOutputToFile::startNewFile()
{
    std::string native = platform::toNativePath(m_path);
    // A file that cannot be moved keeps its lines and goes on taking them.
    if (std::rename(native.c_str(), (native + ".1").c_str()) != 0)
        return;
    openFile(io::PosixFile::ModeCreateAlways);
    m_size = 0;
    m_tail = Tail::Whole;
    writeByteOrderMark();
}

std::string LogOutputToFile::cutLineEnding()
{
    const std::string lineEnd("\r\0\n\0", 4);
    // The last whole unit: before the cut byte when the length is odd.
    const int64_t unitAt = m_size - 2 - m_size % 2;
    unsigned char unit[2];
    const bool known = unitAt >= int64_t(sizeof ByteOrderMark) && readAt(m_file, unitAt, unit, sizeof unit);
    const unsigned last = known ? unsigned(unit[0]) | unsigned(unit[1]) << 8 : 0;
    // The cut byte is the low byte of a unit: after a high surrogate it becomes a low one.
    if (m_size % 2 != 0)
        return char(isHighSurrogate(last) ? 0xDC : 0x00) + lineEnd;
    if (known && last == u'\n')
        return {};
    if (known && last == u'\r')
        return lineEnd.substr(2);
    if (known && isHighSurrogate(last))
        return std::string("\0\xDC", 2) + lineEnd;
    // Unread, a file kept from before is taken as whole; this run's cut line is ended.
    return known || m_tail == Tail::Cut ? lineEnd : std::string();
}

bool LogOutputToFile::finishCutLine()
{
    if (m_tail == Tail::Whole)
        return true;
    if (m_size > int64_t(sizeof ByteOrderMark)) {
        std::string ending = cutLineEnding();
        try {
            m_file.write(ending.data(), ending.size());
            m_size += int64_t(ending.size());
        } catch (const io::IOException&) {
            updateSize();
            m_tail = Tail::Cut;
            return false;
        }
    }
    m_tail = Tail::Whole;
    return true;
}

void LogOutputToFile::write(const char16_t* timeStamp, const char16_t* text)
{
    m_lastLineWritten = false;
    if (!m_file.isOpen())
        return;
    std::u16string line = std::u16string(timeStamp) + u' ' + text + u"\r\n";
    std::string bytes(line.size() * 2, '\0');
    for (size_t i = 0; i < line.size(); ++i) {
        bytes[2 * i] = char(line[i] & 0xFF);
        bytes[2 * i + 1] = char(line[i] >> 8);
    }
    // A mark that a full disk kept out is written now; half a mark would put every line out of step.
    writeByteOrderMark();
    if (m_size == 1)
        return;
    if (!finishCutLine())
        return;
    // A file with no line yet takes the line whatever its length.
    if (m_size > int64_t(sizeof ByteOrderMark) && m_size + int64_t(bytes.size()) > m_sizeLimit)
        startNewFile();
    if (!m_file.isOpen())
        return;
    try {
        m_file.write(bytes.data(), bytes.size());
        m_size += int64_t(bytes.size());
        m_lastLineWritten = true;
    } catch (const io::IOException&) {
        // Part of the line may have reached the file: it is finished before the next one.
        const int64_t before = m_size;
        updateSize();
        if (m_size != before)
            m_tail = Tail::Cut;
    }
}

}
