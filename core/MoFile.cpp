/*
 * Reads a GNU MO catalog in place from a byte range. The constructor checks the header and clamps
 * the message count, and every read then goes through word and string, which return nothing for
 * anything outside the data. find tries the hash table first and falls back to binary search over
 * the sorted ids. codePage reads the charset from the header entry, and convertMessages decodes
 * each translation with it.
 */
#include "core/MoFile.h"

#include "core/LittleEndian.h"
#include "core/TextEncoding.h"

#include <algorithm>
#include <cstring>

namespace ruvo::core {

// Shifts each byte in by four bits and folds any top nibble back into the low bits, then clears
// it, so the result always stays below 2^28.
uint32_t hashpjw(std::string_view text)
{
    uint32_t h = 0;
    for (char c : text) {
        h = (h << 4) + uint8_t(c);
        uint32_t g = h & 0xF0000000u;
        if (g != 0) {
            h ^= g >> 24;
            h ^= g;
        }
    }
    return h;
}

MoFile::MoFile(const uint8_t* data, size_t size)
    : m_data(data)
    , m_size(data ? size : 0)
{
    if (m_size < HeaderSize) {
        m_defect = "shorter than an MO header";
        return;
    }
    if (*word(0) != Magic) {
        m_defect = "not an MO file";
        return;
    }
    // Header words: message count, id table offset, translation table offset, hash table size and
    // hash table offset.
    m_count = *word(8);
    m_originals = *word(12);
    m_translations = *word(16);
    m_hashSize = *word(20);
    m_hashOffset = *word(24);
    // A count larger than the two tables can hold is damage: the catalog loads with the messages
    // whose table entries lie inside the data (lookups of bad entries fall back), and nothing is
    // ever allocated from the count alone.
    auto entriesInside = [this](uint32_t tableOffset) -> uint64_t {
        // Each table entry takes 8 bytes (length and offset); for example, 1000 bytes with a table
        // at 200 hold at most (1000 - 200) / 8 = 100 entries.
        return tableOffset >= m_size ? 0 : (m_size - tableOffset) / 8;
    };
    uint64_t fit = std::min(entriesInside(m_originals), entriesInside(m_translations));
    if (m_count > fit)
        m_count = static_cast<uint32_t>(fit);
}

std::optional<uint32_t> MoFile::word(uint64_t offset) const
{
    // Written as a subtraction so that offset + 4 cannot overflow; offset 998 in 1000 bytes fails,
    // since only 2 bytes remain.
    if (offset > m_size || m_size - offset < 4)
        return std::nullopt;
    const uint8_t* p = m_data + offset;
    return loadLe32(p);
}

std::optional<std::string_view> MoFile::string(uint32_t tableOffset, uint32_t index) const
{
    if (index >= m_count)
        return std::nullopt;
    // 64-bit arithmetic keeps a large index from wrapping the entry offset.
    uint64_t entry = uint64_t(tableOffset) + uint64_t(index) * 8;
    auto length = word(entry);
    auto offset = word(entry + 4);
    // The string and its terminator must lie inside the data.
    if (!length || !offset || uint64_t(*offset) + *length >= m_size)
        return std::nullopt;
    const char* begin = reinterpret_cast<const char*>(m_data + *offset);
    // Up to the first 0, which is at the stated length in an intact catalog.
    const void* nul = std::memchr(begin, 0, m_size - *offset);
    if (!nul)
        return std::nullopt;
    // The stated length only bounds the check; the view itself ends at the first 0 found.
    return std::string_view(begin, size_t(static_cast<const char*>(nul) - begin));
}

std::optional<std::string_view> MoFile::original(uint32_t index) const
{
    return string(m_originals, index);
}

std::optional<std::string_view> MoFile::translation(uint32_t index) const
{
    return string(m_translations, index);
}

std::optional<uint32_t> MoFile::hashSearch(std::string_view id) const
{
    uint32_t h = hashpjw(id);
    // For example, with a table of 7 slots and h = 100, the search starts at slot 100 % 7 = 2 with
    // step 1 + 100 % 5 = 1.
    uint32_t slot = h % m_hashSize;
    uint32_t step = 1 + h % (m_hashSize - 2);
    // At most 20 probes; after that the lookup gives up and find falls back to binary search.
    for (int probe = 0; probe < 20; ++probe) {
        auto value = word(uint64_t(m_hashOffset) + uint64_t(slot) * 4);
        // Slots store index + 1: a 0 marks an empty slot and ends the search, and a value past the
        // clamped count is not followed.
        if (!value || *value == 0 || *value - 1 >= m_count)
            return std::nullopt;
        uint32_t index = *value - 1;
        // The id table's entry gives the length; the id must match it exactly.
        auto length = word(uint64_t(m_originals) + uint64_t(index) * 8);
        auto candidate = original(index);
        // Requires the stored length, the terminated stored string and the id to have the same
        // size, so an id with an embedded 0 or a cut-short entry never matches.
        if (length && candidate && *length == id.size() && candidate->size() == id.size() && *candidate == id)
            return index;
        // Wraps modulo the table size; 64-bit addition keeps slot + step from overflowing.
        slot = uint32_t((uint64_t(slot) + step) % m_hashSize);
    }
    return std::nullopt;
}

std::optional<uint32_t> MoFile::binarySearch(std::string_view id) const
{
    // Compared as terminated byte strings, as the ids are stored.
    std::string_view key = id.substr(0, id.find('\0'));
    uint32_t low = 0;
    uint32_t high = m_count;
    while (low < high) {
        // Takes the midpoint without adding low and high, so the sum cannot overflow.
        uint32_t middle = low + (high - low) / 2;
        auto candidate = original(middle);
        // An unreadable id stops the search, because the side to continue on can no longer be
        // decided.
        if (!candidate)
            return std::nullopt;
        int order = candidate->compare(key);
        if (order == 0)
            return middle;
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return std::nullopt;
}

std::optional<uint32_t> MoFile::find(std::string_view id) const
{
    if (m_defect)
        return std::nullopt;
    // The hash search runs only for tables of more than 3 slots; a miss there still tries the
    // binary search.
    if (m_hashSize > 3)
        if (auto index = hashSearch(id))
            return index;
    return binarySearch(id);
}

int MoFile::codePage() const
{
    std::string_view header;
    // The empty id's translation is the catalog header; without it the header stays empty and the
    // ANSI code page is used.
    if (auto index = find(""))
        header = translation(*index).value_or("");

    std::string_view value;
    for (size_t line = 0; line < header.size();) {
        size_t end = header.find('\n', line);
        if (end == std::string_view::npos)
            end = header.size();
        std::string_view text = header.substr(line, end - line);
        if (text.starts_with("Content-Type:")) {
            // 13 is the length of "Content-Type:".
            value = text.substr(13);
            break;
        }
        line = end + 1;
    }
    size_t charsetAt = value.find("charset=");
    // 8 is the length of "charset="; the name runs to the end of the line, so it must end the line
    // to match below.
    std::string_view charset = charsetAt == std::string_view::npos ? std::string_view() : value.substr(charsetAt + 8);
    // Listed spellings of Shift_JIS map to code page 932 and UTF-8 to 65001; any other name gives
    // the ANSI code page.
    if (charset == "Shift_JIS" || charset == "SHIFT_JIS" || charset == "shift_jis" || charset == "CP932" || charset == "cp932")
        return 932;
    if (charset == "UTF-8" || charset == "utf-8")
        return 65001;
    return util::getAnsiCodePage();
}

std::vector<std::u16string> MoFile::convertMessages(size_t* damaged) const
{
    std::vector<std::u16string> messages;
    if (damaged)
        *damaged = 0;
    if (m_defect)
        return messages;
    int page = codePage();
    // Uses the clamped count, so the reservation never exceeds what the tables can hold.
    messages.reserve(m_count);
    for (uint32_t i = 0; i < m_count; ++i) {
        auto text = translation(i);
        // A missing translation counts as damage; the original id is used instead, and the text
        // "(no msg)" when that is missing too.
        if (!text && damaged)
            ++*damaged;
        if (!text)
            text = original(i);
        messages.push_back(text ? util::decodeString(std::string(*text), page) : u"(no msg)");
    }
    return messages;
}

}
