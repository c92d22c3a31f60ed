#pragma once

#include "tests/support/scenario/ByteWriter.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tyr::test {

// The body of a RES2 chunk: a string pool and resource records of compact values.
class ResourceTable {
public:
    using Value = std::variant<int32_t, std::string>; // integer, or a string placed in the pool

    struct Property {
        std::string name;
        Value value;
    };

    // Adds a string to the pool (u32 length and bytes) and returns its offset; equal strings share one entry.
    uint32_t poolString(const std::string& text);
    // A record with its strings placed in the pool.
    ResourceTable& add(const std::string& name, const std::string& category, const std::string& fileKind,
        const std::vector<Property>& properties = {});
    // Record bytes written as they are (build them with the encoders below).
    ResourceTable& addRaw(std::vector<uint8_t> recordBytes);
    // Pool bytes written as they are, after what poolString() placed.
    ResourceTable& appendPoolBytes(const std::vector<uint8_t>& bytes);

    // Compact values: -16..15 in one byte; otherwise 0x80 | (n - 1) and the n smallest
    // little-endian bytes that hold the value sign-extended.
    static void writeCompactInteger(ByteWriter& out, int32_t value);
    // A pool offset: 0x90 | (n - 1) and n bytes.
    static void writePoolReference(ByteWriter& out, uint32_t offset);

    std::vector<uint8_t> body() const;
    // The number of records added so far (the index the next one gets).
    size_t size() const { return m_records.size(); }

private:
    ByteWriter m_pool;
    std::vector<std::pair<std::string, uint32_t>> m_placed;
    std::vector<std::vector<uint8_t>> m_records;
};

}
