#pragma once

#include "ui/TextMeasurer.h"

namespace ruvo::textlayout::test {

// A font with fixed metrics: every character is one em high (ascent 14 of 16 at the default size);
// Latin-1 characters are half an em wide, everything else a full em; control codes are empty.
class FixedMetricMeasurer final : public TextMeasurer {
public:
    explicit FixedMetricMeasurer(int em = 16);
    GlyphMetrics measure(uint32_t codePoint) const override;

private:
    int m_em;
};

}
