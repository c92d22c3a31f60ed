/*
 * Parses just enough of a RIFF WAVE file to find its format bytes and its data chunk, using
 * explicit seeks and little-endian loads. clampToFile limits any claimed span to the file's real
 * size; the readers use it too.
 */
#include "audio/RiffWave.h"

#include "core/LittleEndian.h"
#include "core/PosixFile.h"

#include <algorithm>
#include <cstring>

namespace ruvo::dsound {

using core::loadLe32;

uint32_t clampToFile(io::PosixFile& file, uint64_t offset, uint32_t size)
{
    const int64_t fileSize = file.size();
    // An offset at or past the end of the file, or an unknown size, gives 0 bytes.
    if (fileSize < 0 || offset >= static_cast<uint64_t>(fileSize))
        return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(size, static_cast<uint64_t>(fileSize) - offset));
}

bool readRiffWave(io::PosixFile& file, uint32_t formatBytes, RiffWaveLayout& layout)
{
    uint8_t head[20];
    file.seek(0, 0);
    if (file.readSome(head, sizeof head) != sizeof head)
        return false;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0 || std::memcmp(head + 12, "fmt ", 4) != 0)
        return false;
    const uint64_t riffEnd = uint64_t { loadLe32(head + 4) } + 8;
    const uint32_t fmtSize = loadLe32(head + 16);
    const uint32_t keep = formatBytes == 0 ? fmtSize : formatBytes;
    // The last test fails the parse when fewer than keep bytes follow offset 20.
    if (keep == 0 || keep > fmtSize || keep > clampToFile(file, 20, keep))
        return false;
    layout.format.resize(keep);
    if (file.readSome(layout.format.data(), keep) != keep)
        return false;
    // The walk starts after fmt (offset 36 for a 16-byte fmt) and each step adds size + 8 in 64
    // bits, so a huge size moves past riffEnd instead of wrapping.
    for (uint64_t offset = 20 + uint64_t { fmtSize }; offset < riffEnd;) {
        uint8_t chunk[8];
        file.seek(static_cast<int64_t>(offset), 0);
        if (file.readSome(chunk, sizeof chunk) != sizeof chunk)
            return false;
        const uint32_t size = loadLe32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            layout.dataOffset = offset + 8;
            // The data chunk's claimed size is cut to what the file holds after the chunk header.
            layout.dataSize = clampToFile(file, layout.dataOffset, size);
            return true;
        }
        offset += uint64_t { size } + 8;
    }
    return false;
}

}
