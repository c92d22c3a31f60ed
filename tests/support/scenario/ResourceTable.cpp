/*
 * Builds a RES2 body from a string pool and a list of encoded records. add() places the name,
 * category, file kind and any string property values in the pool, deduplicated. It then encodes
 * the record as pool references and compact integers. body() writes the pool size and the pool,
 * followed by the record count and every record back to back.
 */
#include "tests/support/scenario/ResourceTable.h"

namespace tyr::test {

namespace {

// The number of bytes (1 to 4) that hold the value when sign-extended.
int signedByteCount(int32_t value)
{
    // The loop returns the smallest byte count whose signed range holds the value. For example,
    // 200 is too large for one byte (limit 128) but fits in two (limit 32768), so it returns 2.
    // Anything outside ±2^23 returns 4.
    for (int n = 1; n < 4; ++n) {
        int32_t limit = 1 << (8 * n - 1);
        if (value >= -limit && value < limit)
            return n;
    }
    return 4;
}

}

uint32_t ResourceTable::poolString(const std::string& text)
{
    // A linear search over the strings already placed: a repeated string gets the offset of its
    // first placement, and the pool does not grow.
    for (auto& [placed, offset] : m_placed) {
        if (placed == text)
            return offset;
    }
    auto offset = static_cast<uint32_t>(m_pool.size());
    m_pool.string(text);
    m_placed.emplace_back(text, offset);
    return offset;
}

ResourceTable& ResourceTable::add(const std::string& name, const std::string& category, const std::string& fileKind,
    const std::vector<Property>& properties)
{
    ByteWriter record;
    writePoolReference(record, poolString(name));
    writePoolReference(record, poolString(category));
    writePoolReference(record, poolString(fileKind));
    writeCompactInteger(record, static_cast<int32_t>(properties.size()));
    for (auto& property : properties) {
        writePoolReference(record, poolString(property.name));
        if (auto* text = std::get_if<std::string>(&property.value))
            writePoolReference(record, poolString(*text));
        else
            writeCompactInteger(record, std::get<int32_t>(property.value));
    }
    m_records.push_back(record.data());
    return *this;
}

ResourceTable& ResourceTable::addRaw(std::vector<uint8_t> recordBytes)
{
    m_records.push_back(std::move(recordBytes));
    return *this;
}

ResourceTable& ResourceTable::appendPoolBytes(const std::vector<uint8_t>& bytes)
{
    m_pool.bytes(bytes);
    return *this;
}

void ResourceTable::writeCompactInteger(ByteWriter& out, int32_t value)
{
    // Values from -16 to 15 fit in the low five bits of one byte: -1 becomes 0x1F and 15 becomes
    // 0x0F.
    if (value >= -16 && value <= 15) {
        out.u8(static_cast<uint8_t>(value & 0x1F));
        return;
    }
    int n = signedByteCount(value);
    // For example, 200 is written as the header 0x81 followed by 0xC8 and 0x00.
    out.u8(static_cast<uint8_t>(0x80 | (n - 1)));
    for (int i = 0; i < n; ++i)
        out.u8(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

void ResourceTable::writePoolReference(ByteWriter& out, uint32_t offset)
{
    // The offset is sized as a signed value, so offset 0x80 takes two bytes: 0x91, 0x80, 0x00.
    int n = signedByteCount(static_cast<int32_t>(offset));
    out.u8(static_cast<uint8_t>(0x90 | (n - 1)));
    for (int i = 0; i < n; ++i)
        out.u8(static_cast<uint8_t>(offset >> (8 * i)));
}

std::vector<uint8_t> ResourceTable::body() const
{
    ByteWriter out;
    // Records carry no length of their own; they follow the record count directly.
    out.u32(static_cast<uint32_t>(m_pool.size())).bytes(m_pool.data());
    out.u32(static_cast<uint32_t>(m_records.size()));
    for (auto& record : m_records)
        out.bytes(record);
    return out.data();
}

}
