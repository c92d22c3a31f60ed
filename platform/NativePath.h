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

}
