/*
 * Derives all glyph metrics from one em size with integer division. Code points below 32 keep
 * GlyphMetrics' initial advance.
 */
#include "tests/support/ui/FixedMetricMeasurer.h"

namespace ruvo::textlayout::test {

FixedMetricMeasurer::FixedMetricMeasurer(int em)
    : m_em(em)
{
}

GlyphMetrics FixedMetricMeasurer::measure(uint32_t codePoint) const
{
    GlyphMetrics metrics;
    metrics.em = m_em;
    metrics.ascent = m_em * 7 / 8;
    metrics.height = m_em;
    if (codePoint >= 32)
        metrics.advance = codePoint < 256 ? m_em / 2 : m_em;
    return metrics;
}

}
