#include "platform/ExecutablePath.h"

#include <unistd.h>
#include <vector>

namespace ruvo::platform {

std::string executablePath(size_t maxLength)
{
    // One byte more than allowed, so that a cut result is recognised and refused.
    std::vector<char> buffer(maxLength + 1);
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || static_cast<size_t>(n) > maxLength)
        return {};
    return std::string(buffer.data(), static_cast<size_t>(n));
}

}
