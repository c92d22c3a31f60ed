/*
 * Builds a small GSUB table byte by byte with TableWriter, reserving 16- and 32-bit offset slots
 * and patching them once their targets are written. The test then checks that readVerticalForms
 * returns only the single substitutions reached from the "vert" feature, including one behind an
 * extension lookup. It also checks that every truncated or byte-damaged copy is read without
 * failing and gives a bounded map.
 */
#include "platform/VerticalForms.h"

#include <gtest/gtest.h>

#include <vector>

namespace ruvo::platform {
namespace {

// Big-endian table bytes with offsets patched in once their targets are known.
class TableWriter {
public:
    // Writes big-endian and returns the value's offset, so a placeholder can be patched later.
    size_t u16(uint16_t v)
    {
        m_bytes.push_back(static_cast<uint8_t>(v >> 8));
        m_bytes.push_back(static_cast<uint8_t>(v));
        return m_bytes.size() - 2;
    }
    size_t u32(uint32_t v)
    {
        size_t at = u16(static_cast<uint16_t>(v >> 16));
        u16(static_cast<uint16_t>(v));
        return at;
    }
    void tag(const char* t) { m_bytes.insert(m_bytes.end(), t, t + 4); }
    size_t here() const { return m_bytes.size(); }
    // The value is cut to 16 bits, so every patched offset must stay below 65536.
    void patch16(size_t at, size_t value)
    {
        m_bytes[at] = static_cast<uint8_t>(value >> 8);
        m_bytes[at + 1] = static_cast<uint8_t>(value);
    }
    void patch32(size_t at, size_t value)
    {
        patch16(at, value >> 16);
        patch16(at + 2, value & 0xFFFF);
    }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// A GSUB table with a "liga" feature (lookup 0: 5 -> 6) and a "vert" feature using lookup 1
// (format 1: glyphs 10 and 11 plus 100) and lookup 2 (an extension holding format 2: glyphs 20 to
// 22 -> 200, 201, 202).
std::vector<uint8_t> sampleTable()
{
    TableWriter w;
    // Version 1.0, then three offsets from the table start. The script list at 10 follows the
    // 10-byte header directly and holds no scripts.
    w.u32(0x00010000);
    w.u16(10);                   // script list
    size_t featureListAt = w.u16(0);
    size_t lookupListAt = w.u16(0);
    w.u16(0);                    // no scripts

    size_t featureList = w.here();
    w.patch16(featureListAt, featureList);
    w.u16(2);
    w.tag("liga");
    size_t ligaAt = w.u16(0);
    w.tag("vert");
    size_t vertAt = w.u16(0);
    // Feature offsets count from the feature list. Each feature is params offset 0, a lookup
    // count, then lookup indices: liga uses lookup 0, and vert uses lookups 1 and 2.
    w.patch16(ligaAt, w.here() - featureList);
    w.u16(0), w.u16(1), w.u16(0);
    w.patch16(vertAt, w.here() - featureList);
    w.u16(0), w.u16(2), w.u16(1), w.u16(2);

    size_t lookupList = w.here();
    w.patch16(lookupListAt, lookupList);
    w.u16(3);
    size_t lookupAt[3] = { w.u16(0), w.u16(0), w.u16(0) };

    // Writes a format-1 single substitution. Its coverage is a glyph list of count glyphs from
    // first, and each glyph maps to itself plus delta, e.g. 10 + 100 = 110.
    auto singleFormat1 = [&](uint16_t first, uint16_t count, uint16_t delta) {
        size_t subtable = w.here();
        w.u16(1);
        size_t coverageAt = w.u16(0);
        w.u16(delta);
        w.patch16(coverageAt, w.here() - subtable);
        w.u16(1), w.u16(count);
        for (uint16_t i = 0; i < count; ++i)
            w.u16(first + i);
    };
    for (int i = 0; i < 2; ++i) {
        size_t lookup = w.here();
        w.patch16(lookupAt[i], lookup - lookupList);
        // Lookup type 1 (single), flag 0, one subtable; the subtable offset counts from the
        // lookup.
        w.u16(1), w.u16(0), w.u16(1);
        size_t subtableAt = w.u16(0);
        w.patch16(subtableAt, w.here() - lookup);
        if (i == 0)
            singleFormat1(5, 1, 1);
        else
            singleFormat1(10, 2, 100);
    }
    size_t lookup = w.here();
    w.patch16(lookupAt[2], lookup - lookupList);
    // Lookup type 7 (extension). Its subtable is format 1 with extended type 1, then a 32-bit
    // offset counting from the extension subtable itself.
    w.u16(7), w.u16(0), w.u16(1);
    size_t subtableAt = w.u16(0);
    size_t extension = w.here();
    w.patch16(subtableAt, extension - lookup);
    w.u16(1), w.u16(1);
    size_t extensionOffsetAt = w.u32(0);
    size_t single = w.here();
    w.patch32(extensionOffsetAt, single - extension);
    w.u16(2);
    size_t coverageAt = w.u16(0);
    // Format 2 lists the substitutes in coverage order: 200, 201, 202.
    w.u16(3), w.u16(200), w.u16(201), w.u16(202);
    w.patch16(coverageAt, w.here() - single);
    // Coverage format 2 with one range, glyphs 20 to 22, starting at coverage index 0.
    w.u16(2), w.u16(1), w.u16(20), w.u16(22), w.u16(0);
    return w.bytes();
}

TEST(VerticalForms, ReadsSingleSubstitutionsOfTheVerticalFeatures)
{
    std::vector<uint8_t> table = sampleTable();
    auto forms = readVerticalForms(table.data(), table.size());
    // Glyph 5 from the liga lookup is absent: only lookups reached from vert count.
    std::unordered_map<uint16_t, uint16_t> expected { { 10, 110 }, { 11, 111 }, { 20, 200 }, { 21, 201 }, { 22, 202 } };
    EXPECT_EQ(forms, expected);
}

TEST(VerticalForms, TruncatedOrDamagedTablesReadOnlyWhatIsThere)
{
    std::vector<uint8_t> table = sampleTable();
    // Each prefix of the table must be read without going past its end and yield at most the five
    // full entries.
    for (size_t size = 0; size < table.size(); ++size) {
        std::vector<uint8_t> cut(table.begin(), table.begin() + static_cast<ptrdiff_t>(size));
        auto forms = readVerticalForms(cut.data(), cut.size());
        EXPECT_LE(forms.size(), 5u);
    }
    for (size_t i = 0; i < table.size(); ++i) {
        std::vector<uint8_t> damaged = table;
        damaged[i] ^= 0xFF;
        auto forms = readVerticalForms(damaged.data(), damaged.size());
        // A flipped byte can send offsets anywhere; the bound only holds what a map of 16-bit keys
        // can hold, so the check is that reading returns.
        EXPECT_LE(forms.size(), 65536u);
    }
    EXPECT_TRUE(readVerticalForms(nullptr, 100).empty());
}

}
}
