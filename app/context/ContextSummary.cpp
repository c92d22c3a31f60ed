/*
 * Reads and writes the summary section of a save file: a count, then per item a name, a data size,
 * a type id and the data. Each item kind has a static Type object whose read turns bytes back into
 * an item. readSummary finds that object through a process-wide map keyed by type id, so a kind
 * must be registered before a summary holding it is read. readItem bounds each item's read by its
 * declared size and skips whatever is left. Items write themselves, and getDataSize must equal the
 * bytes write produces, because the size field goes out before the data.
 */
#include "app/context/ContextSummary.h"

#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/LimitedSizeInputStream.h"
#include "core/LocalTime.h"
#include "core/OutputStream.h"
#include "image/ImageBRGB.h"
#include "image/ImageFactories.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace tyr {

namespace {

// ---- item kinds ----

class StringType final : public ContextSummaryItem::Type {
public:
    uint32_t getTypeId() const override { return ContextSummaryString::TypeId; }
    ContextSummaryItemPtr read(ruvo::io::InputStream& stream) const override
    {
        return std::make_shared<ContextSummaryString>(ruvo::io::readNulTerminatedWString(stream));
    }
};

class DateType final : public ContextSummaryItem::Type {
public:
    uint32_t getTypeId() const override { return ContextSummaryDate::TypeId; }
    ContextSummaryItemPtr read(ruvo::io::InputStream& stream) const override
    {
        return std::make_shared<ContextSummaryDate>(ruvo::io::readInt64(stream));
    }
};

uint32_t bmpRowBytes(uint32_t width)
{
    // Each row holds 3 bytes per pixel rounded up to a multiple of 4: width 5 gives 15 + 3 = 18,
    // masked to 16; width 4 gives 12.
    return (3 * width + 3) & ~3u;
}

// Turns a failed check into a format exception with the given reason, which readSummary lets
// propagate to its caller.
void expect(bool condition, const char* reason)
{
    if (!condition)
        ruvo::io::throwIOFormatException(reason);
}

class ImageType final : public ContextSummaryItem::Type {
public:
    uint32_t getTypeId() const override { return ContextSummaryImage::TypeId; }
    ContextSummaryItemPtr read(ruvo::io::InputStream& in) const override
    {
        using namespace ruvo::io;
        // Checks the 14-byte file header and the 40-byte info header in stream order; the file
        // size, reserved words, pixel offset, pixel byte count and resolution fields are read and
        // dropped, so the pixels are read right after these 54 bytes.
        expect(readByte(in) == 'B' && readByte(in) == 'M', "summary picture: not a BMP file");
        readUInt32(in); // file size
        readUInt16(in);
        readUInt16(in);
        readUInt32(in); // pixel offset
        expect(readUInt32(in) == 40, "summary picture: unsupported BMP header size");
        uint32_t width = readUInt32(in);
        uint32_t height = readUInt32(in);
        // Limiting each side to MaxSide bounds the image allocated below before any pixel data is
        // read.
        expect(width <= ContextSummaryImage::MaxSide && height <= ContextSummaryImage::MaxSide,
            "summary picture: larger than 1024 x 1024");
        expect(readUInt16(in) == 1, "summary picture: planes not 1");
        expect(readUInt16(in) == 24, "summary picture: not 24 bits per pixel");
        expect(readUInt32(in) == 0, "summary picture: compressed");
        readUInt32(in); // pixel byte count
        readInt32(in);
        readInt32(in);
        expect(readUInt32(in) == 0, "summary picture: palette colours");
        expect(readUInt32(in) == 0, "summary picture: important colours");
        std::shared_ptr<ruvo::image::ImageBRGB> image
            = ruvo::image::createImageBRGB(int32_t(width), int32_t(height), 4, true);
        // Each padded row is read whole and only its first 3 * width bytes are copied, so the
        // padding is dropped.
        uint32_t rowBytes = bmpRowBytes(width);
        std::vector<uint8_t> row(rowBytes);
        // Rows arrive from the bottom row up.
        for (uint32_t i = 0; i < height; ++i) {
            readFully(in, row.data(), rowBytes);
            // Stream row i lands on image row height - 1 - i: with height 3 the first row read
            // becomes row 2 and the last becomes row 0.
            std::copy_n(row.data(), 3 * width, image->pixelAddress(0, int32_t(height - 1 - i)));
        }
        return std::make_shared<ContextSummaryImage>(std::move(image));
    }
};

// Constructed on first use, so registrations made from other static constructors find the map
// ready whatever the order of initialization.
std::map<uint32_t, const ContextSummaryItem::Type*>& typeRegistry()
{
    static std::map<uint32_t, const ContextSummaryItem::Type*> registry;
    return registry;
}

std::string readName(ruvo::io::InputStream& stream)
{
    std::string name;
    for (;;) {
        // A negative result from readByte is taken as the end of the stream, which ends the name
        // before its 0 byte.
        int c = stream.readByte();
        if (c < 0)
            ruvo::io::throwIOFormatException("summary: item name cut short");
        if (c == 0)
            return name;
        name.push_back(char(c));
    }
}

// Reads one item's data within its declared size and moves over whatever the reader left of it.
ContextSummaryItemPtr readItem(ruvo::io::InputStream& stream, const ContextSummaryItem::Type& type, uint32_t size)
{
    // The no-op deleter lets the limited stream share the caller's stream without ever deleting
    // it.
    std::shared_ptr<ruvo::io::InputStream> outer(&stream, [](ruvo::io::InputStream*) {});
    ruvo::io::LimitedSizeInputStream limited(outer, size);
    ContextSummaryItemPtr item = type.read(limited);
    // Skipping what the reader left keeps the outer stream at the start of the next item's name.
    if (limited.remaining() > 0)
        ruvo::io::skipFully(limited, int64_t(limited.remaining()));
    return item;
}

}

// ---- items ----

void ContextSummaryString::write(ruvo::io::OutputStream& stream) const
{
    ruvo::io::writeNulTerminatedWString(stream, m_text);
}

uint32_t ContextSummaryString::getDataSize() const
{
    // Two bytes per UTF-16 unit plus the 0 unit: "ab" takes 6 bytes.
    return uint32_t(2 * m_text.size() + 2);
}

const ContextSummaryItem::Type& ContextSummaryString::type()
{
    // The one static reader object of this kind; its address is what registerSummaryItemType keeps
    // when it is passed in.
    static const StringType instance;
    return instance;
}

void ContextSummaryDate::write(ruvo::io::OutputStream& stream) const
{
    ruvo::io::writeInt64(stream, m_time);
}

const ContextSummaryItem::Type& ContextSummaryDate::type()
{
    static const DateType instance;
    return instance;
}

ContextSummaryImage::ContextSummaryImage(std::shared_ptr<ruvo::image::ImageBRGB> image)
    : m_image(std::move(image))
{
}

ContextSummaryImage::~ContextSummaryImage() = default;

uint32_t ContextSummaryImage::getDataSize() const
{
    if (!m_image)
        return HeaderSize;
    // Must match write: the header plus one padded row per line, so a 5 by 2 image gives 54 + 16 *
    // 2 = 86.
    return HeaderSize + bmpRowBytes(uint32_t(m_image->width())) * uint32_t(m_image->height());
}

void ContextSummaryImage::write(ruvo::io::OutputStream& out) const
{
    using namespace ruvo::io;
    // Without an image, width and height are 0, so only the header with zero sizes is written.
    uint32_t width = m_image ? uint32_t(m_image->width()) : 0;
    uint32_t height = m_image ? uint32_t(m_image->height()) : 0;
    uint32_t rowBytes = bmpRowBytes(width);
    uint32_t pixelBytes = rowBytes * height;
    // Header assembled in one buffer: 14 bytes of file header, 40 of info header.
    uint8_t header[HeaderSize] = {};
    // Stores a value little-endian at byte offset at, lowest byte first.
    auto put32 = [&header](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = uint8_t(value >> (8 * i));
    };
    header[0] = 'B';
    header[1] = 'M';
    // Offset 2 holds the whole file size, 10 the pixel offset right after the header, 14 the info
    // header size, 18 and 22 width and height, 34 the pixel byte count; compression and the
    // palette counts stay 0 from the initializer, as ImageType::read requires.
    put32(2, HeaderSize + pixelBytes);
    put32(10, HeaderSize);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    header[26] = 1; // planes
    header[28] = 24; // bits per pixel
    put32(34, pixelBytes);
    out.write(header, sizeof header);
    if (!m_image || width == 0 || height == 0)
        return;
    // The buffer starts zeroed and only its first 3 * width bytes are overwritten, so the padding
    // written is always zero.
    std::vector<uint8_t> row(rowBytes, 0);
    // Rows go out from the bottom image row up, the order ImageType::read expects.
    for (int32_t y = int32_t(height) - 1; y >= 0; --y) {
        std::copy_n(m_image->pixelAddress(0, y), 3 * width, row.data());
        out.write(row.data(), rowBytes);
    }
}

const ContextSummaryItem::Type& ContextSummaryImage::type()
{
    static const ImageType instance;
    return instance;
}

// ---- summary ----

void ContextSummary::add(std::string name, ContextSummaryItemPtr item)
{
    // Duplicate names are kept in order; findItem returns the earliest.
    m_entries.push_back({ std::move(name), std::move(item) });
}

ContextSummaryItemPtr ContextSummary::findItem(const std::string& name) const
{
    for (const Entry& entry : m_entries) {
        if (entry.name == name)
            return entry.item;
    }
    return nullptr;
}

const ContextSummaryString* ContextSummary::getString(const std::string& name) const
{
    // dynamic_cast gives null both for a missing name and for an item of another kind; the item
    // itself stays owned by the summary.
    return dynamic_cast<const ContextSummaryString*>(findItem(name).get());
}

const ContextSummaryDate* ContextSummary::getDate(const std::string& name) const
{
    return dynamic_cast<const ContextSummaryDate*>(findItem(name).get());
}

std::string ContextSummary::getEntryName(size_t index) const
{
    return index < m_entries.size() ? m_entries[index].name : std::string();
}

ContextSummaryItemPtr ContextSummary::getEntryItem(size_t index) const
{
    return index < m_entries.size() ? m_entries[index].item : nullptr;
}

void registerSummaryItemType(const ContextSummaryItem::Type& type)
{
    // A second type with the same id replaces the first.
    typeRegistry()[type.getTypeId()] = &type;
}

const ContextSummaryItem::Type* findSummaryItemType(uint32_t typeId)
{
    auto& registry = typeRegistry();
    auto found = registry.find(typeId);
    return found == registry.end() ? nullptr : found->second;
}

void writeSummary(ruvo::io::OutputStream& stream, const ContextSummary& summary)
{
    ruvo::io::writeSize32(stream, summary.size());
    for (size_t i = 0; i < summary.size(); ++i) {
        const ContextSummaryItemPtr& item = summary.getEntryItem(i);
        ruvo::io::writeNulTerminatedString(stream, summary.getEntryName(i));
        // The size comes from getDataSize before the data is written, so the two must agree for a
        // reader to find the next item.
        ruvo::io::writeUInt32(stream, item->getDataSize());
        ruvo::io::writeUInt32(stream, item->getTypeId());
        item->write(stream);
    }
}

ContextSummaryPtr readSummary(ruvo::io::InputStream& stream, const std::vector<std::string>* wantedNames, bool blobFollows)
{
    // A count of MaxSummaryItems or more returns null before any item is read, leaving the stream
    // just after the count.
    uint32_t count = ruvo::io::readUInt32(stream);
    if (count >= MaxSummaryItems)
        return nullptr;
    auto summary = std::make_shared<ContextSummary>();
    summary->reserve(count);
    // A working copy: each name is erased once its item has been read, so a repeated name is read
    // only once and its later copies are skipped.
    std::vector<std::string> wanted;
    if (wantedNames) {
        wanted = *wantedNames;
        // An empty wanted list with nothing following returns an empty summary without reading the
        // items.
        if (wanted.empty() && !blobFollows)
            return summary;
    }
    for (uint32_t i = 0; i < count; ++i) {
        std::string name = readName(stream);
        uint32_t size = ruvo::io::readUInt32(stream);
        uint32_t typeId = ruvo::io::readUInt32(stream);
        auto wantedAt = std::find(wanted.begin(), wanted.end(), name);
        const ContextSummaryItem::Type* type = findSummaryItemType(typeId);
        // An item is skipped by its declared size when it is not wanted or its type id has no
        // registered reader, even when its name is wanted.
        if ((wantedNames && wantedAt == wanted.end()) || !type) {
            ruvo::io::skipFully(stream, size);
            continue;
        }
        summary->add(name, readItem(stream, *type, size));
        if (wantedNames) {
            wanted.erase(wantedAt);
            // Once all wanted items have arrived, reading stops mid-section unless a blob follows;
            // with blobFollows the rest is skipped so the stream ends after the section.
            if (wanted.empty() && !blobFollows)
                break;
        }
    }
    return summary;
}

bool skipSummary(ruvo::io::InputStream& stream)
{
    // Same layout and count limit as readSummary; the type id is read only to move past it.
    uint32_t count = ruvo::io::readUInt32(stream);
    if (count >= MaxSummaryItems)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        readName(stream);
        uint32_t size = ruvo::io::readUInt32(stream);
        ruvo::io::readUInt32(stream);
        ruvo::io::skipFully(stream, size);
    }
    return true;
}

std::u16string formatSummaryDate(const ContextSummaryDate* date)
{
    if (!date)
        return u"----/--/-- --:--:--";
    ruvo::util::LocalTime t = ruvo::util::toLocalTime(date->getTime());
    char text[64];
    // The snprintf output is ASCII, so widening it one char per unit gives the same text in
    // UTF-16.
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

}
