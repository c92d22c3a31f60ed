/*
 * Writes and reads code positions in saves so that a position survives a rebuilt scenario.
 * writeCodePosition picks the form. An offset outside every section is saved raw. An offset with a
 * label at or before it in its section is saved as that label plus a distance. Any other offset is
 * saved relative to its section, with up to the configured number of code bytes around it.
 * readCodePosition dispatches on the kind byte. A context position is first checked in place
 * against its saved bytes; only when they differ is it relocated by an O(NP) byte comparison,
 * whose matching runs map the saved index into the current section. Every failure throws
 * ruvo::io::IOFormatException through malformed.
 */
#include "scenario/CodePosition.h"

#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "scenario/VyrReader.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace tyr {

namespace {

// Caps on a section name read from a save and on each saved context count, so a damaged save
// cannot ask for huge allocations.
constexpr uint32_t kMaxSectionName = 0x100000;
constexpr uint32_t kMaxContext = 0x10000;
// Shorter equal runs count as chance matches and never move a diagonal.
constexpr int kMinAnchorRun = 4;

// Counts relocate calls across threads; only codePositionRelocationCount reads it.
std::atomic<uint64_t> s_relocationCount { 0 };

[[noreturn]] void malformed(const char* why)
{
    throw ruvo::io::IOFormatException(std::string("saved code position: ") + why);
}

// The code range used for context bytes: the section's range, or the whole code for a section
// without a name (whose offsets are saved as absolute ones).
std::pair<uint32_t, uint32_t> contextRange(const VyrReader& reader, uint32_t sectionIndex)
{
    // An index past the sections also takes the whole code, which is how readCodePositionContext
    // passes an empty section name.
    if (sectionIndex >= reader.sectionCount() || reader.sections()[sectionIndex].name.empty())
        return { 0, reader.codeLength() };
    return reader.sectionRange(sectionIndex);
}

// One diagonal's furthest point and the run list of its path, as an index into the run arena.
struct Diagonal {
    // y is -1 before a diagonal is reached, so the first step starts at y 0; runs is -1 for an
    // empty run list.
    int32_t y { -1 };
    int32_t runs { -1 };
};

// Run lists live in one arena as linked nodes, so paths sharing a prefix share its nodes and a
// step copies only an index.
struct RunNode {
    MatchRun run;
    int32_t previous;
};

class OnpSearch {
public:
    // Requires m <= n, or n - m wraps around (compareSequences ensures it); the int32 fields of
    // Diagonal are why n is capped.
    OnpSearch(const uint8_t* a, size_t m, const uint8_t* b, size_t n, uint64_t maxWork)
        : m_a(a), m_b(b), m_m(static_cast<int64_t>(m)), m_n(static_cast<int64_t>(n)), m_maxWork(maxWork)
    {
        // Every pass walks at least the n - m diagonals between the two ends.
        if (n - m > maxWork || n > INT32_MAX)
            malformed("too costly to place");
        // at() maps diagonal k to index k + m + 1, so the m + n + 3 entries cover k from -(m + 1)
        // to n + 1.
        m_fp.resize(m + n + 3);
    }

    // Diagonals below delta are stepped upward and those above downward, so each step reads
    // neighbours already updated for this p, and delta comes last. The loop ends when delta
    // reaches the end of b or spend throws; the run list is then walked back from its last node
    // and reversed into ascending order.
    std::vector<MatchRun> run()
    {
        int64_t delta = m_n - m_m;
        for (int64_t p = 0;; ++p) {
            for (int64_t k = -p; k <= delta - 1; ++k)
                step(k);
            for (int64_t k = delta + p; k >= delta + 1; --k)
                step(k);
            step(delta);
            if (at(delta).y == m_n)
                break;
        }
        std::vector<MatchRun> runs;
        for (int32_t node = at(delta).runs; node >= 0; node = m_arena[static_cast<size_t>(node)].previous)
            runs.push_back(m_arena[static_cast<size_t>(node)].run);
        std::reverse(runs.begin(), runs.end());
        return runs;
    }

private:
    Diagonal& at(int64_t k) { return m_fp[static_cast<size_t>(k + m_m + 1)]; }

    void spend(uint64_t work)
    {
        m_work += work;
        if (m_work > m_maxWork)
            malformed("too costly to place");
    }

    void step(int64_t k)
    {
        spend(1);
        const Diagonal& below = at(k - 1);
        const Diagonal& above = at(k + 1);
        // fp[k] is the larger of fp[k-1] + 1 (a byte of b skipped) and fp[k+1] (a byte of a
        // skipped); on a tie the path from above wins, and the start carries that path's run list.
        Diagonal start = above.y < below.y + 1 ? Diagonal { below.y + 1, below.runs } : above;
        // Skipping past the end of b would leave the grid, so y is clamped to n, which lets run()
        // test delta for equality.
        if (start.y > m_n)
            start.y = static_cast<int32_t>(m_n);
        at(k) = snakeONP(k, start);
    }

    // Follows the diagonal from y while the bytes are equal; only a run of at least 4 bytes moves it.
    Diagonal snakeONP(int64_t k, Diagonal from)
    {
        int64_t y = from.y;
        int64_t x = y - k;
        if (x < 0 || x >= m_m || y < 0 || y >= m_n)
            return from;
        int64_t length = 0;
        while (x + length < m_m && y + length < m_n && m_a[x + length] == m_b[y + length])
            ++length;
        spend(static_cast<uint64_t>(length) + 1);
        // A short run is paid for but not taken, so y stays put. A longer one becomes a node
        // linked to the incoming list: from y 10 on k 2 (x 8), six equal bytes give the run
        // a[8,14) = b[10,16) and y 16.
        if (length < kMinAnchorRun)
            return from;
        m_arena.push_back({ { static_cast<uint32_t>(x), static_cast<uint32_t>(x + length),
                              static_cast<uint32_t>(y), static_cast<uint32_t>(y + length) },
            from.runs });
        return { static_cast<int32_t>(y + length), static_cast<int32_t>(m_arena.size() - 1) };
    }

    const uint8_t* m_a;
    const uint8_t* m_b;
    int64_t m_m;
    int64_t m_n;
    uint64_t m_maxWork;
    uint64_t m_work { 0 };
    std::vector<Diagonal> m_fp;
    std::vector<RunNode> m_arena;
};

// The offset of the saved position in the current code, found through the matching runs; the
// saved position is index `back` of the saved bytes and must lie strictly inside a run.
int64_t relocate(const uint8_t* saved, size_t savedLength, uint32_t back, const VyrReader& reader, uint32_t start, uint32_t end)
{
    ++s_relocationCount;
    std::vector<MatchRun> runs = compareSequences(saved, savedLength, reader.code() + start, end - start);
    // Runs come in ascending aStart. A run starting at or after back means none can hold it; back
    // equal to a run's end means the byte at the position was not matched. For back 4 and the run
    // a[1,7) = b[10,16), the result is start + 10 + 3.
    for (const MatchRun& run : runs) {
        if (run.aStart >= back)
            break;
        if (back < run.aEnd)
            return static_cast<int64_t>(start) + run.bStart + (back - run.aStart);
        if (back == run.aEnd)
            break;
    }
    malformed("the code around it is gone");
}

}

std::vector<MatchRun> compareSequencesONP(const uint8_t* a, size_t aLength, const uint8_t* b, size_t bLength, uint64_t maxWork)
{
    return OnpSearch(a, aLength, b, bLength, maxWork).run();
}

std::vector<MatchRun> compareSequences(const uint8_t* a, size_t aLength, const uint8_t* b, size_t bLength, uint64_t maxWork)
{
    // When a is longer the sequences are swapped for the search and each run's halves swapped
    // back, so aStart and aEnd always refer to the caller's a.
    if (aLength <= bLength)
        return compareSequencesONP(a, aLength, b, bLength, maxWork);
    std::vector<MatchRun> runs = compareSequencesONP(b, bLength, a, aLength, maxWork);
    for (MatchRun& run : runs)
        run = { run.bStart, run.bEnd, run.aStart, run.aEnd };
    return runs;
}

uint64_t codePositionRelocationCount()
{
    return s_relocationCount.load();
}

void writeCodePositionLabel(ruvo::io::OutputStream& out, const std::string& sectionName, uint32_t label, uint32_t distance)
{
    ruvo::io::writeString(out, sectionName);
    ruvo::io::writeUInt32(out, label);
    ruvo::io::writeUInt32(out, distance);
}

void writeCodePositionContext(ruvo::io::OutputStream& out, const VyrReader& reader, int32_t offset, uint32_t sectionIndex)
{
    // For an offset outside the code or an unknown section only the offset is written, with an
    // empty name and no bytes.
    if (offset < 0 || static_cast<uint32_t>(offset) > reader.codeLength() || sectionIndex >= reader.sectionCount()) {
        ruvo::io::writeString(out, std::string());
        ruvo::io::writeInt32(out, offset);
        ruvo::io::writeUInt32(out, 0);
        ruvo::io::writeUInt32(out, 0);
        return;
    }
    auto [start, end] = contextRange(reader, sectionIndex);
    auto& options = reader.codePointerOptions();
    auto position = static_cast<int64_t>(offset);
    // Each count is the configured length, limited by the range and, for fore, by the end of the
    // code; negative options give 0. Section [100, 200), offset 105 and both lengths 16 give back
    // 5 and fore 16: relative offset 5 and the 21 bytes from 100.
    int64_t back = std::clamp<int64_t>(position - start, 0, std::max(options.contextLenBack, 0));
    int64_t fore = std::clamp<int64_t>(static_cast<int64_t>(end) - position, 0, std::max(options.contextLenFore, 0));
    fore = std::min<int64_t>(fore, reader.codeLength() - position);
    // For an unnamed section the name is empty and start is 0, so the saved offset is absolute, as
    // readCodePositionContext expects.
    ruvo::io::writeString(out, reader.sections()[sectionIndex].name);
    ruvo::io::writeUInt32(out, static_cast<uint32_t>(position - start));
    ruvo::io::writeUInt32(out, static_cast<uint32_t>(back));
    ruvo::io::writeUInt32(out, static_cast<uint32_t>(fore));
    out.write(reader.code() + position - back, static_cast<size_t>(back + fore));
}

void writeCodePosition(ruvo::io::OutputStream& out, const VyrReader& reader, int32_t offset)
{
    uint32_t index = reader.sectionIndexOf(offset);
    if (index == reader.sectionCount()) {
        out.writeByte(0);
        ruvo::io::writeInt32(out, offset);
        return;
    }
    const CodeSection& section = reader.sections()[index];
    uint32_t relative = static_cast<uint32_t>(offset) - section.start;
    // The label at or before the offset gives kind 2 with the bytes past it as distance; a section
    // without such a label falls back to the context form.
    if (const CodeLabelTable* table = section.tableFor(relative)) {
        if (auto label = table->labelAtOrBefore(relative)) {
            out.writeByte(2);
            writeCodePositionLabel(out, section.name, label->number, relative - label->offset);
            return;
        }
    }
    out.writeByte(1);
    writeCodePositionContext(out, reader, offset, index);
}

int64_t readCodePositionLabel(ruvo::io::InputStream& in, const VyrReader& reader)
{
    std::string name = ruvo::io::readString(in, kMaxSectionName);
    uint32_t label = ruvo::io::readUInt32(in);
    uint32_t distance = ruvo::io::readUInt32(in);
    uint32_t index = reader.findSection(name);
    if (index == reader.sectionCount())
        malformed("unknown section");
    const CodeSection& section = reader.sections()[index];
    // The first table of the section that holds the number decides; readCodePosition checks the
    // result's range.
    for (const CodeLabelTable& table : section.labelTables) {
        if (table.holdsLabel(label))
            return static_cast<int64_t>(section.start) + table.labelOffset(label) + distance;
    }
    malformed("unknown label");
}

int64_t readCodePositionContext(ruvo::io::InputStream& in, const VyrReader& reader)
{
    std::string name = ruvo::io::readString(in, kMaxSectionName);
    uint32_t sectionIndex = reader.sectionCount();
    // An empty name means an absolute offset over the whole code; a name the current scenario
    // lacks cannot be placed.
    if (!name.empty()) {
        sectionIndex = reader.findSection(name);
        if (sectionIndex == reader.sectionCount())
            malformed("unknown section");
    }
    uint32_t offset = ruvo::io::readUInt32(in);
    uint32_t back = ruvo::io::readUInt32(in);
    uint32_t fore = ruvo::io::readUInt32(in);
    // Both counts are capped before allocating, so a save asks for at most 128 KiB here.
    if (back > kMaxContext || fore > kMaxContext)
        malformed("context too long");
    int64_t candidate = static_cast<int64_t>(offset);
    if (sectionIndex < reader.sectionCount())
        candidate += reader.sections()[sectionIndex].start;
    if (back + fore == 0)
        return candidate;
    // The bytes are read even when matching is off, so the stream stays at the next field.
    std::vector<uint8_t> saved(back + fore);
    ruvo::io::readFully(in, saved.data(), saved.size());

    auto& options = reader.codePointerOptions();
    // With both matching lengths at 0 or below the saved offset is taken unchecked.
    if (options.matchingLenBack <= 0 && options.matchingLenFore <= 0)
        return candidate;
    auto [start, end] = contextRange(reader, sectionIndex);
    if (start >= end)
        malformed("empty section");
    // Only a window inside the range is checked in place, with at most the matching lengths on
    // each side: back 5, fore 16 and lengths 4 and 8 compare the 12 current bytes from candidate -
    // 4 with saved bytes 1 to 12.
    if (candidate - back >= start && candidate + fore <= end) {
        uint32_t checkBack = std::min<uint32_t>(back, static_cast<uint32_t>(std::max(options.matchingLenBack, 0)));
        uint32_t checkFore = std::min<uint32_t>(fore, static_cast<uint32_t>(std::max(options.matchingLenFore, 0)));
        const uint8_t* current = reader.code() + candidate - checkBack;
        if (!std::memcmp(current, saved.data() + back - checkBack, checkBack + checkFore))
            return candidate;
    }
    // A mismatch or a window past the range falls to the full search.
    return relocate(saved.data(), saved.size(), back, reader, start, end);
}

int32_t readCodePosition(ruvo::io::InputStream& in, const VyrReader& reader)
{
    int64_t result;
    switch (ruvo::io::readByte(in)) {
    case 0:
        result = ruvo::io::readInt32(in);
        break;
    case 1:
        result = readCodePositionContext(in, reader);
        break;
    case 2:
        result = readCodePositionLabel(in, reader);
        break;
    default:
        malformed("unknown kind");
    }
    // -1 is "no position"; other negative values would point before the code.
    if (result < -1 || result > reader.codeLength())
        malformed("outside the code");
    return static_cast<int32_t>(result);
}

}
