/*
 * Shows a native open or save dialog by running zenity or kdialog, whichever is found on PATH
 * first, and reads the chosen path from the program's output. showDialog converts the UTF-16
 * inputs to UTF-8 and builds the argument vector for the program found. It then runs the program
 * and keeps only a single line of output, adding the extension on save when needed. The program is
 * searched for again on every call.
 */
#include "platform/FileDialogs.h"

#include "platform/Process.h"
#include "platform/Utf.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace ruvo::win32util {

namespace {

constexpr size_t s_maxPathLength = 260;

enum class DialogProgram { None, Zenity, Kdialog };

// Splits PATH at each colon and tests every folder for an executable file. With PATH
// "/usr/bin::/bin" it checks "/usr/bin/zenity", "./zenity", then "/bin/zenity". An unset PATH
// gives a single empty entry, so only "./program" is checked.
bool isOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    for (;;) {
        size_t end = folders.find(':');
        std::string_view folder = folders.substr(0, end);
        // An empty entry stands for the current folder.
        std::string file = folder.empty() ? std::string(".") : std::string(folder);
        file += '/';
        file += program;
        if (access(file.c_str(), X_OK) == 0)
            return true;
        if (end == std::string_view::npos)
            return false;
        folders.remove_prefix(end + 1);
    }
}

// zenity is preferred whenever both programs are installed.
DialogProgram findDialogProgram()
{
    if (isOnPath("zenity"))
        return DialogProgram::Zenity;
    if (isOnPath("kdialog"))
        return DialogProgram::Kdialog;
    return DialogProgram::None;
}

std::vector<std::string> zenityArguments(bool save, const std::string& initialFile, const std::string& title,
    const std::string& filterName, const std::string& ext)
{
    std::vector<std::string> arguments { "zenity", "--file-selection", "--modal" };
    if (save)
        arguments.insert(arguments.end(), { "--save", "--confirm-overwrite" });
    arguments.push_back("--title=" + title);
    if (!initialFile.empty())
        arguments.push_back("--filename=" + initialFile);
    // With filter name "Images" and extension "png" the argument is "--file-filter=Images |
    // *.png".
    arguments.push_back("--file-filter=" + filterName + " | *." + ext);
    return arguments;
}

std::vector<std::string> kdialogArguments(bool save, const std::string& initialFile, const std::string& title,
    const std::string& filterName, const std::string& ext)
{
    // kdialog's save dialog asks before overwriting by itself. The filter is "patterns|description".
    return { "kdialog", "--title", title, save ? "--getsavefilename" : "--getopenfilename",
        initialFile.empty() ? std::string(".") : initialFile, "*." + ext + "|" + filterName };
}

std::u16string showDialog(bool save, const std::u16string& initialFile, const std::u16string& title,
    const std::u16string& filterName, const std::u16string& extension)
{
    // The limit counts UTF-16 code units of the initial file and is checked before any conversion
    // or program start.
    if (initialFile.size() >= s_maxPathLength)
        return {};
    std::string ext = platform::utf16ToUtf8(extension);
    std::vector<std::string> arguments;
    switch (findDialogProgram()) {
    case DialogProgram::Zenity:
        arguments = zenityArguments(save, platform::utf16ToUtf8(initialFile), platform::utf16ToUtf8(title),
            platform::utf16ToUtf8(filterName), ext);
        break;
    case DialogProgram::Kdialog:
        arguments = kdialogArguments(save, platform::utf16ToUtf8(initialFile), platform::utf16ToUtf8(title),
            platform::utf16ToUtf8(filterName), ext);
        break;
    case DialogProgram::None:
        return {};
    }

    std::string output;
    // When runAndCapture reports failure, the result is empty.
    if (!platform::runAndCapture(arguments, output))
        return {};
    // The program ends its answer with a line break. That break is stripped so that it does not
    // become part of the path.
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    // Empty output means nothing was chosen. Output that still has several lines is not taken as
    // one path and is refused.
    if (output.empty() || output.find('\n') != std::string::npos)
        return {};
    if (save && !ext.empty()) {
        // Only the last path component is checked for a dot, so that a dot in a folder name does
        // not count. "/home/a.b/notes" gives the name "notes" and becomes "/home/a.b/notes.txt"
        // for extension "txt".
        auto slash = output.rfind('/');
        auto name = output.substr(slash == std::string::npos ? 0 : slash + 1);
        if (name.find('.') == std::string::npos)
            output += "." + ext;
    }
    return platform::utf8ToUtf16(output);
}

}

std::u16string showOpenFileDialog(const std::u16string& initialFile, const std::u16string& title,
    const std::u16string& filterName, const std::u16string& extension)
{
    return showDialog(false, initialFile, title, filterName, extension);
}

std::u16string showSaveFileDialog(const std::u16string& initialFile, const std::u16string& title,
    const std::u16string& filterName, const std::u16string& extension)
{
    return showDialog(true, initialFile, title, filterName, extension);
}

bool hasFileDialogProgram()
{
    return findDialogProgram() != DialogProgram::None;
}

}
