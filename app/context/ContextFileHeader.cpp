/*
 * Builds and checks the fixed-size header block of a context file. write copies the chapter and
 * comment texts out of the summary by the summarizers' names and works out where the thumbnail
 * entry's data lies. It then writes magic, version, size, thumbnail offset and size, the 16-byte
 * id and four UTF-16LE text fields. read checks magic, version and size, skips the thumbnail
 * fields, compares ids by their 32-bit fold, and compares the first text field with the configured
 * title cut the same way. parseGameGuid turns GUID text into the id's byte layout.
 */
#include "app/context/ContextFileHeader.h"

#include "app/context/ContextManager.h"
#include "app/context/ContextSummarizer.h"
#include "app/context/ContextSummary.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"

#include <algorithm>
#include <vector>

namespace tyr {

namespace {

int hexValue(char c)
{
    // Returns -1 for any other character, and parseGameGuid skips those.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The text as UTF-16LE bytes, padded with zeros or cut to the field's size.
std::vector<uint8_t> textField(const std::u16string& text)
{
    std::vector<uint8_t> field(ContextFileHeaderRich::TextFieldBytes, 0);
    // A text longer than 1024 units is cut. A shorter one is followed by zero bytes, which also
    // end it when read back.
    size_t units = std::min(text.size(), field.size() / 2);
    for (size_t i = 0; i < units; ++i) {
        // Each unit is stored low byte first.
        field[2 * i] = uint8_t(text[i]);
        field[2 * i + 1] = uint8_t(text[i] >> 8);
    }
    return field;
}

// A field's text: the units up to the first 0 unit or the field's end.
std::u16string fieldText(const uint8_t* field)
{
    std::u16string text;
    // A field with no zero unit reads back as all 1024 units.
    for (size_t i = 0; i + 1 < ContextFileHeaderRich::TextFieldBytes; i += 2) {
        char16_t unit = char16_t(field[i] | field[i + 1] << 8);
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

uint32_t readBigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

}

GameId parseGameGuid(const std::string& text)
{
    // Stays all zero when the text has fewer than 32 hex digits.
    GameId id {};
    uint8_t digits[32];
    size_t count = 0;
    for (char c : text) {
        int value = hexValue(c);
        if (value < 0)
            continue;
        digits[count++] = uint8_t(value);
        if (count == 32)
            break;
    }
    if (count < 32)
        return id;
    // Reads n digits from index first as big-endian nibbles, so digits 1, 2, 3, 4 give 0x1234.
    auto number = [&digits](size_t first, size_t n) {
        uint32_t value = 0;
        for (size_t i = 0; i < n; ++i)
            value = value << 4 | digits[first + i];
        return value;
    };
    uint32_t data1 = number(0, 8);
    uint32_t data2 = number(8, 4);
    uint32_t data3 = number(12, 4);
    // data1 goes out low byte first, so 0x12345678 gives bytes 78 56 34 12. data2 and data3 follow
    // the same order.
    for (int i = 0; i < 4; ++i)
        id[i] = uint8_t(data1 >> (8 * i));
    id[4] = uint8_t(data2);
    id[5] = uint8_t(data2 >> 8);
    id[6] = uint8_t(data3);
    id[7] = uint8_t(data3 >> 8);
    // The last 16 digits become bytes 8 to 15 in text order, two digits per byte.
    for (size_t i = 0; i < 8; ++i)
        id[8 + i] = uint8_t(number(16 + 2 * i, 2));
    return id;
}

ContextFileHeaderRich::ContextFileHeaderRich(const GameId& id, std::u16string title,
    std::shared_ptr<ContextSummarizer> chapter, std::shared_ptr<ContextSummarizer> comment,
    std::shared_ptr<ContextSummarizer> thumbnail)
    : m_id(id)
    , m_title(std::move(title))
    , m_chapterSummarizer(std::move(chapter))
    , m_commentSummarizer(std::move(comment))
    , m_thumbnailSummarizer(std::move(thumbnail))
{
}

uint32_t ContextFileHeaderRich::foldId(const uint8_t* id)
{
    // Bytes 0 to 7 are read back the way parseGameGuid stored them, bytes 8 to 15 as two
    // big-endian words, and all four are XORed. Distinct ids can therefore share a fold.
    uint32_t data1 = uint32_t(id[0]) | uint32_t(id[1]) << 8 | uint32_t(id[2]) << 16 | uint32_t(id[3]) << 24;
    uint32_t data2 = uint32_t(id[4]) | uint32_t(id[5]) << 8;
    uint32_t data3 = uint32_t(id[6]) | uint32_t(id[7]) << 8;
    return data1 ^ (data2 << 16 | data3) ^ readBigEndian32(id + 8) ^ readBigEndian32(id + 12);
}

void ContextFileHeaderRich::write(ruvo::io::OutputStream& stream, const ContextSummary& summary,
    const ContextManager& manager)
{
    // The member text is left unchanged when the summarizer is null or the summary lacks that
    // string. Text from an earlier write then stays and is written again.
    auto copyText = [&summary](const std::shared_ptr<ContextSummarizer>& summarizer, std::u16string& text) {
        if (!summarizer)
            return;
        if (const ContextSummaryString* item = summary.getString(summarizer->getName()))
            text = item->getText();
    };
    copyText(m_chapterSummarizer, m_chapter);
    copyText(m_commentSummarizer, m_comment);

    // Where the thumbnail's data starts, counted from the header text.
    uint64_t thumbnailOffset = 0;
    uint32_t thumbnailSize = 0;
    if (m_thumbnailSummarizer) {
        const std::string& name = m_thumbnailSummarizer->getName();
        // The count starts at 2 bytes per header-text unit plus 2 and 4. Each entry adds its
        // name's length plus 9, and each entry before the thumbnail also adds its data size. For
        // example, 10 units give 26, and a first entry "thumb" gives 40.
        uint64_t offset = 2 * uint64_t(manager.getGameHeaderText().size()) + 2 + 4;
        for (size_t i = 0; i < summary.size(); ++i) {
            std::string entryName = summary.getEntryName(i);
            offset += entryName.size() + 9;
            // If no entry has the name, both offset and size stay 0.
            if (entryName == name) {
                thumbnailOffset = offset;
                thumbnailSize = summary.getEntryItem(i)->getDataSize();
                break;
            }
            offset += summary.getEntryItem(i)->getDataSize();
        }
    }

    // The fields add up to BlockSize: 4+4+4+8+4 bytes, 16 bytes of id and 4×2048 bytes of text
    // make 8232.
    ruvo::io::writeUInt32(stream, Magic);
    ruvo::io::writeUInt32(stream, Version);
    ruvo::io::writeUInt32(stream, BlockSize);
    ruvo::io::writeUInt64(stream, thumbnailOffset);
    ruvo::io::writeUInt32(stream, thumbnailSize);
    stream.write(m_id.data(), m_id.size());
    // m_reserved is empty as constructed, so its field is written as zeros.
    for (const std::u16string* text : { &m_title, &m_reserved, &m_chapter, &m_comment }) {
        std::vector<uint8_t> field = textField(*text);
        stream.write(field.data(), field.size());
    }
}

bool ContextFileHeaderRich::read(ruvo::io::InputStream& stream, const ContextManager&)
{
    if (ruvo::io::readUInt32(stream) != Magic)
        return false;
    uint32_t version = ruvo::io::readUInt32(stream);
    uint32_t size = ruvo::io::readUInt32(stream);
    if (version != Version || size != BlockSize)
        return false;
    // The thumbnail offset and size are read only to step past them.
    ruvo::io::readUInt64(stream);
    ruvo::io::readUInt32(stream);
    uint8_t id[16];
    ruvo::io::readFully(stream, id, sizeof id);
    if (foldId(id) != foldId(m_id.data()))
        return false;
    // Only the title field is compared. The reserved, chapter and comment fields are read just to
    // consume the rest of the block.
    std::vector<uint8_t> fields(4 * TextFieldBytes);
    ruvo::io::readFully(stream, fields.data(), fields.size());
    // The configured title goes through the same cut as the stored one, so that a long title still
    // matches its own files.
    return fieldText(fields.data()) == fieldText(textField(m_title).data());
}

}
