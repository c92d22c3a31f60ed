#pragma once

#include "core/LittleEndian.h"

#include <cstddef>
#include <cstdint>

namespace ruvo::image {

// Little-endian fields of run-length data; the data has been checked by checkRunLengthData.
inline uint16_t readRunLengthU16(const uint8_t* p)
{
    return core::loadLe16(p);
}

inline uint32_t readRunLengthU32(const uint8_t* p)
{
    return core::loadLe32(p);
}

// Bits of a run header of ImageCARGB.
constexpr uint16_t RunHasPixels = 0x8000;
constexpr uint16_t RunHasAlpha = 0x4000;
constexpr uint16_t RunLengthMask = 0x3FFF;

enum class RunLengthKind { Rgb, Argb };

// Checks that every row offset, run header and run's pixels lie inside the size bytes of data and
// that no row has more runs than it has pixels (plus one), which bounds the work of every walk.
// Throws io::IOFormatException naming the defect.
void checkRunLengthData(RunLengthKind kind, const uint8_t* data, size_t size, int32_t width, int32_t height);

}
