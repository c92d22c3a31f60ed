#include "core/Log.h"

#include "core/LocalTime.h"
#include "core/LogOutput.h"
#include "core/MessageCatalog.h"
#include "core/TextEncoding.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace ruvo::core {

namespace {

using Clock = std::chrono::steady_clock;

// A text an output wrote lately, and how often it came again since.
struct Recent {
    std::u16string text;
    Clock::time_point written;
    int count { 0 };
};
using RecentTexts = std::vector<Recent>;

// The lines an output took in its current line window, and how many were left out.
struct LineBudget {
    bool open { false };
    Clock::time_point start;
    size_t written { 0 };
    uint64_t leftOut { 0 };
};

struct Entry {
    std::u16string name;
    std::shared_ptr<LogOutput> output;
    int threshold;
    // Null when the output writes every repeat. Shared, so that the snapshot a walk takes updates
    // the list's own entry.
    std::shared_ptr<RecentTexts> recent;
    // Null when the output takes every line; set together with recent.
    std::shared_ptr<LineBudget> budget;
};

struct KeptLine {
    int level;
    std::u16string stamp;
    std::u16string text;
};

// The output list, created on first use with the two standard outputs. Logging normally runs on
// the main thread; the lock only keeps a stray call from another thread from tearing the list.
struct OutputList {
    std::recursive_mutex lock;
    std::vector<Entry> entries;
    std::chrono::milliseconds repeatWindow { LogRepeatWindow };
    LogLineBound lineBound { LogLinesPerWindow, LogLineWindow };
    bool keeping { false };
    std::deque<KeptLine> kept;
    size_t keptUnits { 0 };
    size_t keptDropped { 0 };

    OutputList()
    {
        entries.push_back({ u"MessageBox", std::make_shared<LogOutputToMessageBox>(), 2, std::make_shared<RecentTexts>(),
            std::make_shared<LineBudget>() });
        entries.push_back({ u"DebugString", std::make_shared<LogOutputToDebugString>(), 3, std::make_shared<RecentTexts>(),
            std::make_shared<LineBudget>() });
    }

    Entry* find(const std::u16string& name)
    {
        for (Entry& entry : entries)
            if (entry.name == name)
                return &entry;
        return nullptr;
    }

    void keep(int level, const std::u16string& stamp, const std::u16string& text)
    {
        kept.push_back({ level, stamp, text });
        keptUnits += text.size();
        while (kept.size() > LogKeptLinesMax || keptUnits > LogKeptUnitsMax) {
            keptUnits -= kept.front().text.size();
            kept.pop_front();
            ++keptDropped;
        }
    }

    void stopKeeping()
    {
        keeping = false;
        kept.clear();
        keptUnits = 0;
        keptDropped = 0;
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

std::u16string formatOne(const char* id, const util::FormatArg& arg)
{
    const util::FormatArg args[] = { arg };
    return util::formatWide(translate(id), args, LogMaxTextLength);
}


// True when the output may take one more line in its line window (which this opens); otherwise
// the reports the line stands for are counted as left out. A line that must be written (always:
// a report at the error level) is taken past the bound, and still fills the window.
bool takeLine(const Entry& entry, Clock::time_point now, size_t lines, uint64_t reports = 1, bool always = false)
{
    if (!entry.budget)
        return true;
    LineBudget& budget = *entry.budget;
    if (!budget.open) {
        budget.open = true;
        budget.start = now;
    }
    if (budget.written >= lines && !always) {
        budget.leftOut += reports;
        return false;
    }
    ++budget.written;
    return true;
}

// A count of repeats is a line like any other: without room in the line window, the repeats it
// counts join the reports left out.
void writeCount(const Entry& entry, const std::u16string& stamp, const Recent& recent, Clock::time_point now,
    size_t lines)
{
    if (!takeLine(entry, now, lines, uint64_t(recent.count)))
        return;
    std::u16string count = formatOne("(the same %d more times)", recent.count);
    entry.output->writeRepeats(stamp.c_str(), recent.text.c_str(), count.c_str());
}

// Hands the counts whose window is over (all of them with closeAll) to the output and forgets
// those texts. They are taken out first: the output may log in turn.
void closeRepeats(const Entry& entry, const std::u16string& stamp, Clock::time_point now,
    std::chrono::milliseconds window, size_t lines, bool closeAll)
{
    if (!entry.recent)
        return;
    RecentTexts closed;
    RecentTexts& recent = *entry.recent;
    for (auto it = recent.begin(); it != recent.end();) {
        if (closeAll || now - it->written >= window) {
            closed.push_back(std::move(*it));
            it = recent.erase(it);
        } else {
            ++it;
        }
    }
    for (const Recent& r : closed)
        if (r.count > 0)
            writeCount(entry, stamp, r, now, lines);
}

// Ends the output's line window when it is over (or with closeAll), handing the count of the lines
// it left out to the output: that line is the first of the next window. closeAll (the end of the
// log) opens none.
void closeLineWindow(const Entry& entry, const std::u16string& stamp, Clock::time_point now,
    std::chrono::milliseconds window, bool closeAll)
{
    if (!entry.budget || !entry.budget->open || (!closeAll && now - entry.budget->start < window))
        return;
    uint64_t leftOut = entry.budget->leftOut;
    *entry.budget = LineBudget();
    if (leftOut > 0) {
        if (!closeAll) {
            entry.budget->open = true;
            entry.budget->start = now;
            entry.budget->written = 1;
        }
        std::u16string count = formatOne("(%d more reports were left out)", util::FormatArg(leftOut));
        entry.output->writeLeftOut(stamp.c_str(), count.c_str());
    }
}

// True when the output wrote the text within the window: it is counted instead.
bool countRepeat(const Entry& entry, const std::u16string& text)
{
    if (!entry.recent)
        return false;
    for (Recent& r : *entry.recent) {
        if (r.text == text) {
            ++r.count;
            return true;
        }
    }
    return false;
}

void rememberWritten(const Entry& entry, const std::u16string& text, const std::u16string& stamp, size_t lines)
{
    if (!entry.recent)
        return;
    Clock::time_point now = Clock::now();
    entry.recent->push_back({ text, now, 0 });
    if (entry.recent->size() <= LogRecentTextsKept)
        return;
    Recent oldest = std::move(entry.recent->front());
    entry.recent->erase(entry.recent->begin());
    if (oldest.count > 0)
        writeCount(entry, stamp, oldest, now, lines);
}

// The line a box adds to a report whose details the log file took.
std::u16string filePlace(const LogOutputToFile& file)
{
    return formatOne("The details were written to the log file:\n%s", util::FormatArg(file.path()));
}

// The line a box adds to a report with details: the first log file that takes the level, else
// the debugger channel.
std::u16string detailsPlace(const std::vector<Entry>& entries, int level)
{
    for (const Entry& entry : entries) {
        auto* file = dynamic_cast<LogOutputToFile*>(entry.output.get());
        if (entry.threshold >= level && file && file->isOpen())
            return filePlace(*file);
    }
    for (const Entry& entry : entries) {
        if (entry.threshold >= level && dynamic_cast<LogOutputToDebugString*>(entry.output.get()))
            return translate("The details were written to the standard error output.");
    }
    return {};
}

std::atomic<uint64_t> s_errorReports { 0 };

// How many ErrorReportsToLogOnly live on this thread.
thread_local int s_errorsToLogOnly = 0;
// How many ReportsNamedByBox live on this thread.
thread_local int s_namedByBox = 0;
// The reports made under them that no log file could take (a few; the others are counted), for
// the box that names them (reportAsShown).
constexpr size_t UnfiledReportsKept = 8;
thread_local std::vector<std::u16string> s_unfiled;
thread_local uint64_t s_unfiledLeftOut = 0;

// How many OneBoxForReports live on this thread, and what each box output would have shown
// meanwhile: the reports' own parts (each once) and the lines saying where their details are.
struct GatheredBox {
    std::shared_ptr<LogOutput> output;
    std::u16string stamp;
    std::vector<std::u16string> parts;
    std::vector<std::u16string> places;
};
thread_local int s_oneBox = 0;
thread_local std::vector<GatheredBox> s_gathered;

void addOnce(std::vector<std::u16string>& list, const std::u16string& text)
{
    if (!text.empty() && std::find(list.begin(), list.end(), text) == list.end())
        list.push_back(text);
}

void gather(const Entry& entry, const std::u16string& stamp, const std::u16string& part, const std::u16string& place)
{
    auto box = std::find_if(s_gathered.begin(), s_gathered.end(),
        [&entry](const GatheredBox& b) { return b.output == entry.output; });
    if (box == s_gathered.end())
        box = s_gathered.insert(s_gathered.end(), GatheredBox { entry.output, stamp, {}, {} });
    addOnce(box->parts, part);
    addOnce(box->places, place);
}

// Hands the line to the outputs; message is the part a box shows of a report with details.
void dispatch(int level, const std::u16string& text, const std::u16string* message)
{
    if (level <= LogLevelError && s_errorsToLogOnly > 0)
        level = LogLevelWarning;
    if (level <= LogLevelError)
        ++s_errorReports;
    try {
        std::u16string stamp = makeLogTimeStamp(int64_t(std::time(nullptr)));
        OutputList& list = outputs();
        std::lock_guard guard(list.lock);
        if (list.keeping)
            list.keep(level, stamp, text);
        // A snapshot, so that an output may add outputs without disturbing this walk.
        std::vector<Entry> entries = list.entries;
        Clock::time_point now = Clock::now();
        const size_t lines = list.lineBound.lines;
        for (const Entry& entry : entries) {
            closeLineWindow(entry, stamp, now, list.lineBound.window, false);
            closeRepeats(entry, stamp, now, list.repeatWindow, lines, false);
        }
        // What the player must see is never left out: the box that names the log, and the log
        // that holds the details, also of a report that a box of the game's own names.
        const bool always = level <= LogLevelError || s_namedByBox > 0;
        // The outputs that write the whole text first, so that a box knows whether a log file
        // holds the details.
        bool fileWanted = false;
        const LogOutputToFile* filedIn = nullptr;
        for (const Entry& entry : entries) {
            if (entry.threshold < level || entry.output->showsMessage())
                continue;
            const auto* file = dynamic_cast<const LogOutputToFile*>(entry.output.get());
            fileWanted = fileWanted || file;
            // Only lines that reached the file are remembered: a repeat is in it.
            if (countRepeat(entry, text)) {
                filedIn = filedIn ? filedIn : file;
                continue;
            }
            if (!takeLine(entry, now, lines, 1, always))
                continue;
            if (message)
                entry.output->writeReport(stamp.c_str(), text.c_str(), message->c_str());
            else
                entry.output->write(stamp.c_str(), text.c_str());
            if (file && !file->lastLineWritten())
                continue;
            filedIn = filedIn ? filedIn : file;
            rememberWritten(entry, text, stamp, lines);
        }
        // A report that no log file could take (a full disk, a file that cannot be opened): a box
        // tells it whole, details included, and names no log.
        const bool unfiled = fileWanted && !filedIn;
        if (unfiled && s_namedByBox > 0 && level > LogLevelError) {
            if (s_unfiled.size() < UnfiledReportsKept)
                addOnce(s_unfiled, text);
            else
                ++s_unfiledLeftOut;
        }
        const std::u16string& part = message && !unfiled ? *message : text;
        std::u16string place;
        if (message && !unfiled)
            place = filedIn ? filePlace(*filedIn) : detailsPlace(entries, level);
        const std::u16string shown = place.empty() ? part : part + u"\n\n" + place;
        for (const Entry& entry : entries) {
            if (entry.threshold < level || !entry.output->showsMessage())
                continue;
            // A box tells its reports apart by what it shows.
            if (countRepeat(entry, shown) || !takeLine(entry, now, lines, 1, always))
                continue;
            if (s_oneBox > 0)
                gather(entry, stamp, part, place);
            else if (message)
                entry.output->writeReport(stamp.c_str(), text.c_str(), shown.c_str());
            else
                entry.output->write(stamp.c_str(), text.c_str());
            rememberWritten(entry, shown, stamp, lines);
        }
    } catch (...) {
        // Logging never fails its caller.
    }
}

// Writes the kept lines the output's threshold takes into it.
void writeKeptLines(OutputList& list, LogOutput& output, int threshold)
{
    if (list.keptDropped > 0 && !list.kept.empty()) {
        std::u16string dropped = formatOne("%d lines logged before the log file was opened were left out.",
            util::FormatArg(uint64_t(list.keptDropped)));
        output.write(list.kept.front().stamp.c_str(), dropped.c_str());
    }
    for (const KeptLine& line : list.kept)
        if (line.level <= threshold)
            output.write(line.stamp.c_str(), line.text.c_str());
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
        dispatch(level, util::formatWide(format, args, LogMaxTextLength), nullptr);
    } catch (...) {
        // Logging never fails its caller.
    }
}

void logFormattedWithDetails(int level, std::u16string_view details, const char16_t* format,
    std::span<const util::FormatArg> args)
{
    try {
        std::u16string message = util::formatWide(format, args, LogMaxTextLength);
        std::u16string text = message;
        text.append(details.substr(0, LogMaxTextLength - std::min(LogMaxTextLength, text.size())));
        dispatch(level, text, &message);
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

bool removeLogOutput(const std::u16string& name)
{
    std::shared_ptr<LogOutput> output;
    {
        OutputList& list = outputs();
        std::lock_guard guard(list.lock);
        Entry* entry = list.find(name);
        if (!entry)
            return false;
        output = std::move(entry->output);
        list.entries.erase(list.entries.begin() + (entry - list.entries.data()));
    }
    try {
        output->finish();
    } catch (...) {
        // Logging never fails its caller.
    }
    return true;
}

int getLogOutputLevel(const std::u16string& name)
{
    OutputList& list = outputs();
    std::lock_guard guard(list.lock);
    Entry* entry = list.find(name);
    return entry ? entry->threshold : -1;
}

bool addLogOutput(const std::u16string& name, int threshold, std::shared_ptr<LogOutput> output, LogRepeats repeats)
{
    OutputList& list = outputs();
    std::lock_guard guard(list.lock);
    if (list.find(name) || !output)
        return false;
    std::shared_ptr<RecentTexts> recent;
    std::shared_ptr<LineBudget> budget;
    if (repeats == LogRepeats::Collapsed) {
        recent = std::make_shared<RecentTexts>();
        budget = std::make_shared<LineBudget>();
    }
    list.entries.push_back({ name, std::move(output), threshold, std::move(recent), std::move(budget) });
    return true;
}

bool addLogFileOutput(const std::u16string& name, int threshold, const std::u16string& path, bool append)
{
    OutputList& list = outputs();
    std::lock_guard guard(list.lock);
    if (list.find(name)) {
        list.stopKeeping();
        return false;
    }
    auto output = std::make_shared<LogOutputToFile>(path, append);
    try {
        if (list.keeping)
            writeKeptLines(list, *output, threshold);
    } catch (...) {
        // The kept lines are a courtesy; the output joins all the same.
    }
    list.stopKeeping();
    return addLogOutput(name, threshold, std::move(output), LogRepeats::Collapsed);
}

void keepLogLinesUntilFileOpens(bool keep)
{
    OutputList& list = outputs();
    std::lock_guard guard(list.lock);
    list.stopKeeping();
    list.keeping = keep;
}

uint64_t errorReportCount()
{
    return s_errorReports.load();
}

void flushLogRepeats()
{
    try {
        std::u16string stamp = makeLogTimeStamp(int64_t(std::time(nullptr)));
        OutputList& list = outputs();
        std::lock_guard guard(list.lock);
        std::vector<Entry> entries = list.entries;
        Clock::time_point now = Clock::now();
        for (const Entry& entry : entries) {
            // The counts take their lines from the window they fall in; what finds no room is in
            // the count of the lines left out, which comes last.
            closeLineWindow(entry, stamp, now, list.lineBound.window, false);
            closeRepeats(entry, stamp, now, list.repeatWindow, list.lineBound.lines, true);
            closeLineWindow(entry, stamp, now, list.lineBound.window, true);
        }
    } catch (...) {
        // Logging never fails its caller.
    }
}

void finishLogOutputs()
{
    OutputList& list = outputs();
    std::lock_guard guard(list.lock);
    for (const Entry& entry : list.entries) {
        try {
            entry.output->finish();
        } catch (...) {
            // Logging never fails its caller.
        }
    }
}

std::chrono::milliseconds setLogRepeatWindow(std::chrono::milliseconds window)
{
    OutputList& list = outputs();
    std::lock_guard guard(list.lock);
    return std::exchange(list.repeatWindow, window);
}

LogLineBound setLogLineBound(LogLineBound bound)
{
    OutputList& list = outputs();
    std::lock_guard guard(list.lock);
    return std::exchange(list.lineBound, bound);
}

std::u16string reportAsShown(const std::u16string& message, int level)
{
    try {
        if (s_namedByBox > 0 && !s_unfiled.empty()) {
            std::u16string shown = message + u'\n';
            for (const std::u16string& text : s_unfiled)
                shown += u'\n' + text;
            if (s_unfiledLeftOut > 0)
                shown += u'\n' + formatOne("(%d more reports were left out)", util::FormatArg(s_unfiledLeftOut));
            return shown;
        }
        OutputList& list = outputs();
        std::lock_guard guard(list.lock);
        std::u16string place = detailsPlace(list.entries, level);
        return place.empty() ? message : message + u"\n\n" + place;
    } catch (...) {
        return message;
    }
}

ErrorReportsToLogOnly::ErrorReportsToLogOnly()
{
    ++s_errorsToLogOnly;
}

ErrorReportsToLogOnly::~ErrorReportsToLogOnly()
{
    --s_errorsToLogOnly;
}

ReportsNamedByBox::ReportsNamedByBox()
{
    if (s_namedByBox++ == 0) {
        s_unfiled.clear();
        s_unfiledLeftOut = 0;
    }
}

ReportsNamedByBox::~ReportsNamedByBox()
{
    if (--s_namedByBox == 0) {
        s_unfiled.clear();
        s_unfiledLeftOut = 0;
    }
}

OneBoxForReports::OneBoxForReports()
{
    ++s_oneBox;
}

OneBoxForReports::~OneBoxForReports()
{
    if (--s_oneBox > 0)
        return;
    try {
        std::vector<GatheredBox> boxes = std::exchange(s_gathered, {});
        OutputList& list = outputs();
        std::lock_guard guard(list.lock);
        for (const GatheredBox& box : boxes) {
            std::u16string shown;
            for (const std::u16string& part : box.parts)
                shown += (shown.empty() ? u"" : u"\n") + part;
            for (const std::u16string& place : box.places)
                shown += u"\n\n" + place;
            box.output->write(box.stamp.c_str(), shown.c_str());
        }
    } catch (...) {
        // Logging never fails its caller.
    }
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
