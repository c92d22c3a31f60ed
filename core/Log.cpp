#include "core/Log.h"

#include "core/LocalTime.h"
#include "core/LogOutput.h"
#include "core/TextEncoding.h"

#include <ctime>
#include <mutex>
#include <vector>

namespace ruvo::core {

namespace {

struct Entry {
    std::u16string name;
    std::shared_ptr<LogOutput> output;
    int threshold;
};

// The output list, created on first use with the two standard outputs. Logging normally runs on
// the main thread; the lock only keeps a stray call from another thread from tearing the list.
struct OutputList {
    std::recursive_mutex lock;
    std::vector<Entry> entries;

    OutputList()
    {
        entries.push_back({ u"MessageBox", std::make_shared<LogOutputToMessageBox>(), 2 });
        entries.push_back({ u"DebugString", std::make_shared<LogOutputToDebugString>(), 3 });
    }

    Entry* find(const std::u16string& name)
    {
        for (Entry& entry : entries)
            if (entry.name == name)
                return &entry;
        return nullptr;
    }
};

OutputList& outputs()
{
    static OutputList list;
    return list;
}

void appendTwoDigits(std::u16string& out, int value)
{
    out += util::intToWString(value % 100, 10, 2, u'0');
}

}

std::u16string makeLogTimeStamp(int64_t secondsSince1970)
{
    util::LocalTime time = util::toLocalTime(secondsSince1970);
    if (!time.isValid())
        return {};
    std::u16string stamp;
    appendTwoDigits(stamp, time.year);
    stamp += u'-';
    appendTwoDigits(stamp, time.month);
    stamp += u'-';
    appendTwoDigits(stamp, time.day);
    stamp += u' ';
    appendTwoDigits(stamp, time.hour);
    stamp += u':';
    appendTwoDigits(stamp, time.minute);
    stamp += u':';
    appendTwoDigits(stamp, time.second);
    return stamp;
}

void logFormatted(int level, const char16_t* format, std::span<const util::FormatArg> args)
{
    try {
        std::u16string text = util::formatWide(format, args, LogMaxTextLength);
        std::u16string stamp = makeLogTimeStamp(int64_t(std::time(nullptr)));
        OutputList& list = outputs();
        std::lock_guard guard(list.lock);
        // A snapshot, so that an output may add outputs without disturbing this walk.
        std::vector<Entry> entries = list.entries;
        for (const Entry& entry : entries)
            if (entry.threshold >= level)
                entry.output->write(stamp.c_str(), text.c_str());
    } catch (...) {
        // Logging never fails its caller.
    }
}

bool setLogOutputLevel(const std::u16string& name, int threshold)
{
    OutputList& list = outputs();
    std::lock_guard guard(list.lock);
    Entry* entry = list.find(name);
    if (!entry)
        return false;
    entry->threshold = threshold;
    return true;
}

int getLogOutputLevel(const std::u16string& name)
{
    OutputList& list = outputs();
    std::lock_guard guard(list.lock);
    Entry* entry = list.find(name);
    return entry ? entry->threshold : -1;
}

bool addLogOutput(const std::u16string& name, int threshold, std::shared_ptr<LogOutput> output)
{
    OutputList& list = outputs();
    std::lock_guard guard(list.lock);
    if (list.find(name) || !output)
        return false;
    list.entries.push_back({ name, std::move(output), threshold });
    return true;
}

bool addLogFileOutput(const std::u16string& name, int threshold, const std::u16string& path, bool append)
{
    OutputList& list = outputs();
    std::lock_guard guard(list.lock);
    if (list.find(name))
        return false;
    return addLogOutput(name, threshold, std::make_shared<LogOutputToFile>(path, append));
}

bool parseLogLevelOption(const std::u16string& argument, std::u16string& name, int& level)
{
    size_t colon = argument.rfind(u':');
    if (colon == std::u16string::npos || colon == 0 || colon + 2 != argument.size())
        return false;
    char16_t digit = argument[colon + 1];
    if (digit < u'1' || digit > u'6')
        return false;
    name = argument.substr(0, colon);
    level = digit - u'0';
    return true;
}

}
