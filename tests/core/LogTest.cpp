#include "core/Log.h"
#include "core/LogOutput.h"
#include "platform/MessageBox.h"
#include "platform/Utf.h"
#include "tests/support/core/LogCapture.h"
#include "tests/support/core/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <sys/file.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <iconv.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace ruvo::core;
using tyr::testsupport::readLogFile;
using tyr::testsupport::readWholeFile;
using tyr::testsupport::TempDir;

namespace {

class RecordingOutput : public LogOutput {
public:
    void write(const char16_t* timeStamp, const char16_t* text) override
    {
        stamps.push_back(timeStamp);
        texts.push_back(text);
    }
    std::vector<std::u16string> stamps;
    std::vector<std::u16string> texts;
};

// Records message boxes instead of showing them, for the life of the fixture.
class LogTest : public testing::Test {
protected:
    void SetUp() override
    {
        ruvo::platform::setMessageBoxHandler([this](const std::string& caption, const std::string& text) {
            boxes.push_back(caption + ":" + text);
        });
    }
    void TearDown() override { ruvo::platform::setMessageBoxHandler({}); }

    std::vector<std::string> boxes;
};

// True for "YY-MM-DD hh:mm:ss".
bool isTimeStamp(std::u16string_view text)
{
    std::u16string_view pattern = u"00-00-00 00:00:00";
    if (text.size() != pattern.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        bool digit = text[i] >= u'0' && text[i] <= u'9';
        if (pattern[i] == u'0' ? !digit : text[i] != pattern[i])
            return false;
    }
    return true;
}

bool beginsWithByteOrderMark(const std::string& path)
{
    return readWholeFile(path).starts_with("\xFF\xFE");
}

// Whether the bytes read as UTF-16LE from end to end (iconv, as a reader of the log would).
bool readsAsUtf16(const std::string& bytes)
{
    iconv_t convert = iconv_open("UTF-8", "UTF-16LE");
    if (convert == iconv_t(-1))
        return false;
    std::string in = bytes;
    std::string out(bytes.size() * 2 + 8, '\0');
    char* from = in.data();
    size_t fromLeft = in.size();
    char* to = out.data();
    size_t toLeft = out.size();
    size_t result = iconv(convert, &from, &fromLeft, &to, &toLeft);
    iconv_close(convert);
    return result != size_t(-1) && fromLeft == 0;
}

// While one lives, files may not grow past the given size (a full disk, as a write sees it): a
// write past it is cut there, the next one fails. SIGXFSZ is ignored meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(int64_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_before);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        limit.rlim_cur = rlim_t(bytes);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_before {};
    void (*m_handler)(int) { nullptr };
};

// Runs the work in a child process that keeps its user but gives up the rights that let an
// administrator open any file whatever its mode (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH): the
// file's mode then holds for it, as for any user, wherever the test's folder lies. Whether the
// work answered true.
bool withoutTheRightsOverFileModes(const std::function<bool()>& work)
{
    pid_t child = fork();
    if (child == 0) {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        __user_cap_data_struct rights[_LINUX_CAPABILITY_U32S_3] {};
        bool ok = syscall(SYS_capget, &header, rights) == 0;
        for (int right : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH }) {
            const uint32_t bit = 1u << (right % 32);
            rights[right / 32].effective &= ~bit;
            rights[right / 32].permitted &= ~bit;
            rights[right / 32].inheritable &= ~bit;
        }
        ok = ok && syscall(SYS_capset, &header, rights) == 0 && work();
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}


// While one lives, taking a file's lock fails with the error (EWOULDBLOCK: as if held elsewhere;
// ENOLCK or EOPNOTSUPP: as on a file system without locks).
class InjectedLockError {
public:
    explicit InjectedLockError(int error) { ruvo::io::PosixFile::setLockErrorForTest(error); }
    ~InjectedLockError() { ruvo::io::PosixFile::setLockErrorForTest(0); }
    InjectedLockError(const InjectedLockError&) = delete;
    InjectedLockError& operator=(const InjectedLockError&) = delete;
};

}

TEST_F(LogTest, MessagesReachTheOutputsWhoseThresholdIsAtLeastTheirLevel)
{
    auto recorder = std::make_shared<RecordingOutput>();
    ASSERT_TRUE(addLogOutput(u"Recorder", 3, recorder));
    EXPECT_FALSE(addLogOutput(u"Recorder", 3, recorder));

    log(2, u"error %d", 2);
    log(3, u"warning %s", u"three");
    log(4, u"info");
    EXPECT_EQ(recorder->texts, (std::vector<std::u16string> { u"error 2", u"warning three" }));
    EXPECT_EQ(boxes, (std::vector<std::string> { "Report:error 2" }));

    EXPECT_TRUE(setLogOutputLevel(u"MessageBox", 3));
    EXPECT_EQ(getLogOutputLevel(u"MessageBox"), 3);
    log(3, u"now boxed");
    EXPECT_EQ(boxes.back(), "Report:now boxed");
    EXPECT_FALSE(setLogOutputLevel(u"messagebox", 4)); // names are case-sensitive
    EXPECT_EQ(getLogOutputLevel(u"Missing"), -1);

    EXPECT_TRUE(setLogOutputLevel(u"Recorder", 6));
    log(6, u"%s", std::u16string(3000, u'x'));
    EXPECT_EQ(recorder->texts.back().size(), 2047u);
    // A stamp has the form YY-MM-DD hh:mm:ss.
    EXPECT_TRUE(isTimeStamp(recorder->stamps.back()));
}

TEST_F(LogTest, FileOutputWritesUtf16LinesAndAppendsAcrossRuns)
{
    TempDir dir;
    std::u16string path = dir.wideFile("user.log");
    ASSERT_TRUE(addLogFileOutput(u"UserLog", 3, path, true));
    EXPECT_FALSE(addLogFileOutput(u"DebugString", 3, dir.wideFile("second.log"), true));
    EXPECT_TRUE(readWholeFile(dir.file("second.log")).empty());
    log(3, u"\x30BB\x30FC\x30D6 %d", 1);

    // A new file begins with the byte-order mark.
    EXPECT_TRUE(beginsWithByteOrderMark(dir.file("user.log")));
    std::u16string text = readLogFile(dir.file("user.log"));
    ASSERT_EQ(text.size(), 17u + 8u);
    EXPECT_TRUE(isTimeStamp(std::u16string_view(text).substr(0, 17)));
    EXPECT_EQ(text.substr(17), u" \x30BB\x30FC\x30D6 1\r\n");

    // A second run appending (no second mark), then a run that starts afresh.
    LogOutputToFile(path, true).write(u"13-12-05 09:07:03", u"second run");
    EXPECT_EQ(readLogFile(dir.file("user.log")), text + u"13-12-05 09:07:03 second run\r\n");
    LogOutputToFile(path, false).write(u"", u"fresh");
    EXPECT_TRUE(beginsWithByteOrderMark(dir.file("user.log")));
    EXPECT_EQ(readLogFile(dir.file("user.log")), u" fresh\r\n");


    LogOutputToFile unopenable(dir.wideFile("no/such/folder/x.log"), true);
    EXPECT_FALSE(unopenable.isOpen());
    unopenable.write(u"", u"ignored");
}

namespace {

// Bytes of log files: the mark, a line "old" of a file kept from before, a line end, and the line
// "new" as written with an empty time stamp.
const std::string kMark = "\xFF\xFE";
const std::string kOld = std::string("o\0l\0d\0\r\0\n\0", 10);
const std::string kLineEnd = std::string("\r\0\n\0", 4);
const std::string kNew = std::string(" \0n\0e\0w\0", 8) + kLineEnd;

}

// A kept file is appended to only when it begins with the mark: any other would read as garbage
// past its new lines. It is moved aside, as at the size limit (over an older moved file), and the
// new one begins with the mark. What a cut first write left of the mark is completed, and the older
// file kept. A marked file that an earlier run left ending inside a line (a
// unit cut in half, a lone high surrogate, no line end) has that line finished first, so that the
// whole file still reads as UTF-16LE.
TEST(Log, KeptFileWithoutTheMarkIsMovedAsideAndACutLineIsFinished)
{
    const std::string xUnit("x\0", 2);
    const std::string highSurrogate = "\x42\xD8";
    struct Case {
        const char* name;
        std::string before;
        std::string after; // the file then
        std::string movedAside; // "user.log.1" then
    };
    const Case cases[] = {
        { "without the mark", kOld, kMark + kNew, kOld },
        { "without the mark, odd length", "o", kMark + kNew, "o" },
        { "just the mark's first byte", "\xFF", kMark + kNew, "earlier" },
        { "a byte that is not the mark's", "\xFE", kMark + kNew, "\xFE" },
        { "empty", "", kMark + kNew, "earlier" },
        { "marked", kMark + kOld, kMark + kOld + kNew, "earlier" },
        { "just the mark", kMark, kMark + kNew, "earlier" },
        { "marked, cut inside a unit", kMark + kOld + "x", kMark + kOld + xUnit + kLineEnd + kNew, "earlier" },
        { "marked, cut after a unit", kMark + kOld + xUnit, kMark + kOld + xUnit + kLineEnd + kNew, "earlier" },
        { "marked, cut after a high surrogate", kMark + kOld + highSurrogate,
            kMark + kOld + highSurrogate + std::string("\0\xDC", 2) + kLineEnd + kNew, "earlier" },
        { "marked, cut inside a low surrogate", kMark + kOld + highSurrogate + "\x9F",
            kMark + kOld + highSurrogate + "\x9F\xDC" + kLineEnd + kNew, "earlier" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        tyr::testsupport::writeWholeFile(dir.file("user.log"), c.before);
        tyr::testsupport::writeWholeFile(dir.file("user.log.1"), "earlier");
        LogOutputToFile file(dir.wideFile("user.log"), true);
        file.write(u"", u"new");
        EXPECT_TRUE(file.lastLineWritten());
        EXPECT_EQ(readWholeFile(dir.file("user.log")), c.after);
        EXPECT_TRUE(readsAsUtf16(readWholeFile(dir.file("user.log"))));
        EXPECT_EQ(readWholeFile(dir.file("user.log.1")), c.movedAside);
    }
}

// A write cut short by the file size limit (as by a full disk), at an odd byte or inside a
// surrogate pair, fails; the next line finishes the cut one, and the file reads as UTF-16LE: the
// lines before and after it whole. The line after says how many lines were lost before it.
TEST(Log, ALineCutShortLeavesTheLinesAfterItReadable)
{
    // " ab", U+20B9F as a surrogate pair, CR LF: 14 bytes.
    const std::u16string text = u"ab\U00020B9F";
    struct Case {
        const char* name;
        int64_t cutAt; // bytes of the line that reach the file
        std::u16string cutLine; // the cut line as it then reads
        int lines; // lines written while the disk is full
    };
    const Case cases[] = {
        { "inside a unit", 3, u" a\r\n", 1 },
        { "between the units of a pair", 8, u" ab\U00020800\r\n", 1 },
        { "inside the low surrogate", 9, u" ab\U0002089F\r\n", 1 },
        { "inside its line end", 12, u" ab\U00020B9F\r\n", 1 },
        { "inside a unit, then two lines that find no room", 3, u" a\r\n", 3 },
        { "nothing of three lines", 0, u"", 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        LogOutputToFile file(dir.wideFile("user.log"), true);
        file.write(u"", u"before");
        {
            FileSizeLimit limit(int64_t(readWholeFile(dir.file("user.log")).size()) + c.cutAt);
            for (int i = 0; i < c.lines; ++i) {
                file.write(u"", text.c_str());
                EXPECT_FALSE(file.lastLineWritten());
            }
        }
        EXPECT_EQ(file.linesLost(), uint64_t(c.lines));
        file.write(u"", u"after");
        EXPECT_TRUE(file.lastLineWritten());
        EXPECT_EQ(file.linesLost(), 0u);
        std::string bytes = readWholeFile(dir.file("user.log"));
        EXPECT_TRUE(readsAsUtf16(bytes));
        const std::u16string lost = u" Lines that could not be written to the log here: " + std::u16string(1, char16_t(u'0' + c.lines)) + u"\r\n";
        EXPECT_EQ(readLogFile(dir.file("user.log")), u" before\r\n" + c.cutLine + lost + u" after\r\n");
    }
}

// A user.log that may be written but not read (opened for reading too, it would not open) is
// appended to; a cut line it ends with is evened with one pad byte, as it cannot be read back.
TEST(Log, AFileThatMayBeWrittenButNotReadIsAppendedTo)
{
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        { "marked", kMark + kOld, kMark + kOld + kNew },
        { "cut inside a unit", kMark + kOld + "x", kMark + kOld + std::string("x\0", 2) + kLineEnd + kNew },
        { "empty", "", kMark + kNew },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        tyr::testsupport::writeWholeFile(dir.file("user.log"), c.before);
        using std::filesystem::perms;
        std::filesystem::permissions(dir.file("user.log"), perms::owner_write);
        EXPECT_TRUE(withoutTheRightsOverFileModes([&dir] {
            // The case is a file this process cannot read.
            const int readable = ::open(dir.file("user.log").c_str(), O_RDONLY | O_CLOEXEC);
            if (readable >= 0) {
                ::close(readable);
                return false;
            }
            LogOutputToFile file(dir.wideFile("user.log"), true);
            file.write(u"", u"new");
            return file.isOpen() && file.lastLineWritten();
        }));
        std::filesystem::permissions(dir.file("user.log"), perms::owner_read | perms::owner_write);
        EXPECT_EQ(readWholeFile(dir.file("user.log")), c.after);
    }
}

// A file at its size limit that cannot be moved aside (a folder holds the name "user.log.1")
// keeps its lines and takes the next ones past the limit; once the move works, it is moved.
TEST(Log, AFileThatCannotBeMovedKeepsItsLines)
{
    TempDir dir;
    std::filesystem::create_directories(dir.file("user.log.1/kept"));
    auto line = [](char16_t n) { return u"13-12-05 09:07:03 line " + std::u16string(1, n) + u"\r\n"; };
    // Two lines of 52 bytes fit in 120 with the mark, three do not.
    LogOutputToFile file(dir.wideFile("user.log"), true, 120);
    for (char16_t n : std::u16string_view(u"123"))
        file.write(u"13-12-05 09:07:03", (u"line " + std::u16string(1, n)).c_str());
    EXPECT_TRUE(file.lastLineWritten());
    EXPECT_EQ(readLogFile(dir.file("user.log")), line(u'1') + line(u'2') + line(u'3'));
    std::filesystem::remove_all(dir.file("user.log.1"));
    file.write(u"13-12-05 09:07:03", u"line 4");
    EXPECT_EQ(readLogFile(dir.file("user.log.1")), line(u'1') + line(u'2') + line(u'3'));
    EXPECT_EQ(readLogFile(dir.file("user.log")), line(u'4'));
}

// Two outputs of one file (two starts of the game) write by turns: each line lands at the file's
// end, after the other's, and a line that one of them could not finish is finished once, by
// whichever writes next; the one whose line it was then tells of its loss.
TEST(Log, TwoWritersOfOneFileKeepEachOthersLines)
{
    TempDir dir;
    LogOutputToFile first(dir.wideFile("user.log"), true);
    LogOutputToFile second(dir.wideFile("user.log"), true);
    first.write(u"", u"1a");
    second.write(u"", u"2a");
    first.write(u"", u"1b");
    {
        // " 2" and half of "b" reach the file.
        FileSizeLimit limit(int64_t(readWholeFile(dir.file("user.log")).size()) + 5);
        second.write(u"", u"2b");
    }
    first.write(u"", u"1c");
    second.write(u"", u"2c");
    const std::string bytes = readWholeFile(dir.file("user.log"));
    EXPECT_TRUE(bytes.starts_with(kMark));
    EXPECT_TRUE(readsAsUtf16(bytes));
    EXPECT_EQ(readLogFile(dir.file("user.log")),
        u" 1a\r\n 2a\r\n 1b\r\n 2b\r\n 1c\r\n Lines that could not be written to the log here: 1\r\n 2c\r\n");
}

namespace {

// The lines of a log file's text, without their CR LF; a last line without one is kept as it is.
std::vector<std::u16string> logLines(const std::u16string& text)
{
    std::vector<std::u16string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find(u"\r\n", at)) != std::u16string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    if (at < text.size())
        lines.push_back(text.substr(at));
    return lines;
}

}

namespace {

// Forks a child for each number that starts its work once all are forked, and ends with 0 when the
// work answers true; the children's ids (fewer when a fork failed).
std::vector<pid_t> forkTogether(int count, const std::function<bool(int)>& work)
{
    int start[2];
    if (pipe(start) != 0)
        return {};
    std::vector<pid_t> children;
    for (int number = 0; number < count; ++number) {
        const pid_t child = fork();
        if (child < 0)
            break;
        if (child == 0) {
            // All begin when the parent closes the pipe.
            ::close(start[1]);
            char go;
            while (::read(start[0], &go, 1) < 0 && errno == EINTR) {
            }
            _exit(work(number) ? 0 : 1);
        }
        children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);
    return children;
}

}

// Two processes that log into one file at once, each ready to move it aside at the size limit:
// every line of both is whole and in place, once, in the file or the one moved aside (so the file
// was moved once), and both files read as UTF-16LE.
TEST(Log, TwoProcessesLoggingAtOnceLoseNoLine)
{
    TempDir dir;
    constexpr int kLines = 300;
    const std::u16string stamp = u"13-12-05 09:07:03";
    auto text = [](int process, int line) {
        return u"p" + std::u16string(1, char16_t(u'0' + process)) + u" " + ruvo::platform::utf8ToUtf16(std::to_string(line));
    };
    // About two thirds of all the lines.
    constexpr int64_t kLimit = 2 * kLines * 50 * 2 / 3;
    const std::vector<pid_t> children = forkTogether(2, [&](int process) {
        LogOutputToFile file(dir.wideFile("user.log"), true, kLimit);
        bool written = true;
        for (int line = 0; line < kLines; ++line) {
            file.write(stamp.c_str(), text(process, line).c_str());
            written = written && file.lastLineWritten();
        }
        return written;
    });
    ASSERT_EQ(children.size(), 2u);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    std::vector<std::u16string> lines;
    for (const char* name : { "user.log.1", "user.log" }) {
        const std::string bytes = readWholeFile(dir.file(name));
        EXPECT_TRUE(bytes.starts_with(kMark)) << name;
        EXPECT_TRUE(readsAsUtf16(bytes)) << name;
        EXPECT_LE(int64_t(bytes.size()), kLimit) << name;
        for (std::u16string& line : logLines(readLogFile(dir.file(name))))
            lines.push_back(std::move(line));
    }
    // Each process's lines in its order.
    int next[2] = { 0, 0 };
    for (const std::u16string& line : lines) {
        const int process = line.size() > 19 ? line[19] - u'0' : -1;
        ASSERT_TRUE(process == 0 || process == 1) << ruvo::platform::utf16ToUtf8(line);
        EXPECT_EQ(line, stamp + u" " + text(process, next[process]));
        ++next[process];
    }
    EXPECT_EQ(next[0], kLines);
    EXPECT_EQ(next[1], kLines);
}

// While another process holds the file's lock, a line goes without it only after whole lines:
// it adds no mark, finishes no cut line and stays within twice the size limit; a line that may not
// go is counted as lost. Once the lock is free the next line repairs the file and tells the count.
TEST(Log, WithoutTheLockALineOnlyFollowsWholeLines)
{
    const std::string xUnit("x\0", 2);
    struct Case {
        const char* name;
        std::string before;
        int64_t limit;
        std::string whileHeld; // the file after a line written while the lock is held elsewhere
    };
    const std::string kOlds = kMark + kOld + kOld + kOld; // 32 bytes
    const Case cases[] = {
        { "whole", kMark + kOld, 4096, kMark + kOld + kNew },
        { "just the mark", kMark, 4096, kMark + kNew },
        { "past the limit", kOlds, 24, kOlds + kNew },
        { "empty", "", 4096, "" },
        { "half a mark", "\xFF", 4096, "\xFF" },
        { "without the mark", kOld, 4096, kOld },
        { "cut inside a unit", kMark + kOld + "x", 4096, kMark + kOld + "x" },
        { "cut after a unit", kMark + kOld + xUnit, 4096, kMark + kOld + xUnit },
        { "the line would pass twice the limit", kOlds, 18, kOlds },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        tyr::testsupport::writeWholeFile(dir.file("user.log"), c.before);
        std::optional<LogOutputToFile> file;
        {
            const InjectedLockError heldElsewhere(EWOULDBLOCK);
            file.emplace(dir.wideFile("user.log"), true, c.limit);
            file->write(u"", u"new");
        }
        const bool written = c.whileHeld != c.before;
        EXPECT_EQ(file->lastLineWritten(), written);
        EXPECT_EQ(file->linesLost(), written ? 0u : 1u);
        EXPECT_EQ(readWholeFile(dir.file("user.log")), c.whileHeld);
        EXPECT_FALSE(std::filesystem::exists(dir.file("user.log.1")));

        // The lock free again, the next line repairs the file (or moves it aside) first.
        file->write(u"", u"later");
        EXPECT_TRUE(file->lastLineWritten());
        const std::u16string text = readLogFile(dir.file("user.log"));
        const std::u16string tail = (written ? u"" : u" Lines that could not be written to the log here: 1\r\n") + std::u16string(u" later\r\n");
        EXPECT_TRUE(text.ends_with(tail)) << ruvo::platform::utf16ToUtf8(text);
        EXPECT_TRUE(beginsWithByteOrderMark(dir.file("user.log")));
        EXPECT_TRUE(readsAsUtf16(readWholeFile(dir.file("user.log"))));
    }
}

namespace {

// A child process that holds the lock of the file at a path until told to let go; told to, it
// moves the file aside first, as a holder of the lock does at the size limit.
class LockHolder {
public:
    explicit LockHolder(const std::string& path)
    {
        int toChild[2];
        int toParent[2];
        if (pipe(toChild) != 0 || pipe(toParent) != 0)
            return;
        m_child = fork();
        if (m_child == 0) {
            ::close(toChild[1]);
            ::close(toParent[0]);
            const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            const bool locked = fd >= 0 && flock(fd, LOCK_EX) == 0;
            char answer = locked ? 'y' : 'n';
            for (char order; locked && ::write(toParent[1], &answer, 1) == 1 && ::read(toChild[0], &order, 1) == 1;) {
                if (order == 'q')
                    break;
                // 'm': moved aside, still locked.
                answer = std::rename(path.c_str(), (path + ".1").c_str()) == 0 ? 'y' : 'n';
            }
            _exit(locked ? 0 : 1);
        }
        ::close(toChild[0]);
        ::close(toParent[1]);
        m_orders = toChild[1];
        m_answers = toParent[0];
        m_holding = answer();
    }
    ~LockHolder()
    {
        char quit = 'q';
        if (m_orders >= 0 && ::write(m_orders, &quit, 1) != 1)
            kill(m_child, SIGKILL);
        if (m_child > 0)
            waitpid(m_child, nullptr, 0);
        for (int fd : { m_orders, m_answers })
            if (fd >= 0)
                ::close(fd);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool holding() const { return m_holding; }
    bool moveAside()
    {
        char order = 'm';
        return ::write(m_orders, &order, 1) == 1 && answer();
    }

private:
    bool answer()
    {
        char answer = 'n';
        return ::read(m_answers, &answer, 1) == 1 && answer == 'y';
    }

    pid_t m_child { -1 };
    int m_orders { -1 };
    int m_answers { -1 };
    bool m_holding { false };
};

std::u16string numbered(std::u16string_view text, int n)
{
    return std::u16string(text) + ruvo::platform::utf8ToUtf16(std::to_string(n));
}

}

// A game whose log's lock another process holds, at the size limit: the game does not move the
// file (only the holder may), so nothing of the older file is lost; its lines go to the end of
// the file that the path names, whole and once, and it waits for the lock once, not once a line.
// When the holder has moved the file aside and another start has begun a new one, the game's
// lines follow the path into it.
TEST(Log, ALockHeldElsewhereCostsOneWaitAndLosesNoLine)
{
    TempDir dir;
    constexpr int64_t kLimit = 4096;
    const std::u16string stamp = u"13-12-05 09:07:03";
    std::string older = kMark;
    std::u16string olderText;
    while (older.size() + kOld.size() < kLimit - 60) {
        older += kOld;
        olderText += u"old\r\n";
    }
    tyr::testsupport::writeWholeFile(dir.file("user.log"), older);
    LockHolder holder(dir.file("user.log"));
    ASSERT_TRUE(holder.holding());

    const auto start = std::chrono::steady_clock::now();
    LogOutputToFile game(dir.wideFile("user.log"), true, kLimit);
    std::u16string intoOlder;
    for (int n = 0; n < 10; ++n) {
        game.write(stamp.c_str(), numbered(u"game ", n).c_str());
        EXPECT_TRUE(game.lastLineWritten()) << n;
        intoOlder += stamp + u" " + numbered(u"game ", n) + u"\r\n";
    }
    ASSERT_TRUE(holder.moveAside());
    LogOutputToFile second(dir.wideFile("user.log"), true, kLimit);
    second.write(stamp.c_str(), u"second start");
    std::u16string intoNew = stamp + u" second start\r\n";
    for (int n = 10; n < 20; ++n) {
        game.write(stamp.c_str(), numbered(u"game ", n).c_str());
        EXPECT_TRUE(game.lastLineWritten()) << n;
        intoNew += stamp + u" " + numbered(u"game ", n) + u"\r\n";
    }
    const auto took = std::chrono::steady_clock::now() - start;
    // One wait is LockTimeoutMs; a wait a line would be twenty.
    EXPECT_LT(took, std::chrono::milliseconds(10 * LogOutputToFile::LockTimeoutMs));

    const std::string moved = readWholeFile(dir.file("user.log.1"));
    EXPECT_TRUE(moved.starts_with(older));
    EXPECT_TRUE(readsAsUtf16(moved));
    EXPECT_EQ(readLogFile(dir.file("user.log.1")), olderText + intoOlder);
    EXPECT_LE(int64_t(moved.size()), 2 * kLimit);
    EXPECT_TRUE(readsAsUtf16(readWholeFile(dir.file("user.log"))));
    EXPECT_EQ(readLogFile(dir.file("user.log")), intoNew);
}

namespace {

void stopThisProcess(LogOutputToFile::ProbePoint point)
{
    if (point == LogOutputToFile::ProbePoint::HeldLock)
        raise(SIGSTOP);
}

}

// Four processes log into one file with a small limit, and one of them is stopped as it holds the
// lock, having looked at the file: the others go on without the lock and end. Every file reads as
// UTF-16LE from its mark, no line is cut, none is there twice, and each process's lines keep their
// order.
TEST(Log, FourWritersOneStoppedAsItHoldsTheLockDamageNoLine)
{
    TempDir dir;
    constexpr int kWriters = 4;
    constexpr int kLines = 400;
    constexpr int kStopAtLine = 100;
    constexpr int64_t kLimit = 64 * 1024;
    const std::u16string stamp = u"13-12-05 09:07:03";
    const std::u16string padding(40, u'.');
    auto text = [&padding](int writer, int line) {
        return u"w" + std::u16string(1, char16_t(u'0' + writer)) + u" " + ruvo::platform::utf8ToUtf16(std::to_string(line)) + u" " + padding;
    };
    const std::vector<pid_t> children = forkTogether(kWriters, [&](int writer) {
        LogOutputToFile file(dir.wideFile("user.log"), true, kLimit);
        for (int line = 0; line < kLines; ++line) {
            // The first writer stops at its line as it holds the lock.
            LogOutputToFile::setProbe(writer == 0 && line == kStopAtLine ? stopThisProcess : nullptr);
            file.write(stamp.c_str(), text(writer, line).c_str());
        }
        return true;
    });
    ASSERT_EQ(children.size(), size_t(kWriters));
    int status = 0;
    ASSERT_EQ(waitpid(children[0], &status, WUNTRACED), children[0]);
    ASSERT_TRUE(WIFSTOPPED(status));
    // The others write all their lines meanwhile: they wait for the lock once, not once a line
    // (which would take them minutes).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int running = kWriters - 1;
    while (running > 0 && std::chrono::steady_clock::now() < deadline) {
        const pid_t ended = waitpid(-1, &status, WNOHANG);
        if (ended > 0) {
            EXPECT_NE(ended, children[0]);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            --running;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    EXPECT_EQ(running, 0);
    kill(children[0], SIGCONT);
    for (int left = running + 1; left > 0; --left) {
        ASSERT_GT(waitpid(-1, &status, 0), 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    int next[kWriters] = {};
    size_t seen = 0;
    for (const char* name : { "user.log.1", "user.log" }) {
        if (!std::filesystem::exists(dir.file(name)))
            continue;
        const std::string bytes = readWholeFile(dir.file(name));
        EXPECT_TRUE(bytes.starts_with(kMark)) << name;
        EXPECT_TRUE(readsAsUtf16(bytes)) << name;
        // Lines that looked at the file at once may each add theirs past twice the limit.
        EXPECT_LE(int64_t(bytes.size()), 2 * kLimit + kWriters * 200) << name;
        const std::u16string whole = readLogFile(dir.file(name));
        EXPECT_TRUE(whole.ends_with(u"\r\n")) << name;
        for (const std::u16string& line : logLines(whole)) {
            const std::u16string rest = line.substr(std::min(line.size(), stamp.size() + 1));
            // A count of lost lines that a writer tells as it ends has the time of that.
            if (rest.starts_with(u"Lines that could not be written to the log here: "))
                continue;
            ASSERT_TRUE(line.starts_with(stamp + u" ")) << ruvo::platform::utf16ToUtf8(line);
            const int writer = rest.size() > 1 && rest[0] == u'w' ? rest[1] - u'0' : -1;
            ASSERT_TRUE(writer >= 0 && writer < kWriters) << ruvo::platform::utf16ToUtf8(line);
            // Lines of a file moved aside twice are gone; the rest come in order, once each.
            const int number = std::stoi(ruvo::platform::utf16ToUtf8(rest.substr(3)));
            EXPECT_GE(number, next[writer]) << ruvo::platform::utf16ToUtf8(line);
            EXPECT_EQ(rest, text(writer, number));
            next[writer] = number + 1;
            ++seen;
        }
    }
    EXPECT_GT(seen, size_t(kLines));
    // The stopped writer's last lines came after the others were done.
    EXPECT_EQ(next[0], kLines);
}

// A write that fails while it holds the file's lock (no memory, say) lets go of the lock.
TEST(Log, AFailureWhileTheLockIsHeldLetsGoOfIt)
{
    TempDir dir;
    LogOutputToFile file(dir.wideFile("user.log"), true);
    LogOutputToFile::setProbe([](LogOutputToFile::ProbePoint point) {
        if (point == LogOutputToFile::ProbePoint::HeldLock)
            throw std::bad_alloc();
    });
    EXPECT_THROW(file.write(u"", u"new"), std::bad_alloc);
    LogOutputToFile::setProbe(nullptr);
    ruvo::io::PosixFile other;
    other.open(dir.wideFile("user.log"), ruvo::io::PosixFile::ModeRead | ruvo::io::PosixFile::ModeOpenExisting);
    EXPECT_EQ(other.lock(0), ruvo::io::PosixFile::LockResult::Taken);
    other.unlock();
    file.write(u"", u"after");
    EXPECT_TRUE(file.lastLineWritten());
}

namespace {

// While one lives, a write calls the probe at its points (see LogOutputToFile::ProbePoint).
class WriteProbe {
public:
    explicit WriteProbe(void (*probe)(LogOutputToFile::ProbePoint)) { LogOutputToFile::setProbe(probe); }
    ~WriteProbe() { LogOutputToFile::setProbe(nullptr); }
    WriteProbe(const WriteProbe&) = delete;
    WriteProbe& operator=(const WriteProbe&) = delete;
};

// What the probe below acts on: the log's path, the point, and how many times it still acts.
std::string g_probedLog;
LogOutputToFile::ProbePoint g_probeAt;
int g_probeActs = 0;

// Writes the line "new" while, the given number of times at the point, another writer moves the log
// aside, as at the size limit, and begins a new one at the path with a line of its own. Whether
// the line was written.
bool writeAsOthersMoveTheLog(LogOutputToFile& file, const std::string& path, LogOutputToFile::ProbePoint at, int times)
{
    g_probedLog = path;
    g_probeAt = at;
    g_probeActs = times;
    const WriteProbe probe([](LogOutputToFile::ProbePoint point) {
        if (point == g_probeAt && g_probeActs > 0) {
            --g_probeActs;
            std::rename(g_probedLog.c_str(), (g_probedLog + ".1").c_str());
            tyr::testsupport::writeWholeFile(g_probedLog, kMark + kOld);
        }
    });
    file.write(u"", u"new");
    EXPECT_EQ(g_probeActs, 0);
    return file.lastLineWritten();
}

}

// Should the path name another file each time the lock is taken (others moving the file aside
// again and again), the line goes to the file that the path names, never to one moved aside,
// which the next move would put out of reach.
TEST(Log, ALineUnderTheLockGoesOnlyToTheFileThatThePathNames)
{
    TempDir dir;
    tyr::testsupport::writeWholeFile(dir.file("user.log"), kMark + kOld);
    LogOutputToFile file(dir.wideFile("user.log"), true);
    EXPECT_TRUE(writeAsOthersMoveTheLog(file, dir.file("user.log"), LogOutputToFile::ProbePoint::LockTaken, 3));
    EXPECT_EQ(readWholeFile(dir.file("user.log")), kMark + kOld + kNew);
    EXPECT_EQ(readWholeFile(dir.file("user.log.1")), kMark + kOld);
}

// Without file locks, another writer may move the file aside just before this one would: this one
// then leaves both files as they are (renaming the path would put the other's new file over the
// older one) and writes its line into the new file.
TEST(Log, AFileMovedAsideByAnotherIsNotMovedAgain)
{
    TempDir dir;
    constexpr int64_t kLimit = 4096;
    std::string older = kMark;
    while (older.size() + kOld.size() < kLimit)
        older += kOld;
    tyr::testsupport::writeWholeFile(dir.file("user.log"), older);
    const InjectedLockError noLocks(ENOLCK);
    LogOutputToFile file(dir.wideFile("user.log"), true, kLimit);
    EXPECT_TRUE(writeAsOthersMoveTheLog(file, dir.file("user.log"), LogOutputToFile::ProbePoint::BeforeMove, 1));
    EXPECT_EQ(readWholeFile(dir.file("user.log.1")), older);
    EXPECT_EQ(readWholeFile(dir.file("user.log")), kMark + kOld + kNew);
}

// A failure as the output opens the path again (no memory, say) leaves it the file it held: the
// next line follows the path.
TEST(Log, AFailureAsThePathIsOpenedAgainKeepsTheFileHeld)
{
    TempDir dir;
    LogOutputToFile file(dir.wideFile("user.log"), true);
    file.write(u"", u"old");
    std::rename(dir.file("user.log").c_str(), dir.file("user.log.1").c_str());
    {
        const WriteProbe probe([](LogOutputToFile::ProbePoint point) {
            if (point == LogOutputToFile::ProbePoint::BeforeReopen)
                throw std::bad_alloc();
        });
        EXPECT_THROW(file.write(u"", u"new"), std::bad_alloc);
    }
    EXPECT_TRUE(file.isOpen());
    file.write(u"", u"after");
    EXPECT_TRUE(file.lastLineWritten());
    EXPECT_EQ(readLogFile(dir.file("user.log")), u" after\r\n");
}

// Lines lost while another process holds the lock (they may not follow a cut line) are told when
// the output ends, finished or destroyed: in the file when the lock is free by then, else on
// stderr with the file's path. The file then holds nothing it may not.
TEST(Log, LostLinesAreToldWhenTheOutputEnds)
{
    struct Case {
        const char* name;
        bool holderLetsGo;
        bool destroyed; // else finished
    };
    const Case cases[] = {
        { "the lock free at the end, destroyed", true, true },
        { "the lock free at the end, finished", true, false },
        { "the lock still held at the end", false, false },
    };
    const std::u16string told = u"Lines that could not be written to the log here: 3";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string cut = kMark + kOld + "x";
        tyr::testsupport::writeWholeFile(dir.file("user.log"), cut);
        std::optional<LockHolder> holder(std::in_place, dir.file("user.log"));
        ASSERT_TRUE(holder->holding());
        std::optional<LogOutputToFile> file(std::in_place, dir.wideFile("user.log"), true);
        for (int n = 0; n < 3; ++n)
            file->write(u"", numbered(u"lost ", n).c_str());
        EXPECT_EQ(file->linesLost(), 3u);
        EXPECT_EQ(readWholeFile(dir.file("user.log")), cut);
        if (c.holderLetsGo)
            holder.reset();
        testing::internal::CaptureStderr();
        if (c.destroyed)
            file.reset();
        else
            file->finish();
        const std::string stderrText = testing::internal::GetCapturedStderr();
        const std::u16string text = readLogFile(dir.file("user.log"));
        if (c.holderLetsGo) {
            EXPECT_TRUE(text.ends_with(u" " + told + u"\r\n")) << ruvo::platform::utf16ToUtf8(text);
            EXPECT_TRUE(isTimeStamp(text.substr(text.size() - told.size() - 3 - 17, 17))) << ruvo::platform::utf16ToUtf8(text);
            EXPECT_TRUE(readsAsUtf16(readWholeFile(dir.file("user.log"))));
            EXPECT_EQ(stderrText, "");
        } else {
            EXPECT_EQ(readWholeFile(dir.file("user.log")), cut);
            EXPECT_NE(stderrText.find(dir.file("user.log") + ": " + ruvo::platform::utf16ToUtf8(told) + "\n"), std::string::npos)
                << stderrText;
        }
        if (file) {
            EXPECT_EQ(file->linesLost(), 0u);
            // Told once.
            testing::internal::CaptureStderr();
            file.reset();
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        }
    }
}

TEST(Log, TimeStampsAreLocalTwoDigitFields)
{
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(makeLogTimeStamp(1386234423), u"13-12-05 09:07:03");
    EXPECT_EQ(makeLogTimeStamp(INT64_MAX), u"");
}

TEST(Log, LogLevelOptionHasNameColonLevel)
{
    struct Case { std::u16string argument; bool ok; std::u16string name; int level; } cases[] = {
        { u"UserLog:4", true, u"UserLog", 4 },
        { u"MessageBox:1", true, u"MessageBox", 1 },
        { u"UserLog:7", false, u"", 0 },
        { u"UserLog:0", false, u"", 0 },
        { u"UserLog", false, u"", 0 },
        { u":3", false, u"", 0 },
        { u"UserLog:34", false, u"", 0 },
    };
    for (const auto& c : cases) {
        std::u16string name;
        int level = 0;
        EXPECT_EQ(parseLogLevelOption(c.argument, name, level), c.ok);
        if (c.ok) {
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(level, c.level);
        }
    }
}

TEST_F(LogTest, TheSameReportWithinTheWindowIsShownOnceAndCounted)
{
    auto collapsing = std::make_shared<RecordingOutput>();
    ASSERT_TRUE(addLogOutput(u"Collapsing", 3, collapsing, LogRepeats::Collapsed));
    auto everyLine = std::make_shared<RecordingOutput>();
    ASSERT_TRUE(addLogOutput(u"EveryLine", 3, everyLine));
    std::chrono::milliseconds previous = setLogRepeatWindow(std::chrono::hours(1));

    // A full disk under a scenario that saves in a loop: the save and the system data fail by turns.
    for (int i = 0; i < 100; ++i) {
        log(2, u"save failed [%s]", u"slot.sdt");
        log(2, u"system data failed");
    }
    EXPECT_EQ(boxes, (std::vector<std::string> { "Report:save failed [slot.sdt]", "Report:system data failed" }));
    EXPECT_EQ(collapsing->texts, (std::vector<std::u16string> { u"save failed [slot.sdt]", u"system data failed" }));
    EXPECT_EQ(everyLine->texts.size(), 200u);

    // Once the window is over, the counts come out, and the report is shown again with its count.
    setLogRepeatWindow(std::chrono::milliseconds(0));
    log(2, u"save failed [%s]", u"slot.sdt");
    EXPECT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes.back(), "Report:save failed [slot.sdt]\n(the same 99 more times)");
    EXPECT_EQ(collapsing->texts,
        (std::vector<std::u16string> { u"save failed [slot.sdt]", u"system data failed",
            u"save failed [slot.sdt] (the same 99 more times)", u"system data failed (the same 99 more times)",
            u"save failed [slot.sdt]" }));

    // Counts still open at the end reach the log.
    setLogRepeatWindow(std::chrono::hours(1));
    for (int i = 0; i < 3; ++i)
        log(3, u"a damaged save");
    flushLogRepeats();
    EXPECT_EQ(collapsing->texts.back(), u"a damaged save (the same 2 more times)");
    EXPECT_EQ(std::count(everyLine->texts.begin(), everyLine->texts.end(), u"a damaged save"), 3);
    setLogRepeatWindow(previous);
    setLogOutputLevel(u"Collapsing", 0);
    setLogOutputLevel(u"EveryLine", 0);
}

namespace {

// The number in "(the same N more times)" or "(N more reports were left out)" at the end of a
// line, or -1.
long countAtEnd(const std::u16string& line, std::u16string_view before, std::u16string_view after)
{
    if (!line.ends_with(after))
        return -1;
    size_t end = line.size() - after.size();
    size_t start = line.rfind(before, end);
    if (start == std::u16string::npos)
        return -1;
    std::string digits;
    for (size_t i = start + before.size(); i < end; ++i)
        digits.push_back(char(line[i]));
    return std::strtol(digits.c_str(), nullptr, 10);
}

}

// A loop of more different reports than an output remembers (33 and more, by turns) used to reach
// it every time. Each output takes at most its bound of lines in a line window; every report left
// out is counted, and the counts reach the output.
TEST_F(LogTest, ManyDifferentReportsByTurnsAreBoundedAndCounted)
{
    auto collapsing = std::make_shared<RecordingOutput>();
    ASSERT_TRUE(addLogOutput(u"BoundedLines", 3, collapsing, LogRepeats::Collapsed));
    std::chrono::milliseconds previousWindow = setLogRepeatWindow(std::chrono::hours(1));
    LogLineBound previousBound = setLogLineBound({ 100, std::chrono::hours(1) });
    const int debugLevel = getLogOutputLevel(u"DebugString");
    setLogOutputLevel(u"DebugString", 0); // the same bound, kept out of the test's output

    // Each report once per round, or twice in a row: then the counts of its repeats come out
    // among the lines when the output forgets it.
    struct Case { int texts; int inARow; } cases[] = { { 33, 1 }, { 80, 1 }, { 40, 2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.texts << " texts, " << c.inARow << " in a row");
        collapsing->texts.clear();
        constexpr int rounds = 50;
        for (int round = 0; round < rounds; ++round) {
            for (int i = 0; i < c.texts; ++i)
                for (int n = 0; n < c.inARow; ++n)
                    log(3, u"report %d of %d", i, c.texts);
        }
        EXPECT_EQ(collapsing->texts.size(), 100u);
        flushLogRepeats();
        // The lines written, the repeats and the reports left out add up to every report.
        long reports = 0;
        size_t leftOutLines = 0;
        for (const std::u16string& line : collapsing->texts) {
            long repeats = countAtEnd(line, u" (the same ", u" more times)");
            long leftOut = countAtEnd(line, u"(", u" more reports were left out)");
            leftOutLines += leftOut >= 0;
            reports += leftOut >= 0 ? leftOut : repeats >= 0 ? repeats : 1;
        }
        EXPECT_EQ(reports, long(c.texts) * c.inARow * rounds);
        EXPECT_EQ(leftOutLines, 1u);
        // The counts of repeats are lines of the window too: its 100, then the count of the rest.
        EXPECT_EQ(collapsing->texts.size(), 101u);
    }

    // A box is one of the bounded outputs (for warnings too, here): the count of the boxes left out
    // comes with the next one. An error's box is shown past the bound.
    flushLogRepeats();
    const int boxLevel = getLogOutputLevel(u"MessageBox");
    setLogOutputLevel(u"MessageBox", 3);
    setLogOutputLevel(u"BoundedLines", 0);
    setLogLineBound({ 2, std::chrono::hours(1) });
    for (int i = 0; i < 5; ++i)
        log(3, u"box %d", i);
    log(2, u"error box");
    EXPECT_EQ(boxes, (std::vector<std::string> { "Report:box 0", "Report:box 1", "Report:error box" }));
    setLogLineBound({ 2, std::chrono::milliseconds(0) });
    log(3, u"box %d", 5);
    EXPECT_EQ(boxes.back(), "Report:box 5\n(3 more reports were left out)");
    setLogOutputLevel(u"MessageBox", boxLevel);

    setLogOutputLevel(u"DebugString", debugLevel);
    setLogLineBound(previousBound);
    setLogRepeatWindow(previousWindow);
}

// A flood of different warnings (a load window paged through damaged slots) fills the log file's
// line window. The script error that follows sends the player to the log, and so does the box of a
// failed load, whose reason is a warning: their lines and details are there all the same, and the
// counts of repeats stay within the window.
TEST_F(LogTest, ReportsABoxNamesReachTheFileAfterAFloodOfWarnings)
{
    std::chrono::milliseconds previousWindow = setLogRepeatWindow(std::chrono::hours(1));
    LogLineBound previousBound = setLogLineBound({ 40, std::chrono::hours(1) });
    const int debugLevel = getLogOutputLevel(u"DebugString");
    setLogOutputLevel(u"DebugString", 0);
    TempDir dir;
    ASSERT_TRUE(addLogFileOutput(u"FloodedLog", 3, dir.wideFile("flooded.log"), true));

    // Each slot twice in a row: the log forgets the oldest slots, writing their counts.
    for (int view = 0; view < 3; ++view) {
        for (int slot = 0; slot < 36; ++slot) {
            log(3, u"damaged slot %d", slot);
            log(3, u"damaged slot %d", slot);
        }
    }
    logWithDetails(2, u"\nBecause: type mismatch (code byte 12)", u"script failed [%s]", u"game.vyr5");
    log(3, u"a warning after it");
    {
        ReportsNamedByBox named;
        logWithDetails(3, u": cut short", u"load failed [%s]", u"slot001.sdt");
        // A repeat of a line written is still a count.
        log(3, u"damaged slot %d", 35);
    }
    log(3, u"another warning after it");
    flushLogRepeats();

    std::vector<std::u16string> texts;
    std::u16string file = readLogFile(dir.file("flooded.log"));
    for (size_t at = 0, end; (end = file.find(u"\r\n", at)) != std::u16string::npos; at = end + 2)
        texts.push_back(file.substr(at + 18, end - at - 18));
    const std::u16string error = u"script failed [game.vyr5]\nBecause: type mismatch (code byte 12)";
    ASSERT_EQ(std::count(texts.begin(), texts.end(), error), 1) << ruvo::platform::utf16ToUtf8(file);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), u"load failed [slot001.sdt]: cut short"), 1);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::u16string& t) { return t.ends_with(u" (the same 1 more times)"); }));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), u"a warning after it"), 0);
    // The window's 40 lines, the two past them, and the count of what was left out.
    EXPECT_EQ(texts.size(), 40u + 2 + 1);
    EXPECT_TRUE(texts.back().ends_with(u" more reports were left out)"));
    EXPECT_EQ(boxes.size(), 1u);

    setLogOutputLevel(u"FloodedLog", 0);
    setLogOutputLevel(u"DebugString", debugLevel);
    setLogLineBound(previousBound);
    setLogRepeatWindow(previousWindow);
}

// Reports that differ only in their details (one damaged file, met as different faults) make one
// box; the log has each. And a report made while errors go to the log only is a warning.
TEST_F(LogTest, ReportsWithTheSameMessageMakeOneBox)
{
    auto recorder = std::make_shared<RecordingOutput>();
    ASSERT_TRUE(addLogOutput(u"OneBoxRecorder", 3, recorder));
    std::chrono::milliseconds previous = setLogRepeatWindow(std::chrono::hours(1));
    const uint64_t errorsBefore = errorReportCount();
    logWithDetails(2, u"\nBecause: type mismatch", u"script failed [%s]", u"game.vyr5");
    logWithDetails(2, u"\nBecause: short stack", u"script failed [%s]", u"game.vyr5");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(recorder->texts, (std::vector<std::u16string> { u"script failed [game.vyr5]\nBecause: type mismatch",
                                   u"script failed [game.vyr5]\nBecause: short stack" }));
    {
        ErrorReportsToLogOnly quiet;
        log(2, u"system data failed while the game restarts");
    }
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(recorder->texts.back(), u"system data failed while the game restarts");
    EXPECT_EQ(errorReportCount(), errorsBefore + 2);
    // The box of a report is the message, then where its details are.
    EXPECT_EQ(boxes[0], "Report:" + ruvo::platform::utf16ToUtf8(reportAsShown(u"script failed [game.vyr5]", 2)));
    setLogRepeatWindow(previous);
    setLogOutputLevel(u"OneBoxRecorder", 0);
}

TEST_F(LogTest, DetailsReachTheLogButNotTheBox)
{
    setLogOutputLevel(u"UserLog", 0); // another test's log file, when this program runs them all
    auto recorder = std::make_shared<RecordingOutput>();
    ASSERT_TRUE(addLogOutput(u"DetailsRecorder", 3, recorder));
    logWithDetails(2, u": No space left on device", u"save failed [%s]", u"/saves/slot.sdt");
    EXPECT_EQ(recorder->texts.back(), u"save failed [/saves/slot.sdt]: No space left on device");
    // No log file takes level 2 in this program: the details went to stderr only.
    EXPECT_EQ(boxes.back(), "Report:save failed [/saves/slot.sdt]\n\nThe details were written to the standard error output.");

    TempDir dir;
    ASSERT_TRUE(addLogFileOutput(u"DetailsFile", 3, dir.wideFile("details.log"), true));
    logWithDetails(2, u"\nshort chunk", u"damaged [%s]", u"game.vyr5");
    EXPECT_EQ(recorder->texts.back(), u"damaged [game.vyr5]\nshort chunk");
    EXPECT_EQ(boxes.back(), "Report:damaged [game.vyr5]\n\nThe details were written to the log file:\n" + dir.file("details.log"));
    std::u16string file = readLogFile(dir.file("details.log"));
    EXPECT_NE(file.find(u" damaged [game.vyr5]\nshort chunk\r\n"), std::u16string::npos);
    setLogOutputLevel(u"DetailsRecorder", 0);
    setLogOutputLevel(u"DetailsFile", 0);
}

// A box names the log file only when the file took the report: with a file that could not be
// opened, or a full disk, it tells the reason itself. So do the box that names the reports made
// for it (reportAsShown under ReportsNamedByBox) and the one box of a OneBoxForReports.
TEST_F(LogTest, ABoxTellsTheReasonsTheLogCouldNotTake)
{
    setLogOutputLevel(u"UserLog", 0); // another test's log file, when this program runs them all
    std::chrono::milliseconds previous = setLogRepeatWindow(std::chrono::milliseconds(0));
    enum class Log { Writable, NotOpen, Full };
    struct Case {
        const char* name;
        Log log;
    };
    int number = 0;
    const Case cases[] = {
        { "a log that takes them", Log::Writable },
        { "a log that cannot be opened", Log::NotOpen },
        { "a full disk", Log::Full },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.log == Log::NotOpen)
            std::filesystem::create_directories(dir.file("reasons.log"));
        const std::u16string name = u"ReasonsLog" + std::u16string(1, char16_t(u'0' + number++));
        ASSERT_TRUE(addLogFileOutput(name, 3, dir.wideFile("reasons.log"), true));
        std::optional<FileSizeLimit> full;
        if (c.log == Log::Full)
            full.emplace(int64_t(readWholeFile(dir.file("reasons.log")).size()));
        const std::string place = "\n\nThe details were written to the log file:\n" + dir.file("reasons.log");
        const bool writable = c.log == Log::Writable;

        boxes.clear();
        logWithDetails(2, u": No space left on device", u"save failed [%s]", u"slot.sdt");
        std::u16string shown;
        {
            ReportsNamedByBox named;
            logWithDetails(3, u": cut short", u"load failed [%s]", u"slot1.sdt");
            logWithDetails(3, u": cut short", u"load failed [%s]", u"slot1.sdt");
            shown = reportAsShown(u"Failed to load", 3);
        }
        {
            OneBoxForReports oneBox;
            logWithDetails(2, u": Permission denied", u"settings not written [%s]", u"a");
            log(2, u"a plain report");
            logWithDetails(2, u": File too large", u"keys not written [%s]", u"b");
            logWithDetails(2, u": Permission denied", u"settings not written [%s]", u"a");
            EXPECT_EQ(boxes.size(), 1u);
        }
        full.reset();
        if (writable) {
            EXPECT_EQ(boxes, (std::vector<std::string> { "Report:save failed [slot.sdt]" + place,
                                 "Report:settings not written [a]\na plain report\nkeys not written [b]" + place }));
            EXPECT_EQ(shown, ruvo::platform::utf8ToUtf16("Failed to load" + place));
        } else {
            EXPECT_EQ(boxes, (std::vector<std::string> { "Report:save failed [slot.sdt]: No space left on device",
                                 "Report:settings not written [a]: Permission denied\na plain report\n"
                                 "keys not written [b]: File too large" }));
            EXPECT_EQ(shown, u"Failed to load\n\nload failed [slot1.sdt]: cut short");
        }
        setLogOutputLevel(name, 0);
    }
    // The reports kept for a box go with their ReportsNamedByBox.
    EXPECT_EQ(reportAsShown(u"Failed to load", 3).find(u"cut short"), std::u16string::npos);
    setLogRepeatWindow(previous);
}

// At its limit the file is moved to "user.log.1" and a new one begins, where file locks work and
// on a file system that has none (the output then acts as the file's only writer).
TEST_F(LogTest, FileKeepsOnePreviousFileAtItsSizeLimit)
{
    // A line of "line N" is (17 + 1 + 6 + 2) units: 52 bytes. Two fit in 120 bytes with the
    // byte-order mark, three do not.
    auto lines = [](std::initializer_list<int> numbers) {
        std::u16string text;
        for (int n : numbers)
            text += u"13-12-05 09:07:03 line " + std::u16string(1, char16_t(u'0' + n)) + u"\r\n";
        return text;
    };
    for (int lockError : { 0, ENOLCK, EOPNOTSUPP }) {
        SCOPED_TRACE(lockError);
        const InjectedLockError injected(lockError);
        TempDir dir;
        std::u16string path = dir.wideFile("user.log");
        {
            LogOutputToFile file(path, true, 120);
            for (int n = 1; n <= 5; ++n) {
                file.write(u"13-12-05 09:07:03", (u"line " + std::u16string(1, char16_t(u'0' + n))).c_str());
                EXPECT_TRUE(file.lastLineWritten());
                for (const char* name : { "user.log", "user.log.1" }) {
                    if (std::filesystem::exists(dir.file(name))) {
                        EXPECT_LE(std::filesystem::file_size(dir.file(name)), 120u) << name << " after line " << n;
                    }
                }
            }
        }
        EXPECT_EQ(readLogFile(dir.file("user.log.1")), lines({ 3, 4 }));
        EXPECT_EQ(readLogFile(dir.file("user.log")), lines({ 5 }));
        EXPECT_TRUE(beginsWithByteOrderMark(dir.file("user.log")));

        // A later run counts what the file already holds.
        LogOutputToFile again(path, true, 120);
        again.write(u"13-12-05 09:07:03", u"line 6");
        EXPECT_EQ(readLogFile(dir.file("user.log")), lines({ 5, 6 }));
        again.write(u"13-12-05 09:07:03", u"line 7");
        EXPECT_EQ(readLogFile(dir.file("user.log.1")), lines({ 5, 6 }));
        EXPECT_EQ(readLogFile(dir.file("user.log")), lines({ 7 }));
    }
}

TEST_F(LogTest, LinesLoggedBeforeTheFileOpensAreWrittenIntoIt)
{
    keepLogLinesUntilFileOpens(true);
    for (size_t i = 0; i < LogKeptLinesMax + 2; ++i)
        log(3, u"early %u", i);
    log(4, u"early information");
    TempDir dir;
    ASSERT_TRUE(addLogFileOutput(u"KeptLinesLog", 3, dir.wideFile("kept.log"), true));
    log(3, u"after");

    std::vector<std::u16string> texts;
    std::u16string file = readLogFile(dir.file("kept.log"));
    for (size_t at = 0, end; (end = file.find(u"\r\n", at)) != std::u16string::npos; at = end + 2) {
        EXPECT_TRUE(isTimeStamp(std::u16string_view(file).substr(at, 17)));
        texts.push_back(file.substr(at + 18, end - at - 18));
    }
    // The oldest three (of 259 kept) made room; the level-4 line is below the file's threshold.
    ASSERT_EQ(texts.size(), 1 + (LogKeptLinesMax - 1) + 1);
    EXPECT_EQ(texts.front(), u"3 lines logged before the log file was opened were left out.");
    EXPECT_EQ(texts[1], u"early 3");
    EXPECT_EQ(texts[texts.size() - 2], u"early 257");
    EXPECT_EQ(texts.back(), u"after");

    // Keeping ended with the file: a second one starts empty.
    log(3, u"later");
    ASSERT_TRUE(addLogFileOutput(u"SecondLog", 3, dir.wideFile("second.log"), true));
    EXPECT_TRUE(readLogFile(dir.file("second.log")).empty());
    setLogOutputLevel(u"KeptLinesLog", 0);
    setLogOutputLevel(u"SecondLog", 0);
}
