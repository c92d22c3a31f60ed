#pragma once

#include "core/WideFormat.h"

#include <memory>
#include <string>

namespace ruvo::core {

class LogOutput;

// Severity levels: smaller is more severe. 2 = the player must see it (a message box with the
// standard outputs), 3 = a warning the engine continues after, 4 = information.
constexpr int LogLevelError = 2;
constexpr int LogLevelWarning = 3;
constexpr int LogLevelInfo = 4;
// Texts longer than this many UTF-16 units are cut.
constexpr size_t LogMaxTextLength = 2047;

// Formats the message (see util::formatWide; %s is a UTF-16 string) and hands it, with the local
// time stamp, to every output whose threshold is at least the level, in list order. The output
// list starts with "MessageBox" (threshold 2) and "DebugString" (threshold 3). Never throws.
void logFormatted(int level, const char16_t* format, std::span<const util::FormatArg> args);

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

// Sets the threshold of the named output (exact, case-sensitive name); false when there is none.
bool setLogOutputLevel(const std::u16string& name, int threshold);

// Appends a file output (see LogOutputToFile) under a new name; false, and nothing is opened,
// when the name is already in the list. The output joins even when its file cannot be opened.
bool addLogFileOutput(const std::u16string& name, int threshold, const std::u16string& path, bool append);

// Appends any output under a new name; false when the name is already in the list.
bool addLogOutput(const std::u16string& name, int threshold, std::shared_ptr<LogOutput> output);

// The current threshold of the named output, or -1 when there is none.
int getLogOutputLevel(const std::u16string& name);

// Splits the argument of the command-line option "--log-level", "<output name>:<level>" with a
// level from 1 to 6. False when it has another form.
bool parseLogLevelOption(const std::u16string& argument, std::u16string& name, int& level);

// The time stamp of a log line, "YY-MM-DD hh:mm:ss" in local time; empty when the local time is
// unknown.
std::u16string makeLogTimeStamp(int64_t secondsSince1970);

}
