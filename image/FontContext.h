#pragma once

#include "image/FontDescription.h"
#include "platform/GlyphSource.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ruvo::image {

class ImageBS;

// One created font of a Font object and the rendering of one character at a time into an 8-bit
// coverage image whose origin is the pen on the baseline. Levels 0..64 become 0 and 4v - 1.
class FontContext {
public:
    enum class State { NoFont, FontReady, GlyphRendered };

    explicit FontContext(platform::GlyphSource& source);
    ~FontContext();
    FontContext(const FontContext&) = delete;
    FontContext& operator=(const FontContext&) = delete;

    // Creates the font for the description (its face mapped by mapFontFace with the ANSI code
    // page). On failure the context has no font.
    bool create(const FontDescription& description);

    State state() const { return m_state; }
    const platform::FontMetrics& metrics() const { return m_metrics; }
    std::u16string faceName() const;

    // Renders c unless it is the character rendered last. False without a font or when the face has
    // no glyph for c; the previous character then stays current.
    bool render(uint32_t c);
    uint32_t character() const { return m_character; }
    const platform::GlyphShape& shape() const { return m_shape; }
    // The coverage of the current character over the context's buffer; null when the glyph has no
    // pixels. Valid until the next render.
    const ImageBS* coverage() const { return m_coverage.get(); }

private:
    platform::GlyphSource& m_source;
    std::unique_ptr<platform::GlyphFace> m_face;
    State m_state { State::NoFont };
    platform::FontMetrics m_metrics;
    uint32_t m_character { 0 };
    platform::GlyphShape m_shape;
    std::vector<uint8_t> m_levels;
    std::vector<uint8_t> m_buffer { 0, 0, 0, 0 };
    std::unique_ptr<ImageBS> m_coverage;
};

}
