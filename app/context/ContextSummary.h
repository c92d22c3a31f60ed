#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::io {
class InputStream;
class OutputStream;
}
namespace ruvo::image {
class ImageBRGB;
}

namespace tyr {

// Four ASCII bytes in file order as the little-endian number they form ("Stri" -> 'S' in byte 0).
constexpr uint32_t makeSummaryTypeId(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16
        | uint32_t(uint8_t(text[3])) << 24;
}

// One entry of a save file's summary: the save time, the chapter, a comment, a thumbnail, ...
class ContextSummaryItem {
public:
    virtual ~ContextSummaryItem() = default;
    virtual uint32_t getTypeId() const = 0;
    virtual void write(ruvo::io::OutputStream& stream) const = 0;
    // Exactly the number of bytes write produces.
    virtual uint32_t getDataSize() const = 0;

    // Reads the items of one type id; one static instance per kind, found through the registry.
    class Type {
    public:
        virtual ~Type() = default;
        virtual uint32_t getTypeId() const = 0;
        // Reads the data of one item; ruvo::io::IOFormatException on malformed or short data.
        virtual std::shared_ptr<ContextSummaryItem> read(ruvo::io::InputStream& stream) const = 0;
    };
};

using ContextSummaryItemPtr = std::shared_ptr<ContextSummaryItem>;

// "Stri": a wide string, stored as UTF-16LE units and a 0 unit.
class ContextSummaryString final : public ContextSummaryItem {
public:
    static constexpr uint32_t TypeId = makeSummaryTypeId("Stri");
    explicit ContextSummaryString(std::u16string text) : m_text(std::move(text)) {}
    uint32_t getTypeId() const override { return TypeId; }
    void write(ruvo::io::OutputStream& stream) const override;
    uint32_t getDataSize() const override;
    const std::u16string& getText() const { return m_text; }
    static const Type& type();

private:
    std::u16string m_text;
};

// "Date": seconds since 1970-01-01 00:00 UTC as 8 little-endian bytes.
class ContextSummaryDate final : public ContextSummaryItem {
public:
    static constexpr uint32_t TypeId = makeSummaryTypeId("Date");
    explicit ContextSummaryDate(int64_t time) : m_time(time) {}
    uint32_t getTypeId() const override { return TypeId; }
    void write(ruvo::io::OutputStream& stream) const override;
    uint32_t getDataSize() const override { return 8; }
    int64_t getTime() const { return m_time; }
    static const Type& type();

private:
    int64_t m_time;
};

// "Imag": a 24-bit picture stored as a complete BMP file (rows bottom-up, padded to 4 bytes).
// Without an image the 54-byte header alone is stored, with width, height and pixel size 0.
class ContextSummaryImage final : public ContextSummaryItem {
public:
    static constexpr uint32_t TypeId = makeSummaryTypeId("Imag");
    // The largest width and height a reader accepts.
    static constexpr uint32_t MaxSide = 1024;
    static constexpr uint32_t HeaderSize = 54;

    explicit ContextSummaryImage(std::shared_ptr<ruvo::image::ImageBRGB> image);
    ~ContextSummaryImage() override;
    uint32_t getTypeId() const override { return TypeId; }
    void write(ruvo::io::OutputStream& stream) const override;
    uint32_t getDataSize() const override;
    const std::shared_ptr<ruvo::image::ImageBRGB>& getImage() const { return m_image; }
    static const Type& type();

private:
    std::shared_ptr<ruvo::image::ImageBRGB> m_image;
};

// The ordered items of a save file's summary. Names need not be unique; lookups take the first.
class ContextSummary {
public:
    void reserve(size_t count) { m_entries.reserve(count); }
    void add(std::string name, ContextSummaryItemPtr item);
    ContextSummaryItemPtr findItem(const std::string& name) const;
    // The first item of that name when it is a string (date) item; null when missing or of another
    // kind. The pointer lives as long as the summary.
    const ContextSummaryString* getString(const std::string& name) const;
    const ContextSummaryDate* getDate(const std::string& name) const;
    size_t size() const { return m_entries.size(); }
    // Empty for an index out of range.
    std::string getEntryName(size_t index) const;
    ContextSummaryItemPtr getEntryItem(size_t index) const;

private:
    struct Entry {
        std::string name;
        ContextSummaryItemPtr item;
    };
    std::vector<Entry> m_entries;
};

using ContextSummaryPtr = std::shared_ptr<ContextSummary>;

// The process-wide readers of item types, filled by the summarizers' constructors.
void registerSummaryItemType(const ContextSummaryItem::Type& type);
const ContextSummaryItem::Type* findSummaryItemType(uint32_t typeId);

// A summary holds at most this many items less one: readers refuse a count of 100 or more.
constexpr uint32_t MaxSummaryItems = 100;

// Writes the summary section: the count, then per item its name and a 0 byte, data size, type id
// and data.
void writeSummary(ruvo::io::OutputStream& stream, const ContextSummary& summary);

// Reads a summary section. With wanted names only those items are read (the others are skipped)
// and, when no blob follows (blobFollows false), reading stops as soon as all of them arrived. Each
// item's data is read within its declared size; what a reader leaves of it is skipped. Items of a
// type with no registered reader are skipped. Null for a count of 100 or more;
// ruvo::io::IOFormatException for a short or malformed section.
ContextSummaryPtr readSummary(ruvo::io::InputStream& stream, const std::vector<std::string>* wantedNames,
    bool blobFollows);
// Moves over a summary section without keeping anything; false for a count of 100 or more,
// ruvo::io::IOFormatException when it is short.
bool skipSummary(ruvo::io::InputStream& stream);

// The date as local time, "YYYY/MM/DD hh:mm:ss"; "----/--/-- --:--:--" without a date; a time that
// cannot be converted prints as zeros.
std::u16string formatSummaryDate(const ContextSummaryDate* date);

}
