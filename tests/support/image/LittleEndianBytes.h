#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ruvo::test {

// Little-endian fields of the image file formats: put* appends the low bytes of v, set* overwrites
// the bytes at `at`, which must already be there.
inline void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v);
    put16(out, v >> 16);
}

inline void set16(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void set32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Overwrites a field of 1, 2 or 4 bytes at `at` with the low bytes of v.
inline void setField(std::vector<uint8_t>& out, size_t at, uint32_t v, int bytes)
{
    if (bytes == 1)
        out[at] = static_cast<uint8_t>(v);
    else if (bytes == 2)
        set16(out, at, v);
    else
        set32(out, at, v);
}

}
