#include "core/LogOutput.h"

#include "core/IOException.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"
#include "platform/NativePath.h"
#include "platform/Utf.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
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

void LogOutput::finish()
{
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

const std::string kLineEnd("\r\0\n\0", 4);

// Appends the text's units in UTF-16LE.
void appendUtf16Le(std::string& bytes, std::u16string_view text)
{
    for (char16_t unit : text) {
        bytes += char(unit & 0xFF);
        bytes += char(unit >> 8);
    }
}

// A whole line in UTF-16LE: the time stamp, a blank, the text, CR LF.
void appendLine(std::string& bytes, std::u16string_view timeStamp, std::u16string_view text)
{
    appendUtf16Le(bytes, timeStamp);
    appendUtf16Le(bytes, u" ");
    appendUtf16Le(bytes, text);
    bytes += kLineEnd;
}

}

namespace {

void (*g_probe)(LogOutputToFile::ProbePoint) = nullptr;

void probe(LogOutputToFile::ProbePoint point)
{
    if (g_probe)
        g_probe(point);
}

}

void LogOutputToFile::setProbe(void (*probe)(ProbePoint point))
{
    g_probe = probe;
}

class LogOutputToFile::LockRelease {
public:
    LockRelease(io::PosixFile& file, const Access& access)
        : m_file(file)
        , m_access(access)
    {
    }
    ~LockRelease()
    {
        if (m_access == Access::Held)
            m_file.unlock();
    }
    LockRelease(const LockRelease&) = delete;
    LockRelease& operator=(const LockRelease&) = delete;

private:
    io::PosixFile& m_file;
    const Access& m_access;
};

LogOutputToFile::LogOutputToFile(const std::u16string& path, bool append, int64_t sizeLimit)
    : m_path(path)
    , m_sizeLimit(sizeLimit)
{
    openFile(append ? io::PosixFile::ModeOpenAlways : io::PosixFile::ModeCreateAlways);
    if (!m_file.isOpen())
        return;
    Access access = takeFileAtPath();
    const LockRelease release(m_file, access);
    checkMark(access);
    // An empty file begins with the mark; what a write cut short left of it is completed.
    const int64_t size = fileSize();
    if (access != Access::Shared && size >= 0 && size < int64_t(sizeof ByteOrderMark))
        writeQuietly(missingBytes(size));
}

LogOutputToFile::~LogOutputToFile()
{
    try {
        finish();
    } catch (...) {
        // An output ends quietly.
    }
}

void LogOutputToFile::openFile(int disposition)
{
    const int atEnd = io::PosixFile::ModeWriteAtEnd | disposition;
    m_file.open(m_path, io::PosixFile::ModeRead | io::PosixFile::ModeWrite | atEnd, io::PosixFile::ShareRead);
    if (!m_file.isOpen())
        m_file.open(m_path, io::PosixFile::ModeWrite | atEnd, io::PosixFile::ShareRead);
}

void LogOutputToFile::followPath()
{
    if (m_file.isFileAt(m_path))
        return;
    io::PosixFile held = std::move(m_file);
    try {
        probe(ProbePoint::BeforeReopen);
        openFile(io::PosixFile::ModeOpenAlways);
    } catch (...) {
        m_file = std::move(held);
        throw;
    }
    if (!m_file.isOpen()) {
        m_file = std::move(held);
        return;
    }
    m_cutAtSize = -1;
    m_markChecked = false;
}

LogOutputToFile::Access LogOutputToFile::takeFileAtPath()
{
    for (int attempt = 0;; ++attempt) {
        followPath();
        switch (m_file.lock(m_waitForLock ? LockTimeoutMs : 0)) {
        case io::PosixFile::LockResult::Unavailable:
            return Access::Alone;
        case io::PosixFile::LockResult::HeldElsewhere:
            m_waitForLock = false;
            // The holder may have moved the file aside while this one waited.
            followPath();
            return Access::Shared;
        case io::PosixFile::LockResult::Taken:
            m_waitForLock = true;
            probe(ProbePoint::LockTaken);
            // Another process may have moved the file aside, or removed it, before this one took
            // the lock.
            if (m_file.isFileAt(m_path))
                return Access::Held;
            m_file.unlock();
            // Should the path go on changing, the line goes to the file at the path as one
            // written without the lock does: never to a file moved aside, which a later move may
            // replace.
            if (attempt == 2) {
                followPath();
                return Access::Shared;
            }
            break;
        }
    }
}

void LogOutputToFile::checkMark(Access& access)
{
    if (m_markChecked || access == Access::Shared)
        return;
    m_markChecked = true;
    const int64_t size = fileSize();
    // The new file at the path, begun by this output or another, is taken as it is.
    if (size > 0 && !beginsWithMark(size) && moveAside(access))
        m_markChecked = true;
}

bool LogOutputToFile::moveAside(Access& access)
{
    if (access == Access::Shared)
        return false;
    probe(ProbePoint::BeforeMove);
    // Only the file that the path names is moved: renaming the path after another writer moved
    // the file held aside would put its new file over the one moved.
    if (!m_file.isFileAt(m_path)) {
        if (access == Access::Held)
            m_file.unlock();
        access = takeFileAtPath();
        return true;
    }
    std::string native = platform::toNativePath(m_path);
    // A file that cannot be moved keeps its lines and goes on taking them.
    if (std::rename(native.c_str(), (native + ".1").c_str()) != 0)
        return false;
    if (access == Access::Held) {
        m_file.unlock();
        access = Access::Shared;
    }
    // The new file at the path, the one another process may already have made.
    access = takeFileAtPath();
    return true;
}

int64_t LogOutputToFile::fileSize()
{
    try {
        return m_file.size();
    } catch (const io::IOException&) {
        return -1;
    }
}

bool LogOutputToFile::beginsWithMark(int64_t size) const
{
    char mark[sizeof ByteOrderMark];
    const size_t length = size_t(std::clamp<int64_t>(size, 0, sizeof mark));
    try {
        if (m_file.readAt(0, mark, length) != length)
            return true;
    } catch (const io::IOException&) {
        // A file that cannot be read back is appended to as it is.
        return true;
    }
    return std::equal(mark, mark + length, ByteOrderMark);
}

std::string LogOutputToFile::missingBytes(int64_t size) const
{
    if (size < int64_t(sizeof ByteOrderMark))
        return std::string(ByteOrderMark + size, sizeof ByteOrderMark - size_t(size));
    if (size == int64_t(sizeof ByteOrderMark))
        return {};
    // The last whole unit: before the cut byte when the length is odd.
    const int64_t unitAt = size - 2 - size % 2;
    unsigned char unit[2];
    bool known = false;
    if (unitAt >= int64_t(sizeof ByteOrderMark)) {
        try {
            known = m_file.readAt(unitAt, unit, sizeof unit) == sizeof unit;
        } catch (const io::IOException&) {
        }
    }
    const unsigned last = known ? unsigned(unit[0]) | unsigned(unit[1]) << 8 : 0;
    // The cut byte is the low byte of a unit: after a high surrogate it becomes a low one.
    if (size % 2 != 0)
        return char(isHighSurrogate(last) ? 0xDC : 0x00) + kLineEnd;
    if (known && last == u'\n')
        return {};
    if (known && last == u'\r')
        return kLineEnd.substr(2);
    if (known && isHighSurrogate(last))
        return std::string("\0\xDC", 2) + kLineEnd;
    if (known)
        return kLineEnd;
    // Unread, the file is taken as whole unless this output's own line was cut there, and
    // nothing has been written after it since.
    return size == m_cutAtSize ? kLineEnd : std::string();
}

void LogOutputToFile::writeQuietly(const std::string& bytes)
{
    if (bytes.empty())
        return;
    try {
        m_file.write(bytes.data(), bytes.size());
    } catch (const io::IOException&) {
    }
}

std::u16string LogOutputToFile::lostLinesText() const
{
    const util::FormatArg count[] = { util::FormatArg(int(std::min<uint64_t>(m_linesLost, INT_MAX))) };
    return util::formatWide(m_lostLinesFormat.c_str(), count, LogMaxTextLength);
}

void LogOutputToFile::write(const char16_t* timeStamp, const char16_t* text)
{
    writeLines(timeStamp, text);
}

void LogOutputToFile::finish()
{
    if (m_linesLost == 0 || !m_file.isOpen())
        return;
    const std::u16string stamp = makeLogTimeStamp(int64_t(std::time(nullptr)));
    // One more wait for the lock, even after an earlier one timed out: its holder may let go.
    m_waitForLock = true;
    writeLines(stamp.c_str(), nullptr);
    if (!m_lastLineWritten)
        platform::writeDebugOutput(platform::utf16ToUtf8(stamp + u' ' + m_path + u": " + lostLinesText() + u'\n'));
    m_linesLost = 0;
}

void LogOutputToFile::writeLines(const char16_t* timeStamp, const char16_t* text)
{
    m_lastLineWritten = false;
    if (!m_file.isOpen())
        return;
    // A line of text not written is counted; the count's own line is not.
    auto lose = [this, text] {
        if (!text)
            return;
        if (m_linesLost++ == 0)
            m_lostLinesFormat = translate("Lines that could not be written to the log here: %d");
    };
    std::string line;
    if (m_linesLost > 0)
        appendLine(line, timeStamp, lostLinesText());
    if (text)
        appendLine(line, timeStamp, text);

    Access access = takeFileAtPath();
    const LockRelease release(m_file, access);
    checkMark(access);
    int64_t size = -1;
    std::string bytes;
    bool moveFailed = false;
    for (int moves = 0;; ++moves) {
        size = fileSize();
        bytes = size >= 0 ? missingBytes(size) : std::string();
        // A file with no line yet takes the line whatever its length.
        const bool pastLimit = size > int64_t(sizeof ByteOrderMark) && size + int64_t(bytes.size() + line.size()) > m_sizeLimit;
        if (!pastLimit || moveFailed || moves == 2 || access == Access::Shared)
            break;
        // The cut line is finished where it stands before the file is moved.
        writeQuietly(bytes);
        moveFailed = !moveAside(access);
    }
    if (access == Access::Held)
        probe(ProbePoint::HeldLock);
    // Without the lock the line may only follow whole lines in the file that the path names, and
    // not far past the limit.
    if (access == Access::Shared
        && (size < int64_t(sizeof ByteOrderMark) || !bytes.empty() || !beginsWithMark(size)
            || size + int64_t(line.size()) > 2 * m_sizeLimit || !m_file.isFileAt(m_path))) {
        lose();
        return;
    }
    // One write: what the file lacks (of the mark, or of a cut line), then the lines.
    bytes += line;
    try {
        m_file.write(bytes.data(), bytes.size());
        m_lastLineWritten = true;
        m_linesLost = 0;
        m_cutAtSize = -1;
    } catch (const io::IOException&) {
        lose();
        // Part of it may have reached the file: the line is finished before the next one.
        const int64_t after = fileSize();
        if (after != size)
            m_cutAtSize = after;
    }
}

}
