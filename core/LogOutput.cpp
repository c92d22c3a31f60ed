#include "core/LogOutput.h"

#include "core/IOException.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"
#include "platform/NativePath.h"
#include "platform/Utf.h"

#include <cstdio>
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

LogOutputToFile::LogOutputToFile(const std::u16string& path, bool append, int64_t sizeLimit)
    : m_path(path)
    , m_sizeLimit(sizeLimit)
{
    int mode = append ? io::PosixFile::ModeRead | io::PosixFile::ModeWrite | io::PosixFile::ModeOpenAlways | io::PosixFile::ModeAppend
                      : io::PosixFile::ModeWrite | io::PosixFile::ModeCreateAlways;
    m_file.open(path, mode, io::PosixFile::ShareRead);
    try {
        m_size = m_file.isOpen() ? m_file.size() : 0;
    } catch (const io::IOException&) {
        m_size = 0;
    }
    if (m_size > 0 && !holdsMarkedText())
        startNewFile();
    writeByteOrderMarkIfEmpty();
}

bool LogOutputToFile::holdsMarkedText()
{
    if (m_size % 2 != 0)
        return false;
    try {
        char mark[sizeof ByteOrderMark];
        m_file.seek(0, 0);
        m_file.read(mark, sizeof mark);
        m_file.seek(0, 2);
        return mark[0] == ByteOrderMark[0] && mark[1] == ByteOrderMark[1];
    } catch (const io::IOException&) {
        // A file that cannot be read back is appended to as it is.
        return true;
    }
}

void LogOutputToFile::writeByteOrderMarkIfEmpty()
{
    if (!m_file.isOpen() || m_size != 0)
        return;
    try {
        m_file.write(ByteOrderMark, sizeof ByteOrderMark);
        m_size = sizeof ByteOrderMark;
    } catch (const io::IOException&) {
        // The lines still go in; a reader without the mark takes UTF-16LE as the log's own form.
    }
}

void LogOutputToFile::startNewFile()
{
    m_file.close();
    std::string native = platform::toNativePath(m_path);
    // A failed move leaves the full file where it is: emptying it keeps the limit.
    std::rename(native.c_str(), (native + ".1").c_str());
    m_file.open(m_path, io::PosixFile::ModeWrite | io::PosixFile::ModeCreateAlways, io::PosixFile::ShareRead);
    m_size = 0;
    writeByteOrderMarkIfEmpty();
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
    // A file with no line yet takes the line whatever its length.
    if (m_size > int64_t(sizeof ByteOrderMark) && m_size + int64_t(bytes.size()) > m_sizeLimit) {
        startNewFile();
        if (!m_file.isOpen())
            return;
    }
    try {
        m_file.write(bytes.data(), bytes.size());
        m_size += int64_t(bytes.size());
    } catch (const io::IOException&) {
        // A log that cannot be written stays silent; part of the line may have reached the file.
        try {
            m_size = m_file.size();
        } catch (const io::IOException&) {
        }
    }
}

}
