/*
 * Opens, in an external editor, the scenario source line that belongs to a code position.
 * lookupSourcePosition maps a position to a file name and line through the reader's position
 * tables. openAt, openCallerAt and openPreferred choose which position to map, from the decoder's
 * current position and return stack. openInEditor finds the program for the file through
 * m_locateProgram, by default via xdg-mime and desktop entries. It picks an argument format by the
 * program's path, splits and fills it in makeArguments, and passes the result to m_launch.
 */
#include "app/context/SourceFileOpener.h"

#include "app/context/FileNamePattern.h"

#include "platform/NativePath.h"
#include "platform/Process.h"
#include "platform/Utf.h"
#include "scenario/CodeReader.h"
#include "scenario/Decoder.h"
#include "scenario/VyrReader.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace tyr {

namespace {

struct BuiltInEditor {
    const char16_t* programName;
    const char16_t* argumentFormat;
};

// Matched as case-folded substrings of the program path, after the scenario-configured editors
// that come first in m_editors; makeArguments fills in %LINE% and %FILE%.
constexpr BuiltInEditor s_builtInEditors[] = {
    { u"\\Hidemaru.exe", u"/m3 /j%LINE% \"%FILE%\"" },
    { u"\\wzeditor.exe", u"/j%LINE% \"%FILE%\"" },
    { u"\\emacsclientw.exe", u"--no-wait +%LINE% \"%FILE%\"" },
    { u"\\emacsclient.exe", u"--no-wait +%LINE% \"%FILE%\"" },
};

// Used when no editor name matches: the quoted file is the only argument.
constexpr const char16_t* s_plainFormat = u"\"%FILE%\"";

// Folds ASCII letters to lower case and "\" to "/", so names match paths of either system.
std::u16string foldForMatch(std::u16string_view text)
{
    std::u16string folded(text);
    for (char16_t& c : folded) {
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        else if (c == u'\\')
            c = u'/';
    }
    return folded;
}

std::u16string slashes(std::u16string path)
{
    std::replace(path.begin(), path.end(), u'\\', u'/');
    return path;
}

// Replaces only the first occurrence, in the first argument holding it; returns whether one was
// found.
bool replaceFirst(std::vector<std::u16string>& arguments, std::u16string_view field, const std::u16string& value)
{
    for (std::u16string& argument : arguments) {
        size_t at = argument.find(field);
        if (at != std::u16string::npos) {
            argument.replace(at, field.size(), value);
            return true;
        }
    }
    return false;
}

std::u16string toUtf16(const std::string& text)
{
    return ruvo::platform::utf8ToUtf16(text);
}

std::string trimLine(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The folders that hold desktop entries, most important first.
std::vector<std::string> applicationFolders()
{
    std::vector<std::string> folders;
    if (const std::string dataHome = ruvo::platform::userDataHome(); !dataHome.empty())
        folders.push_back(dataHome + "/applications/");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // An unset or empty XDG_DATA_DIRS falls back to the two standard folders.
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    size_t pos = 0;
    // The <= bound also handles an empty last piece after a final colon; npos from find is clamped
    // to the list size, and pos = size + 1 ends the loop. "/usr/share:/opt" gives
    // "/usr/share/applications/" then "/opt/applications/"; relative pieces are dropped.
    while (pos <= list.size()) {
        size_t end = std::min(list.find(':', pos), list.size());
        std::string dir = list.substr(pos, end - pos);
        if (!dir.empty() && dir[0] == '/')
            folders.push_back(dir + "/applications/");
        pos = end + 1;
    }
    return folders;
}

// The first word of a desktop entry's "Exec" value (double quotes group a word).
std::string firstExecWord(const std::string& exec)
{
    // Quotes are dropped, a backslash inside quotes takes the next character literally, and a
    // blank outside quotes ends the word: "/opt/my ed/bin" %F gives /opt/my ed/bin.
    std::string word;
    bool quoted = false;
    size_t i = exec.find_first_not_of(" \t");
    for (; i != std::string::npos && i < exec.size(); ++i) {
        char c = exec[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && quoted && i + 1 < exec.size()) {
            word.push_back(exec[++i]);
        } else if ((c == ' ' || c == '\t') && !quoted) {
            break;
        } else {
            word.push_back(c);
        }
    }
    return word;
}

}

SourceFileOpener::SourceFileOpener(std::shared_ptr<const VyrReader> reader, std::shared_ptr<Decoder> decoder)
    : m_reader(std::move(reader))
    , m_decoder(std::move(decoder))
    , m_locateProgram(&SourceFileOpener::findDefaultProgram)
    , m_launch([](const std::vector<std::string>& arguments, const std::string& folder) {
        ruvo::platform::startDetached(arguments, folder);
    })
{
    // Entries lacking a program name or a format are dropped; built-ins are appended after the
    // configured editors, so a configured match wins.
    VyrOptionMapPtr options = m_reader ? m_reader->getOptionMap("SourceFileOpener") : nullptr;
    if (options) {
        m_priorityPattern = getVyrOptionString(options, "PriorityQelFileRegexp", u"");
        if (VyrOptionTuplePtr editors = getVyrOptionTuple(options, "Editors")) {
            for (const VyrOptionPtr& element : editors->items) {
                VyrOptionMapPtr entry = toVyrOptionMap(element);
                Editor editor { getVyrOptionString(entry, "ProgramName", u""), getVyrOptionString(entry, "ArgumentFormat", u"") };
                if (!editor.programName.empty() && !editor.argumentFormat.empty())
                    m_editors.push_back(std::move(editor));
            }
        }
    }
    for (const BuiltInEditor& editor : s_builtInEditors)
        m_editors.push_back({ editor.programName, editor.argumentFormat });
}

std::optional<SourcePosition> SourceFileOpener::lookupSourcePosition(int32_t position) const
{
    if (position < 0 || !m_reader)
        return std::nullopt;
    const std::vector<SourcePositionTable>& tables = m_reader->sourcePositionTables();
    uint32_t where = uint32_t(position);
    // The last record that starts at or before the position.
    auto after = std::upper_bound(tables.begin(), tables.end(), where,
        [](uint32_t value, const SourcePositionTable& table) { return value < table.secondValue; });
    if (after == tables.begin())
        return std::nullopt;
    const SourcePositionTable& table = *(after - 1);
    if (table.count == 0 || !table.firstValues || !table.secondValues || where < table.secondValue)
        return std::nullopt;
    const std::vector<uint16_t>& offsets = *table.firstValues;
    const std::vector<uint16_t>& lines = *table.secondValues;
    // Clamped to both vectors so the search and the lines lookup stay within all three lengths.
    size_t count = std::min<size_t>({ table.count, offsets.size(), lines.size() });
    if (count == 0)
        return std::nullopt;
    uint32_t relative = where - table.secondValue;
    // lower_bound needs ascending offsets. With offsets {0, 10, 25}, a relative value of 10 picks
    // index 1, 12 lands on 25 and steps back to index 1, and 30 runs past the end and takes index
    // 2; a first offset above the value gives no position.
    auto found = std::lower_bound(offsets.begin(), offsets.begin() + ptrdiff_t(count), relative,
        [](uint16_t offset, uint32_t value) { return offset < value; });
    size_t index;
    if (found == offsets.begin() + ptrdiff_t(count))
        index = count - 1;
    else if (*found == relative)
        index = size_t(found - offsets.begin());
    else if (found == offsets.begin())
        return std::nullopt;
    else
        index = size_t(found - offsets.begin()) - 1;
    // The line is the table's firstValue plus the matched entry of lines.
    return SourcePosition { table.fileName, int32_t(table.firstValue + lines[index]) };
}

void SourceFileOpener::openPosition(const std::optional<SourcePosition>& position)
{
    if (position)
        openInEditor(position->fileName, position->line);
}

int32_t SourceFileOpener::currentPosition() const
{
    return m_decoder ? m_decoder->codeReader().position() : -1;
}

void SourceFileOpener::openAt(int32_t position)
{
    openPosition(lookupSourcePosition(position));
}

void SourceFileOpener::openCallerAt(int32_t level)
{
    if (!m_decoder)
        return;
    // The last element is the innermost caller: with 3 callers, level 0 opens callers[2], and
    // level 5 is clamped to 2 and opens callers[0]; a negative level acts as 0.
    const std::vector<int32_t>& callers = m_decoder->codeReader().returnStack();
    if (callers.empty()) {
        openAt(currentPosition());
        return;
    }
    int32_t count = int32_t(callers.size());
    level = std::clamp(level, 0, count - 1);
    openAt(callers[size_t(count - 1 - level)]);
}

void SourceFileOpener::openPreferred()
{
    if (!m_decoder)
        return;
    CodeReader& code = m_decoder->codeReader();
    // A pattern the library cannot read is left out: the current position is opened.
    FileNamePattern pattern(m_priorityPattern);
    if (m_priorityPattern.empty() || !pattern.isValid()) {
        openAt(code.position());
        return;
    }
    // Candidates are the current position, then the callers from the innermost out. The first
    // whose file matches the pattern opens; otherwise the first that maps to any file opens, and
    // if none maps, nothing opens.
    std::vector<int32_t> candidates { code.position() };
    const std::vector<int32_t>& callers = code.returnStack();
    candidates.insert(candidates.end(), callers.rbegin(), callers.rend());
    std::optional<SourcePosition> first;
    for (int32_t candidate : candidates) {
        std::optional<SourcePosition> position = lookupSourcePosition(candidate);
        if (!position)
            continue;
        if (pattern.matches(position->fileName)) {
            openPosition(position);
            return;
        }
        if (!first)
            first = std::move(position);
    }
    openPosition(first);
}

std::u16string SourceFileOpener::findArgumentFormat(const std::u16string& programPath) const
{
    std::u16string path = foldForMatch(programPath);
    for (const Editor& editor : m_editors) {
        // The first editor whose folded name occurs anywhere in the folded program path wins.
        if (path.find(foldForMatch(editor.programName)) != std::u16string::npos)
            return editor.argumentFormat;
    }
    return s_plainFormat;
}

std::string SourceFileOpener::sourceFolder() const
{
    // debugText is used as the source folder; a relative one is prefixed with the reader's
    // directory.
    std::u16string folder = slashes(m_reader->debugText());
    if (folder.empty() || folder[0] != u'/')
        folder = slashes(m_reader->directory()) + folder;
    return ruvo::platform::utf16ToUtf8(folder);
}

void SourceFileOpener::openInEditor(const std::u16string& fileName, int32_t line)
{
    // sourceFolder dereferences m_reader, so this check must come first.
    if (!m_reader || !m_locateProgram || !m_launch)
        return;
    std::string folder = sourceFolder();
    std::u16string file = slashes(fileName);
    // filePath is only for locating the program; the scenario's own name becomes %FILE%, and
    // m_launch gets folder as the working folder for it.
    std::string filePath = file.size() && file[0] == u'/' ? ruvo::platform::utf16ToUtf8(file)
                                                          : folder + "/" + ruvo::platform::utf16ToUtf8(file);
    std::string program = m_locateProgram(filePath);
    if (program.empty())
        return;
    std::vector<std::string> arguments { program };
    // The format is chosen by the located program's path, converted to UTF-16 for matching.
    for (const std::u16string& argument : makeArguments(findArgumentFormat(toUtf16(program)), file, line))
        arguments.push_back(ruvo::platform::utf16ToUtf8(argument));
    m_launch(arguments, folder);
}

std::vector<std::u16string> SourceFileOpener::makeArguments(const std::u16string& format, const std::u16string& fileName,
    int32_t line)
{
    std::vector<std::u16string> arguments;
    std::u16string current;
    bool inArgument = false;
    bool quoted = false;
    for (char16_t c : format) {
        if (c == u'"') {
            quoted = !quoted;
            inArgument = true;
        } else if ((c == u' ' || c == u'\t') && !quoted) {
            if (inArgument)
                arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else {
            current.push_back(c);
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.push_back(std::move(current));
    std::string number = std::to_string(line);
    // %LINE% is filled first, so a file name that itself contains %LINE% is left as it is.
    replaceFirst(arguments, u"%LINE%", std::u16string(number.begin(), number.end()));
    replaceFirst(arguments, u"%FILE%", fileName);
    return arguments;
}

std::string SourceFileOpener::findDefaultProgram(const std::string& filePath)
{
    std::string type;
    if (!ruvo::platform::runAndCapture({ "xdg-mime", "query", "filetype", filePath }, type))
        return {};
    type = trimLine(type);
    std::string desktopId;
    // A failing xdg-mime query or an empty answer gives an empty program, and openInEditor then
    // launches nothing.
    if (type.empty() || !ruvo::platform::runAndCapture({ "xdg-mime", "query", "default", type }, desktopId))
        return {};
    desktopId = trimLine(desktopId);
    // Several entries may be listed; the first is the default.
    desktopId = desktopId.substr(0, desktopId.find(';'));
    return desktopId.empty() ? std::string() : findDesktopEntryProgram(desktopId);
}

std::string SourceFileOpener::findDesktopEntryProgram(const std::string& desktopId)
{
    // An id with "/" or ".." is refused, so it can only name a file directly inside an application
    // folder.
    if (desktopId.find('/') != std::string::npos || desktopId.find("..") != std::string::npos)
        return {};
    for (const std::string& folder : applicationFolders()) {
        std::ifstream entry(folder + desktopId);
        if (!entry)
            continue;
        std::string text;
        bool inMainGroup = false;
        // Only keys of the [Desktop Entry] group count; each header line switches groups.
        while (std::getline(entry, text)) {
            text = trimLine(text);
            if (!text.empty() && text[0] == '[')
                inMainGroup = text == "[Desktop Entry]";
            else if (inMainGroup && text.rfind("Exec=", 0) == 0)
                return firstExecWord(text.substr(5));
        }
        // Only the first folder holding the entry is consulted; when that file has no Exec key the
        // result is empty and later folders are not tried.
        return {};
    }
    return {};
}

// The command name gets the choice number appended only for a choice of 0 or more, for example
// "OpenSourceFile2".
UserCmdOpenSourceFile::UserCmdOpenSourceFile(std::shared_ptr<SourceFileOpener> opener, int32_t choice)
    : UserCmd(u"OpenSourceFile" + (choice < 0 ? std::u16string() : toUtf16(std::to_string(choice))))
    , m_opener(std::move(opener))
    , m_choice(choice)
{
}

void UserCmdOpenSourceFile::execute()
{
    if (m_opener) {
        // A negative choice opens the preferred position, 0 the current one, and n the caller at
        // level n - 1.
        if (m_choice < 0)
            m_opener->openPreferred();
        else if (m_choice == 0)
            m_opener->openAt(m_opener->currentPosition());
        else
            m_opener->openCallerAt(m_choice - 1);
    }
    // The command finishes even when there is no opener.
    finish(true);
}

}
