/*
 * Wraps POSIX stat, mkdir, rmdir, unlink and rename around UTF-16 engine paths, converting each
 * path with platform::toNativePath just before the system call. Failures come back as false or an
 * empty string, never as exceptions. makeRoomForDamagedCopy renames its chain of "<path>.bad"
 * copies starting from the oldest end, so no rename lands on a copy that still has to move.
 */
#include "core/FileUtil.h"

#include "core/PathUtil.h"
#include "platform/NativePath.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvo::util {

namespace {

bool isDirectory(const std::string& native)
{
    struct stat st;
    return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A name that stays inside its folder: no separators, no NUL, not "." or "..".
bool isPlainName(const std::u16string& name)
{
    if (name == u"." || name == u"..")
        return false;
    for (char16_t c : name)
        if (isPathSeparator(c) || c == 0)
            return false;
    return true;
}

}

bool fileExists(const std::u16string& path)
{
    if (path.empty())
        return false;
    struct stat st;
    return stat(platform::toNativePath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::u16string makeSubdirectory(const std::u16string& directory, const std::u16string& name)
{
    if (directory.empty() || name.empty() || !isPlainName(name))
        return {};
    std::u16string path = removeTrailingSeparator(directory) + PathSeparator + name;
    std::string native = platform::toNativePath(path);
    if (isDirectory(native))
        return path;
    // A failed mkdir still counts as success when the directory exists afterwards, for example
    // when another process made it between the check and the call.
    if (mkdir(native.c_str(), 0777) != 0 && !isDirectory(native))
        return {};
    return path;
}

bool removeFileOrDirectory(const std::u16string& path)
{
    if (path.empty())
        return false;
    std::string native = platform::toNativePath(path);
    if (isDirectory(native))
        return rmdir(native.c_str()) == 0;
    return unlink(native.c_str()) == 0;
}

std::u16string makeRoomForDamagedCopy(const std::u16string& path, int kept)
{
    std::u16string newest = path + u".bad";
    auto copyName = [&newest](int index) {
        if (index == 0)
            return newest;
        std::u16string name = newest + u'.';
        for (char c : std::to_string(index))
            name.push_back(char16_t(c));
        return name;
    };
    // Index of the oldest copy kept. With kept 3, last is 2: ".bad.2" is deleted, then ".bad.1"
    // becomes ".bad.2" and ".bad" becomes ".bad.1". With kept 0 or below, last is 0: ".bad" itself
    // is deleted and the loop renames nothing.
    int last = kept < 1 ? 0 : kept - 1;
    std::string oldest = platform::toNativePath(copyName(last));
    unlink(oldest.c_str());
    for (int index = last - 1; index >= 0; --index) {
        std::string from = platform::toNativePath(copyName(index));
        std::string to = platform::toNativePath(copyName(index + 1));
        // Rename errors are ignored, so a copy that does not exist just leaves a gap in the chain.
        std::rename(from.c_str(), to.c_str());
    }
    return newest;
}

}
