/*
 * Wraps the text rasterizer with helpers that load style parameters, measure and align text, and
 * report how far shifted or blurred passes spill past the text. Line spacing changes only for one
 * measurement or draw, through a scope object that restores the previous value. Callers sharing
 * the renderer therefore keep their own spacing. The draw helpers move the pen by the font ascent:
 * down, or left for vertical text. A top-left position thus becomes the drawing origin.
 */
#include "ui/TextRenderer.h"

#include "ui/StyleObjectParams.h"

#include <algorithm>

namespace ruvo::qiv {

namespace {

// Sets the rasterizer's line spacing for one call.
class LineSpacingScope {
public:
    // Saves the current spacing before setting the new one; the destructor puts it back, also when
    // the call in between unwinds by exception.
    LineSpacingScope(image::TextRasterizer& r, int32_t spacing)
        : m_rasterizer(r)
        , m_saved(r.getLineSpacing())
    {
        r.setLineSpacing(spacing);
    }
    ~LineSpacingScope() { m_rasterizer.setLineSpacing(m_saved); }

private:
    image::TextRasterizer& m_rasterizer;
    int32_t m_saved;
};

}

TextRenderer::TextRenderer(const TextRendererParams& params) { apply(params); }

TextRenderer::TextRenderer(platform::GlyphSource& source, image::GlyphCache& cache, const TextRendererParams& params)
    : TextRasterizer(source, cache)
{
    apply(params);
}

// Both constructors run this, so either way of building a renderer ends with the same font,
// decorations, shifts and blurs.
void TextRenderer::apply(const TextRendererParams& p)
{
    setFontParams(p.face, p.height, p.width, p.weight, p.italic, p.monospace, false);
    setStrikeout(p.strikeout);
    setUnderline(p.underline);
    setBodyShift(p.bodyShiftX, p.bodyShiftY);
    setBodyBlur(p.bodyBlurWidth, p.bodyBlurHeight, p.bodyBlurScale);
    setDecorShift(p.decorShiftX, p.decorShiftY);
    setDecorBlur(p.decorBlurWidth, p.decorBlurHeight, p.decorBlurScale);
}

void TextRenderer::setFace(const std::u16string& face)
{
    // An unchanged face returns early, so setFont is not called and the font is not rebuilt.
    if (face == this->face())
        return;
    image::FontDescription description = getFontDescription();
    description.face = face;
    setFont(description);
}

Size TextRenderer::measureExtent(const char16_t* text, int32_t lineSpacing)
{
    imagecompo::Rect extent;
    {
        // The inner block closes the scope right after measuring, so getFontHeight below is read
        // with the caller's spacing back in place.
        LineSpacingScope scope(*this, lineSpacing);
        extent = measureText(text, 0, 0);
    }
    // Text that measures no height still gets one line's box: height 0 with a font height of 16
    // gives 16.
    return { extent.width, extent.height > 0 ? extent.height : getFontHeight() };
}

Insets TextRenderer::getPaintOverhang() const
{
    Insets overhang;
    // Only a pass whose colour has a non-zero top byte counts. Each side grows to the larger of
    // its value and blur minus or plus shift. Blur width 3 with shift x 5 gives left max(0, -2) =
    // 0 and right 8.
    auto reach = [&overhang](uint32_t color, int32_t shiftX, int32_t shiftY, int32_t blurWidth, int32_t blurHeight) {
        if ((color >> 24) == 0)
            return;
        auto grow = [](int32_t& side, int64_t amount) {
            // The amounts are 64-bit and clamped to 0..INT32_MAX, so large shifts cannot overflow
            // or make a side negative.
            side = static_cast<int32_t>(std::clamp<int64_t>(std::max<int64_t>(side, amount), 0, INT32_MAX));
        };
        grow(overhang.left, int64_t { blurWidth } - shiftX);
        grow(overhang.right, int64_t { blurWidth } + shiftX);
        grow(overhang.top, int64_t { blurHeight } - shiftY);
        grow(overhang.bottom, int64_t { blurHeight } + shiftY);
    };
    int32_t shiftX = 0, shiftY = 0, blurWidth = 0, blurHeight = 0, scale = 0;
    getDecorShift(shiftX, shiftY);
    getDecorBlur(blurWidth, blurHeight, scale);
    reach(getDecorColor(), shiftX, shiftY, blurWidth, blurHeight);
    getBodyShift(shiftX, shiftY);
    getBodyBlur(blurWidth, blurHeight, scale);
    reach(getBodyColor(), shiftX, shiftY, blurWidth, blurHeight);
    return overhang;
}

void TextRenderer::drawAligned(image::Image* target, const imagecompo::Rect& rect, const char16_t* text,
    int32_t lineSpacing, int32_t alignHor, int32_t alignVer, int32_t offsetX, int32_t offsetY)
{
    Size extent = measureExtent(text, lineSpacing);
    alignHor = std::clamp(alignHor, 0, 2);
    alignVer = std::clamp(alignVer, 0, 2);
    // Alignment 0, 1 or 2 times half the free space gives start, centre or end. A 100-wide rect
    // with 40-wide text at alignment 1 puts x at rect.x + 30.
    int32_t x = rect.x + alignHor * (rect.width - extent.width) / 2 + offsetX;
    int32_t y = rect.y + alignVer * (rect.height - extent.height) / 2 + offsetY;
    // The ascent shift comes after alignment, which is worked out on the box's top-left corner.
    if (isVertical())
        x -= getFontAscent();
    else
        y += getFontAscent();
    LineSpacingScope scope(*this, lineSpacing);
    drawText(target, x, y, text, 0, 0);
}

void TextRenderer::measureGlyph(uint32_t c, int32_t* lead, int32_t* extent, int32_t* trail)
{
    imagecompo::Rect box = TextRasterizer::measureGlyph(c);
    bool vertical = isVertical();
    // In vertical text the box's y and height stand in for x and width, and the advance is taken
    // along y.
    int32_t l = vertical ? box.y : box.x;
    int32_t e = vertical ? box.height : box.width;
    int32_t advance = vertical ? getGlyphAdvanceY(c) : getGlyphAdvanceX(c);
    if (lead)
        *lead = l;
    if (extent)
        *extent = e;
    if (trail)
        *trail = advance - e - l;
}

imagecompo::Rect TextRenderer::drawGlyph(image::Image* target, int32_t x, int32_t y, uint32_t c)
{
    if (isVertical())
        x -= getFontAscent();
    else
        y += getFontAscent();
    return TextRasterizer::drawGlyph(target, x, y, c);
}

void TextRenderer::drawTextWithLineSpacing(image::Image* target, int32_t x, int32_t y, const char16_t* text,
    int32_t lineSpacing)
{
    if (isVertical())
        x -= getFontAscent();
    else
        y += getFontAscent();
    LineSpacingScope scope(*this, lineSpacing);
    drawText(target, x, y, text, 0, 0);
}

}
