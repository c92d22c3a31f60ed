#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tyr::testsupport {

// Property values of the archive format: the type byte, then the value.
std::string garString(const std::string& text);
std::string garInt32(int32_t value);
std::string garInt64(int64_t value);

struct GarProperty {
    std::string name;
    std::string value; // with its type byte
};
using GarChild = std::vector<GarProperty>;

// Writes GAR archives: a 28-byte header block, the data and collection blocks in the order they were
// added (ids 1, 2, ...), then the block table in a last block. Children are raw property lists, so tests
// can build any structure, cycles included, and patch the result through the offsets of Output.
class GarWriter {
public:
    // Makes the root collection (block id 1).
    GarWriter();

    int32_t root() const { return 1; }
    // A block of raw bytes; returns its id.
    int32_t addData(std::string bytes);
    // An empty collection block; returns its id.
    int32_t addCollectionBlock();
    void addChild(int32_t collection, GarChild child);

    // A sub-collection child ("CTYPE" 1) with a new block; returns that block's id.
    int32_t addCollection(int32_t parent, const std::string& name);
    // A data child ("BID" only) over a new block; returns the block's id.
    int32_t addFile(int32_t parent, const std::string& name, std::string bytes);
    // An external-file child ("CTYPE" 2).
    void addExternal(int32_t parent, const std::string& name, const std::string& path, int64_t offset,
        int64_t size);
    void setRootBlockId(int32_t id) { m_rootBlockId = id; }

    struct Output {
        std::string bytes;
        size_t tableOffset { 0 };
        size_t blockCount { 0 };
        // Where table entry i (block id i for i >= 1; 0 is the header block) starts.
        size_t entryOffset(size_t i) const { return tableOffset + 12 + 20 * i; }
        // Where block id i starts in the file.
        size_t blockOffset(size_t i) const;
    };
    Output build() const;

private:
    struct Block {
        bool collection { false };
        std::string data;
        std::vector<GarChild> children;
    };
    std::vector<Block> m_blocks; // block id i at index i - 1
    int32_t m_rootBlockId { 1 };
};

// Little-endian patches of built bytes.
void patchGar32(std::string& bytes, size_t at, uint32_t value);
void patchGar64(std::string& bytes, size_t at, uint64_t value);

}
