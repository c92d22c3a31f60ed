/*
 * Splits and normalises UTF-16 paths as plain text, treating either separator the same.
 * fileNameStart finds where the name begins, and getFileName, getDirectoryPart and
 * getFullDirectoryPath all cut at that point. getFullPathName puts the working folder in front of
 * a relative path, then folds the components and joins them again with "/".
 */
#include "core/PathUtil.h"

#include "platform/Utf.h"

#include <unistd.h>
#include <vector>

namespace ruvo::util {

namespace {

size_t fileNameStart(const std::u16string& path)
{
    size_t n = path.size();
    size_t s = path.find_last_of(u"\\/");
    if (s == std::u16string::npos) {
        // With no separator, "C:name" yields its name from index 2, while "C:" alone (n == 2) is
        // returned whole as the name.
        if (n > 2 && path[1] == u':')
            return 2;
        return 0;
    }
    if (s + 1 >= n)
        return n;
    // For "//server", s is 1 and path[0] is a separator, so the whole path is the name and the
    // directory part is empty.
    if (s == 1 && isPathSeparator(path[0]))
        return 0;
    return s + 1;
}

std::u16string workingDirectory()
{
    std::vector<char> buffer(FullPathLimit + 1);
    // getcwd fails when the folder no longer exists or its path does not fit the buffer; the
    // caller then returns an empty path.
    if (!getcwd(buffer.data(), buffer.size()))
        return {};
    return platform::utf8ToUtf16(buffer.data());
}

}

std::u16string getFileName(const std::u16string& path)
{
    return path.substr(fileNameStart(path));
}

std::u16string getDirectoryPart(const std::u16string& path)
{
    return path.substr(0, fileNameStart(path));
}

std::u16string removeTrailingSeparator(const std::u16string& path)
{
    if (path.empty() || !isPathSeparator(path.back()) || path.size() == 1)
        return path;
    char16_t before = path[path.size() - 2];
    // Kept after ':' or '?' so that "C:\" and a "\\?\" prefix stay roots.
    if (before == u':' || before == u'?')
        return path;
    return path.substr(0, path.size() - 1);
}

std::u16string getExtension(const std::u16string& path)
{
    std::u16string name = getFileName(path);
    if (name.empty() || name == u"." || name == u"..")
        return {};
    size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? std::u16string() : name.substr(dot);
}

std::u16string getFileStem(const std::u16string& path)
{
    std::u16string name = getFileName(path);
    if (name == u"." || name == u"..")
        return name;
    size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? name : name.substr(0, dot);
}

std::u16string getFullPathName(const std::u16string& path)
{
    if (path.empty())
        return {};
    std::u16string joined = path;
    if (!isPathSeparator(path[0])) {
        std::u16string cwd = workingDirectory();
        if (cwd.empty())
            return {};
        joined = cwd + PathSeparator + path;
    }
    bool trailing = isPathSeparator(joined.back());

    std::vector<std::u16string> parts;
    size_t start = 0;
    // The loop runs until start passes size, so the last component is taken without a trailing
    // separator. "/a/../b" gives parts {b}, and a ".." at the root is dropped.
    while (start <= joined.size()) {
        size_t end = joined.find_first_of(u"\\/", start);
        if (end == std::u16string::npos)
            end = joined.size();
        std::u16string part = joined.substr(start, end - start);
        if (part == u"..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::u16string full;
    for (const auto& part : parts)
        full += PathSeparator + part;
    // No parts left (as for "/..") still gives "/". A trailing separator is kept only when some
    // component remains, so "/a/" stays "/a/".
    if (full.empty() || (trailing && !parts.empty()))
        full += PathSeparator;
    if (full.size() >= FullPathLimit)
        return {};
    return full;
}

std::u16string getFullDirectoryPath(const std::u16string& path)
{
    std::u16string full = getFullPathName(path);
    return full.substr(0, fileNameStart(full));
}

}
