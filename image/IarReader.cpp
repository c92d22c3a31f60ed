/*
 * Reads one image entry from an IAR archive held in a file, a program resource or memory.
 * readEntry parses the file header and the information block, follows the offset table to the
 * entry header, checks it, and decodes its palette and data blocks, whether stored or
 * LZ-compressed. It then builds the image by kind: plain and run-length images wrap the decoded
 * block, while delta and layered entries fill a canvas from other entries fetched through an
 * IarSource, which re-enters these loaders. Failures throw IOFormatException and are caught in
 * guardedLoad. The thread-local LoadState carries the nesting depth, a work budget reset at each
 * top-level load, and the last nested failure reason back to the fetching entry.
 */
#include "image/IarReader.h"

#include "core/FileInputStream.h"
#include "core/IOException.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "image/Blit.h"
#include "image/IarSource.h"
#include "image/ImageAttributes.h"
#include "image/ImageBARGB.h"
#include "image/ImageBI.h"
#include "image/ImageBRGB.h"
#include "image/ImageBS.h"
#include "image/ImageCARGB.h"
#include "image/ImageCRGB.h"
#include "image/ImageFactories.h"
#include "image/ImageLimits.h"
#include "image/LzDecompressor.h"
#include "image/ReaderSupport.h"
#include "image/MaskedBlits.h"
#include "platform/NativePath.h"
#include "platform/ProgramResources.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace ruvo::image {

namespace {

// Flags of an entry header.
constexpr uint16_t FlagPalette = 0x0200;
// FlagsKind keeps the pixel bits (FlagsAnyPixels), 0x100, FlagDelta and FlagLayered. It leaves out
// FlagPalette and FlagsLater, so those two never change an entry's kind.
constexpr uint16_t FlagDelta = 0x0800;
constexpr uint16_t FlagLayered = 0x1000;
constexpr uint16_t FlagsLater = 0x2000 | 0x4000;
constexpr uint16_t FlagsKind = 0x193F;
constexpr uint16_t FlagsAnyPixels = 0x3F;

// Entry kinds, flags & FlagsKind.
enum EntryKind : uint16_t {
    // Only exact matches of flags & FlagsKind are images. Any other combination fails in
    // buildImage.
    KindIndexed = 0x001,
    KindSingle = 0x002,
    KindRgb = 0x01C,
    KindArgb = 0x03C,
    KindRunLengthRgb = 0x11C,
    KindRunLengthArgb = 0x13C,
    KindDeltaRgb = 0x81C,
    KindDeltaArgb = 0x83C,
    KindLayeredRgb = 0x101C,
    KindLayeredArgb = 0x103C,
};

// Layered entry commands.
constexpr uint8_t CommandDraw = 0x00;
constexpr uint8_t CommandMask = 0x20;
constexpr uint8_t CommandMove = 0x21;

// Nested fetches of delta and layered entries, and the work one top-level load may spend: bytes
// decoded, bytes of every canvas built, four units per pixel of every part drawn, and a fixed cost
// per entry read. The budget also bounds the memory that nested canvases hold at once.
constexpr int MaxNesting = 16;
// The budget is 2^28 units. For example, a 4096x4096 ARGB canvas charges 4096 x 4096 x 4 = 2^26, a
// quarter of it.
constexpr uint64_t MaxWork = uint64_t { 1 } << 28;
constexpr uint64_t EntryCost = 4096;

// The format's bounds on an entry: each side below 2^17 pixels and at most 0xFFFFFF pixels in all.
// Every entry within them is an image the engine can make, so whatever the reader gives can be
// copied and drawn; an entry beyond them is refused as a damaged one.
constexpr uint32_t MaxEntryEdge = 0x1FFFF;
constexpr uint64_t MaxEntryPixels = 0xFFFFFF;
// A compile-time check that every size the format allows can also be made by the image factories.
static_assert(MaxEntryEdge <= uint32_t { MaxImageEdge } && MaxEntryPixels <= uint64_t { MaxImagePixels });

// Every failure is thrown rather than returned, and guardedLoad is the only place that catches it.
[[noreturn]] void fail(const std::string& why)
{
    throw io::IOFormatException(why);
}

// State of one top-level load on this thread, shared by the nested loads of its parts.
struct LoadState {
    int depth { 0 };
    uint64_t work { 0 };
    std::string lastFailure;
};

// Thread-local, so loads running on different threads never share depth, budget or failure text.
thread_local LoadState t_load;

// The budget is checked after adding, so the call that crosses MaxWork throws. Callers charge
// before they allocate.
void charge(uint64_t units)
{
    t_load.work += units;
    if (t_load.work > MaxWork)
        fail("the entry needs too much work (its parts repeat or nest too often)");
}

class NestingScope {
public:
    NestingScope()
    {
        // Only a load entered at depth 0 resets the budget, so nested part loads spend from their
        // top-level load.
        if (t_load.depth == 0)
            t_load.work = 0;
        ++t_load.depth;
    }
    // Runs during unwinding as well, so a throwing load still restores the depth.
    ~NestingScope() { --t_load.depth; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;
    bool isTopLevel() const { return t_load.depth == 1; }
    // The depth includes the top-level load. With MaxNesting 16, depth 17 is still allowed and
    // depth 18 is refused.
    bool isTooDeep() const { return t_load.depth > MaxNesting + 1; }
};

// The archive's bytes: a file read through seeks, or memory read front to back.
class ArchiveInput {
public:
    virtual ~ArchiveInput() = default;
    uint64_t size() const { return m_size; }
    uint64_t position() const { return m_position; }
    uint64_t remaining() const { return m_size - m_position; }

    // The size check comes before any read, so a short archive fails with a message instead of
    // reaching the stream's end.
    void read(void* buffer, size_t n, const char* what)
    {
        if (n > remaining())
            fail(std::string(what) + " runs past the end of the archive");
        readBytes(buffer, n);
        m_position += n;
    }
    // The next n bytes in place, or null when the input is not in memory. Moves past them.
    const uint8_t* view(size_t n, const char* what)
    {
        if (n > remaining())
            fail(std::string(what) + " runs past the end of the archive");
        const uint8_t* bytes = viewBytes(n);
        // The position moves only when bytes are returned, so a file input's caller then reads the
        // same bytes with read.
        if (bytes)
            m_position += n;
        return bytes;
    }
    // Goes through moveTo, so a memory input keeps its forward-only rule.
    void skip(uint64_t n, const char* what)
    {
        if (n > remaining())
            fail(std::string(what) + " runs past the end of the archive");
        moveTo(m_position + n);
    }
    void moveTo(uint64_t target)
    {
        if (target > m_size)
            fail("entry offset " + std::to_string(target) + " lies beyond the end of the archive");
        seekBytes(target);
        m_position = target;
    }

protected:
    explicit ArchiveInput(uint64_t size) : m_size(size) {}
    virtual void readBytes(void* buffer, size_t n) = 0;
    virtual const uint8_t* viewBytes(size_t) { return nullptr; }
    virtual void seekBytes(uint64_t target) = 0;
    uint64_t m_size;
    uint64_t m_position { 0 };
};

class FileArchiveInput final : public ArchiveInput {
public:
    // The size is taken once, when the input is constructed. Every bounds check uses it.
    explicit FileArchiveInput(io::FileInputStream& stream) : ArchiveInput(static_cast<uint64_t>(stream.size())), m_stream(stream) {}

private:
    void readBytes(void* buffer, size_t n) override { io::readFully(m_stream, buffer, n); }
    void seekBytes(uint64_t target) override { m_stream.seek(static_cast<int64_t>(target)); }
    io::FileInputStream& m_stream;
};

class MemoryArchiveInput final : public ArchiveInput {
public:
    MemoryArchiveInput(const uint8_t* data, size_t size) : ArchiveInput(size), m_data(data) {}

private:
    void readBytes(void* buffer, size_t n) override
    {
        if (n > 0)
            std::memcpy(buffer, m_data + m_position, n);
    }
    // Points straight into the caller's memory, which must outlive the load.
    const uint8_t* viewBytes(size_t) override { return m_data + m_position; }
    void seekBytes(uint64_t target) override
    {
        // Forward moves need no work in memory, because moveTo just sets the position.
        if (target < m_position)
            fail("the entry lies before the end of its offset slot (an archive in memory is read forward only)");
    }
    const uint8_t* m_data;
};

struct ArchiveHeader {
    int32_t version { 0 };
    uint32_t count { 0 };
};

// Reads the file header and the information block, leaving the input at the offset table.
ArchiveHeader readArchiveHeader(ArchiveInput& in)
{
    // The header holds the magic, the major and minor versions, and the header size, all
    // little-endian.
    uint8_t header[12];
    in.read(header, sizeof header, "the file header");
    if (std::memcmp(header, "iar ", 4) != 0)
        fail("not an IAR archive (bad magic)");
    uint16_t major = loadLe16(header + 4);
    uint16_t minor = loadLe16(header + 6);
    uint32_t headerSize = loadLe32(header + 8);
    ArchiveHeader result;
    switch (major) {
    case 1:
    case 2:
    case 3:
        result.version = major * 1000;
        break;
    case 4:
        // Minor version 0 gives 4000, 1 gives 4001, and any other value gives 4002.
        result.version = minor == 0 ? 4000 : minor == 1 ? 4001 : 4002;
        break;
    default:
        fail("unknown major version " + std::to_string(major));
    }
    // Checked before the subtraction below, which would otherwise wrap around as unsigned.
    if (headerSize < 12)
        fail("file header size " + std::to_string(headerSize) + " is below 12");
    in.skip(headerSize - 12, "the file header");

    uint8_t info[20];
    in.read(info, sizeof info, "the information block");
    // Only the size at byte 0, the bound at 12 and the count at 16 are used; bytes 4 to 11 are
    // skipped.
    uint32_t infoSize = loadLe32(info);
    uint32_t bound = loadLe32(info + 12);
    result.count = loadLe32(info + 16);
    if (infoSize < 20)
        fail("information block size " + std::to_string(infoSize) + " is below 20");
    // The bound limits the count to 0x40000000, so the count always fits an int32_t, as
    // getIarEntryCount relies on.
    if (bound > 0x40000000u || bound < result.count)
        fail("table bound " + std::to_string(bound) + " does not fit the entry count " + std::to_string(result.count));
    in.skip(infoSize - 20, "the information block");
    return result;
}

struct EntryHeader {
    uint16_t flags { 0 };
    uint8_t paletteCompression { 0 };
    uint8_t dataCompression { 0 };
    uint32_t paletteSize { 0 };
    uint32_t dataSize { 0 };
    uint32_t paletteStored { 0 };
    uint32_t dataStored { 0 };
    uint32_t paletteCount { 0 };
    int32_t originX { 0 };
    int32_t originY { 0 };
    uint32_t width { 0 };
    uint32_t height { 0 };
    int32_t stride { 0 };
    ImageAttributes attributes;
};

size_t entryHeaderSize(int32_t version)
{
    // The sizes are 48 bytes for version 1, 64 before version 4 and 72 from version 4. readEntry's
    // 72-byte buffer fits the largest.
    return version == 1000 ? 48 : version < 4000 ? 64 : 72;
}

EntryHeader parseEntryHeader(const uint8_t* p, int32_t version)
{
    EntryHeader h;
    h.flags = loadLe16(p);
    h.paletteCompression = p[2];
    h.dataCompression = p[3];
    h.paletteSize = loadLe32(p + 4);
    h.dataSize = loadLe32(p + 8);
    h.paletteStored = loadLe32(p + 12);
    h.dataStored = loadLe32(p + 16);
    h.paletteCount = loadLe32(p + 20);
    h.originX = static_cast<int32_t>(loadLe32(p + 24));
    h.originY = static_cast<int32_t>(loadLe32(p + 28));
    h.width = loadLe32(p + 32);
    h.height = loadLe32(p + 36);
    h.stride = static_cast<int32_t>(loadLe32(p + 40));
    // From version 2, four 32-bit attribute values follow at byte 48.
    if (version >= 2000) {
        for (int i = 0; i < 4; ++i)
            h.attributes.values[i] = static_cast<int32_t>(loadLe32(p + 48 + 4 * i));
    }
    // From version 4, four signed 16-bit values at byte 64 fill attributes 4 to 7, sign-extended.
    if (version >= 4000) {
        for (int i = 0; i < 4; ++i)
            h.attributes.values[4 + i] = static_cast<int16_t>(loadLe16(p + 64 + 2 * i));
    }
    return h;
}

void checkEntryHeader(const EntryHeader& h, int32_t version)
{
    // The product is taken in 64 bits. For example, 0x1FFFF x 0x1FFFF passes the edge test but
    // fails the pixel limit.
    if (h.width > MaxEntryEdge || h.height > MaxEntryEdge || uint64_t { h.width } * h.height > MaxEntryPixels)
        fail("image size " + std::to_string(h.width) + "x" + std::to_string(h.height) + " is out of range");
    if (h.originX < -0x20000 || h.originX > 0x40000 || h.originY < -0x20000 || h.originY > 0x40000)
        fail("origin (" + std::to_string(h.originX) + ", " + std::to_string(h.originY) + ") is out of range");
    if (h.dataSize >= 0x4000000 || h.dataStored >= 0x4000000)
        fail("data size is out of range");
    if (h.paletteSize >= 0x100000 || h.paletteStored >= 0x100000)
        fail("palette size is out of range");
    if (h.dataCompression > 1)
        fail("unknown data compression " + std::to_string(h.dataCompression));
    if (!(h.flags & FlagsAnyPixels))
        fail("the entry has no pixel format");
    if (h.flags & FlagPalette) {
        if (h.paletteCompression > 1)
            fail("unknown palette compression " + std::to_string(h.paletteCompression));
        // The count is tested first, so the multiply can't overflow. For example, 256 colours need
        // a paletteSize of exactly 1024.
        if (h.paletteCount > 1024 || h.paletteCount * 4 != h.paletteSize)
            fail("palette of " + std::to_string(h.paletteCount) + " colours does not match its size " + std::to_string(h.paletteSize));
    }
    // Each format feature is accepted only from the archive version that introduced it.
    if ((h.flags & FlagDelta) && version < 2000)
        fail("delta entry in an archive before version 2");
    if ((h.flags & FlagLayered) && version < 4001)
        fail("layered entry in an archive before version 4.1");
    if ((h.flags & FlagsLater) && version < 4002)
        fail("entry flags of version 4.2 in an older archive");
}

// Reads a stored block and returns it decoded into `size` bytes of image memory.
ImageMemoryPtr readBlock(ArchiveInput& in, uint32_t stored, uint32_t size, uint8_t compression, const char* what)
{
    // Checked before anything is allocated, so a claimed stored size can't exceed what the archive
    // holds.
    if (stored > in.remaining())
        fail(std::string(what) + " runs past the end of the archive");
    ImageMemoryPtr block;
    // A stored block may carry padding after the decoded size; it is skipped so the input stays on
    // the next field.
    if (compression == 0) {
        if (stored < size)
            fail(std::string(what) + " is stored in " + std::to_string(stored) + " bytes but needs " + std::to_string(size));
        in.read(block.allocate(size), size, what);
        in.skip(stored - size, what);
        return block;
    }
    // Limits the output allocation to what the LZ data could possibly expand to.
    if (size > maxLzOutputSize(stored))
        fail(std::string(what) + " claims more bytes than its LZ data can hold");
    std::vector<uint8_t> copy;
    // A memory input is decoded in place. A file input is first copied into a temporary vector.
    const uint8_t* packed = in.view(stored, what);
    if (!packed) {
        copy.resize(stored);
        in.read(copy.data(), stored, what);
        packed = copy.data();
    }
    decompressLzBlock(packed, stored, block.allocate(size), size);
    return block;
}

// The decoded palette and data blocks of an entry.
struct EntryBlocks {
    ImageMemoryPtr palette;
    ImageMemoryPtr data;
};

// Checks a plain entry's stride against its width and data size; returns the first row.
uint8_t* plainFirstRow(const EntryHeader& h, uint8_t* data, uint32_t bytesPerPixel)
{
    // The stride is widened to 64 bits before negating, so INT32_MIN has a magnitude. The row size
    // is padded to 4 bytes: for example, width 5 in RGB gives 15 bytes, rounded up to 16.
    int64_t stride = h.stride < 0 ? -int64_t { h.stride } : int64_t { h.stride };
    int64_t expected = (int64_t { h.width } * bytesPerPixel + 3) & ~int64_t { 3 };
    if (stride != expected || stride * h.height != h.dataSize)
        fail("stride " + std::to_string(h.stride) + " does not fit width " + std::to_string(h.width) + " and data size "
            + std::to_string(h.dataSize));
    // A negative stride means rows are stored bottom-up, so the first row is the last one in
    // memory. The height test avoids height - 1 wrapping for an empty image.
    if (h.stride < 0 && h.height > 0)
        return data + stride * (h.height - 1);
    return data;
}

template<typename ImageType>
std::unique_ptr<Image> makePlain(const EntryHeader& h, EntryBlocks& blocks)
{
    // The image shares ownership of the data block, so the pixels outlive blocks.
    uint8_t* firstRow = plainFirstRow(h, blocks.data.get(), ImageType::PixelBytes);
    return std::make_unique<ImageType>(blocks.data, firstRow, static_cast<int32_t>(h.width), static_cast<int32_t>(h.height),
        h.originX, h.originY, h.stride);
}

std::unique_ptr<Image> makeIndexed(const EntryHeader& h, EntryBlocks& blocks)
{
    uint8_t* firstRow = plainFirstRow(h, blocks.data.get(), 1);
    const uint8_t* palette = blocks.palette.get();
    // Without FlagPalette there is no palette block, and the image gets zero colours.
    int32_t count = palette ? static_cast<int32_t>(h.paletteCount) : 0;
    return std::make_unique<ImageBI>(blocks.data, firstRow, static_cast<int32_t>(h.width), static_cast<int32_t>(h.height),
        h.originX, h.originY, h.stride, 1, palette, count);
}

template<typename ImageType>
std::unique_ptr<Image> makeRunLength(const EntryHeader& h, EntryBlocks& blocks)
{
    // The run-length data is handed over whole, with its size, for the image class to decode.
    uint8_t* data = blocks.data.get();
    return std::make_unique<ImageType>(blocks.data, data, h.dataSize, static_cast<int32_t>(h.width),
        static_cast<int32_t>(h.height), h.originX, h.originY);
}

// Bounds-checked reading of a delta or layered data block.
class BlockReader {
public:
    // Each field read checks the bytes left first, so a truncated block fails instead of reading
    // past its end.
    BlockReader(const uint8_t* data, size_t size, const char* what) : m_at(data), m_end(data + size), m_what(what) {}
    bool atEnd() const { return m_at == m_end; }
    const uint8_t* bytes(size_t n)
    {
        if (static_cast<size_t>(m_end - m_at) < n)
            fail(std::string(m_what) + " ends inside a field");
        const uint8_t* p = m_at;
        m_at += n;
        return p;
    }
    uint8_t u8() { return *bytes(1); }
    uint16_t u16() { return loadLe16(bytes(2)); }
    uint32_t u32() { return loadLe32(bytes(4)); }

private:
    const uint8_t* m_at;
    const uint8_t* m_end;
    const char* m_what;
};

// A cleared image of the entry's size and origin, for delta and layered entries.
std::unique_ptr<ImageBitmap> makeCanvas(const EntryHeader& h, bool argb)
{
    // The canvas bytes are charged before allocation, so an entry over budget fails before memory
    // is spent.
    charge(uint64_t { h.width } * h.height * (argb ? 4 : 3));
    std::unique_ptr<ImageBitmap> canvas;
    if (argb)
        canvas = createImageBARGB(static_cast<int32_t>(h.width), static_cast<int32_t>(h.height), true);
    else
        canvas = createImageBRGB(static_cast<int32_t>(h.width), static_cast<int32_t>(h.height), 1, false);
    canvas->setOrigin(h.originX, h.originY);
    return canvas;
}

std::unique_ptr<Image> fetchPart(IarSource& source, uint32_t index)
{
    // getImage takes an int32_t. Larger indices are refused before the cast, instead of turning
    // negative.
    if (index > INT32_MAX)
        fail("part entry " + std::to_string(index) + " does not exist");
    // Cleared so that a reason left by an earlier fetch is never reported for this one.
    t_load.lastFailure.clear();
    std::unique_ptr<Image> part = source.getImage(static_cast<int32_t>(index));
    if (!part) {
        std::string why = t_load.lastFailure.empty() ? "cannot be loaded" : t_load.lastFailure;
        fail("part entry " + std::to_string(index) + ": " + why);
    }
    // Every part fetched, including one used again, costs 4 units per pixel. This bounds entries
    // that repeat parts.
    charge(uint64_t(part->width()) * uint64_t(part->height()) * 4);
    return part;
}

// The data holds the base entry index, the first row and the row count. Each row then holds a run
// count and runs made of a skip, a length and the pixels. Skips are counted from the end of the
// previous run. For example, runs (2, 3) then (1, 2) replace pixels 2 to 4 and 6 to 7.
std::unique_ptr<Image> buildDelta(const EntryHeader& h, bool argb, const EntryBlocks& blocks, IarSource& source)
{
    auto canvas = makeCanvas(h, argb);
    BlockReader in(blocks.data.get(), h.dataSize, "delta data");
    uint32_t baseIndex = in.u32();
    uint32_t firstRow = in.u32();
    uint32_t rowCount = in.u32();
    // The sum is taken in 64 bits, so a huge row count can't wrap past the check.
    if (uint64_t { firstRow } + rowCount > h.height)
        fail("delta rows " + std::to_string(firstRow) + " + " + std::to_string(rowCount) + " pass the height "
            + std::to_string(h.height));
    {
        // The base is fetched in its own block, so its image is freed before the rows are applied.
        auto base = fetchPart(source, baseIndex);
        int32_t bx = base->originX();
        int32_t by = base->originY();
        // The source and destination positions are both the base's buffer corner in coordinates,
        // which lines the base up with the canvas by origin.
        copyRect(canvas.get(), base.get(), -bx, -by, -bx, -by, base->width(), base->height());
    }
    uint32_t pixelBytes = argb ? 4 : 3;
    for (uint32_t row = 0; row < rowCount; ++row) {
        uint8_t* line = canvas->rowAddress(static_cast<int32_t>(firstRow + row));
        uint32_t runs = in.u16();
        // x is 64-bit, so sums of 16-bit skips and lengths can't wrap before the width check.
        uint64_t x = 0;
        for (uint32_t i = 0; i < runs; ++i) {
            x += in.u16();
            uint32_t length = in.u16();
            if (x + length > h.width)
                fail("delta run leaves row " + std::to_string(firstRow + row));
            const uint8_t* pixels = in.bytes(size_t { length } * pixelBytes);
            if (length > 0)
                std::memcpy(line + x * pixelBytes, pixels, size_t { length } * pixelBytes);
            x += length;
        }
    }
    return canvas;
}

// Adds with 32-bit wraparound, so offsets taken from the file never cause signed overflow.
int32_t wrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Runs commands until the block ends, starting with the pen at (0, 0). Draw blits a part with its
// origin at the pen, mask applies a part as a mask over the canvas, and move shifts the pen by
// signed 16-bit amounts.
std::unique_ptr<Image> buildLayered(const EntryHeader& h, bool argb, const EntryBlocks& blocks, IarSource& source)
{
    auto canvas = makeCanvas(h, argb);
    BlockReader in(blocks.data.get(), h.dataSize, "layer commands");
    int32_t x = 0;
    int32_t y = 0;
    while (!in.atEnd()) {
        uint8_t command = in.u8();
        switch (command) {
        case CommandDraw: {
            auto part = fetchPart(source, in.u32());
            int32_t ox = part->originX();
            int32_t oy = part->originY();
            // The source rectangle starts at the part's buffer corner, so the part's coordinate
            // (0, 0) lands on the pen.
            blit(canvas.get(), part.get(), wrapAdd(x, -ox), wrapAdd(y, -oy), -ox, -oy, part->width(), part->height());
            break;
        }
        case CommandMask: {
            auto part = fetchPart(source, in.u32());
            int32_t px = wrapAdd(x, -part->originX());
            int32_t py = wrapAdd(y, -part->originY());
            // The canvas is both destination and source over the same rectangle, with the part
            // passed as the mask at alpha 255.
            blitMasked(canvas.get(), canvas.get(), px, py, px, py, part->width(), part->height(), part.get(), 255,
                -part->originX(), -part->originY());
            break;
        }
        case CommandMove: {
            // Reading as int16_t before widening lets a move go left or up.
            int16_t dx = static_cast<int16_t>(in.u16());
            int16_t dy = static_cast<int16_t>(in.u16());
            x = wrapAdd(x, dx);
            y = wrapAdd(y, dy);
            break;
        }
        default:
            fail("unknown layer command " + std::to_string(command));
        }
    }
    return canvas;
}

std::unique_ptr<Image> buildImage(const EntryHeader& h, EntryBlocks& blocks, IarSource& source)
{
    switch (h.flags & FlagsKind) {
    case KindIndexed:
        return makeIndexed(h, blocks);
    case KindSingle:
        return makePlain<ImageBS>(h, blocks);
    case KindRgb:
        return makePlain<ImageBRGB>(h, blocks);
    case KindArgb:
        return makePlain<ImageBARGB>(h, blocks);
    case KindRunLengthRgb:
        return makeRunLength<ImageCRGB>(h, blocks);
    case KindRunLengthArgb:
        return makeRunLength<ImageCARGB>(h, blocks);
    case KindDeltaRgb:
        return buildDelta(h, false, blocks, source);
    case KindDeltaArgb:
        return buildDelta(h, true, blocks, source);
    case KindLayeredRgb:
        return buildLayered(h, false, blocks, source);
    case KindLayeredArgb:
        return buildLayered(h, true, blocks, source);
    default:
        fail("entry kind " + std::to_string(h.flags & FlagsKind) + " is no image");
    }
}

// Each call reads the archive header afresh from a new input, then finds the entry through its
// offset slot. Slots are 4 bytes before version 3 and 8 bytes from version 3.
std::unique_ptr<Image> readEntry(ArchiveInput& in, int32_t index, bool attachAttributes, IarSource& source)
{
    if (index < 0)
        fail("negative entry index");
    ArchiveHeader archive = readArchiveHeader(in);
    if (static_cast<uint32_t>(index) >= archive.count)
        fail("entry " + std::to_string(index) + " is beyond the entry count " + std::to_string(archive.count));
    uint64_t slotSize = archive.version < 3000 ? 4 : 8;
    in.skip(slotSize * static_cast<uint32_t>(index), "the offset table");
    uint8_t slot[8];
    in.read(slot, slotSize, "the offset table");
    // For an archive in memory this target must not lie before the slot's end.
    in.moveTo(slotSize == 4 ? loadLe32(slot) : loadLe64(slot));

    uint8_t raw[72];
    in.read(raw, entryHeaderSize(archive.version), "the entry header");
    EntryHeader h = parseEntryHeader(raw, archive.version);
    checkEntryHeader(h, archive.version);
    // The fixed cost plus the block sizes are charged before any block is read, so entries
    // referenced very often run out of budget even when their blocks are small.
    charge(EntryCost + h.paletteSize + h.dataSize);

    EntryBlocks blocks;
    if (h.flags & FlagPalette)
        blocks.palette = readBlock(in, h.paletteStored, h.paletteSize, h.paletteCompression, "the palette block");
    // checkEntryHeader has already required a pixel bit, so every entry reaching buildImage has a
    // data block.
    if (h.flags & FlagsKind)
        blocks.data = readBlock(in, h.dataStored, h.dataSize, h.dataCompression, "the data block");
    // Version 4.2 archives pass the header checks with these flags, but no image is built for
    // them.
    if (h.flags & FlagsLater)
        fail("the entry has a format this reader does not load (flags " + std::to_string(h.flags) + ")");
    std::unique_ptr<Image> image = buildImage(h, blocks, source);
    // Nested fetches pass false, so only the requested entry carries its attributes.
    if (attachAttributes)
        image->setAttributes(std::make_unique<ImageAttributes>(h.attributes));
    return image;
}

// Runs one load: catches every failure, logs it for a top-level load (naming the source by what
// name() returns) and hands the reason of a nested one to the entry that fetched it.
template<typename Name, typename Body>
std::unique_ptr<Image> guardedLoad(Name name, int32_t index, Body body)
{
    // The NestingScope sits inside the outer try, so the depth is restored on every path. A load
    // that is too deep fails without running its body.
    std::string why;
    try {
        NestingScope scope;
        if (scope.isTooDeep()) {
            why = "entries nest deeper than " + std::to_string(MaxNesting) + " levels";
        } else {
            try {
                return body();
            } catch (...) {
                why = currentLoadFailure();
            }
        }
        // A nested failure is not logged. Its reason goes into lastFailure, and fetchPart rethrows
        // it with the part's index.
        if (!scope.isTopLevel()) {
            t_load.lastFailure = "entry " + std::to_string(index) + " not loaded: " + why;
            return nullptr;
        }
        // name() is called only here, so the source's name is built only for a failure that is
        // logged.
        core::log(core::LogLevelWarning, core::translate("Image file %s: entry %d not loaded: %S."), name(), index, why);
    } catch (...) {
        // Only the log itself could throw here; the image is null either way.
    }
    return nullptr;
}

// Each char becomes one UTF-16 code unit, which reproduces ASCII names unchanged.
std::u16string widen(std::string_view text)
{
    return std::u16string(text.begin(), text.end());
}

}

IarSource::~IarSource() = default;

// Source calls re-enter the loaders with attachAttributes false, as nested loads of the same
// archive.
std::unique_ptr<Image> IarSourceFile::getImage(int32_t index)
{
    return loadIar(m_path, index, false);
}

std::unique_ptr<Image> IarSourceResource::getImage(int32_t index)
{
    return loadIarFromResource(m_name, index, false);
}

std::unique_ptr<Image> IarSourceMemory::getImage(int32_t index)
{
    return loadIarFromMemory(m_data, m_size, index, false);
}

std::unique_ptr<Image> loadIar(const std::u16string& path, int32_t index, bool attachAttributes)
{
    return guardedLoad([&]() { return platform::openedPath(path); }, index, [&]() {
        io::FileInputStream stream(path);
        if (!stream.isOpen())
            fail("the file cannot be opened");
        FileArchiveInput in(stream);
        // The source names this same file, so parts are fetched from the archive that holds the
        // entry.
        IarSourceFile source(path);
        return readEntry(in, index, attachAttributes, source);
    });
}

std::unique_ptr<Image> loadIarFromResource(std::string_view name, int32_t index, bool attachAttributes)
{
    return guardedLoad([&]() { return u"resource " + widen(name); }, index, [&]() {
        auto bytes = platform::findProgramResource("IAR", name);
        // A null data pointer tells a missing resource apart from one that is too short.
        if (bytes.size() < 32)
            fail(bytes.data() ? "the resource is shorter than 32 bytes" : "there is no such resource");
        MemoryArchiveInput in(bytes.data(), bytes.size());
        IarSourceResource source { std::string(name) };
        return readEntry(in, index, attachAttributes, source);
    });
}

std::unique_ptr<Image> loadIarFromMemory(const uint8_t* data, size_t size, int32_t index, bool attachAttributes)
{
    return guardedLoad([]() { return std::u16string(u"in memory"); }, index, [&]() {
        // A null pointer is read as an empty archive, which then fails while the header is read.
        MemoryArchiveInput in(data, data ? size : 0);
        IarSourceMemory source(data, data ? size : 0);
        return readEntry(in, index, attachAttributes, source);
    });
}

// Returns -1 when the file can't be opened or its header is refused. Without guardedLoad, nothing
// is logged.
int32_t getIarEntryCount(const std::u16string& path)
{
    try {
        io::FileInputStream stream(path);
        if (!stream.isOpen())
            return -1;
        FileArchiveInput in(stream);
        return static_cast<int32_t>(readArchiveHeader(in).count);
    } catch (...) {
        return -1;
    }
}

}
