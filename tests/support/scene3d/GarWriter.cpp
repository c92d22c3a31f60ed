/*
 * Builds GAR archives in memory for tests. Blocks live in a vector with block id i at index i - 1,
 * and the constructor makes the root collection as id 1. addCollection and addFile append a new
 * block and add a child pointing at it to the parent collection; addExternal only adds a child.
 * build() writes data blocks as they are, collection blocks through collectionRecord, and then the
 * block table.
 */
#include "tests/support/scene3d/GarWriter.h"

#include <map>
#include <stdexcept>

namespace tyr::testsupport {

namespace {

void put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char(uint8_t(v >> (8 * i)));
}

void put64(std::string& out, uint64_t v)
{
    put32(out, uint32_t(v));
    put32(out, uint32_t(v >> 32));
}

// Each distinct property name goes into the pool once, in first-seen order, as a length byte
// followed by the name, and properties refer to it by pool offset. For example, NAME then BID
// gives a 9-byte pool with NAME at 0 and BID at 5.
std::string collectionRecord(const std::vector<GarChild>& children)
{
    std::string pool;
    std::map<std::string, size_t> positions;
    for (const auto& child : children)
        for (const auto& property : child)
            if (positions.emplace(property.name, pool.size()).second) {
                pool += char(uint8_t(property.name.size()));
                pool += property.name;
            }
    std::string out;
    // Record layout: 0, the pool size, the pool, 0, the child count, then for each child its
    // property count and, for each property, its name offset, value size and value bytes.
    put32(out, 0);
    put32(out, uint32_t(pool.size()));
    out += pool;
    put32(out, 0);
    put32(out, uint32_t(children.size()));
    for (const auto& child : children) {
        put32(out, uint32_t(child.size()));
        for (const auto& property : child) {
            put32(out, uint32_t(positions[property.name]));
            put32(out, uint32_t(property.value.size()));
            out += property.value;
        }
    }
    return out;
}

}

std::string garString(const std::string& text)
{
    return std::string(1, '\x01') + text;
}

std::string garInt32(int32_t value)
{
    std::string out(1, '\x05');
    put32(out, uint32_t(value));
    return out;
}

std::string garInt64(int64_t value)
{
    std::string out(1, '\x0A');
    put64(out, uint64_t(value));
    return out;
}

void patchGar32(std::string& bytes, size_t at, uint32_t value)
{
    // Uses at(), so a patch that runs past the end throws std::out_of_range instead of writing.
    for (int i = 0; i < 4; ++i)
        bytes.at(at + i) = char(uint8_t(value >> (8 * i)));
}

void patchGar64(std::string& bytes, size_t at, uint64_t value)
{
    patchGar32(bytes, at, uint32_t(value));
    patchGar32(bytes, at + 4, uint32_t(value >> 32));
}

GarWriter::GarWriter()
{
    addCollectionBlock();
}

int32_t GarWriter::addData(std::string bytes)
{
    m_blocks.push_back({ false, std::move(bytes), {} });
    // The size after the push is the new block's 1-based id.
    return int32_t(m_blocks.size());
}

int32_t GarWriter::addCollectionBlock()
{
    m_blocks.push_back({ true, {}, {} });
    return int32_t(m_blocks.size());
}

void GarWriter::addChild(int32_t collection, GarChild child)
{
    // Ids are 1-based, so id 0 or an id past the last block makes at() throw std::out_of_range.
    Block& block = m_blocks.at(size_t(collection - 1));
    if (!block.collection)
        throw std::logic_error("not a collection block");
    block.children.push_back(std::move(child));
}

int32_t GarWriter::addCollection(int32_t parent, const std::string& name)
{
    int32_t id = addCollectionBlock();
    addChild(parent, { { "NAME", garString(name) }, { "CTYPE", garInt32(1) }, { "BID", garInt32(id) } });
    return id;
}

int32_t GarWriter::addFile(int32_t parent, const std::string& name, std::string bytes)
{
    int32_t id = addData(std::move(bytes));
    addChild(parent, { { "NAME", garString(name) }, { "BID", garInt32(id) } });
    return id;
}

void GarWriter::addExternal(int32_t parent, const std::string& name, const std::string& path, int64_t offset,
    int64_t size)
{
    addChild(parent, { { "NAME", garString(name) }, { "CTYPE", garInt32(2) }, { "EXTF-PATH", garString(path) },
        { "EXTF-OFF", garInt64(offset) }, { "EXTF-SIZE", garInt64(size) } });
}

size_t GarWriter::Output::blockOffset(size_t i) const
{
    // Skips the entry's 4-byte id and reads the 8-byte little-endian offset, highest byte first.
    size_t at = entryOffset(i) + 4;
    uint64_t v = 0;
    for (int k = 7; k >= 0; --k)
        v = v << 8 | uint8_t(bytes.at(at + size_t(k)));
    return size_t(v);
}

GarWriter::Output GarWriter::build() const
{
    Output output;
    std::string body;
    std::vector<std::pair<size_t, size_t>> ranges; // offset and size of block id i at index i - 1
    for (const Block& block : m_blocks) {
        std::string bytes = block.collection ? collectionRecord(block.children) : block.data;
        // Offsets count from the start of the file, so the first block starts right after the
        // 28-byte header.
        ranges.emplace_back(28 + body.size(), bytes.size());
        body += bytes;
    }
    output.tableOffset = 28 + body.size();
    // There are two extra entries with id -1: the header block first and the table itself last.
    // With one empty root collection (16 bytes), the table starts at 44, has 3 entries and 72
    // bytes, and the file is 116 bytes long.
    output.blockCount = m_blocks.size() + 2;
    size_t tableSize = 12 + 20 * output.blockCount;

    std::string& out = output.bytes;
    out = "GAR ";
    out += char(1);
    out += char(0);
    out += char(0);
    out += char(0);
    put64(out, output.tableOffset);
    put32(out, 0);
    put32(out, 0);
    // The root id fills header bytes 24 to 27, after the magic, the version bytes, the table
    // offset and two zero words.
    put32(out, uint32_t(m_rootBlockId));
    out += body;
    put32(out, uint32_t(output.blockCount));
    put64(out, output.tableOffset + tableSize);
    put32(out, uint32_t(-1));
    put64(out, 0);
    put64(out, 28);
    for (size_t i = 0; i < ranges.size(); ++i) {
        put32(out, uint32_t(i + 1));
        put64(out, ranges[i].first);
        put64(out, ranges[i].second);
    }
    put32(out, uint32_t(-1));
    put64(out, output.tableOffset);
    put64(out, tableSize);
    return output;
}

}
