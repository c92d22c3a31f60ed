/*
 * Lays out UTF-16 text with a Font and either measures it or paints it. TextLayout walks the code
 * points line by line, moving a pen in 64-bit coordinates along a glyph direction and a line
 * direction (swapped for vertical fonts) and shifting lines by the block and line anchors; its
 * subclasses hook begin, lineBegin, glyph, lineEnd and end to gather layout bounds, gather paint
 * bounds, or paint. TextRasterizer owns the font and two passes, decor and body, each with a
 * shift, a colour and a blur, and always handles decor before body, so body pixels are painted
 * over decor pixels. The font's selected glyph and glyph edge are shared state: glyph metrics are
 * read only after a successful selectGlyph, and each pass sets its edge before selecting.
 */
#include "image/TextRasterizer.h"

#include "core/TextEncoding.h"
#include "image/DrawingPrimitives.h"
#include "image/Font.h"
#include "image/FontDescription.h"
#include "image/GlyphCache.h"
#include "image/GlyphPainting.h"
#include "image/Image.h"
#include "image/ImageBS.h"
#include "platform/GlyphSource.h"

#include <algorithm>
#include <climits>

namespace ruvo::image {

namespace {

using Rect = imagecompo::Rect;

// A line feed ends its line; run consumes it without a glyph hook or an advance.
constexpr uint32_t LineFeed = 10;

// Positions are kept in 64 bits and wrap to 32 bits where they leave the layout, so that spacings,
// shifts and anchors from style sheets or scripts cannot overflow.
int32_t wrap32(int64_t v)
{
    // Keeps the low 32 bits of v, so 2147483648 comes out as -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// bounds grows to cover r (an empty r adds nothing, an empty bounds becomes r), in 64 bits.
void unite(Rect& bounds, const Rect& r)
{
    if (r.isEmpty())
        return;
    if (bounds.isEmpty()) {
        bounds = r;
        return;
    }
    // Edges are formed in 64 bits so x + width cannot overflow; for example bounds (0, 0, 10, 10)
    // and r (5, -3, 10, 4) give (0, -3, 15, 13).
    int64_t left = std::min(bounds.x, r.x);
    int64_t top = std::min(bounds.y, r.y);
    int64_t right = std::max(int64_t { bounds.x } + bounds.width, int64_t { r.x } + r.width);
    int64_t bottom = std::max(int64_t { bounds.y } + bounds.height, int64_t { r.y } + r.height);
    bounds = Rect { wrap32(left), wrap32(top), wrap32(right - left), wrap32(bottom - top) };
}

// Whether two non-empty rectangles share a pixel, in 64 bits.
bool overlap(const Rect& a, const Rect& b)
{
    // Comparisons are strict, so a rectangle at x 0 of width 10 and one at x 10 share no pixel.
    return int64_t { a.x } < int64_t { b.x } + b.width && int64_t { b.x } < int64_t { a.x } + a.width
        && int64_t { a.y } < int64_t { b.y } + b.height && int64_t { b.y } < int64_t { a.y } + a.height;
}

// -trunc(anchor * length / 2), the offset that an anchor gives a length.
int64_t anchorOffset(int32_t anchor, int64_t length)
{
    // The product is formed in 128 bits so no anchor and 64-bit length can overflow it; division
    // truncates toward zero, so anchor 1 with length 7 gives -3 and anchor 2 gives -7.
    __int128 product = static_cast<__int128>(anchor) * length;
    return static_cast<int64_t>(-(product / 2));
}

// Code points of terminated text; once a 0 (the end or a broken surrogate pair) has been read,
// every later read gives 0 too.
class CodePointReader {
public:
    // A null text starts ended, so it reads as empty text.
    explicit CodePointReader(const char16_t* text) : m_cursor(text), m_ended(text == nullptr) {}

    uint32_t read()
    {
        if (m_ended)
            return 0;
        uint32_t c = util::readUtf16CodePoint(m_cursor, nullptr);
        // The flag latches, so no read goes past the terminator or a broken pair.
        m_ended = c == 0;
        return c;
    }
    uint32_t peek() const
    {
        // Reads from a copy, so this reader's cursor and end flag stay as they were.
        CodePointReader copy = *this;
        return copy.read();
    }

private:
    const char16_t* m_cursor;
    bool m_ended;
};

// Lines of the text: each line feed is the last character of its line, and a last line without
// characters does not count.
int32_t countLines(const char16_t* text)
{
    CodePointReader reader(text);
    int32_t lines = 1;
    int32_t charactersInLine = 0;
    for (uint32_t c = reader.read(); c != 0; c = reader.read()) {
        ++charactersInLine;
        if (c == LineFeed) {
            ++lines;
            charactersInLine = 0;
        }
    }
    // "ab\ncd" gives 2, "ab\n" gives 1 (the empty last line is dropped), and empty text gives 0.
    return charactersInLine == 0 ? lines - 1 : lines;
}

// The base of the text walkers: runs the layout and calls begin, lineBegin, glyph, lineEnd and end.
class TextLayout {
public:
    TextLayout(Font& font, const char16_t* text, int32_t x, int32_t y, int32_t lineSpacing, int32_t letterSpacing,
        int32_t blockAnchor, int32_t lineAnchor);
    virtual ~TextLayout() = default;

    void run();

protected:
    virtual void begin() {}
    virtual void lineBegin() {}
    virtual void glyph() {}
    virtual void lineEnd() {}
    virtual void end() {}

    bool isVertical() const { return m_glyphDirY != 0; }

    Font& m_font;
    const char16_t* m_text;
    int32_t m_startX;
    int32_t m_startY;
    int32_t m_lineSpacing;
    int32_t m_letterSpacing;
    int32_t m_blockAnchor;
    int32_t m_lineAnchor;
    // Horizontal text: glyphs advance toward +x and lines stack toward +y; a vertical font turns
    // these into +y and -x.
    int32_t m_lineDirX { 0 };
    int32_t m_lineDirY { 1 };
    int32_t m_glyphDirX { 1 };
    int32_t m_glyphDirY { 0 };
    // The line origin is where the current line starts before its line anchor; the pen is where
    // the next glyph goes.
    int64_t m_lineOriginX;
    int64_t m_lineOriginY;
    int64_t m_penX;
    int64_t m_penY;
    // The code point last read by run, set even for code points the font has no glyph for.
    uint32_t m_codePoint { 0 };

private:
    int64_t glyphAdvance() const;
    int64_t measureLine(CodePointReader reader);
};

TextLayout::TextLayout(Font& font, const char16_t* text, int32_t x, int32_t y, int32_t lineSpacing,
    int32_t letterSpacing, int32_t blockAnchor, int32_t lineAnchor)
    : m_font(font)
    , m_text(text)
    , m_startX(x)
    , m_startY(y)
    , m_lineSpacing(lineSpacing)
    , m_letterSpacing(letterSpacing)
    , m_blockAnchor(blockAnchor)
    , m_lineAnchor(lineAnchor)
    , m_lineOriginX(x)
    , m_lineOriginY(y)
    , m_penX(x)
    , m_penY(y)
{
    if (font.description().isVertical()) {
        m_glyphDirX = 0;
        m_glyphDirY = 1;
        m_lineDirX = -1;
        m_lineDirY = 0;
    }
    // Only with a block anchor is the text counted. Example: 3 lines, height 20, spacing 4 give
    // extent 68; the anchor works on 68 - 20 = 48, so anchor 1 moves the first line back by 24 and
    // puts the middle line at the start point.
    if (blockAnchor != 0) {
        int64_t lines = countLines(text);
        int64_t fontHeight = font.getHeight();
        int64_t extent = lines > 0 ? lines * fontHeight + (lines - 1) * lineSpacing : 0;
        int64_t offset = anchorOffset(blockAnchor, extent - fontHeight);
        m_lineOriginX += offset * m_lineDirX;
        m_lineOriginY += offset * m_lineDirY;
        m_penX = m_lineOriginX;
        m_penY = m_lineOriginY;
    }
}

int64_t TextLayout::glyphAdvance() const
{
    // Reads the currently selected glyph, so it is valid only after selectGlyph has returned true.
    return int64_t { m_font.getGlyphLeading() } + m_font.getGlyphExtent() + m_font.getGlyphTrailing();
}

// The length of the line ahead: each glyph's advance plus the letter spacing, less one spacing.
int64_t TextLayout::measureLine(CodePointReader reader)
{
    int64_t length = 0;
    bool any = false;
    for (uint32_t c = reader.read(); c != 0 && c != LineFeed; c = reader.read()) {
        if (!m_font.selectGlyph(c))
            continue;
        length += glyphAdvance() + m_letterSpacing;
        any = true;
    }
    return any ? length - m_letterSpacing : 0;
}

void TextLayout::run()
{
    CodePointReader reader(m_text);
    begin();
    // Peeking stops the loop at the terminator, so text ending in a line feed starts no empty
    // line, matching countLines; empty text still calls begin and end.
    while (reader.peek() != 0) {
        m_penX = m_lineOriginX;
        m_penY = m_lineOriginY;
        if (m_lineAnchor != 0) {
            // The line anchor shifts along the glyph direction, unlike the block anchor;
            // measureLine selects glyphs itself, so each glyph is selected again below before its
            // metrics are read.
            int64_t offset = anchorOffset(m_lineAnchor, measureLine(reader));
            m_penX += offset * m_glyphDirX;
            m_penY += offset * m_glyphDirY;
        }
        lineBegin();
        // The read that returns the line feed consumes it, so the next line starts just after it.
        for (uint32_t c = reader.read(); c != 0 && c != LineFeed; c = reader.read()) {
            m_codePoint = c;
            // A code point without a glyph gets no hook, no advance and no letter spacing.
            if (!m_font.selectGlyph(c))
                continue;
            glyph();
            int64_t step = glyphAdvance() + m_letterSpacing;
            m_penX += step * m_glyphDirX;
            m_penY += step * m_glyphDirY;
        }
        lineEnd();
        // Every line, even an empty one, moves the origin by the font height plus the line
        // spacing.
        int64_t lineStep = int64_t { m_font.getHeight() } + m_lineSpacing;
        m_lineOriginX += lineStep * m_lineDirX;
        m_lineOriginY += lineStep * m_lineDirY;
    }
    end();
}

// Bounds of the lines: each line's start and end edge, one ascent before and one descent after
// the baseline across the line direction.
class TextMeasurerForLayout final : public TextLayout {
public:
    using TextLayout::TextLayout;

    Rect result() const
    {
        // With no lines the minima stay above the maxima, and an empty unanchored line gives zero
        // width, so both cases return an empty rectangle.
        if (m_minX >= m_maxX || m_minY >= m_maxY)
            return Rect {};
        return Rect { wrap32(m_minX), wrap32(m_minY), wrap32(m_maxX - m_minX), wrap32(m_maxY - m_minY) };
    }

private:
    void extend(int64_t x, int64_t y)
    {
        m_minX = std::min(m_minX, x);
        m_minY = std::min(m_minY, y);
        m_maxX = std::max(m_maxX, x);
        m_maxY = std::max(m_maxY, y);
    }
    // Example: ascent 16, height 20, one horizontal line from (0, 0) advancing 30 records (0, -16)
    // here and (30, 4) at lineEnd, giving (0, -16, 30, 20).
    void lineBegin() override
    {
        int64_t ascent = m_font.getAscent();
        extend(m_penX - ascent * m_lineDirX, m_penY - ascent * m_lineDirY);
    }
    void lineEnd() override
    {
        int64_t below = int64_t { m_font.getHeight() } - m_font.getAscent();
        extend(m_penX + below * m_lineDirX, m_penY + below * m_lineDirY);
    }

    int64_t m_minX { INT64_MAX };
    int64_t m_minY { INT64_MAX };
    int64_t m_maxX { INT64_MIN };
    int64_t m_maxY { INT64_MIN };
};

// What the painter and the paint measurer share: the decoration lines at each line end.
class TextPainterBase : public TextLayout {
public:
    TextPainterBase(Font& font, const char16_t* text, int32_t x, int32_t y, int32_t lineSpacing, int32_t letterSpacing,
        int32_t blockAnchor, int32_t lineAnchor, bool underline, bool strikeout)
        : TextLayout(font, text, x, y, lineSpacing, letterSpacing, blockAnchor, lineAnchor)
        , m_underline(underline)
        , m_strikeout(strikeout)
    {
    }

protected:
    // The pen here already includes the line anchor, so decoration lines start where the first
    // glyph does.
    void lineBegin() override
    {
        m_lineStartX = m_penX;
        m_lineStartY = m_penY;
    }

    // A decoration line at position p (above the baseline) and thickness t from the line start to
    // the pen, grown by (growX, growY) on every side.
    Rect decorationLine(int64_t p, int64_t t, int64_t growX, int64_t growY) const
    {
        // The length along the line is clamped at 0, so a pen that ends behind the line start
        // (negative letter spacing) gives no negative size. Horizontal example: start (0, 0), pen
        // (50, 0), position -2, size 1, no growth give (0, 2, 50, 1).
        if (isVertical()) {
            return Rect { wrap32(m_lineStartX + p - growX - t - 1), wrap32(m_lineStartY - growY), wrap32(t + 2 * growX),
                wrap32(std::max<int64_t>(m_penY - m_lineStartY, 0) + 2 * growY) };
        }
        return Rect { wrap32(m_lineStartX - growX), wrap32(m_lineStartY - p - growY),
            wrap32(std::max<int64_t>(m_penX - m_lineStartX, 0) + 2 * growX), wrap32(t + 2 * growY) };
    }
    Rect underlineRect(int32_t growX, int32_t growY) const
    {
        return decorationLine(m_font.getUnderlinePosition(), m_font.getUnderlineSize(), growX, growY);
    }
    Rect strikeoutRect(int32_t growX, int32_t growY) const
    {
        return decorationLine(m_font.getStrikeoutPosition(), m_font.getStrikeoutSize(), growX, growY);
    }
    Rect glyphBox() const
    {
        // The selected glyph's box, placed by its offsets from the pen.
        return Rect { wrap32(m_penX + m_font.getGlyphX()), wrap32(m_penY + m_font.getGlyphY()), m_font.getGlyphWidth(),
            m_font.getGlyphHeight() };
    }

    bool m_underline;
    bool m_strikeout;
    int64_t m_lineStartX { 0 };
    int64_t m_lineStartY { 0 };
};

// Bounds of every glyph box and decoration line, without blur.
class TextMeasurerForPaint final : public TextPainterBase {
public:
    using TextPainterBase::TextPainterBase;
    const Rect& bounds() const { return m_bounds; }

private:
    void begin() override
    {
        m_bounds = Rect {};
        // Boxes are measured with a zero edge; blur and shift are added to the whole bounds
        // afterwards by passRect.
        m_font.setGlyphEdge(0, 0, 1);
    }
    void glyph() override { unite(m_bounds, glyphBox()); }
    void lineEnd() override
    {
        if (m_underline)
            unite(m_bounds, underlineRect(0, 0));
        if (m_strikeout)
            unite(m_bounds, strikeoutRect(0, 0));
    }

    Rect m_bounds;
};

// Paints one pass: glyphs through their coverage, decoration lines as filled rectangles.
class TextPainter final : public TextPainterBase {
public:
    TextPainter(Font& font, const char16_t* text, int32_t x, int32_t y, int32_t lineSpacing, int32_t letterSpacing,
        int32_t blockAnchor, int32_t lineAnchor, bool underline, bool strikeout, Image* target, uint32_t color,
        int32_t edgeX, int32_t edgeY, int32_t edgeStrength)
        : TextPainterBase(font, text, x, y, lineSpacing, letterSpacing, blockAnchor, lineAnchor, underline, strikeout)
        , m_target(target)
        , m_color(color)
        , m_edgeX(edgeX)
        , m_edgeY(edgeY)
        , m_edgeStrength(edgeStrength)
    {
    }

private:
    // Each pass renders glyphs with its own blur as the edge, so coverage and boxes include that
    // growth.
    void begin() override { m_font.setGlyphEdge(m_edgeX, m_edgeY, m_edgeStrength); }
    void glyph() override
    {
        // Coverage is rendered only for glyphs that reach the clip rectangle (buffer coordinates).
        Rect box = glyphBox();
        // The box is in image coordinates and the clip rectangle in buffer coordinates, so the
        // target's origin is added before comparing.
        box.x = wrap32(int64_t { box.x } + m_target->originX());
        box.y = wrap32(int64_t { box.y } + m_target->originY());
        const Rect& clip = m_target->clipRect();
        if (box.isEmpty() || clip.isEmpty() || !overlap(box, clip))
            return;
        // Glyphs wholly outside the clip rectangle never have their coverage fetched or painted.
        auto coverage = m_font.getGlyphImage();
        paintGlyphMask(m_target, wrap32(m_penX), wrap32(m_penY), m_color, coverage.get());
    }
    void lineEnd() override
    {
        if (m_underline) {
            // Decoration lines grow by the pass's blur width and height on every side, as glyph
            // boxes grow by the edge.
            Rect r = underlineRect(m_edgeX, m_edgeY);
            fillRect(m_target, r.x, r.y, r.width, r.height, m_color);
        }
        if (m_strikeout) {
            Rect r = strikeoutRect(m_edgeX, m_edgeY);
            fillRect(m_target, r.x, r.y, r.width, r.height, m_color);
        }
    }

    Image* m_target;
    uint32_t m_color;
    int32_t m_edgeX;
    int32_t m_edgeY;
    int32_t m_edgeStrength;
};

// The paint bounds at the origin moved by a pass's shift and grown by its blur.
Rect passRect(const Rect& bounds, int64_t shiftX, int64_t shiftY, int64_t blurWidth, int64_t blurHeight)
{
    // Example: bounds (0, -16, 30, 20), shift (2, 2), blur (3, 3) give (-1, -17, 36, 26).
    return Rect { wrap32(shiftX + bounds.x - blurWidth), wrap32(shiftY + bounds.y - blurHeight),
        wrap32(bounds.width + 2 * blurWidth), wrap32(bounds.height + 2 * blurHeight) };
}

}

// The rasterizer owns its font; this one is built without a glyph source or cache.
TextRasterizer::TextRasterizer()
    : m_font(std::make_unique<Font>())
{
}

TextRasterizer::TextRasterizer(platform::GlyphSource& source, GlyphCache& cache)
    : m_font(std::make_unique<Font>(source, cache))
{
}

TextRasterizer::~TextRasterizer() = default;

// The stored description fields change only when selectFont accepts the description, so
// getFontDescription reports the last accepted one.
bool TextRasterizer::setFont(const FontDescription& description)
{
    if (!m_font->selectFont(description))
        return false;
    m_face = description.face;
    m_width = description.width;
    m_height = description.height;
    m_weight = description.weight;
    m_flags = description.flags;
    return true;
}

bool TextRasterizer::setFontParams(const std::u16string& face, int32_t height, int32_t width, int32_t weight, bool italic,
    bool monospace, bool vertical)
{
    FontDescription description;
    description.face = face;
    description.height = height;
    description.width = width;
    description.weight = weight;
    // Each boolean sets its own flag bit; false leaves that bit clear.
    description.flags = (italic ? FontItalic : 0) | (monospace ? FontMonospace : 0) | (vertical ? FontVertical : 0);
    return setFont(description);
}

FontDescription TextRasterizer::getFontDescription() const
{
    FontDescription description;
    description.face = m_face;
    description.width = m_width;
    description.height = m_height;
    description.weight = m_weight;
    description.flags = m_flags;
    return description;
}

void TextRasterizer::getBodyBlur(int32_t& width, int32_t& height, int32_t& scale) const
{
    width = m_body.blur.width, height = m_body.blur.height, scale = m_body.blur.scale;
}

void TextRasterizer::getDecorBlur(int32_t& width, int32_t& height, int32_t& scale) const
{
    width = m_decor.blur.width, height = m_decor.blur.height, scale = m_decor.blur.scale;
}

int32_t TextRasterizer::getFontHeight() const { return m_font->getHeight(); }
int32_t TextRasterizer::getFontAscent() const { return m_font->getAscent(); }
int32_t TextRasterizer::getFontDescent() const { return m_font->getDescent(); }
int32_t TextRasterizer::getFontAverageCharWidth() const { return m_font->getAverageCharWidth(); }

// Laid out at the origin with the current spacings, so the result is relative to the point that
// drawText would be given.
TextRasterizer::Rect TextRasterizer::measureText(const char16_t* text, int32_t blockAnchor, int32_t lineAnchor)
{
    TextMeasurerForLayout measurer(*m_font, text, 0, 0, m_lineSpacing, m_letterSpacing, blockAnchor, lineAnchor);
    measurer.run();
    return measurer.result();
}

TextRasterizer::Rect TextRasterizer::measureTextForPaint(const char16_t* text, int32_t blockAnchor, int32_t lineAnchor)
{
    TextMeasurerForPaint measurer(*m_font, text, 0, 0, m_lineSpacing, m_letterSpacing, blockAnchor, lineAnchor,
        m_underline, m_strikeout);
    measurer.run();
    const Rect& bounds = measurer.bounds();
    Rect result;
    // The result stays empty when neither pass is on; otherwise it covers the decor pass and the
    // body pass, each shifted and grown by its blur.
    if (m_decor.isOn())
        result = passRect(bounds, m_decor.shiftX, m_decor.shiftY, m_decor.blur.width, m_decor.blur.height);
    if (m_body.isOn())
        unite(result, passRect(bounds, m_body.shiftX, m_body.shiftY, m_body.blur.width, m_body.blur.height));
    return result;
}

void TextRasterizer::drawText(Image* target, int32_t x, int32_t y, const char16_t* text, int32_t blockAnchor,
    int32_t lineAnchor)
{
    if (!target)
        return;
    // Decor is painted before body, so body pixels land on top; each pass runs its own layout from
    // a start point moved by its shift.
    for (const Pass* pass : { &m_decor, &m_body }) {
        if (!pass->isOn())
            continue;
        TextPainter painter(*m_font, text, wrap32(int64_t { x } + pass->shiftX), wrap32(int64_t { y } + pass->shiftY), m_lineSpacing, m_letterSpacing,
            blockAnchor, lineAnchor, m_underline, m_strikeout, target, pass->color, pass->blur.width,
            pass->blur.height, pass->blur.scale);
        painter.run();
    }
}

TextRasterizer::Rect TextRasterizer::measureGlyphPass(const Pass& pass, uint32_t c)
{
    // The edge is set before the glyph is selected, the same order TextPainter keeps, so the box
    // belongs to this pass.
    m_font->setGlyphEdge(pass.blur.width, pass.blur.height, pass.blur.scale);
    if (!m_font->selectGlyph(c))
        return Rect {};
    return Rect { wrap32(int64_t { pass.shiftX } + m_font->getGlyphX()), wrap32(int64_t { pass.shiftY } + m_font->getGlyphY()),
        m_font->getGlyphWidth(), m_font->getGlyphHeight() };
}

TextRasterizer::Rect TextRasterizer::measureGlyph(uint32_t c)
{
    Rect result;
    // A pass whose code point has no glyph gives an empty rectangle, which unite ignores.
    for (const Pass* pass : { &m_decor, &m_body }) {
        if (pass->isOn())
            unite(result, measureGlyphPass(*pass, c));
    }
    return result;
}

TextRasterizer::Rect TextRasterizer::drawGlyphPass(const Pass& pass, Image* target, int32_t x, int32_t y, uint32_t c)
{
    m_font->setGlyphEdge(pass.blur.width, pass.blur.height, pass.blur.scale);
    if (!m_font->selectGlyph(c))
        return Rect {};
    auto coverage = m_font->getGlyphImage();
    // Without coverage nothing is painted and the pass adds nothing to the result.
    if (!coverage)
        return Rect {};
    int64_t penX = int64_t { x } + pass.shiftX;
    int64_t penY = int64_t { y } + pass.shiftY;
    paintGlyphMask(target, wrap32(penX), wrap32(penY), pass.color, coverage.get());
    // The result is where the coverage landed: the pen less the coverage origin, with the
    // coverage's size.
    return Rect { wrap32(penX - coverage->originX()), wrap32(penY - coverage->originY()), coverage->width(),
        coverage->height() };
}

TextRasterizer::Rect TextRasterizer::drawGlyph(Image* target, int32_t x, int32_t y, uint32_t c)
{
    Rect result;
    if (!target)
        return result;
    for (const Pass* pass : { &m_decor, &m_body }) {
        if (pass->isOn())
            unite(result, drawGlyphPass(*pass, target, x, y, c));
    }
    return result;
}

int32_t TextRasterizer::getGlyphAdvanceX(uint32_t c)
{
    // A code point without a glyph advances by 0.
    return m_font->selectGlyph(c) ? m_font->getGlyphAdvanceX() : 0;
}

int32_t TextRasterizer::getGlyphAdvanceY(uint32_t c)
{
    return m_font->selectGlyph(c) ? m_font->getGlyphAdvanceY() : 0;
}

}
