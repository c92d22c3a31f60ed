#pragma once

#include <cstdint>

namespace ruvo::textlayout {

// What a font tells the layout about one character.
struct GlyphMetrics {
    int em { 0 };      // the size that spacing rules scale with
    int advance { 0 }; // width along the line
    int ascent { 0 };
    int height { 0 };  // ascent plus descent
};

// The only way the text layout reaches fonts: whoever builds inlines from text asks a measurer for
// each character's metrics. The glyph cache implements it for real fonts; tests use fixed metrics.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual GlyphMetrics measure(uint32_t codePoint) const = 0;
};

}
