#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tyr::testsupport {

struct MoMessage {
    std::string id;
    std::string translation;
};

// Writes a GNU gettext MO catalog (little-endian, revision 0) as msgfmt lays it out: the header
// words, the id table, the translation table, the hash table, then the strings with their
// terminators.
struct MoWriter {
    std::vector<MoMessage> messages;
    // Slots of the hash table; 0 picks the smallest prime of at least 4/3 of the message count
    // (at least 3). The table is filled with the double hashing of the MO format.
    uint32_t hashSize { 0 };
    // Ids are sorted by their bytes unless told otherwise (to show which search found an id).
    bool sortIds { true };
    // Leave the hash table out (size 0).
    bool withoutHashTable { false };

    std::string write() const;
};

// A header entry with the given charset: "Content-Type: text/plain; charset=<charset>\n".
MoMessage moHeader(const std::string& charset);

// Offsets of the layout MoWriter produces, for tests that damage a catalog on purpose.
constexpr uint32_t moIdTableOffset() { return 28; }
constexpr uint32_t moTranslationTableOffset(uint32_t count) { return 28 + 8 * count; }
// Overwrites the little-endian 32-bit word at offset.
void patchWord(std::string& data, uint32_t offset, uint32_t value);

}
