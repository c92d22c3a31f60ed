#pragma once

#include <cstdint>
#include <vector>

namespace ruvo::io {
class PosixFile;
}

namespace ruvo::dsound {

// Where a RIFF WAVE file keeps its format and its samples.
struct RiffWaveLayout {
    std::vector<uint8_t> format; // the fmt chunk's contents
    uint64_t dataOffset { 0 };
    uint32_t dataSize { 0 };
};

// Reads the 20-byte head ("RIFF", size, "WAVE", "fmt ", fmt size) and the fmt chunk, keeping at
// most `formatBytes` bytes of it (0: all of it, which then must not be empty), then walks the
// chunks after it, from 20 + fmt size while the offset is below the RIFF size + 8, to the "data"
// chunk. Chunk sizes are taken as they are, without a pad byte. A data chunk that claims more
// bytes than the file holds is cut to the file. The file is left at the first data byte. False
// for any defect; may throw IOException from the file.
bool readRiffWave(io::PosixFile& file, uint32_t formatBytes, RiffWaveLayout& layout);

// Sample data that claims to run past the end of the file ends with the file.
uint32_t clampToFile(io::PosixFile& file, uint64_t offset, uint32_t size);

}
