#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ruvo::io {
class InputStream;
class OutputStream;
}

namespace tyr {

class VyrReader;

// Saved code positions. A position is an int32 byte offset into the scenario code, -1 for none.
// It is saved in the most robust form the scenario allows, so that a save survives a rebuilt scenario:
//   kind 0: u32 offset (no section holds the offset);
//   kind 1: section name, offset, back count, fore count and the surrounding code bytes, found
//           again by a sequence comparison when the code around it changed;
//   kind 2: section name, label number and the distance from that label.

void writeCodePosition(ruvo::io::OutputStream& out, const VyrReader& reader, int32_t offset);
// The offset in the current code; ruvo::io::IOFormatException when the saved form is malformed or
// cannot be placed, or when placing it would take more work than a save may ask for.
int32_t readCodePosition(ruvo::io::InputStream& in, const VyrReader& reader);

// The parts of the two functions above, for one kind each (the kind byte is not included).
void writeCodePositionLabel(ruvo::io::OutputStream& out, const std::string& sectionName, uint32_t label, uint32_t distance);
int64_t readCodePositionLabel(ruvo::io::InputStream& in, const VyrReader& reader);
void writeCodePositionContext(ruvo::io::OutputStream& out, const VyrReader& reader, int32_t offset, uint32_t sectionIndex);
int64_t readCodePositionContext(ruvo::io::InputStream& in, const VyrReader& reader);

// A run of equal bytes found by the comparison: [aStart, aEnd) of the first sequence equals
// [bStart, bEnd) of the second.
struct MatchRun {
    uint32_t aStart;
    uint32_t aEnd;
    uint32_t bStart;
    uint32_t bEnd;
};

// Work allowed for one comparison (diagonal steps plus byte comparisons). Beyond it the comparison
// gives up, so a crafted save cannot keep the loader busy for minutes.
constexpr uint64_t kMaxSequenceComparisonWork = uint64_t(1) << 26;

// Compares the saved bytes a with the section bytes b and returns the matching runs of the edit
// path in order; only runs of at least 4 equal bytes are taken. Throws ruvo::io::IOFormatException
// when the work limit is reached.
std::vector<MatchRun> compareSequences(const uint8_t* a, size_t aLength, const uint8_t* b, size_t bLength,
    uint64_t maxWork = kMaxSequenceComparisonWork);
// The O(NP) comparison proper, with the shorter sequence first (aLength <= bLength).
std::vector<MatchRun> compareSequencesONP(const uint8_t* a, size_t aLength, const uint8_t* b, size_t bLength,
    uint64_t maxWork);

// How many times readCodePosition had to search for moved code (for diagnostics and tests).
uint64_t codePositionRelocationCount();

}
