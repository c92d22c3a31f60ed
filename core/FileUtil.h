#pragma once

#include <string>

// File-system helpers over engine paths (UTF-16, "\" or "/"; see platform::toNativePath). They
// report failure by their result and never throw.
namespace ruvo::util {

// True when the path names something that exists and is not a directory.
bool fileExists(const std::u16string& path);

// Makes sure that directory/name exists as a directory and returns that path (the directory
// without its removable trailing separator, "/", the name). Empty when either argument is empty,
// when the name is not a single plain component (a separator, "." or ".."), or when the folder
// cannot be made. One level only.
std::u16string makeSubdirectory(const std::u16string& directory, const std::u16string& name);

// Removes the directory (which must be empty) when the path is one, else deletes the file.
bool removeFileOrDirectory(const std::u16string& path);

// Damaged files are kept beside the file they were read from, newest first: "<path>.bad", then
// "<path>.bad.1" up to "<path>.bad.<kept - 1>". This moves the copies kept so far one place along
// (the oldest beyond the count is deleted) and returns the name the next copy takes,
// "<path>.bad". A kept count below 1 counts as 1.
std::u16string makeRoomForDamagedCopy(const std::u16string& path, int kept);
constexpr int DamagedCopiesKept = 3;

}
