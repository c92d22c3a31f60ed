#pragma once

#include <string>

namespace ruvo::platform {

// The absolute path of the running program, in UTF-8, read from the process's own executable link.
// Empty when it cannot be read or is longer than maxLength bytes.
std::string executablePath(size_t maxLength = 4095);

}
