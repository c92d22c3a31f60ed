/*
 * Builds IAR archive bytes for tests. writeIar writes a 12-byte file header plus filler, an
 * information block, an offset table of 4- or 8-byte slots, and the entries. appendEntry writes
 * each entry as a fixed header followed by its palette and data blocks. The make*Entry helpers
 * fill an IarEntry from an image or from encoded data and leave compression to the writer, and
 * LayerCommands collects a layered entry's command bytes. On request, writeIar reports where each
 * part went so a test can overwrite single fields.
 */
#include "tests/support/image/IarWriter.h"

#include "image/ImageBI.h"
#include "image/ImageBitmap.h"
#include "image/PixelFormat.h"
#include "tests/support/image/LittleEndianBytes.h"
#include "tests/support/image/LzCompressor.h"

#include <cstring>
#include <stdexcept>

namespace ruvo::test {

namespace {

// Maps major/minor to the version number the layout rules use. Below major 4 it is major * 1000,
// so 3 gives 3000. Major 4 and above gives 4000 or 4001, and any other minor gives 4002.
int32_t version(const IarArchive& a)
{
    if (a.major < 4)
        return a.major * 1000;
    return a.minor == 0 ? 4000 : a.minor == 1 ? 4001 : 4002;
}

// Entry header size per version: 48 bytes for 1000, 64 with the four 32-bit attributes, and 72
// from 4000 with the four 16-bit attributes as well.
size_t headerSizeOf(int32_t v)
{
    return v == 1000 ? 48 : v < 4000 ? 64 : 72;
}

std::vector<uint8_t> stored(const std::vector<uint8_t>& block, uint8_t compression)
{
    return compression == 1 ? compressLz(block) : block;
}

// The blocks are compressed first, so the stored sizes below can be written before the blocks
// themselves.
void appendEntry(std::vector<uint8_t>& out, const IarEntry& e, int32_t v)
{
    std::vector<uint8_t> palette = stored(e.palette, e.paletteCompression);
    std::vector<uint8_t> data = stored(e.data, e.dataCompression);
    size_t start = out.size();
    put16(out, e.flags);
    out.push_back(e.paletteCompression);
    out.push_back(e.dataCompression);
    // Raw block sizes come first, then the stored sizes; the two differ only for a compressed
    // block.
    put32(out, static_cast<uint32_t>(e.palette.size()));
    put32(out, static_cast<uint32_t>(e.data.size()));
    put32(out, static_cast<uint32_t>(palette.size()));
    put32(out, static_cast<uint32_t>(data.size()));
    put32(out, e.paletteCount);
    put32(out, static_cast<uint32_t>(e.originX));
    put32(out, static_cast<uint32_t>(e.originY));
    put32(out, e.width);
    put32(out, e.height);
    put32(out, static_cast<uint32_t>(e.stride));
    // Four zero bytes after the stride bring the fixed part to 48 bytes, where the attributes
    // begin at iar::Attributes32.
    put32(out, 0);
    if (v >= 2000) {
        for (int32_t a : e.attributes32)
            put32(out, static_cast<uint32_t>(a));
    }
    if (v >= 4000) {
        for (int16_t a : e.attributes16)
            put16(out, static_cast<uint16_t>(a));
    }
    // The bytes written must equal headerSizeOf(v), which keeps the iar:: offsets valid; a
    // mismatch throws std::logic_error.
    if (out.size() - start != headerSizeOf(v))
        throw std::logic_error("IAR entry header size");
    // Only flag 0x200 writes the palette block. Without it, a palette is left out of the file,
    // although its sizes are still in the header.
    if (e.flags & 0x200)
        out.insert(out.end(), palette.begin(), palette.end());
    out.insert(out.end(), data.begin(), data.end());
}

}

std::vector<uint8_t> writeIar(const IarArchive& archive, IarLayout* layout)
{
    int32_t v = version(archive);
    // Versions below 3000 use 4-byte offset slots. Later ones use 8-byte slots whose upper half is
    // written as zero.
    size_t slotSize = v < 3000 ? 4 : 8;
    std::vector<uint8_t> out { 'i', 'a', 'r', ' ' };
    put16(out, archive.major);
    put16(out, archive.minor);
    // Placeholder for the information block's offset, patched by the set32 below once the filler
    // and any early entries are in place.
    put32(out, 0);
    // Fills the header's extra bytes with 0xEE; entriesBeforeTable puts entries right after this
    // filler.
    out.resize(12 + archive.extraHeaderBytes, 0xEE);

    std::vector<size_t> offsets;
    if (archive.entriesBeforeTable) {
        for (const IarEntry& e : archive.entries) {
            offsets.push_back(out.size());
            appendEntry(out, e, v);
        }
    }
    set32(out, 8, static_cast<uint32_t>(out.size()));

    size_t infoOffset = out.size();
    // Information block: its length, two fixed words, the entry count twice, then 0xDD filler.
    put32(out, 20 + archive.extraInfoBytes);
    put32(out, 0x12345678);
    put32(out, 0x9ABCDEF0);
    put32(out, static_cast<uint32_t>(archive.entries.size()));
    put32(out, static_cast<uint32_t>(archive.entries.size()));
    out.resize(out.size() + archive.extraInfoBytes, 0xDD);

    size_t tableOffset = out.size();
    // The table is reserved zeroed because entry offsets are only known after the entries are
    // appended.
    out.resize(out.size() + slotSize * archive.entries.size(), 0);
    if (!archive.entriesBeforeTable) {
        for (const IarEntry& e : archive.entries) {
            offsets.push_back(out.size());
            appendEntry(out, e, v);
        }
    }
    // Either path fills offsets in archive order, so slot i points at entry i.
    for (size_t i = 0; i < offsets.size(); ++i) {
        set32(out, tableOffset + i * slotSize, static_cast<uint32_t>(offsets[i]));
        if (slotSize == 8)
            set32(out, tableOffset + i * slotSize + 4, 0);
    }
    if (layout)
        *layout = IarLayout { infoOffset, tableOffset, slotSize, headerSizeOf(v), offsets };
    return out;
}

IarEntry makePlainEntry(const image::Image& image, bool compress, bool bottomUp)
{
    IarEntry e;
    uint32_t pixelBytes = 0;
    switch (image.format()) {
    case image::PixelFormat::BI:
        e.flags = 0x001 | 0x200;
        pixelBytes = 1;
        break;
    case image::PixelFormat::BS:
        e.flags = 0x002;
        pixelBytes = 1;
        break;
    case image::PixelFormat::BRGB:
        e.flags = 0x01C;
        pixelBytes = 3;
        break;
    case image::PixelFormat::BARGB:
        e.flags = 0x03C;
        pixelBytes = 4;
        break;
    default:
        throw std::invalid_argument("makePlainEntry: not a plain image");
    }
    e.width = static_cast<uint32_t>(image.width());
    e.height = static_cast<uint32_t>(image.height());
    e.originX = image.originX();
    e.originY = image.originY();
    size_t rowBytes = e.width * pixelBytes;
    // Rows are padded to a multiple of 4 bytes with zeros. Width 5 in BRGB gives 15 bytes and a
    // stride of 16.
    size_t stride = (rowBytes + 3) & ~size_t { 3 };
    e.stride = bottomUp ? -static_cast<int32_t>(stride) : static_cast<int32_t>(stride);
    e.data.assign(stride * e.height, 0);
    for (uint32_t y = 0; y < e.height; ++y) {
        // Bottom-up reverses the row order inside the block, and the negative stride stored above
        // records that.
        uint32_t storedRow = bottomUp ? e.height - 1 - y : y;
        std::memcpy(e.data.data() + storedRow * stride, image.pixelAddress(0, static_cast<int32_t>(y)), rowBytes);
    }
    if (image.format() == image::PixelFormat::BI) {
        const auto& indexed = static_cast<const image::ImageBI&>(image);
        e.paletteCount = 256;
        // Always 256 colours, each stored as bits 16-23, 8-15 and 0-7 of the palette value
        // followed by 0x77.
        for (int i = 0; i < 256; ++i) {
            uint32_t c = indexed.palette()[i];
            e.palette.insert(e.palette.end(), { static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), 0x77 });
        }
    }
    // Both compression bytes follow compress, including the empty palette of a non-BI image.
    e.dataCompression = e.paletteCompression = compress ? 1 : 0;
    return e;
}

IarEntry makeRunLengthEntry(bool argb, std::vector<uint8_t> data, uint32_t width, uint32_t height, bool compress)
{
    IarEntry e;
    // Run-length data is stored as given, with no stride, origin or palette.
    e.flags = argb ? 0x13C : 0x11C;
    e.width = width;
    e.height = height;
    e.data = std::move(data);
    e.dataCompression = compress ? 1 : 0;
    return e;
}

IarEntry makeDeltaEntry(bool argb, uint32_t width, uint32_t height, uint32_t baseIndex, uint32_t firstRow,
    const std::vector<std::vector<DeltaRun>>& rows, bool compress)
{
    IarEntry e;
    e.flags = argb ? 0x83C : 0x81C;
    e.width = width;
    e.height = height;
    // Delta data starts with the base index, the first row and the row count. Each row then has a
    // run count, and each run has its skip, pixel count and raw pixel bytes.
    put32(e.data, baseIndex);
    put32(e.data, firstRow);
    put32(e.data, static_cast<uint32_t>(rows.size()));
    size_t pixelBytes = argb ? 4 : 3;
    for (const auto& row : rows) {
        put16(e.data, static_cast<uint32_t>(row.size()));
        for (const DeltaRun& run : row) {
            put16(e.data, run.skip);
            // This is a pixel count, not a byte count: 12 bytes of ARGB pixels give 3.
            put16(e.data, static_cast<uint32_t>(run.pixels.size() / pixelBytes));
            e.data.insert(e.data.end(), run.pixels.begin(), run.pixels.end());
        }
    }
    e.dataCompression = compress ? 1 : 0;
    return e;
}

// Each command is one opcode byte followed by little-endian operands; returning *this lets calls
// chain.
LayerCommands& LayerCommands::draw(uint32_t index)
{
    m_bytes.push_back(0x00);
    put32(m_bytes, index);
    return *this;
}

LayerCommands& LayerCommands::mask(uint32_t index)
{
    m_bytes.push_back(0x20);
    put32(m_bytes, index);
    return *this;
}

// The signed offsets are stored as the two bytes of their 16-bit two's-complement form.
LayerCommands& LayerCommands::move(int16_t dx, int16_t dy)
{
    m_bytes.push_back(0x21);
    put16(m_bytes, static_cast<uint16_t>(dx));
    put16(m_bytes, static_cast<uint16_t>(dy));
    return *this;
}

IarEntry makeLayeredEntry(bool argb, uint32_t width, uint32_t height, const LayerCommands& commands, bool compress)
{
    IarEntry e;
    e.flags = argb ? 0x103C : 0x101C;
    e.width = width;
    e.height = height;
    e.data = commands.bytes();
    e.dataCompression = compress ? 1 : 0;
    return e;
}

}
