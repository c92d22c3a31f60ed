/*
 * Reads an OpenType GSUB table and maps each glyph to the substitute from the single substitutions
 * of the lookups behind its 'vert' and 'vrt2' features. Every read goes through TableReader's
 * bounds checks, so a truncated or malformed table only loses entries. Lookup indices are
 * gathered, sorted and deduplicated first. Then each lookup's subtables (type 1, or type 7
 * wrapping type 1) walk their coverage tables, with one budget shared over all of them. emplace
 * keeps the first mapping, so the lowest-numbered lookup wins for a glyph named twice.
 */
#include "platform/VerticalForms.h"

#include <algorithm>
#include <vector>

namespace ruvo::platform {

namespace {

constexpr uint16_t SingleSubstitution = 1;
constexpr uint16_t ExtensionSubstitution = 7;
// A well-formed table names each glyph or lookup at most once per list; past this many entries a
// list is malformed, and reading stops rather than spinning through repeated ranges.
constexpr size_t MaxListEntries = 65536;
// All coverage entries of all lookups together; a real font has a few hundred vertical forms.
constexpr size_t MaxCoverageEntries = 1 << 20;

// Big-endian reads that report whether the bytes were there.
class TableReader {
public:
    TableReader(const uint8_t* table, size_t size) : m_table(table), m_size(size) {}

    bool u16(size_t offset, uint16_t& out) const
    {
        // Testing offset > m_size first keeps m_size - offset from wrapping; size 10 with offset 9
        // leaves 1 byte and fails.
        if (offset > m_size || m_size - offset < 2)
            return false;
        out = static_cast<uint16_t>(m_table[offset] << 8 | m_table[offset + 1]);
        return true;
    }
    bool u32(size_t offset, uint32_t& out) const
    {
        uint16_t high = 0;
        uint16_t low = 0;
        if (!u16(offset, high) || !u16(offset + 2, low))
            return false;
        out = static_cast<uint32_t>(high) << 16 | low;
        return true;
    }
    bool tagAt(size_t offset, const char* tag) const
    {
        if (offset > m_size || m_size - offset < 4)
            return false;
        for (size_t i = 0; i < 4; ++i) {
            if (m_table[offset + i] != static_cast<uint8_t>(tag[i]))
                return false;
        }
        return true;
    }

private:
    const uint8_t* m_table;
    size_t m_size;
};

// The lookup indices of every "vert" and "vrt2" feature, each once.
std::vector<uint16_t> verticalLookups(const TableReader& in, size_t featureList)
{
    std::vector<uint16_t> lookups;
    uint16_t featureCount = 0;
    if (!in.u16(featureList, featureCount))
        return lookups;
    size_t entries = 0;
    for (size_t i = 0; i < featureCount && entries < MaxListEntries; ++i) {
        // After the 2-byte count, each feature record is a 4-byte tag and a 2-byte offset from the
        // feature list.
        size_t record = featureList + 2 + i * 6;
        uint16_t featureOffset = 0;
        if (!(in.tagAt(record, "vert") || in.tagAt(record, "vrt2")) || !in.u16(record + 4, featureOffset))
            continue;
        size_t feature = featureList + featureOffset;
        uint16_t indexCount = 0;
        // A feature table keeps its lookup count at +2 and its 16-bit indices from +4.
        if (!in.u16(feature + 2, indexCount))
            continue;
        // entries counts indices across all features, so reading stops at MaxListEntries however
        // many features repeat the same lookups.
        for (size_t j = 0; j < indexCount && entries < MaxListEntries; ++j, ++entries) {
            uint16_t index = 0;
            if (in.u16(feature + 4 + j * 2, index))
                lookups.push_back(index);
        }
    }
    // Sorting and dedup read a lookup shared by 'vert' and 'vrt2' only once, in ascending index
    // order.
    std::sort(lookups.begin(), lookups.end());
    lookups.erase(std::unique(lookups.begin(), lookups.end()), lookups.end());
    return lookups;
}

// Calls visit(glyph, coverage index) for every glyph of a coverage table.
// budget counts down the entries still allowed over the whole table.
template<typename Visit>
void walkCoverage(const TableReader& in, size_t coverage, size_t& budget, Visit visit)
{
    uint16_t format = 0;
    uint16_t count = 0;
    if (!in.u16(coverage, format) || !in.u16(coverage + 2, count))
        return;
    size_t visited = 0;
    auto allowed = [&] { return visited < MaxListEntries && budget > 0; };
    for (size_t i = 0; i < count && allowed(); ++i) {
        if (format == 1) {
            uint16_t glyph = 0;
            if (!in.u16(coverage + 4 + i * 2, glyph))
                return;
            visit(glyph, i);
            ++visited;
            --budget;
        } else if (format == 2) {
            // Format 2 holds 6-byte ranges: first glyph, last glyph, and the coverage index of the
            // first.
            size_t range = coverage + 4 + i * 6;
            uint16_t first = 0;
            uint16_t last = 0;
            uint16_t startIndex = 0;
            if (!in.u16(range, first) || !in.u16(range + 2, last) || !in.u16(range + 4, startIndex))
                return;
            // glyph is 32-bit, so a range ending at 0xFFFF terminates. A range with first > last
            // visits nothing.
            for (uint32_t glyph = first; glyph <= last && allowed(); ++glyph, ++visited, --budget)
                visit(static_cast<uint16_t>(glyph), startIndex + (glyph - first));
        } else {
            // An unknown coverage format contributes nothing.
            return;
        }
    }
}

void readSingleSubstitution(
    const TableReader& in, size_t subtable, size_t& budget, std::unordered_map<uint16_t, uint16_t>& forms)
{
    uint16_t format = 0;
    uint16_t coverageOffset = 0;
    if (!in.u16(subtable, format) || !in.u16(subtable + 2, coverageOffset))
        return;
    size_t coverage = subtable + coverageOffset;
    // Format 1 adds one delta to every covered glyph; for example, glyph 10 with delta 0xFFFE maps
    // to 8.
    if (format == 1) {
        uint16_t delta = 0;
        if (!in.u16(subtable + 4, delta))
            return;
        walkCoverage(in, coverage, budget, [&](uint16_t glyph, size_t) {
            forms.emplace(glyph, static_cast<uint16_t>(glyph + delta)); // modulo 65536, as the format says
        });
    } else if (format == 2) {
        uint16_t count = 0;
        if (!in.u16(subtable + 4, count))
            return;
        // Format 2 looks up the substitute by coverage index; indices past the substitute count
        // are skipped.
        walkCoverage(in, coverage, budget, [&](uint16_t glyph, size_t index) {
            uint16_t substitute = 0;
            if (index < count && in.u16(subtable + 6 + index * 2, substitute))
                forms.emplace(glyph, substitute);
        });
    }
}

void readLookup(const TableReader& in, size_t lookup, size_t& budget, std::unordered_map<uint16_t, uint16_t>& forms)
{
    uint16_t type = 0;
    uint16_t subtableCount = 0;
    // A lookup table holds its type at 0, its subtable count at 4, and 16-bit subtable offsets
    // from 6, relative to the lookup.
    if (!in.u16(lookup, type) || !in.u16(lookup + 4, subtableCount))
        return;
    // Stops reading subtables once the shared budget is spent.
    for (size_t i = 0; i < subtableCount && budget > 0; ++i) {
        uint16_t offset = 0;
        if (!in.u16(lookup + 6 + i * 2, offset))
            return;
        size_t subtable = lookup + offset;
        if (type == SingleSubstitution) {
            readSingleSubstitution(in, subtable, budget, forms);
        } else if (type == ExtensionSubstitution) {
            // An extension subtable names the wrapped type at +2 and a 32-bit offset at +4,
            // relative to itself; only wrapped single substitutions are read.
            uint16_t extensionType = 0;
            uint32_t extensionOffset = 0;
            if (in.u16(subtable + 2, extensionType) && extensionType == SingleSubstitution
                && in.u32(subtable + 4, extensionOffset))
                readSingleSubstitution(in, subtable + extensionOffset, budget, forms);
        }
    }
}

}

std::unordered_map<uint16_t, uint16_t> readVerticalForms(const uint8_t* table, size_t size)
{
    std::unordered_map<uint16_t, uint16_t> forms;
    if (!table)
        return forms;
    TableReader in(table, size);
    uint16_t featureListOffset = 0;
    uint16_t lookupListOffset = 0;
    uint16_t lookupCount = 0;
    // The header holds the feature list offset at 6 and the lookup list offset at 8; the lookup
    // list begins with its count.
    if (!in.u16(6, featureListOffset) || !in.u16(8, lookupListOffset) || !in.u16(lookupListOffset, lookupCount))
        return forms;
    size_t budget = MaxCoverageEntries;
    for (uint16_t index : verticalLookups(in, featureListOffset)) {
        uint16_t lookupOffset = 0;
        // Indices past the lookup count are skipped. Lookup offsets follow the 2-byte count and
        // are relative to the lookup list.
        if (index < lookupCount && in.u16(lookupListOffset + 2 + size_t(index) * 2, lookupOffset))
            readLookup(in, size_t(lookupListOffset) + lookupOffset, budget, forms);
    }
    return forms;
}

}
