#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Fonts as the image library sees them: a source creates a face from a request, and a face gives
// its text metrics and renders one glyph at a time into 65-level coverage.
namespace ruvo::platform {

struct FontRequest {
    std::u16string face;     // a face name; a leading "@" asks for the vertical form
    int32_t width { 0 };     // average character width in pixels, 0 = the face's own proportions
    int32_t height { 16 };   // em height in pixels (the sign is ignored)
    int32_t weight { 400 };  // 100 (thin) to 900 (black); 0 = regular
    bool italic { false };
    bool monospace { false };
    bool vertical { false }; // lines run top to bottom; glyph advances go down
};

// Text metrics in pixels. Positions are measured upward from the baseline (an underline below the
// baseline has a negative position); sizes are at least 1.
struct FontMetrics {
    int32_t height { 0 }; // ascent + descent
    int32_t ascent { 0 };
    int32_t descent { 0 };
    int32_t averageCharWidth { 0 };
    int32_t underlinePosition { 0 };
    int32_t underlineSize { 1 };
    int32_t strikeoutPosition { 0 };
    int32_t strikeoutSize { 1 };
};

// One rendered glyph. The black box is the coverage bitmap; its top-left pixel lies originX pixels
// right of the pen and originY pixels above the baseline. Advances are whole pixels, advanceY
// downward (0 for horizontal faces).
struct GlyphShape {
    int32_t blackBoxWidth { 0 };
    int32_t blackBoxHeight { 0 };
    int32_t originX { 0 };
    int32_t originY { 0 };
    int32_t advanceX { 0 };
    int32_t advanceY { 0 };
};

// Coverage levels run from 0 (empty) to 64 (fully covered).
constexpr uint8_t MaxCoverageLevel = 64;

// A created font. Not thread-safe; one owner at a time.
class GlyphFace {
public:
    virtual ~GlyphFace() = default;
    virtual const FontMetrics& metrics() const = 0;
    // The name of the face that was actually found.
    virtual std::u16string faceName() const = 0;
    // Renders the glyph of code point c. On success shape holds its metrics and coverage holds
    // blackBoxWidth × blackBoxHeight levels, rows top to bottom without padding (empty for a glyph
    // without ink such as a space). False when the face has no glyph for c.
    virtual bool renderGlyph(uint32_t c, GlyphShape& shape, std::vector<uint8_t>& coverage) = 0;
};

class GlyphSource {
public:
    virtual ~GlyphSource() = default;
    // A face for the request, or null when none can be made. An unknown face name falls back to a
    // default face rather than failing.
    virtual std::unique_ptr<GlyphFace> createFace(const FontRequest& request) = 0;
};

// The system's fonts through fontconfig and FreeType; process-wide, main thread only.
GlyphSource& systemGlyphSource();

// The installed family that stands in for a Windows face name (without its "@"): the Japanese
// Gothic faces become "IPAGothic" / "IPAPGothic", the Mincho faces "IPAMincho" / "IPAPMincho", the
// dialog and Chinese defaults "sans-serif"; every other name stays as it is.
std::u16string installedFamilyFor(const std::u16string& windowsFace);

}
