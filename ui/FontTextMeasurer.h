#pragma once

#include "image/Font.h"
#include "ui/TextMeasurer.h"

#include <cstdlib>

namespace ruvo::textlayout {

// Serves the text layout from a Font of the image library, through the glyph cache: the em is the
// font's requested pixel height, ascent and height are its text metrics, and the advance runs along
// the line (down for vertical fonts). A character the font has no glyph for measures 0 wide. The
// font's current glyph changes with every call.
class FontTextMeasurer final : public TextMeasurer {
public:
    explicit FontTextMeasurer(image::Font& font) : m_font(&font) {}

    GlyphMetrics measure(uint32_t codePoint) const override
    {
        GlyphMetrics metrics;
        metrics.em = std::abs(m_font->description().height);
        metrics.ascent = m_font->getAscent();
        metrics.height = m_font->getHeight();
        if (m_font->selectGlyph(codePoint))
            metrics.advance = m_font->description().isVertical() ? m_font->getGlyphAdvanceY() : m_font->getGlyphAdvanceX();
        return metrics;
    }

private:
    image::Font* m_font;
};

}
