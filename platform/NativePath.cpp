/*
 * Maps paths written for a case-blind file system onto this one. Slashes replace backslashes, and
 * a path that is missing as given is rebuilt component by component. Each missing component is
 * swapped for the directory entry equal to it ignoring ASCII case, and the UTF-16 forms convert
 * around that walk.
 */
#include "platform/NativePath.h"

#include "platform/Utf.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

namespace ruvo::platform {

namespace {

bool exists(const std::string& path)
{
    struct stat st;
    // lstat does not follow a final symbolic link, so a link whose target is missing still counts
    // as present.
    return lstat(path.c_str(), &st) == 0;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    // Only A to Z fold, so bytes of UTF-8 sequences beyond ASCII must match exactly.
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

// The entry of `folder` whose name equals `name` ignoring ASCII case, or empty.
std::string findIgnoringCase(const std::string& folder, std::string_view name)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return {};
    std::string found;
    // When several entries differ only in case, the first one that readdir yields wins.
    while (dirent* entry = readdir(dir)) {
        if (equalsIgnoringAsciiCase(entry->d_name, name)) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

}

std::string resolveNativePath(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || exists(path))
        return path;

    // Walk the components; `resolved` always names an existing prefix until a component is missing.
    std::string resolved;
    size_t start = 0;
    if (path[0] == '/') {
        resolved = "/";
        start = 1;
    }
    // Example: "Data\\SOUND\\a.WAV" with data/sound/a.wav on disk becomes "Data/SOUND/a.WAV", then
    // "data/", "data/sound/" and finally "data/sound/a.wav". The <= also visits the empty
    // component after a trailing "/".
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string_view component(path.data() + start, end - start);
        std::string candidate = resolved + std::string(component);
        if (!component.empty() && component != "." && component != ".." && !exists(candidate)) {
            std::string match = findIgnoringCase(resolved, component);
            if (match.empty())
                return resolved + path.substr(start);
            candidate = resolved + match;
        }
        if (end == path.size())
            return candidate;
        resolved = candidate + "/";
        start = end + 1;
    }
    return resolved;
}

std::string toNativePath(std::u16string_view path)
{
    return resolveNativePath(utf16ToUtf8(path));
}

std::u16string openedPath(std::u16string_view path)
{
    return utf8ToUtf16(toNativePath(path));
}

std::string userDataHome()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return data;
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::string(home) + "/.local/share";
    return {};
}

}
