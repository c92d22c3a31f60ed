/*
 * Provides a font source for tests whose faces draw synthetic glyphs from the em size alone.
 * createFace refuses a few requests and otherwise builds a face holding a reference to the source.
 * Through that reference, each successful render raises the source's counter, and
 * missingCharacters is checked at render time.
 */
#include "tests/support/image/TestGlyphSource.h"

#include <algorithm>
#include <cstdlib>

namespace ruvo::image::test {

constexpr uint32_t RampCharacter = 0x2591;
constexpr uint32_t OverhangingCharacter = 0x0192;

class TestGlyphFace final : public platform::GlyphFace {
public:
    // A height of 0 gives an em of 16, and a negative height gives its absolute value. With E =
    // 16, the ascent is 12, the descent 4 and the average width 8.
    TestGlyphFace(TestGlyphSource& source, const platform::FontRequest& request)
        : m_source(source)
        , m_em(request.height == 0 ? 16 : std::abs(request.height))
        , m_vertical(request.vertical)
        , m_name(request.face)
    {
        m_metrics.height = m_em;
        m_metrics.ascent = m_em * 3 / 4;
        m_metrics.descent = m_em - m_metrics.ascent;
        m_metrics.averageCharWidth = m_em / 2;
        m_metrics.underlinePosition = -2;
        m_metrics.underlineSize = 1;
        m_metrics.strikeoutPosition = m_em / 4;
        m_metrics.strikeoutSize = 1;
    }

    const platform::FontMetrics& metrics() const override { return m_metrics; }
    std::u16string faceName() const override { return m_name; }

    bool renderGlyph(uint32_t c, platform::GlyphShape& shape, std::vector<uint8_t>& coverage) override
    {
        // Refused characters leave shape and coverage untouched and are not counted.
        if (c < 0x20 || c == 0xE000 || m_source.missingCharacters.count(c))
            return false;
        ++m_source.m_renderCount;
        shape = {};
        coverage.clear();
        int32_t advance = m_em;
        if (c == 0x20) {
            advance = m_em / 2;
        } else if (c == RampCharacter) {
            // The ramp fills its own coverage, so the full-level fill below is skipped for it.
            shape = { 65, 1, 0, 0, 0, 0 };
            advance = 65;
            for (int level = 0; level <= 64; ++level)
                coverage.push_back(static_cast<uint8_t>(level));
        } else if (c < 0x100 || c == OverhangingCharacter) {
            advance = m_em / 2;
            // With E = 16, a narrow box is 6 wide, while the hooked f is 9 wide against an advance
            // of 8.
            int32_t width = c == OverhangingCharacter ? m_em / 2 + 1 : std::max(m_em / 2 - 2, 0);
            shape = { width, m_metrics.ascent, 1, m_metrics.ascent, 0, 0 };
        } else {
            // Fonts of one or two pixels have empty boxes.
            shape = { std::max(m_em - 2, 0), std::max(m_em - 2, 0), 1, m_metrics.ascent - 1, 0, 0 };
        }
        // One byte per box pixel, all at the full level.
        if (coverage.empty())
            coverage.assign(static_cast<size_t>(shape.blackBoxWidth) * shape.blackBoxHeight, platform::MaxCoverageLevel);
        // Vertical faces move the advance to Y and centre the box across the pen. Horizontal ones
        // keep the origin set above.
        if (m_vertical) {
            shape.advanceY = advance;
            shape.originX = -shape.blackBoxWidth / 2;
            shape.originY = -1;
        } else {
            shape.advanceX = advance;
        }
        return true;
    }

private:
    TestGlyphSource& m_source;
    int32_t m_em;
    bool m_vertical;
    std::u16string m_name;
    platform::FontMetrics m_metrics;
};

std::unique_ptr<platform::GlyphFace> TestGlyphSource::createFace(const platform::FontRequest& request)
{
    // Recorded before any refusal, so lastRequest also shows a request that produced no face.
    m_lastRequest = request;
    if (request.face == u"NoSuchFont" || request.face == u"@NoSuchFont")
        return nullptr;
    constexpr int64_t MaxPixelSize = 4096;
    // Taking the absolute value in 64 bits keeps it from overflowing for the most negative size.
    if (std::llabs(int64_t { request.height }) > MaxPixelSize || std::llabs(int64_t { request.width }) > MaxPixelSize)
        return nullptr;
    return std::make_unique<TestGlyphFace>(*this, request);
}

}
