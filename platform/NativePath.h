#pragma once

#include <string>
#include <string_view>

namespace ruvo::platform {

// Turns an engine path (UTF-16, "\" or "/" as separators) into a file-system path in UTF-8.
// Backslashes become "/". Engine paths were written for a file system that ignores case, so when
// the path does not exist as given, each missing component is looked up in its folder ignoring
// ASCII case; a component with no match, and everything after it, is kept as written.
std::string toNativePath(std::u16string_view path);

// The same for a path that is already UTF-8 (backslashes are still separators).
std::string resolveNativePath(std::string path);

// toNativePath back in UTF-16: a file's path as the program opened it, for the messages that name
// the file ("/" for every "\\", each component as found on disk).
std::u16string openedPath(std::u16string_view path);

// The user's data folder in UTF-8: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share of $HOME; empty when neither names one.
std::string userDataHome();

}
