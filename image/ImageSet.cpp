/*
 * Reads one image from a VGF image set, which may be a file, a program resource or a caller's
 * buffer. The set has a magic, an item count and a table of item offsets measured from the table's
 * end. Each item has a 48-byte header followed by its pixel data, stored plain or LZ-compressed.
 * Every path copies or decompresses the item into a new ImageMemoryPtr and builds the matching
 * image class. Any failure is logged and turned into a null result.
 */
#include "image/ImageSet.h"

#include "core/FileInputStream.h"
#include "core/IOException.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "image/ImageBARGB.h"
#include "image/ImageBI.h"
#include "image/ImageBRGB.h"
#include "image/ImageBS.h"
#include "image/ImageCARGB.h"
#include "image/ImageCRGB.h"
#include "image/ImageLimits.h"
#include "image/LzDecompressor.h"
#include "image/ReaderSupport.h"
#include "platform/NativePath.h"
#include "platform/ProgramResources.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace ruvo::image {

namespace {

// The header fields read by parseItemHeader end at byte 42; the remaining bytes are part of the
// size but not read.
constexpr size_t ItemHeaderSize = 48;
constexpr uint32_t FlagCompressed = 2;

[[noreturn]] void fail(const std::string& why)
{
    throw io::IOFormatException(why);
}

// size is the byte count of decoded pixel data. skipped is the number of bytes between the header
// and the stored data. stored is the number of bytes actually stored.
struct ItemHeader {
    uint32_t flags;
    uint32_t indexedMarker;
    uint32_t size;
    uint32_t skipped;
    uint32_t stored;
    int32_t originX;
    int32_t originY;
    uint32_t width;
    uint32_t height;
    uint16_t kind;
    uint16_t bytesPerPixel;
    uint16_t stride;
};

// All fields are little-endian at fixed offsets, read with loadLe32 and loadLe16. The origin
// fields are reinterpreted as signed.
ItemHeader parseItemHeader(const uint8_t* p)
{
    return ItemHeader { loadLe32(p), loadLe32(p + 4), loadLe32(p + 8), loadLe32(p + 12), loadLe32(p + 16), static_cast<int32_t>(loadLe32(p + 20)),
        static_cast<int32_t>(loadLe32(p + 24)), loadLe32(p + 28), loadLe32(p + 32), loadLe16(p + 36), loadLe16(p + 38), loadLe16(p + 40) };
}

// The image class of a (kind, bytes per pixel) pair.
enum class ItemClass { None, Rgb, Argb, RunLengthRgb, RunLengthArgb, OneByte };

ItemClass itemClass(const ItemHeader& h)
{
    if (h.kind == 2 && h.bytesPerPixel == 3)
        return ItemClass::Rgb;
    if (h.kind == 6 && h.bytesPerPixel == 4)
        return ItemClass::Argb;
    if (h.kind == 1 && h.bytesPerPixel == 3)
        return ItemClass::RunLengthRgb;
    if (h.kind == 5 && h.bytesPerPixel == 4)
        return ItemClass::RunLengthArgb;
    if (h.kind == 2 && h.bytesPerPixel == 1)
        return ItemClass::OneByte;
    return ItemClass::None;
}

// Every item, plain or run-length, must be an image the engine can make, so that whatever the set
// gives can be copied and drawn like any other picture.
void checkItemSize(const ItemHeader& h)
{
    if (!isAllowedImageSize(h.width, h.height))
        fail("image size " + std::to_string(h.width) + "x" + std::to_string(h.height) + " is out of range");
}

// Plain items: every row of width pixels must lie in the buffer at the header's stride.
void checkPlainLayout(const ItemHeader& h)
{
    // An empty image reads no rows, so there is nothing to check.
    if (h.width == 0 || h.height == 0)
        return;
    uint64_t rowBytes = uint64_t { h.width } * h.bytesPerPixel;
    if (rowBytes > h.stride)
        fail("stride " + std::to_string(h.stride) + " is shorter than a row of " + std::to_string(h.width) + " pixels");
    // Only the last row stops at rowBytes. Example: width 100 at 3 bytes, stride 300, height 10
    // needs 300 * 9 + 300 = 3000 bytes.
    if (uint64_t { h.stride } * (h.height - 1) + rowBytes > h.size)
        fail("pixel rows need more than the " + std::to_string(h.size) + " bytes of data");
}

template<typename ImageType>
std::unique_ptr<Image> makePlain(const ItemHeader& h, ImageMemoryPtr& buffer)
{
    checkPlainLayout(h);
    uint8_t* data = buffer.get();
    return std::make_unique<ImageType>(buffer, data, static_cast<int32_t>(h.width), static_cast<int32_t>(h.height), h.originX,
        h.originY, h.stride);
}

// Run-length items have no stride. Their layout is checked by the image constructor against
// h.size, the number of decoded bytes.
template<typename ImageType>
std::unique_ptr<Image> makeRunLength(const ItemHeader& h, ImageMemoryPtr& buffer)
{
    uint8_t* data = buffer.get();
    return std::make_unique<ImageType>(buffer, data, h.size, static_cast<int32_t>(h.width), static_cast<int32_t>(h.height),
        h.originX, h.originY);
}

std::unique_ptr<Image> decodeItem(const uint8_t* item, size_t size)
{
    if (size < ItemHeaderSize)
        fail("the item header runs past the end of the set");
    ItemHeader h = parseItemHeader(item);
    // Size 0 marks an item without an image; that is no defect.
    if (h.size == 0)
        return nullptr;
    ItemClass kind = itemClass(h);
    if (kind == ItemClass::None)
        fail("kind " + std::to_string(h.kind) + " with " + std::to_string(h.bytesPerPixel) + " bytes per pixel is no image");
    checkItemSize(h);
    // The offset is summed in 64 bits, and the subtraction runs only after dataAt <= size holds,
    // so neither comparison can wrap.
    uint64_t dataAt = ItemHeaderSize + uint64_t { h.skipped };
    if (dataAt > size || h.stored > size - dataAt)
        fail("the item's data runs past the end of the set");
    const uint8_t* stored = item + dataAt;

    ImageMemoryPtr buffer;
    if (h.flags & FlagCompressed) {
        // This bounds the declared size by what the compressed length can produce before anything
        // is allocated. allocate also throws std::bad_alloc above MaxImageBytes.
        if (h.size > maxLzOutputSize(h.stored))
            fail("the item claims more bytes than its LZ data can hold");
        decompressLzBlock(stored, h.stored, buffer.allocate(h.size), h.size);
    } else {
        // Extra stored bytes are allowed; only the first h.size bytes are copied.
        if (h.stored < h.size)
            fail("the item stores " + std::to_string(h.stored) + " bytes but needs " + std::to_string(h.size));
        std::memcpy(buffer.allocate(h.size), stored, h.size);
    }

    switch (kind) {
    case ItemClass::Rgb:
        return makePlain<ImageBRGB>(h, buffer);
    case ItemClass::Argb:
        return makePlain<ImageBARGB>(h, buffer);
    case ItemClass::RunLengthRgb:
        return makeRunLength<ImageCRGB>(h, buffer);
    case ItemClass::RunLengthArgb:
        return makeRunLength<ImageCARGB>(h, buffer);
    case ItemClass::OneByte:
        // For one-byte items, a non-zero indexedMarker selects the indexed class over the
        // single-channel one.
        if (h.indexedMarker != 0)
            return makePlain<ImageBI>(h, buffer);
        return makePlain<ImageBS>(h, buffer);
    case ItemClass::None:
        break;
    }
    fail("no image");
}

// The offset of item `index` from the start of the set: 8 + 4 * count + its table entry.
uint64_t itemOffset(const uint8_t* set, size_t size, uint32_t index)
{
    // Example: with count 3 the table ends at 20. Index < count together with tableEnd <= size
    // keeps the entry read inside the data. The returned offset may still lie past the end, which
    // the caller checks.
    if (size < 8)
        fail("the set header runs past the end of the data");
    if (std::memcmp(set, "VGF0", 4) != 0)
        fail("not an image set (bad magic)");
    uint32_t count = loadLe32(set + 4);
    if (index >= count)
        fail("item " + std::to_string(index) + " is beyond the item count " + std::to_string(count));
    uint64_t tableEnd = 8 + uint64_t { count } * 4;
    if (tableEnd > size)
        fail("the offset table runs past the end of the data");
    return tableEnd + loadLe32(set + 8 + size_t { index } * 4);
}

std::unique_ptr<Image> readItemFromFile(const std::u16string& path, uint32_t index)
{
    io::FileInputStream stream(path);
    if (!stream.isOpen())
        fail("the file cannot be opened");
    uint64_t fileSize = static_cast<uint64_t>(stream.size());
    uint8_t header[8];
    io::readFully(stream, header, sizeof header);
    if (std::memcmp(header, "VGF0", 4) != 0)
        fail("not an image set (bad magic)");
    uint32_t count = loadLe32(header + 4);
    if (index >= count)
        fail("item " + std::to_string(index) + " is beyond the item count " + std::to_string(count));
    // Only the set header, one table entry, the item header and the item's bytes are read, never
    // the whole file.
    stream.seek(8 + int64_t { 4 } * index);
    uint32_t offset = io::readUInt32(stream);
    // The item's position is computed in 32 bits, as the format has always done.
    uint32_t at = offset + 4 * count + 8;
    // Written as a subtraction so that comparing an item near the end of the file cannot overflow.
    if (at > fileSize || fileSize - at < ItemHeaderSize)
        fail("the item header runs past the end of the file");
    stream.seek(at);
    uint8_t itemHeader[ItemHeaderSize];
    io::readFully(stream, itemHeader, sizeof itemHeader);
    ItemHeader h = parseItemHeader(itemHeader);
    uint64_t itemSize = ItemHeaderSize + uint64_t { h.skipped } + h.stored;
    if (itemSize > fileSize - at)
        fail("the item's data runs past the end of the file");
    // The buffer repeats the item's layout in memory, with header, skipped bytes and stored data,
    // so decodeItem applies its usual checks to it.
    std::vector<uint8_t> item(static_cast<size_t>(itemSize));
    std::memcpy(item.data(), itemHeader, ItemHeaderSize);
    io::readFully(stream, item.data() + ItemHeaderSize, item.size() - ItemHeaderSize);
    stream.close();
    return decodeItem(item.data(), item.size());
}

std::unique_ptr<Image> readItemFromMemory(const uint8_t* data, size_t size, uint32_t index)
{
    // Null data is treated as empty, so itemOffset fails on the size test before any memory is
    // read.
    if (!data)
        size = 0;
    uint64_t at = itemOffset(data, size, index);
    // An offset equal to size passes here and then fails in decodeItem's header check.
    if (at > size)
        fail("item offset " + std::to_string(at) + " lies beyond the end of the set");
    return decodeItem(data + at, size - static_cast<size_t>(at));
}

// Runs one load: catches every failure and logs it, naming the source by what name() returns.
template<typename Name, typename Body>
std::unique_ptr<Image> guardedLoad(Name name, uint32_t index, Body body)
{
    try {
        std::string why;
        try {
            return body();
        } catch (...) {
            why = currentLoadFailure();
        }
        core::log(core::LogLevelWarning, core::translate("Image set %s: item %u not loaded: %S."), name(), index, why);
    } catch (...) {
        // Only the log itself could throw here; the image is null either way.
    }
    return nullptr;
}

}

std::unique_ptr<Image> loadVgf(const std::u16string& path, uint32_t index)
{
    return guardedLoad([&]() { return platform::openedPath(path); }, index, [&]() { return readItemFromFile(path, index); });
}

std::unique_ptr<Image> loadVgfFromResource(std::string_view name, uint32_t index)
{
    return guardedLoad([&]() { return u"resource " + std::u16string(name.begin(), name.end()); }, index, [&]() {
        // The resource bytes are only read: decodeItem copies or decompresses them into a new
        // buffer, so the image does not depend on the resource.
        auto bytes = platform::findProgramResource("VGF", name);
        if (!bytes.data())
            fail("there is no such resource");
        return readItemFromMemory(bytes.data(), bytes.size(), index);
    });
}

std::unique_ptr<Image> loadVgfFromMemory(const uint8_t* data, size_t size, uint32_t index)
{
    // The caller's buffer may be freed once this returns, since the image owns a copy of the
    // pixels.
    return guardedLoad([]() { return std::u16string(u"in memory"); }, index,
        [&]() { return readItemFromMemory(data, size, index); });
}

std::unique_ptr<Image> decodeVgfItem(const uint8_t* item, size_t size)
{
    // A null item is treated as size 0, so it is rejected as a short header. Index 0 only labels
    // the log message.
    return guardedLoad([]() { return std::u16string(u"item in memory"); }, 0,
        [&]() { return decodeItem(item, item ? size : 0); });
}

}
