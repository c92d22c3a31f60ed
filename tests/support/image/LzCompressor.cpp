/*
 * A greedy LZ compressor for test files. LzWriter emits a token stream whose flag bits are packed
 * into 16-bit words placed in the output ahead of the bytes they govern. At each position,
 * compressLz picks a long copy found through a hash chain, a two-byte short copy from the last
 * occurrence of the same pair, or a literal. Literals are flag 1 plus a byte. Copies start with 0
 * bits and encode their distance and length in more flags plus bytes, and end writes a terminator.
 */
#include "tests/support/image/LzCompressor.h"

#include <algorithm>
#include <cassert>

namespace ruvo::test {

void LzWriter::flag(bool bit)
{
    // Once 16 bits are used, two zero bytes are appended as the next flag word, so the word comes
    // before the bytes of the tokens it describes.
    if (m_bitsUsed == 16) {
        m_word = m_out.size();
        m_out.push_back(0);
        m_out.push_back(0);
        m_bitsUsed = 0;
    }
    // Bits fill the word from the low bit of its first byte; bit 9 is bit 1 of the second byte.
    if (bit)
        m_out[m_word + m_bitsUsed / 8] |= static_cast<uint8_t>(1u << (m_bitsUsed % 8));
    ++m_bitsUsed;
}

void LzWriter::byte(uint8_t value)
{
    m_out.push_back(value);
}

void LzWriter::literal(uint8_t c)
{
    flag(true);
    byte(c);
}

void LzWriter::shortCopy(uint32_t distance)
{
    // A short copy always copies two bytes. Distances up to 255 take flags 0, 0, 0 and a byte of
    // distance - 1. Larger ones store distance - 256 as three flags plus a byte: 1000 gives v =
    // 744, flags 0, 0, 1, 0, 1, 0, then byte 232.
    assert(distance >= 1 && distance <= 2303);
    flag(false);
    flag(false);
    if (distance <= 255) {
        flag(false);
        byte(static_cast<uint8_t>(distance - 1));
        return;
    }
    uint32_t v = distance - 256;
    flag(true);
    flag(v >> 10 & 1);
    flag(v >> 9 & 1);
    flag(v >> 8 & 1);
    byte(static_cast<uint8_t>(v));
}

void LzWriter::longCopy(uint32_t distance, uint32_t length)
{
    // After the leading 0, 1, the distance class is told apart by where the terminating 1 flag
    // falls among interleaved high bits of v; the low 8 bits go in the byte. For example, 600
    // gives v = 87, then flags 0, 0, 1 and byte 87. The class above 4096 ends without a 1.
    assert(distance >= 1 && distance <= 8192 && length >= 3 && length <= 272);
    flag(false);
    flag(true);
    uint32_t v;
    if (distance <= 512) {
        v = distance - 1;
        flag(v >> 8 & 1);
        flag(true);
    } else if (distance <= 1024) {
        v = distance - 513;
        flag(v >> 8 & 1);
        flag(false);
        flag(true);
    } else if (distance <= 2048) {
        v = distance - 1025;
        flag(v >> 9 & 1);
        flag(false);
        flag(false);
        flag(v >> 8 & 1);
        flag(true);
    } else if (distance <= 4096) {
        v = distance - 2049;
        flag(v >> 10 & 1);
        flag(false);
        flag(false);
        flag(v >> 9 & 1);
        flag(false);
        flag(v >> 8 & 1);
        flag(true);
    } else {
        v = distance - 4097;
        flag(v >> 11 & 1);
        flag(false);
        flag(false);
        flag(v >> 10 & 1);
        flag(false);
        flag(v >> 9 & 1);
        flag(false);
        flag(v >> 8 & 1);
    }
    byte(static_cast<uint8_t>(v));
    // Lengths 3 to 6 are length - 3 zero flags and a 1, so 5 gives 0, 0, 1. Lengths 7 and 8 are
    // four zeros, a 1 and a flag for 8. Lengths 9 to 16 are six zeros and 3 bits of length - 9.
    // Lengths 17 to 272 are five zeros, a 1 and a byte of length - 17.
    if (length <= 6) {
        for (uint32_t i = 3; i < length; ++i)
            flag(false);
        flag(true);
    } else if (length <= 8) {
        for (int i = 0; i < 4; ++i)
            flag(false);
        flag(true);
        flag(length == 8);
    } else if (length <= 16) {
        uint32_t x = length - 9;
        for (int i = 0; i < 6; ++i)
            flag(false);
        flag(x >> 2 & 1);
        flag(x >> 1 & 1);
        flag(x & 1);
    } else {
        for (int i = 0; i < 5; ++i)
            flag(false);
        flag(true);
        byte(static_cast<uint8_t>(length - 17));
    }
}

// The terminator uses the one-byte short-copy form with byte 255, which shortCopy never produces
// because that form stops at distance 255 (byte 254).
void LzWriter::end()
{
    flag(false);
    flag(false);
    flag(false);
    byte(255);
}

namespace {

constexpr size_t Window = 8192;
constexpr size_t MaxLength = 272;
constexpr size_t ChainDepth = 48;

// Hashes three bytes into 15 bits by shifting the 32-bit product right by 17, which matches the 1
// << 15 head table.
uint32_t hash3(const uint8_t* p)
{
    return (uint32_t { p[0] } << 16 | uint32_t { p[1] } << 8 | p[2]) * 2654435761u >> 17;
}

}

std::vector<uint8_t> compressLz(const uint8_t* data, size_t size, LzTokenCounts* counts)
{
    LzWriter out;
    LzTokenCounts local;
    // head holds the newest position for each hash, and previous links each position to the older
    // one with the same hash. lastPair holds the newest position of each two-byte pair, and -1
    // marks none.
    std::vector<int64_t> head(1 << 15, -1);
    std::vector<int64_t> previous(size, -1);
    std::vector<int64_t> lastPair(1 << 16, -1);
    // Every consumed position is indexed, including those inside copies, so later tokens can refer
    // back to them. Positions with fewer than 3 or 2 bytes left skip the table they cannot fill.
    auto insert = [&](size_t at) {
        if (at + 3 <= size) {
            uint32_t h = hash3(data + at);
            previous[at] = head[h];
            head[h] = static_cast<int64_t>(at);
        }
        if (at + 2 <= size)
            lastPair[data[at] | data[at + 1] << 8] = static_cast<int64_t>(at);
    };
    size_t at = 0;
    while (at < size) {
        size_t bestLength = 0;
        size_t bestDistance = 0;
        if (at + 3 <= size) {
            int64_t candidate = head[hash3(data + at)];
            size_t limit = std::min(MaxLength, size - at);
            // Up to ChainDepth candidates are checked, newest first. The chain only gets older, so
            // the first candidate beyond the window ends the search.
            for (size_t depth = 0; candidate >= 0 && depth < ChainDepth; ++depth) {
                size_t distance = at - static_cast<size_t>(candidate);
                if (distance > Window)
                    break;
                size_t length = 0;
                // The match may run past at into bytes not yet encoded, as an overlapping copy. It
                // is capped at 272 bytes and at the input end.
                while (length < limit && data[candidate + length] == data[at + length])
                    ++length;
                // Requiring a strictly longer match keeps the nearest candidate when lengths tie.
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = distance;
                }
                candidate = previous[static_cast<size_t>(candidate)];
            }
        }
        // Any match of 3 or more bytes wins. Otherwise, the last occurrence of the current pair
        // within 2303 bytes gives a short copy, and failing that a literal is emitted.
        if (bestLength >= 3) {
            out.longCopy(static_cast<uint32_t>(bestDistance), static_cast<uint32_t>(bestLength));
            ++local.longCopies;
        } else if (at + 2 <= size && lastPair[data[at] | data[at + 1] << 8] >= 0
            && at - static_cast<size_t>(lastPair[data[at] | data[at + 1] << 8]) <= 2303) {
            bestDistance = at - static_cast<size_t>(lastPair[data[at] | data[at + 1] << 8]);
            bestLength = 2;
            out.shortCopy(static_cast<uint32_t>(bestDistance));
            // Short copies are counted separately for distances up to 255 and for the longer form.
            ++(bestDistance <= 255 ? local.shortCopies : local.farShortCopies);
        } else {
            bestLength = 1;
            out.literal(data[at]);
            ++local.literals;
        }
        // Positions are inserted only after the search, so a position is never matched against
        // itself.
        for (size_t i = 0; i < bestLength; ++i)
            insert(at + i);
        at += bestLength;
    }
    out.end();
    if (counts)
        *counts = local;
    return out.bytes();
}

}
