#pragma once

#include "core/Rect.h"
#include "image/FontDescription.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ruvo::platform {
class GlyphSource;
}

namespace ruvo::image {

class Font;
class GlyphCache;
class Image;

// Lays wide text out in lines with a Font, measures it and paints it in up to two passes: the
// decoration (shadow or outline: shifted, blurred, in its own colour), then the body. A pass is
// drawn when its colour's alpha byte is not 0. Coordinates are pixels of the target image with the
// pen on the baseline. Anchors: 0 = start, 1 = centre, 2 = end. Main thread only.
class TextRasterizer {
public:
    using Rect = imagecompo::Rect;

    // The system's fonts and the process-wide glyph cache.
    TextRasterizer();
    TextRasterizer(platform::GlyphSource& source, GlyphCache& cache);
    virtual ~TextRasterizer();
    TextRasterizer(const TextRasterizer&) = delete;
    TextRasterizer& operator=(const TextRasterizer&) = delete;

    // Selects the font; only on success are its face, size, weight and flags kept here.
    bool setFont(const FontDescription& description);
    bool setFontParams(const std::u16string& face, int32_t height, int32_t width, int32_t weight, bool italic,
        bool monospace, bool vertical);
    void setUnderline(bool on) { m_underline = on; }
    void setStrikeout(bool on) { m_strikeout = on; }
    void setBodyColor(uint32_t color) { m_body.color = color; }
    void setBodyBlur(int32_t width, int32_t height, int32_t scale) { m_body.blur = { width, height, scale }; }
    void setBodyShift(int32_t x, int32_t y) { m_body.shiftX = x, m_body.shiftY = y; }
    void setDecorColor(uint32_t color) { m_decor.color = color; }
    void setDecorBlur(int32_t width, int32_t height, int32_t scale) { m_decor.blur = { width, height, scale }; }
    void setDecorShift(int32_t x, int32_t y) { m_decor.shiftX = x, m_decor.shiftY = y; }
    void setLineSpacing(int32_t pixels) { m_lineSpacing = pixels; }
    void setLetterSpacing(int32_t pixels) { m_letterSpacing = pixels; }

    const std::u16string& face() const { return m_face; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t weight() const { return m_weight; }
    uint32_t flags() const { return m_flags; }
    // The description last selected successfully (no glyph edge), for callers that change one part.
    FontDescription getFontDescription() const;
    Font& font() { return *m_font; }

    bool isUnderline() const { return m_underline; }
    bool isStrikeout() const { return m_strikeout; }
    uint32_t getBodyColor() const { return m_body.color; }
    uint32_t getDecorColor() const { return m_decor.color; }
    void getBodyBlur(int32_t& width, int32_t& height, int32_t& scale) const;
    void getDecorBlur(int32_t& width, int32_t& height, int32_t& scale) const;
    void getBodyShift(int32_t& x, int32_t& y) const { x = m_body.shiftX, y = m_body.shiftY; }
    void getDecorShift(int32_t& x, int32_t& y) const { x = m_decor.shiftX, y = m_decor.shiftY; }
    int32_t getLineSpacing() const { return m_lineSpacing; }
    int32_t getLetterSpacing() const { return m_letterSpacing; }

    int32_t getFontHeight() const;
    int32_t getFontAscent() const;
    int32_t getFontDescent() const;
    int32_t getFontAverageCharWidth() const;

    // Text ends at its first 0 unit or broken surrogate pair; a line feed ends a line.
    // The laid-out lines relative to the start position (0, 0), glyph boxes not included.
    Rect measureText(const char16_t* text, int32_t blockAnchor, int32_t lineAnchor);
    // The pixels drawText would touch when drawing at (0, 0).
    Rect measureTextForPaint(const char16_t* text, int32_t blockAnchor, int32_t lineAnchor);
    // Draws the decoration pass, then the body pass, with the start position at (x, y).
    void drawText(Image* target, int32_t x, int32_t y, const char16_t* text, int32_t blockAnchor, int32_t lineAnchor);

    // The union of the two passes' glyph boxes of c with the pen at (0, 0).
    Rect measureGlyph(uint32_t c);
    // Draws c in both passes with the pen at (x, y); returns the union of the painted rectangles.
    Rect drawGlyph(Image* target, int32_t x, int32_t y, uint32_t c);
    // The glyph's advance, 0 when the font has no glyph for c.
    int32_t getGlyphAdvanceX(uint32_t c);
    int32_t getGlyphAdvanceY(uint32_t c);

private:
    struct Blur {
        int32_t width { 0 };
        int32_t height { 0 };
        int32_t scale { 1 };
    };
    struct Pass {
        uint32_t color { 0 };
        Blur blur;
        int32_t shiftX { 0 };
        int32_t shiftY { 0 };
        bool isOn() const { return (color >> 24) != 0; }
    };

    Rect measureGlyphPass(const Pass& pass, uint32_t c);
    Rect drawGlyphPass(const Pass& pass, Image* target, int32_t x, int32_t y, uint32_t c);

    std::unique_ptr<Font> m_font;
    std::u16string m_face;
    int32_t m_width { 0 };
    int32_t m_height { 16 };
    int32_t m_weight { 400 };
    uint32_t m_flags { 0 };
    bool m_underline { false };
    bool m_strikeout { false };
    Pass m_body;
    Pass m_decor;
    int32_t m_lineSpacing { 2 };
    int32_t m_letterSpacing { 0 };
};

}
