#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ruvo::image {
class Image;
}

namespace ruvo::test {

// Field offsets of an IAR entry header, for tests that damage one field.
namespace iar {
constexpr size_t Flags = 0;
constexpr size_t PaletteCompression = 2;
constexpr size_t DataCompression = 3;
constexpr size_t PaletteSize = 4;
constexpr size_t DataSize = 8;
constexpr size_t PaletteStored = 12;
constexpr size_t DataStored = 16;
constexpr size_t PaletteCount = 20;
constexpr size_t OriginX = 24;
constexpr size_t OriginY = 28;
constexpr size_t Width = 32;
constexpr size_t Height = 36;
constexpr size_t Stride = 40;
constexpr size_t Attributes32 = 48;
constexpr size_t Attributes16 = 64;
}

// One entry as the writer stores it. Blocks are given uncompressed; the writer compresses them
// when the compression byte is 1. Sizes are filled in from the blocks.
struct IarEntry {
    uint16_t flags { 0 };
    uint8_t paletteCompression { 0 };
    uint8_t dataCompression { 0 };
    std::vector<uint8_t> palette;
    std::vector<uint8_t> data;
    uint32_t paletteCount { 0 };
    int32_t originX { 0 };
    int32_t originY { 0 };
    uint32_t width { 0 };
    uint32_t height { 0 };
    int32_t stride { 0 };
    std::array<int32_t, 4> attributes32 {};
    std::array<int16_t, 4> attributes16 {};
};

struct IarArchive {
    uint16_t major { 4 };
    uint16_t minor { 2 };
    // Bytes after the first 12 of the file header and after the first 20 of the information block.
    uint32_t extraHeaderBytes { 0 };
    uint32_t extraInfoBytes { 0 };
    // Stores the entries inside the file header's extra bytes, before the offset table: a file
    // reader finds them, a memory reader (forward only) does not.
    bool entriesBeforeTable { false };
    std::vector<IarEntry> entries;
};

// Where the writer put things, for tests that damage a field.
struct IarLayout {
    size_t infoOffset { 0 };
    size_t tableOffset { 0 };
    size_t slotSize { 0 };
    size_t entryHeaderSize { 0 };
    std::vector<size_t> entryOffsets;
};

std::vector<uint8_t> writeIar(const IarArchive& archive, IarLayout* layout = nullptr);

// Entries from images. A plain entry of an ImageBRGB, ImageBARGB, ImageBS or ImageBI stores its
// rows padded to 4 bytes (bottom-up with a negative stride when asked), a BI entry its palette of
// 256 colours; compression applies to both blocks. The image's origin becomes the entry's.
IarEntry makePlainEntry(const image::Image& image, bool compress = false, bool bottomUp = false);
// Run-length entries of encoded data (see RunLengthWriter).
IarEntry makeRunLengthEntry(bool argb, std::vector<uint8_t> data, uint32_t width, uint32_t height, bool compress = false);

// One changed stretch of a delta row: skip pixels, then the pixels (3 or 4 bytes each).
struct DeltaRun {
    uint16_t skip { 0 };
    std::vector<uint8_t> pixels;
};
IarEntry makeDeltaEntry(bool argb, uint32_t width, uint32_t height, uint32_t baseIndex, uint32_t firstRow,
    const std::vector<std::vector<DeltaRun>>& rows, bool compress = false);

// Commands of a layered entry.
class LayerCommands {
public:
    LayerCommands& draw(uint32_t index);
    LayerCommands& mask(uint32_t index);
    LayerCommands& move(int16_t dx, int16_t dy);
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};
IarEntry makeLayeredEntry(bool argb, uint32_t width, uint32_t height, const LayerCommands& commands, bool compress = false);

}
