#pragma once

#include <string_view>

namespace ruvo::platform {

// The debugger channel of this platform: the text goes to stderr as it is (UTF-8).
void writeDebugOutput(std::string_view text);

}
