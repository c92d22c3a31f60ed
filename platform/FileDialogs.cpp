#include "platform/FileDialogs.h"

#include "platform/Process.h"
#include "platform/Utf.h"

#include <string>
#include <vector>

namespace ruvo::win32util {

namespace {

constexpr size_t s_maxPathLength = 260;

std::u16string showDialog(bool save, const std::u16string& initialFile, const std::u16string& title,
    const std::u16string& filterName, const std::u16string& extension)
{
    if (initialFile.size() >= s_maxPathLength)
        return {};
    std::string ext = platform::utf16ToUtf8(extension);
    std::vector<std::string> arguments { "zenity", "--file-selection", "--modal" };
    if (save)
        arguments.insert(arguments.end(), { "--save", "--confirm-overwrite" });
    arguments.push_back("--title=" + platform::utf16ToUtf8(title));
    if (!initialFile.empty())
        arguments.push_back("--filename=" + platform::utf16ToUtf8(initialFile));
    arguments.push_back("--file-filter=" + platform::utf16ToUtf8(filterName) + " | *." + ext);

    std::string output;
    if (!platform::runAndCapture(arguments, output))
        return {};
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    if (output.empty() || output.find('\n') != std::string::npos)
        return {};
    if (save && !ext.empty()) {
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

}
