#pragma once

#include <cstdint>
#include <string>

namespace ruvo::image {

// Little-endian fields of the image file formats, read from bytes the caller has checked.
inline uint16_t le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t le32(const uint8_t* p)
{
    return uint32_t { p[0] } | uint32_t { p[1] } << 8 | uint32_t { p[2] } << 16 | uint32_t { p[3] } << 24;
}

// The reason a load failed, for its warning; called only inside a catch handler. A read error
// without a message reads "read error", an allocation failure "out of memory", any other standard
// exception its what(). Anything else is thrown on unchanged.
std::string currentLoadFailure();

}
