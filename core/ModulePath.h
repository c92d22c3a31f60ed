#pragma once

#include <string>

namespace ruvo::core {

// The running program's full path; empty when it cannot be read or is too long.
std::u16string getModuleFilePath();
// The folder part of that path, up to and including its last separator; empty with the path.
std::u16string getModuleDirectory();

}
