/*
 * Builds an MO catalog in memory. It optionally sorts the messages by id and places them in a
 * double-hashed table. The output is the 28-byte header, the id and translation descriptor tables,
 * the hash words, then the string bytes. Every offset is computed in advance from the message
 * count and slot count, so the parts are simply concatenated in that fixed order.
 */
#include "tests/support/core/MoWriter.h"

#include "core/MoFile.h"

#include <algorithm>

namespace tyr::testsupport {

namespace {

bool isPrime(uint32_t n)
{
    if (n < 2)
        return false;
    for (uint32_t d = 2; d * d <= n; ++d)
        if (n % d == 0)
            return false;
    return true;
}

void appendWord(std::string& out, uint32_t value)
{
    // Low byte first, as the little-endian layout requires.
    for (int shift = 0; shift < 32; shift += 8)
        out += char((value >> shift) & 0xFF);
}

}

void patchWord(std::string& data, uint32_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        data[offset + i] = char((value >> (8 * i)) & 0xFF);
}

MoMessage moHeader(const std::string& charset)
{
    return { "", "Project-Id-Version: test\nContent-Type: text/plain; charset=" + charset + "\nContent-Transfer-Encoding: 8bit\n" };
}

std::string MoWriter::write() const
{
    std::vector<MoMessage> sorted = messages;
    if (sortIds)
        std::sort(sorted.begin(), sorted.end(), [](const MoMessage& a, const MoMessage& b) { return a.id < b.id; });
    uint32_t count = uint32_t(sorted.size());

    uint32_t slots = 0;
    if (!withoutHashTable) {
        slots = hashSize;
        if (slots == 0) {
            // For example, 7 messages give 7 * 4 / 3 = 9, which the loop below raises to the prime
            // 11.
            slots = std::max<uint32_t>(3, count * 4 / 3);
            while (!isPrime(slots))
                ++slots;
        }
    }
    std::vector<uint32_t> table(slots, 0);
    // Fills at most slots - 1 entries, so one slot always stays empty. Tables under 3 slots are
    // skipped, since the step's modulus slots - 2 would be zero there. Stored values are index +
    // 1, so 0 marks an empty slot.
    for (uint32_t i = 0; i < count && i + 1 < slots && slots > 2; ++i) {
        uint32_t h = ruvo::core::hashpjw(sorted[i].id);
        uint32_t slot = h % slots;
        // The step is at least 1, so each probe moves to a different slot.
        uint32_t step = 1 + h % (slots - 2);
        while (table[slot] != 0)
            slot = (slot + step) % slots;
        table[slot] = i + 1;
    }

    // 28 bytes is the seven header words written below.
    uint32_t idTable = 28;
    uint32_t translationTable = idTable + 8 * count;
    uint32_t hashTable = translationTable + 8 * count;
    uint32_t strings = hashTable + 4 * slots;

    std::string head, idEntries, translationEntries, body;
    uint32_t offset = strings;
    for (const MoMessage& m : sorted) {
        appendWord(idEntries, uint32_t(m.id.size()));
        appendWord(idEntries, offset);
        body += m.id + '\0';
        offset += uint32_t(m.id.size() + 1);
    }
    for (const MoMessage& m : sorted) {
        appendWord(translationEntries, uint32_t(m.translation.size()));
        appendWord(translationEntries, offset);
        body += m.translation + '\0';
        offset += uint32_t(m.translation.size() + 1);
    }
    // Header order: magic, revision 0, message count, id table offset, translation table offset,
    // slot count, hash table offset.
    for (uint32_t word : { ruvo::core::MoFile::Magic, 0u, count, idTable, translationTable, slots, hashTable })
        appendWord(head, word);
    std::string hashBytes;
    for (uint32_t value : table)
        appendWord(hashBytes, value);
    return head + idEntries + translationEntries + hashBytes + body;
}

}
