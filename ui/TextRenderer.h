#pragma once

#include "image/TextRasterizer.h"
#include "ui/UIComponent.h"

#include <cstdint>
#include <string>

namespace ruvo::image {
class GlyphCache;
}

namespace ruvo::qiv {

struct TextRendererParams;

// The font object of the style sheet: a text rasterizer with the kit's drawing helpers. One renderer
// is shared by every widget whose style gives it, so setFace changes all of them.
class TextRenderer : public image::TextRasterizer {
public:
    // The system's fonts. The font is never vertical; the colours are left to the caller.
    explicit TextRenderer(const TextRendererParams& params);
    TextRenderer(platform::GlyphSource& source, image::GlyphCache& cache, const TextRendererParams& params);

    // Re-creates the font with the same description and another face, when it differs.
    void setFace(const std::u16string& face);

    // Draws text aligned in rect (alignments 0 start, 1 centre, 2 end, held to 0..2) with the line
    // spacing in force for the call only, moved by (offsetX, offsetY).
    void drawAligned(image::Image* target, const imagecompo::Rect& rect, const char16_t* text, int32_t lineSpacing,
        int32_t alignHor, int32_t alignVer, int32_t offsetX, int32_t offsetY);
    // The layout extent of text with that line spacing; a height of 0 or less becomes the font height.
    Size measureExtent(const char16_t* text, int32_t lineSpacing);
    // How far the drawn passes (shadow or outline, then body) reach past the laid-out text on each
    // side through their shifts and blurs; 0 where they stay inside.
    Insets getPaintOverhang() const;

    using TextRasterizer::measureGlyph;
    // The glyph box's left (top in vertical text), its width (height) and the rest of the advance.
    // Each output may be null.
    void measureGlyph(uint32_t c, int32_t* lead, int32_t* extent, int32_t* trail);
    // Draws one glyph with the pen moved by the font ascent: down, or left for vertical text.
    imagecompo::Rect drawGlyph(image::Image* target, int32_t x, int32_t y, uint32_t c);
    // Draws text from (x, y) moved by the ascent like drawGlyph, with that line spacing for the call.
    void drawTextWithLineSpacing(image::Image* target, int32_t x, int32_t y, const char16_t* text, int32_t lineSpacing);

    bool isVertical() const { return (flags() & image::FontVertical) != 0; }

private:
    void apply(const TextRendererParams& params);
};

}
