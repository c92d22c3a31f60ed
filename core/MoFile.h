#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo::core {

// A read-only view of a GNU gettext MO catalog (little-endian form) in memory that the caller
// keeps alive. Every table entry, hash slot and string is checked to lie inside the data before
// it is read; a bad one simply finds nothing.
class MoFile {
public:
    static constexpr uint32_t Magic = 0x950412de;
    static constexpr size_t HeaderSize = 28;

    MoFile(const uint8_t* data, size_t size);

    // Why the data cannot be a catalog (too short, wrong magic, more messages than could fit), or
    // null when it can.
    const char* defect() const { return m_defect; }
    uint32_t messageCount() const { return m_count; }

    // The index of the message id (exact bytes), or nothing. The hash table is searched first
    // when it has more than 3 slots; the binary search over the sorted ids is the fallback.
    std::optional<uint32_t> find(std::string_view id) const;

    // The bytes of message id i or translation i up to their terminator, when they lie wholly
    // inside the data.
    std::optional<std::string_view> original(uint32_t index) const;
    std::optional<std::string_view> translation(uint32_t index) const;

    // The code page of the translations, from the charset of the header entry: 932 for
    // "Shift_JIS", "SHIFT_JIS", "shift_jis", "CP932" and "cp932", 65001 for "UTF-8" and "utf-8",
    // the ANSI code page for anything else.
    int codePage() const;

    // Every translation converted to UTF-16: the translation when it is intact, else the message
    // id, else "(no msg)". damaged counts the messages that did not have an intact translation.
    std::vector<std::u16string> convertMessages(size_t* damaged = nullptr) const;

private:
    std::optional<uint32_t> word(uint64_t offset) const;
    std::optional<std::string_view> string(uint32_t tableOffset, uint32_t index) const;
    std::optional<uint32_t> hashSearch(std::string_view id) const;
    std::optional<uint32_t> binarySearch(std::string_view id) const;

    const uint8_t* m_data;
    size_t m_size;
    const char* m_defect { nullptr };
    uint32_t m_count { 0 };
    uint32_t m_originals { 0 };
    uint32_t m_translations { 0 };
    uint32_t m_hashSize { 0 };
    uint32_t m_hashOffset { 0 };
};

// The hash of GNU gettext over the bytes of a message id.
uint32_t hashpjw(std::string_view text);

}
