/*
 * Validates run-length image data by walking each row's offset, run count and runs, comparing
 * every advance with the bytes left so no sum can pass size.
 */
#include "image/RunLengthData.h"

#include "core/IOException.h"

#include <string>

namespace ruvo::image {

namespace {

[[noreturn]] void fail(const char* why, int32_t row)
{
    throw io::IOFormatException(std::string("run-length image: ") + why + " (row " + std::to_string(row) + ")");
}

}

void checkRunLengthData(RunLengthKind kind, const uint8_t* data, size_t size, int32_t width, int32_t height)
{
    if (width < 0 || height < 0)
        fail("negative size", 0);
    if (height > 0 && !data)
        fail("no data", 0);
    if (size / 4 < static_cast<size_t>(height))
        fail("row table beyond the data", 0);
    for (int32_t y = 0; y < height; ++y) {
        size_t at = readRunLengthU32(data + static_cast<size_t>(y) * 4);
        // Comparing size - at rather than at + 2 avoids wrapping; a row needs at least its 2-byte
        // run count.
        if (at > size || size - at < 2)
            fail("row offset beyond the data", y);
        uint32_t runs = readRunLengthU16(data + at);
        at += 2;
        // With width 3, up to 4 runs pass; the cast keeps width + 1 from overflowing for large
        // widths.
        if (runs > static_cast<uint32_t>(width) + 1)
            fail("more runs than pixels", y);
        for (uint32_t i = 0; i < runs; ++i) {
            size_t header = kind == RunLengthKind::Rgb ? 4 : 2;
            if (size - at < header)
                fail("run header beyond the data", y);
            size_t pixelBytes;
            if (kind == RunLengthKind::Rgb) {
                pixelBytes = size_t { readRunLengthU16(data + at + 2) } * 3;
            } else {
                uint16_t run = readRunLengthU16(data + at);
                // A header without RunHasPixels carries no pixel bytes; 0xC005 is 5 four-byte
                // pixels, 20 bytes.
                pixelBytes = run & RunHasPixels ? static_cast<size_t>(run & RunLengthMask) * (run & RunHasAlpha ? 4 : 3) : 0;
            }
            at += header;
            if (size - at < pixelBytes)
                fail("run pixels beyond the data", y);
            at += pixelBytes;
        }
    }
}

}
