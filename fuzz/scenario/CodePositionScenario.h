/*
 * Builds, once per process, a scenario reader from a synthetic file: a 4-byte magic and the format
 * version, then CODE, CZIT and ENDS chunks, each written by appendChunk with append32 lengths. The
 * code bytes come from a fixed-seed generator, so the seed writer and the target see the same
 * scenario, and a position saved by one reads in the other.
 */
#pragma once

// The scenario of the code-position fuzz target, shared with the program that writes its seeds.

#include "core/MemoryInputStream.h"
#include "scenario/VyrCodeScrambler.h"
#include "scenario/VyrReader.h"

#include <cstdint>
#include <vector>

namespace tyr::fuzz::codeposition {

// Little-endian: 0x01020304 appends 04 03 02 01.
inline void append32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void appendChunk(std::vector<uint8_t>& out, const char* tag, const std::vector<uint8_t>& body)
{
    out.insert(out.end(), tag, tag + 4);
    append32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

// 4 KiB of code in sections "a" [16, 2048) and "b" [2048, 4096); "b" has labels 1 to 3.
inline const tyr::VyrReader& scenario()
{
    static tyr::VyrReader reader;
    static bool loaded = [] {
        std::vector<uint8_t> code(4096);
        // A linear congruential step with seed 1, keeping the top byte of each state, so the code
        // bytes are the same on every run.
        uint32_t state = 1;
        for (auto& byte : code) {
            state = state * 1103515245u + 12345u;
            byte = static_cast<uint8_t>(state >> 24);
        }
        tyr::VyrCodeScrambler::scramble(code.data(), code.size());
        std::vector<uint8_t> sections;
        append32(sections, 2);
        sections.insert(sections.end(), { 'a', 0 });
        append32(sections, 16);
        sections.insert(sections.end(), { 'b', 0 });
        append32(sections, 2048);
        sections.insert(sections.end(), { 'C', 'Z', 'P', 'T' });
        append32(sections, 0);
        for (uint32_t value : { 1u, 1u, 100u, 1u, 3u })
            append32(sections, value);
        sections.insert(sections.end(), { 0, 0, 40, 0, 0, 1 });
        std::vector<uint8_t> file { 'V', 'Y', 'R', '5' };
        append32(file, tyr::VyrReader::kFormatVersion);
        appendChunk(file, "CODE", code);
        appendChunk(file, "CZIT", sections);
        appendChunk(file, "ENDS", {});
        ruvo::io::MemoryInputStream in(file.data(), file.data() + file.size());
        return reader.readStream(in);
    }();
    (void)loaded;
    return reader;
}

}
