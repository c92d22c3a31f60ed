#pragma once

#include "core/WideFormat.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ruvo::core {

class LogOutput;

// Severity levels: smaller is more severe. 2 = the player must see it (a message box with the
// standard outputs), 3 = a warning the engine continues after, 4 = information.
constexpr int LogLevelError = 2;
constexpr int LogLevelWarning = 3;
constexpr int LogLevelInfo = 4;
// Texts longer than this many UTF-16 units are cut.
constexpr size_t LogMaxTextLength = 2047;
// The same text again within this time after an output wrote it is counted instead of written
// again (see logFormatted).
constexpr std::chrono::milliseconds LogRepeatWindow { 5000 };
// How many distinct recent texts each output remembers for that.
constexpr size_t LogRecentTextsKept = 32;
// Each output that collapses repeats takes at most this many lines in a line window (which begins
// with the first line it takes); the lines past that are counted instead, and when the window is
// over the count reaches the output as "(N more reports were left out)"
// (LogOutput::writeLeftOut), the first line of the next window. So a loop of many different
// reports cannot flood a terminal, the journal or the log file, which the repeat window alone
// (LogRecentTextsKept texts) cannot keep. The counts of repeats are lines of the window too (the
// repeats of a count that finds no room join the reports left out). Reports at the error level,
// and those a box names (ReportsNamedByBox), are never left out: they are written past the bound,
// and fill the window as any line does.
constexpr size_t LogLinesPerWindow = 100;
constexpr std::chrono::milliseconds LogLineWindow { 60000 };
// Lines kept while the log file is not open yet (see keepLogLinesUntilFileOpens).
constexpr size_t LogKeptLinesMax = 256;
constexpr size_t LogKeptUnitsMax = 32 * 1024;

// Formats the message (see util::formatWide; %s is a UTF-16 string) and hands it, with the local
// time stamp, to every output whose threshold is at least the level, in list order. The output
// list starts with "MessageBox" (threshold 2) and "DebugString" (threshold 3). Never throws.
//
// Outputs that collapse repeats (the standard ones and the log files) take a text they wrote less
// than the repeat window ago (measured from when their write returned: a message box counts from
// its closing) only as a count; once its window is over, the count reaches them as the text
// followed by "(the same N more times)" (LogOutput::writeRepeats). The text compared is the one the
// output writes: the whole line, or for a box the message it shows (LogOutput::showsMessage), so
// that reports which differ only in their details make one box. They also take at most
// LogLinesPerWindow lines in a line window, reports at the error level and those a box names
// (ReportsNamedByBox) aside.
void logFormatted(int level, const char16_t* format, std::span<const util::FormatArg> args);

// The same for a report whose details (a system's or a file reader's reason, in English) are for
// the log only. The log's text is the formatted message followed by the details as they stand
// (they bring their own separator, such as ": " or a line feed). Outputs the player reads show the
// message alone and a line saying where the details were written (LogOutput::writeReport). When a
// log file takes the level but none could write the line (a full disk, a file that could not be
// opened), they show the whole text instead, details included, and name no log file.
//
// The outputs that write the whole text (the log files, the debugger channel) take each report
// before those the player reads, so that a box knows whether a log file holds the details.
void logFormattedWithDetails(int level, std::u16string_view details, const char16_t* format,
    std::span<const util::FormatArg> args);

template<typename... Args>
void log(int level, const char16_t* format, const Args&... args)
{
    const util::FormatArg list[] = { util::FormatArg(args)..., util::FormatArg() };
    logFormatted(level, format, std::span<const util::FormatArg>(list, sizeof...(Args)));
}

template<typename... Args>
void log(int level, const std::u16string& format, const Args&... args)
{
    log(level, format.c_str(), args...);
}

template<typename... Args>
void logWithDetails(int level, std::u16string_view details, const char16_t* format, const Args&... args)
{
    const util::FormatArg list[] = { util::FormatArg(args)..., util::FormatArg() };
    logFormattedWithDetails(level, details, format, std::span<const util::FormatArg>(list, sizeof...(Args)));
}

template<typename... Args>
void logWithDetails(int level, std::u16string_view details, const std::u16string& format, const Args&... args)
{
    logWithDetails(level, details, format.c_str(), args...);
}

// Sets the threshold of the named output (exact, case-sensitive name); false when there is none.
bool setLogOutputLevel(const std::u16string& name, int threshold);

// Appends a file output (see LogOutputToFile) under a new name; false, and nothing is opened,
// when the name is already in the list. The output joins even when its file cannot be opened. It
// collapses repeats, and it receives the lines kept until now (keepLogLinesUntilFileOpens).
bool addLogFileOutput(const std::u16string& name, int threshold, const std::u16string& path, bool append);

// Appends any output under a new name; false when the name is already in the list.
enum class LogRepeats { Written, Collapsed };
bool addLogOutput(const std::u16string& name, int threshold, std::shared_ptr<LogOutput> output,
    LogRepeats repeats = LogRepeats::Written);

// Takes the named output out of the list and ends it (LogOutput::finish); false when there is none.
// Tests that run several games in one process give each its own log this way.
bool removeLogOutput(const std::u16string& name);

// The current threshold of the named output, or -1 when there is none.
int getLogOutputLevel(const std::u16string& name);

// With true, every line logged from now on is also kept (the last LogKeptLinesMax lines, at most
// LogKeptUnitsMax UTF-16 units of text) until a file output joins through addLogFileOutput: that
// output then gets the kept lines whose level its threshold takes, with their own time stamps,
// and keeping ends. With false, keeping ends and the kept lines are dropped. This carries the
// reports of the start-up that come before the log file can be opened into it.
void keepLogLinesUntilFileOpens(bool keep);

// How many reports at the error level (those the player is shown) have been logged so far.
uint64_t errorReportCount();
// Hands every count of repeats still open to its output (at exit, so that the log holds them).
void flushLogRepeats();
// At exit, after flushLogRepeats: every output hands on what it still holds (LogOutput::finish), so
// that a log file that lost lines tells how many.
void finishLogOutputs();

// Changes the repeat window (tests shorten it); returns the one before.
std::chrono::milliseconds setLogRepeatWindow(std::chrono::milliseconds window);

// Changes the line window and the lines each output takes in it (tests); returns the ones before.
struct LogLineBound {
    size_t lines;
    std::chrono::milliseconds window;
};
LogLineBound setLogLineBound(LogLineBound bound);

// The text the outputs the player reads show for a report whose details went to the log at the
// level: the message, a blank line and the line saying where the details were written (the first
// log file that takes the level, else the standard error output); the message alone when no
// output takes the level. Reports made with logWithDetails have this shape; a box of the game's
// own that tells of a failure the log describes uses it to say the same. Under a
// ReportsNamedByBox, when reports made under it (warnings) could not be written to the log file
// that should have them, the box names no log: the message is followed by a blank line and those
// reports, one to a line (a few; the others counted).
std::u16string reportAsShown(const std::u16string& message, int level);

// While one lives on this thread, reports at the error level are logged as warnings: they reach
// the log but no box. For the handling of a failure whose own box tells the player and points to
// the log (the restart after a failed load): what the handling reports belongs to that failure.
class ErrorReportsToLogOnly {
public:
    ErrorReportsToLogOnly();
    ~ErrorReportsToLogOnly();
    ErrorReportsToLogOnly(const ErrorReportsToLogOnly&) = delete;
    ErrorReportsToLogOnly& operator=(const ErrorReportsToLogOnly&) = delete;
};

// While one lives on this thread, the reports logged are those a box the player is shown points
// to ("the details were written to the log file"), whatever their level: like errors they are never
// left out by the bound on lines per window, so that the box keeps its word after a flood of other
// reports. For the work whose failure such a box tells (a load, a save the player asked for, the
// inspection of the quick saves): a report that is a repeat is still only counted, as its line is
// already in the log. The outermost one keeps the warnings made under it that the log file could
// not take, for the box's text (reportAsShown): it lives until that text is made.
class ReportsNamedByBox {
public:
    ReportsNamedByBox();
    ~ReportsNamedByBox();
    ReportsNamedByBox(const ReportsNamedByBox&) = delete;
    ReportsNamedByBox& operator=(const ReportsNamedByBox&) = delete;
};

// While one lives on this thread, the reports that would each show a box are gathered, and when
// the last one goes, each output the player reads shows them in one box: their messages (or whole
// texts) one to a line, each once, then the lines saying where their details were written, each
// once. For the end of the program, where every store the game writes may fail for one cause (a
// full disk): the player reads one box, not one for each file.
class OneBoxForReports {
public:
    OneBoxForReports();
    ~OneBoxForReports();
    OneBoxForReports(const OneBoxForReports&) = delete;
    OneBoxForReports& operator=(const OneBoxForReports&) = delete;
};

// Splits the argument of the command-line option "--log-level", "<output name>:<level>" with a
// level from 1 to 6. False when it has another form.
bool parseLogLevelOption(const std::u16string& argument, std::u16string& name, int& level);

// The time stamp of a log line, "YY-MM-DD hh:mm:ss" in local time; empty when the local time is
// unknown.
std::u16string makeLogTimeStamp(int64_t secondsSince1970);

}
