#pragma once

#include "image/FontDescription.h"
#include "image/GlyphKey.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ruvo::platform {
class GlyphSource;
}

namespace ruvo::image {

class FontContext;
class GlyphCache;
class ImageBS;
struct GlyphRecord;

// A font description with its glyph edge and a current glyph, served from the glyph cache. Until
// selectFont succeeds every glyph selection fails.
class Font {
public:
    enum class State { NoFont, FontSelected, GlyphSelected };

    // The system's fonts and the process-wide cache.
    Font();
    Font(platform::GlyphSource& source, GlyphCache& cache);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Creates the font; on success the whole description (edge radii held to 0..64) is kept and the
    // current glyph dropped. On failure there is no font.
    bool selectFont(const FontDescription& description);
    // Sets the blur of later glyphs: radii are held to 0..64, a strength of 0 or less counts as 1.
    // Nothing happens without a font or when the values are unchanged.
    void setGlyphEdge(int32_t x, int32_t y, int32_t strength);
    // Makes c the current glyph, rendering it on a cache miss. False when there is no font or the
    // font has no glyph for c (the current glyph then stays).
    bool selectGlyph(uint32_t c);

    State state() const { return m_state; }
    const FontDescription& description() const { return m_description; }

    // Text metrics of the selected font (0 without one).
    int32_t getHeight() const;
    int32_t getAscent() const;
    int32_t getDescent() const;
    int32_t getAverageCharWidth() const;
    int32_t getUnderlinePosition() const;
    int32_t getUnderlineSize() const;
    int32_t getStrikeoutPosition() const;
    int32_t getStrikeoutSize() const;
    std::u16string getFaceName() const;

    // The current glyph (0 without one).
    int32_t getGlyphLeading() const;
    int32_t getGlyphExtent() const;
    int32_t getGlyphTrailing() const;
    int32_t getGlyphAdvanceX() const;
    int32_t getGlyphAdvanceY() const;
    int32_t getGlyphX() const;
    int32_t getGlyphY() const;
    int32_t getGlyphWidth() const;
    int32_t getGlyphHeight() const;
    // The current glyph's coverage with the edge applied, made on the first request and shared by
    // every Font that selects the same glyph; null when there is no glyph or it has no pixels.
    std::shared_ptr<ImageBS> getGlyphImage();

private:
    void dropGlyph();
    void holdGlyph(std::shared_ptr<GlyphRecord> record);

    GlyphCache& m_cache;
    std::unique_ptr<FontContext> m_context;
    State m_state { State::NoFont };
    FontDescription m_description;
    GlyphKey m_key { m_description, 0 }; // kept in step with m_description
    uint32_t m_character { 0 };
    std::shared_ptr<GlyphRecord> m_glyph;
};

}
