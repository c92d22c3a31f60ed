/*
 * Writes text to stderr and flushes on each call, so it appears at once.
 */
#include "platform/DebugOutput.h"

#include <cstdio>

namespace ruvo::platform {

void writeDebugOutput(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}
