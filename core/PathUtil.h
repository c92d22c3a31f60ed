#pragma once

#include <string>

// Splitting and normalising paths held as UTF-16. Both "\" and "/" count as separators.
namespace ruvo::util {

// The separator this platform joins paths with.
constexpr char16_t PathSeparator = u'/';

inline bool isPathSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

// The file name: what follows the last separator. Empty when the path ends with a separator; a
// path of two separators then a name is taken whole; after a drive letter and colon without a
// separator, the rest.
std::u16string getFileName(const std::u16string& path);
// Everything before the file name, with its trailing separator.
std::u16string getDirectoryPart(const std::u16string& path);
// The path without its last character when that is a separator that may go: not a lone
// separator, nor one after ":" (a drive root) or "?" (a device prefix).
std::u16string removeTrailingSeparator(const std::u16string& path);
// From the last "." of the file name to its end (".iar"); empty when the name is empty, ".",
// ".." or has no dot. A name whose only dot is its first character is its own extension.
std::u16string getExtension(const std::u16string& path);
// The file name up to its last "."; the whole name when it has no dot or is "." or "..".
std::u16string getFileStem(const std::u16string& path);

// The absolute form of the path, made against the working folder without touching the file
// system: separators become "/", "." and ".." components are folded, a trailing separator stays.
// Empty for an empty path, when the working folder is unknown, or when the result would need
// FullPathLimit characters or more.
constexpr size_t FullPathLimit = 4096;
std::u16string getFullPathName(const std::u16string& path);
// The absolute path up to and including the separator before its file name, or the whole
// absolute path when it ends with a separator; empty when getFullPathName is.
std::u16string getFullDirectoryPath(const std::u16string& path);

}
