/*
 * Each what() falls back to a fixed text when the exception carries no message.
 */
#include "core/IOException.h"

namespace ruvo::io {

const char* IOException::what() const noexcept
{
    return message().empty() ? "I/O error" : message().c_str();
}

const char* IOFormatException::what() const noexcept
{
    return message().empty() ? "malformed data" : message().c_str();
}

}
