/*
 * Implements a message window's text area: it turns text, ruby and inline images into Inline
 * objects, lays them out through a ruvo textlayout Document, reveals them one at a time on a
 * timer, and paints them onto a canvas image. m_inlines holds every inline in order, including
 * line breaks, while the Document holds the non-break inlines arranged into logical lines. Most
 * setters only raise m_relayoutNeeded or grow m_dirtyRect; applyPendingValues then runs relayout,
 * updateCanvas and redraw in that order. Ranges handed out by createRange point back through
 * owner, which is set to null when ranges are cleared or the area is destroyed. Sizes whose draw
 * bounds are not an allowed image size are capped by relayout, refused by changeWithinCanvas, or
 * left undrawn by updateCanvas.
 */
#include "message/TextArea.h"

#include "core/HandledException.h"
#include "core/Log.h"
#include "core/MainLoop.h"
#include "core/MessageCatalog.h"
#include "core/MessagePump.h"
#include "core/TemplateEventMessage.h"
#include "image/DrawingPrimitives.h"
#include "image/Font.h"
#include "image/GlyphCache.h"
#include "image/ImageBARGB.h"
#include "image/ImageClipScope.h"
#include "image/ImageFactories.h"
#include "image/ImageLimits.h"
#include "message/CharAtr.h"
#include "message/MessageHistoryBuffer.h"
#include "message/TextAreaInline.h"
#include "message/TextAreaLayerEvent.h"
#include "ui/AutoIndent.h"
#include "ui/CharClassTable.h"
#include "ui/Document.h"
#include "ui/LineMode.h"
#include "ui/LogicalLine.h"
#include "ui/RubyText.h"
#include "ui/TabSet.h"

#include <algorithm>

namespace tyr::textarealayer {

using namespace TextAreaLayerBackground;
using ruvo::textlayout::RubyText;

namespace {

std::unique_ptr<ruvo::image::Font> makeFont(const TextAreaServices& s)
{
    // With a glyph source the font uses the given glyph cache or the shared instance; without one,
    // a default Font is made.
    if (s.glyphSource)
        return std::make_unique<ruvo::image::Font>(*s.glyphSource, s.glyphCache ? *s.glyphCache : ruvo::image::GlyphCache::instance());
    return std::make_unique<ruvo::image::Font>();
}

// Decodes UTF-16 as the message window takes it: a 0 unit ends the text, a high surrogate without
// a low one after it ends the text, a lone low surrogate is a code point of its own.
template<typename Each>
void forEachCodePoint(const std::u16string& text, Each each)
{
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t unit = text[i];
        if (unit == 0)
            return;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return;
            // The pair D83D DE00 gives 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600.
            each((unit - 0xD800) * 0x400 + (text[i + 1] - 0xDC00) + 0x10000);
            ++i;
            continue;
        }
        each(unit);
    }
}

void appendUtf16(std::u16string& out, uint32_t code)
{
    // Inverse of the decoding above: 0x1F600 becomes 0xF600 after the subtraction, then D83D and
    // DE00; any other value is pushed as a single unit.
    if (code >= 0x10000 && code <= 0x10FFFF) {
        code -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(code));
    }
}

int32_t resolveOrigin(int32_t origin, int32_t size)
{
    // The three marker values place the box relative to the origin, so OriginCentre with a size of
    // 401 gives -200; any other value is used as an absolute position.
    switch (origin) {
    case TextArea::OriginZero:
        return 0;
    case TextArea::OriginCentre:
        return -(size / 2);
    case TextArea::OriginEnd:
        return -size;
    default:
        return origin;
    }
}

// An origin keeps its resolved forms; other values are lengths.
int32_t boundOrigin(int32_t origin)
{
    if (origin == TextArea::OriginZero || origin == TextArea::OriginCentre || origin == TextArea::OriginEnd)
        return origin;
    return TextArea::boundLength(origin);
}

// The largest value from 0 to upper that fits, for a test that holds for every value below one it
// holds for; upper itself when not even 0 fits.
template<typename Fits>
int32_t largestFitting(int32_t upper, Fits fits)
{
    // The search rounds the middle up so that low = middle always moves. With upper 10 and a test
    // that holds up to 6, it tries 5, 8, 6 and 7 and returns 6.
    if (upper <= 0 || !fits(0))
        return upper;
    int32_t low = 0;
    int32_t high = upper;
    while (low < high) {
        const int32_t middle = low + (high - low + 1) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

ruvo::textlayout::LineMode lineModeOf(const std::array<int32_t, 8>& v)
{
    ruvo::textlayout::LineMode mode;
    // The script's array order is first indent, indent, end indent, alignment, space above, space
    // below, line spacing and paragraph spacing; the alignment goes through alignmentFromScript.
    mode.firstIndent = v[0];
    mode.indent = v[1];
    mode.endIndent = v[2];
    mode.align = TextArea::alignmentFromScript(v[3]);
    mode.spaceAbove = v[4];
    mode.spaceBelow = v[5];
    mode.lineSpacing = v[6];
    mode.paragraphSpacing = v[7];
    TextArea::boundLengths(mode);
    return mode;
}

}

void TextArea::boundLengths(CharAtr& atr)
{
    // Every length field of the attribute goes through boundLength; colours, weight and the edge
    // strengths are left as they are.
    for (int32_t* v : { &atr.width, &atr.height, &atr.bodyEdgeX, &atr.bodyEdgeY, &atr.bodyOffsetX, &atr.bodyOffsetY,
             &atr.decorationEdgeX, &atr.decorationEdgeY, &atr.decorationOffsetX, &atr.decorationOffsetY })
        *v = boundLength(*v);
}

void TextArea::boundLengths(ruvo::textlayout::LineMode& mode)
{
    for (int* v : { &mode.firstIndent, &mode.indent, &mode.endIndent, &mode.spaceAbove, &mode.spaceBelow,
             &mode.lineSpacing, &mode.paragraphSpacing })
        *v = boundLength(*v);
}

void TextArea::boundLengths(ruvo::textlayout::TabSet& tabs)
{
    for (int& stop : tabs.stops)
        stop = boundLength(stop);
}

void TextArea::boundLengths(ruvo::textlayout::AutoIndent& indent)
{
    indent.offset = boundLength(indent.offset);
    indent.extra = boundLength(indent.extra);
}

TextArea::TextArea(TextAreaServices services)
    : m_services(std::move(services))
    , m_document(std::make_unique<ruvo::textlayout::Document>())
    , m_mainFont(makeFont(m_services))
    , m_rubyFont(makeFont(m_services))
{
    // resetTextArea replaces the document made in the initializer list and sets every default.
    resetTextArea();
}

TextArea::~TextArea()
{
    // Ranges still held elsewhere, such as a choice's range, lose their owner, so every range
    // method here rejects them afterwards.
    for (auto& range : m_ranges)
        range->owner = nullptr;
}

void TextArea::resetTextArea()
{
    // The display timer is stopped first so that no tick runs on inlines that are about to be
    // cleared.
    stopDisplay();
    clearRanges();
    m_backgrounds.map.clear();
    m_canvas.reset();
    canvasReplaced(nullptr);
    m_originX = m_originY = 0;
    m_areaWidth = 400;
    m_areaHeight = 200;
    m_textRect = {};
    m_shownArea = {};
    m_dirtyRect = {};
    m_vertical = false;
    m_document = std::make_unique<ruvo::textlayout::Document>();
    // The defaults stored here match what the document receives on the next two lines, so
    // setAutoWidthParams treats an equal call as no change.
    m_autoWidths = { 400, 350, 450, 120 };
    m_document->setCandidateWidths(400, 350, 450);
    m_document->setShortLineThreshold(120);
    m_inlines.clear();
    m_charAtrStack.clear();
    // setCharAtr also selects the main font, so the font matches the new attributes.
    setCharAtr(CharAtr());
    setRubyCharAtr(CharAtr::ruby());
    m_inlineAlign = 1;
    m_shownCount = 0;
    m_autoDisplay = 1;
    m_waitStack.clear();
    m_characterWait = 15;
    m_waitSegments.clear();
    m_scaleBySpeed = true;
    m_tickInterval = 0;
    m_recordHistory = true;
    m_historySuppressed = false;
    // The first line keeps the document's default line box (-1: its tallest inline) until the next
    // clearText gives it the main font's.
    m_document->clear();
    m_relayoutNeeded = true;
}

// ---- style ----

void TextArea::applyCharAtrToFont(ruvo::image::Font& font, const CharAtr& atr)
{
    std::u16string face = m_services.fontName ? m_services.fontName(atr.face) : atr.face;
    // The size is scaled by sizeScale / 256: width 24 at scale 128 gives 12. A non-zero width that
    // scales to 0 is kept at 1 or -1; the height has no such floor.
    int32_t width = static_cast<int32_t>(int64_t(atr.width) * atr.sizeScale / 256);
    if (atr.width != 0 && width == 0)
        width = atr.width > 0 ? 1 : -1;
    int32_t height = static_cast<int32_t>(int64_t(atr.height) * atr.sizeScale / 256);
    uint32_t flags = (atr.italic ? ruvo::image::FontItalic : 0) | (atr.fixedPitch ? ruvo::image::FontMonospace : 0)
        | (m_vertical ? ruvo::image::FontVertical : 0);
    const ruvo::image::FontDescription& current = font.description();
    // The font is selected again only when there is none or the description differs, so repeated
    // calls with equal attributes cost nothing.
    if (font.state() != ruvo::image::Font::State::NoFont && current.face == face && current.width == width
        && current.height == height && current.weight == atr.weight && current.flags == flags)
        return;
    ruvo::image::FontDescription description;
    description.face = face;
    description.width = width;
    description.height = height;
    description.weight = atr.weight;
    description.flags = flags;
    description.edgeX = 0;
    description.edgeY = 0;
    description.edgeStrength = 1;
    font.selectFont(description);
}

void TextArea::setCharAtr(const CharAtr& atr)
{
    // A fresh object is made each time, so characters created earlier keep their own attributes
    // through their own shared_ptr.
    auto bounded = std::make_shared<CharAtr>(atr);
    boundLengths(*bounded);
    m_charAtr = std::move(bounded);
    applyCharAtrToFont(*m_mainFont, *m_charAtr);
}

void TextArea::setRubyCharAtr(const CharAtr& atr)
{
    auto bounded = std::make_shared<CharAtr>(atr);
    boundLengths(*bounded);
    m_rubyCharAtr = std::move(bounded);
    applyCharAtrToFont(*m_rubyFont, *m_rubyCharAtr);
}

void TextArea::pushCharAtr(const CharAtr& atr)
{
    m_charAtrStack.push_back(m_charAtr);
    setCharAtr(atr);
    // Past MaxCharAtrStack entries the oldest is dropped, so that many pops stop at the oldest
    // kept attribute.
    if (m_charAtrStack.size() > MaxCharAtrStack)
        m_charAtrStack.erase(m_charAtrStack.begin());
}

void TextArea::popCharAtr()
{
    if (m_charAtrStack.empty())
        return;
    m_charAtr = m_charAtrStack.back();
    m_charAtrStack.pop_back();
    applyCharAtrToFont(*m_mainFont, *m_charAtr);
}

void TextArea::setInlineAlign(int32_t mode)
{
    // Modes other than 1, 2 and 3 become 0.
    m_inlineAlign = (mode == 1 || mode == 2 || mode == 3) ? mode : 0;
}

// ---- making inlines ----

void TextArea::fillCharacter(Character& c, uint32_t code, ruvo::image::Font& font, const std::shared_ptr<const CharAtr>& atr,
    int align)
{
    c.atr = atr;
    c.shownArea = &m_shownArea;
    c.vertical = m_vertical;
    // Codes up to 31 get no glyph images, and this function sets no advance or ink for them; the
    // font metrics below are still filled in.
    if (code > 31) {
        // A colour whose top byte is zero draws nothing, so no image is made; the edge is set for
        // each image before its glyph is selected.
        if ((atr->bodyColor >> 24) != 0) {
            font.setGlyphEdge(atr->bodyEdgeX, atr->bodyEdgeY, atr->bodyEdgeStrength);
            if (font.selectGlyph(code))
                c.body = font.getGlyphImage();
        }
        if ((atr->decorationColor >> 24) != 0) {
            font.setGlyphEdge(atr->decorationEdgeX, atr->decorationEdgeY, atr->decorationEdgeStrength);
            if (font.selectGlyph(code))
                c.decoration = font.getGlyphImage();
        }
        if (font.selectGlyph(code)) {
            // The advance is leading + extent + trailing, and the ink is the union of the body and
            // decoration images, each moved by its offset.
            c.advance = font.getGlyphLeading() + font.getGlyphExtent() + font.getGlyphTrailing();
            Rect ink;
            if (c.body) {
                Rect r = imageRect(c.body.get());
                ink.unite({ r.x + atr->bodyOffsetX, r.y + atr->bodyOffsetY, r.width, r.height });
            }
            if (c.decoration) {
                Rect r = imageRect(c.decoration.get());
                ink.unite({ r.x + atr->decorationOffsetX, r.y + atr->decorationOffsetY, r.width, r.height });
            }
            c.ink = ink;
        }
    }
    c.em = 2 * font.getAverageCharWidth();
    c.ascent = font.getAscent();
    c.height = font.getHeight();
    c.code = code;
    c.breakClass = 0;
    c.verticalAlign = align;
    if (code >= 256) {
        // Japanese punctuation takes half an em; the layout's spacing rules add the rest.
        int half = c.em / 2;
        switch (ruvo::textlayout::CharClassTable::getClass(code)) {
        case 1:
            // With em 24 and advance 24, class 1 gives half 12, shift -12 and advance 12; classes
            // 6 and 11 give shift 18 - 24 = -6 and advance 12.
            c.shift = half - c.advance;
            c.advance = half;
            break;
        case 2:
        case 7:
        case 8:
        case 9:
        case 10:
            c.advance = half;
            break;
        case 6:
        case 11:
            c.shift = (3 * c.em) / 4 - c.advance;
            c.advance = half;
            break;
        default:
            break;
        }
    }
}

std::shared_ptr<Inline> TextArea::createCharacter(uint32_t code)
{
    auto c = std::make_shared<Character>();
    fillCharacter(*c, code, *m_mainFont, m_charAtr, m_inlineAlign);
    return c;
}

std::shared_ptr<Inline> TextArea::createGroupedCharacter(uint32_t code, std::shared_ptr<RubyText> ruby)
{
    auto c = createCharacter(code);
    // Every base character of one ruby pair shares the same RubyText.
    c->ruby = std::move(ruby);
    return c;
}

std::shared_ptr<Inline> TextArea::createRubyCharacter(uint32_t code)
{
    auto c = std::make_shared<Character>();
    // Ruby characters use the ruby font and attributes and are aligned to the bottom whatever
    // setInlineAlign chose.
    fillCharacter(*c, code, *m_rubyFont, m_rubyCharAtr, ruvo::textlayout::Inline::AlignBottom);
    return c;
}

void TextArea::fillInlineImage(InlineImage& item, int32_t resourceId, int32_t baselineOffset)
{
    baselineOffset = boundLength(baselineOffset);
    item.shownArea = &m_shownArea;
    item.vertical = m_vertical;
    item.resourceId = resourceId;
    if (m_services.resources.image && resourceId != -1)
        item.image = m_services.resources.image(resourceId);
    Rect r = imageRect(item.image.get());
    // Lead, extent and cross follow the writing direction. A horizontal 32 x 20 image at 0,0 with
    // offset 4 gives advance 32, height 20 and ascent 16; a positive image y adds to the cross
    // size.
    int lead = m_vertical ? r.y : r.x;
    int extent = m_vertical ? r.height : r.width;
    int cross = m_vertical ? r.width + std::max(r.x, 0) : r.height + std::max(r.y, 0);
    item.advance = std::max(0, lead + extent);
    item.height = cross;
    item.ascent = cross - baselineOffset;
    item.em = 2 * m_mainFont->getAverageCharWidth();
    item.code = ruvo::textlayout::Inline::ObjectCode;
    item.breakClass = 0;
    item.verticalAlign = m_inlineAlign;
}

std::shared_ptr<Inline> TextArea::createInlineImage(int32_t resourceId, int32_t baselineOffset)
{
    auto item = std::make_shared<InlineImage>();
    fillInlineImage(*item, resourceId, baselineOffset);
    return item;
}

std::shared_ptr<Inline> TextArea::createGroupedInlineImage(int32_t resourceId, int32_t baselineOffset,
    std::shared_ptr<RubyText> ruby)
{
    auto item = createInlineImage(resourceId, baselineOffset);
    item->ruby = std::move(ruby);
    return item;
}

// ---- appending ----

void TextArea::startLineBox()
{
    // The last logical line takes its height and ascent from the main font.
    m_document->lastLogicalLine().lineHeight = m_mainFont->getHeight();
    m_document->lastLogicalLine().lineAscent = m_mainFont->getAscent();
}

void TextArea::writeHistoryText(const std::u16string& text, uint16_t kind)
{
    MessageHistoryBuffer& history = *m_services.history;
    // When the text cannot be appended, the entry just begun is removed, so no empty entry stays.
    if (history.beginEntry(kind) && !history.appendUtf16(text))
        history.removeLastEntry();
}

void TextArea::appendInline(std::shared_ptr<Inline> item)
{
    bool recording = m_recordHistory && !m_historySuppressed && m_services.history;
    // A line break opens a new logical line in the document but is kept only in m_inlines, so it
    // is not counted in m_appendedCount; in history it becomes a line-break entry.
    if (item->code == 10) {
        m_document->addLogicalLine();
        m_inlines.push_back(std::move(item));
        startLineBox();
        if (recording)
            m_services.history->beginEntry(HistoryLineBreak);
    } else {
        m_document->appendInline(item);
        if (!m_historySuppressed)
            ++m_appendedCount;
        // Only printable non-object characters without ruby go into history here; ruby bases are
        // written by addRuby as grouped entries.
        if (recording && item->code != ruvo::textlayout::Inline::ObjectCode && item->code >= 32 && !item->ruby) {
            std::u16string text;
            appendUtf16(text, item->code);
            m_services.history->appendText(text);
        }
        m_inlines.push_back(std::move(item));
    }
    m_relayoutNeeded = true;
}

void TextArea::addText(const std::u16string& text)
{
    // Text after a 0 unit or after a high surrogate with no low one is dropped.
    forEachCodePoint(text, [this](uint32_t code) { appendInline(createCharacter(code)); });
}

void TextArea::addCharacter(uint32_t code)
{
    appendInline(createCharacter(code));
}

void TextArea::addInlineImage(int32_t resourceId, int32_t baselineOffset)
{
    // -1 stands for no image, and nothing is appended for it.
    if (resourceId == -1)
        return;
    appendInline(createInlineImage(resourceId, baselineOffset));
}

void TextArea::addRuby(const std::vector<std::u16string>& bases, const std::vector<std::u16string>& rubies, size_t n)
{
    // n is capped by both vectors; a shared Ruby group is made only for more than one pair, and
    // every RubyText of the call points to it.
    n = std::min({ n, bases.size(), rubies.size() });
    if (n == 0)
        return;
    std::shared_ptr<ruvo::textlayout::Ruby> group = n > 1 ? std::make_shared<ruvo::textlayout::Ruby>() : nullptr;
    for (size_t i = 0; i < n; ++i) {
        auto text = std::make_shared<RubyText>();
        text->ruby = group;
        // The ruby characters of a pair are built before its base characters are appended, so each
        // base references a complete RubyText.
        forEachCodePoint(rubies[i], [&](uint32_t code) { text->addCharacter(createRubyCharacter(code)); });
        forEachCodePoint(bases[i], [&](uint32_t code) { appendInline(createGroupedCharacter(code, text)); });
    }
    m_relayoutNeeded = true;
    // The readings and bases are written between an open and a close entry, reading before base
    // for each pair.
    if (m_recordHistory && !m_historySuppressed && m_services.history) {
        MessageHistoryBuffer& history = *m_services.history;
        history.beginEntry(HistoryRubyOpen);
        for (size_t i = 0; i < n; ++i) {
            writeHistoryText(rubies[i], HistoryRubyReading);
            writeHistoryText(bases[i], HistoryRubyBase);
        }
        history.beginEntry(HistoryRubyClose);
    }
}

void TextArea::clearText()
{
    // The old bounds are dirtied before the text goes, so the next redraw erases it.
    m_dirtyRect.unite(getDrawBounds());
    stopDisplay();
    m_waitSegments.clear();
    m_document->clear();
    m_inlines.clear();
    m_shownCount = 0;
    // After a clear, the first line takes its box from the main font.
    startLineBox();
    if (m_recordHistory && !m_historySuppressed && m_services.history)
        m_services.history->beginEntry(HistoryPageEnd);
    m_relayoutNeeded = true;
}

std::u16string TextArea::getText() const
{
    std::u16string text;
    for (const auto& item : m_inlines) {
        // Line breaks and other control codes, and inline objects, are left out of the text.
        if (item->code >= 32 && item->code != ruvo::textlayout::Inline::ObjectCode)
            appendUtf16(text, item->code);
    }
    return text;
}

// ---- paragraphs ----

int32_t TextArea::alignmentFromScript(int32_t code)
{
    // Script codes and layout alignments are mapped back and forth: script 1 becomes 3 and
    // alignmentToScript(3) gives 1 again; an unknown script code becomes 0, which maps back to -1.
    switch (code) {
    case -1:
        return 0;
    case 0:
        return 1;
    case 1:
        return 3;
    case 2:
        return 2;
    case 3:
        return 4;
    default:
        return 0;
    }
}

int32_t TextArea::alignmentToScript(int32_t align)
{
    switch (align) {
    case 1:
        return 0;
    case 2:
        return 2;
    case 3:
        return 1;
    case 4:
        return 3;
    default:
        return -1;
    }
}

void TextArea::setLineMode(const std::array<int32_t, 8>& values)
{
    m_document->setLineMode(lineModeOf(values));
    m_relayoutNeeded = true;
}

void TextArea::setCurrentLineMode(const std::array<int32_t, 8>& values)
{
    m_document->setCurrentLineMode(lineModeOf(values));
    m_relayoutNeeded = true;
}

int32_t TextArea::getAlignment() const
{
    const auto& mode = m_document->lineMode();
    // With no line mode set, the alignment is 0, reported as -1.
    return alignmentToScript(mode ? mode->align : 0);
}

int32_t TextArea::getCurrentAlignment() const
{
    const auto& mode = m_document->logicalLines().back()->lineMode;
    return alignmentToScript(mode ? mode->align : 0);
}

void TextArea::setTabStops(const std::vector<int32_t>& stops)
{
    ruvo::textlayout::TabSet tabs;
    // The same stops become both the document's tab set and the current one.
    tabs.stops.assign(stops.begin(), stops.end());
    boundLengths(tabs);
    m_document->setTabSet(tabs);
    m_document->setCurrentTabSet(tabs);
    m_relayoutNeeded = true;
}

void TextArea::clearTabStops()
{
    // Only the document's tab set is reset; the current set that setTabStops also gave is left as
    // it is.
    m_document->setTabSet(ruvo::textlayout::TabSet());
    m_relayoutNeeded = true;
}

void TextArea::setAutoIndentKind1(int32_t a, int32_t b)
{
    // The two kinds differ only in the first field, 1 or 2; both are applied to the document and
    // to the current line.
    ruvo::textlayout::AutoIndent indent { 1, boundLength(a), boundLength(b) };
    m_document->setAutoIndent(indent);
    m_document->setCurrentAutoIndent(indent);
    m_relayoutNeeded = true;
}

void TextArea::setAutoIndentKind2(int32_t a, int32_t b)
{
    ruvo::textlayout::AutoIndent indent { 2, boundLength(a), boundLength(b) };
    m_document->setAutoIndent(indent);
    m_document->setCurrentAutoIndent(indent);
    m_relayoutNeeded = true;
}

// ---- geometry and layout ----

void TextArea::setTextArea(int32_t originX, int32_t originY, int32_t areaWidth, int32_t areaHeight)
{
    originX = boundOrigin(originX);
    originY = boundOrigin(originY);
    areaWidth = boundLength(areaWidth);
    areaHeight = boundLength(areaHeight);
    // When the bounded values equal the current ones nothing changes and no relayout is asked for.
    if (originX == m_originX && originY == m_originY && areaWidth == m_areaWidth && areaHeight == m_areaHeight)
        return;
    m_originX = originX;
    m_originY = originY;
    m_areaWidth = areaWidth;
    m_areaHeight = areaHeight;
    m_relayoutNeeded = true;
}

void TextArea::setAutoWidthParams(int32_t w1, int32_t w2, int32_t w3, int32_t threshold)
{
    w1 = boundLength(w1);
    w2 = boundLength(w2);
    w3 = boundLength(w3);
    threshold = boundLength(threshold);
    // Compared after bounding, so values that bound to the current ones cause no relayout.
    if (w1 == m_autoWidths[0] && w2 == m_autoWidths[1] && w3 == m_autoWidths[2] && threshold == m_autoWidths[3])
        return;
    m_autoWidths = { w1, w2, w3, threshold };
    m_document->setCandidateWidths(w1, w2, w3);
    m_document->setShortLineThreshold(threshold);
    m_relayoutNeeded = true;
}

void TextArea::setVertical(bool vertical)
{
    if (vertical == m_vertical)
        return;
    m_vertical = vertical;
    // Both fonts are selected again with or without the vertical flag; inlines made before keep
    // their glyphs until they are made again.
    applyCharAtrToFont(*m_mainFont, *m_charAtr);
    applyCharAtrToFont(*m_rubyFont, *m_rubyCharAtr);
    m_dirtyRect.unite(getDrawBounds());
    m_relayoutNeeded = true;
}

void TextArea::relayout()
{
    if (!m_relayoutNeeded)
        return;
    m_relayoutNeeded = false;
    // Highlights are dirtied before and after the layout, so both their old and new rectangles get
    // repainted.
    invalidateHighlights();
    // Sizes along the lines and across them; -1 is automatic.
    const int32_t lineSize = m_vertical ? m_areaHeight : m_areaWidth;
    const int32_t blockSize = m_vertical ? m_areaWidth : m_areaHeight;
    // -1 lets the document pick the width; any other negative value wraps at 0.
    m_document->setWrapWidth(lineSize == -1 ? -1 : std::max(lineSize, 0));
    m_document->relayout();
    auto rectOf = [this](int32_t along, int32_t across) {
        const int32_t width = m_vertical ? across : along;
        const int32_t height = m_vertical ? along : across;
        return Rect { resolveOrigin(m_originX, width), resolveOrigin(m_originY, height), width, height };
    };
    // A size fits when the whole draw bounds, backgrounds included, are an allowed image size.
    auto fits = [&](int32_t along, int32_t across) { return isAllowedCanvas(drawBoundsOf(rectOf(along, across))); };
    int32_t along = lineSize != -1 ? lineSize : m_document->getLayoutWidth();
    int32_t across = blockSize != -1 ? blockSize : m_document->totalHeight();
    if (!fits(along, across)) {
        // An automatic size stops where a saved window could no longer be loaded: the text is laid
        // out as in a window of that size, and what lies beyond it is not seen.
        if (lineSize == -1) {
            // The width is capped with a height of 0 when the height is automatic, or with the
            // fixed height otherwise; after rewrapping at the capped width, an automatic height is
            // taken again from the new layout.
            const int32_t shortest = blockSize == -1 ? 0 : across;
            const int32_t capped = largestFitting(along, [&](int32_t v) { return fits(v, shortest); });
            if (capped < along) {
                along = capped;
                m_document->setWrapWidth(along);
                m_document->relayout();
                if (blockSize == -1)
                    across = m_document->totalHeight();
            }
        }
        if (blockSize == -1)
            across = largestFitting(across, [&](int32_t v) { return fits(along, v); });
    }
    const Rect fresh = rectOf(along, across);
    // The anchor is the right edge in vertical writing and the left edge otherwise; when it or the
    // top moves, the new box and its backgrounds are dirtied.
    const int32_t newAnchor = m_vertical ? fresh.x + fresh.width : fresh.x;
    if (newAnchor != anchorX() || fresh.y != m_textRect.y) {
        m_dirtyRect.unite(m_backgrounds.bounds(fresh));
        m_dirtyRect.unite(fresh);
    }
    m_textRect = fresh;
    invalidateHighlights();
}

void TextArea::penOf(const Inline& item, int& x, int& y) const
{
    if (m_vertical) {
        // In vertical writing placedY runs leftward from the anchor and placedX downward.
        x = anchorX() - item.placedY;
        y = anchorY() + item.placedX;
    } else {
        x = anchorX() + item.placedX;
        y = anchorY() + item.placedY;
    }
}

// ---- display ----

int32_t TextArea::speedPercent() const
{
    return m_services.messageSpeed ? m_services.messageSpeed() : 100;
}

void TextArea::startDisplay()
{
    // A second start while displaying, or a start with everything shown, does nothing.
    if (m_displaying || m_shownCount >= m_inlines.size())
        return;
    m_displaying = true;
    m_tickInterval = 0;
    // The first tick runs at once instead of waiting for the timer.
    onDisplayTick();
}

void TextArea::stopDisplay()
{
    if (!m_displaying)
        return;
    cancel();
    m_tickInterval = 0;
    m_displaying = false;
}

void TextArea::showAll()
{
    stopDisplay();
    showCharactersUpTo(m_inlines.size());
    applyPendingValues();
}

void TextArea::showCharactersUpTo(size_t n)
{
    n = std::min(n, m_inlines.size());
    // The shown count only grows; the ink of newly shown inlines and their ruby gathers in
    // m_shownArea, which redraw moves by the anchor.
    if (n <= m_shownCount)
        return;
    for (size_t i = m_shownCount; i < n; ++i) {
        Inline& item = *m_inlines[i];
        if (!item.shown) {
            item.shown = true;
            m_shownArea.unite(item.inkRect());
        }
        if (item.ruby) {
            for (auto& character : item.ruby->characters) {
                auto& rubyItem = static_cast<Inline&>(*character);
                if (!rubyItem.shown) {
                    rubyItem.shown = true;
                    m_shownArea.unite(rubyItem.inkRect());
                }
            }
        }
    }
    m_shownCount = n;
}

void TextArea::setCharacterWait(int32_t ms)
{
    // The first segment keeps the wait in force before any change. With wait 15, 10 inlines and a
    // call with 40, the segments are {0, 15} and {10, 40}, so inline 12 waits 40 and inline 5
    // waits 15.
    if (m_waitSegments.empty())
        m_waitSegments.push_back({ 0, m_characterWait });
    uint32_t n = static_cast<uint32_t>(m_inlines.size());
    // A second change at the same inline count overwrites the wait instead of adding a segment.
    if (m_waitSegments.back().first == n)
        m_waitSegments.back().wait = ms;
    else if (m_waitSegments.back().first < n)
        m_waitSegments.push_back({ n, ms });
    m_characterWait = ms;
}

void TextArea::pushCharacterWait(int32_t ms)
{
    m_waitStack.push_back(m_characterWait);
    // Past MaxWaitStack entries the oldest wait is dropped.
    if (m_waitStack.size() > MaxWaitStack)
        m_waitStack.erase(m_waitStack.begin());
    setCharacterWait(ms);
}

void TextArea::popCharacterWait()
{
    if (m_waitStack.empty())
        return;
    int32_t ms = m_waitStack.back();
    m_waitStack.pop_back();
    setCharacterWait(ms);
}

int32_t TextArea::getCharacterWait(size_t index) const
{
    if (index < m_inlines.size()) {
        const Inline& item = *m_inlines[index];
        // Control codes and inlines of break class 15 take no time.
        if (item.code < 32 || item.getBreakClass() == 15)
            return 0;
    }
    int32_t wait = m_characterWait;
    bool passed = false;
    for (const WaitSegment& segment : m_waitSegments) {
        if (segment.first > index)
            break;
        wait = segment.wait;
        passed = true;
    }
    return passed ? wait : m_characterWait;
}

void TextArea::onDisplayTick()
{
    if (!m_displaying)
        return;
    int64_t wait = 0;
    // Inlines whose wait is 0 are all shown in the same tick; the loop stops at the first one that
    // needs a delay.
    do {
        showCharactersUpTo(m_shownCount + 1);
        if (m_shownCount >= m_inlines.size()) {
            stopDisplay();
            postDisplayFinished();
            applyPendingValues();
            return;
        }
        wait = getCharacterWait(m_shownCount);
        // The wait scales with the speed percent: 15 ms at 200 gives 30 ms.
        if (m_scaleBySpeed)
            wait = wait * speedPercent() / 100;
        // A negative wait (from a script) shows at once instead of waiting for weeks.
        wait = std::clamp<int64_t>(wait, 0, INT32_MAX);
    } while (wait == 0);
    // The fixed-rate timer is rescheduled only when the interval changes; otherwise it keeps
    // running at the same rate.
    if (wait != m_tickInterval) {
        cancel();
        scheduleFixedRateAfter(this, static_cast<uint32_t>(wait), static_cast<uint32_t>(wait));
        m_tickInterval = static_cast<int32_t>(wait);
    }
    applyPendingValues();
}

void TextArea::run()
{
    std::string what;
    // An exception from a tick comes back as text in what and ends the display through
    // failDisplay.
    if (!ruvo::core::succeeds([this] { onDisplayTick(); }, what))
        failDisplay(what.c_str());
}

void TextArea::failDisplay(const char* what)
{
    // The typewriter cannot go on with this page: it is over, so that whoever waits on it goes on.
    ruvo::core::MainLoop::reportHandledError(what);
    // Everything is shown and the finish is posted before drawing, so listeners waiting on the
    // page go on even if drawing throws.
    stopDisplay();
    showCharactersUpTo(m_inlines.size());
    postDisplayFinished();
    try {
        applyPendingValues();
    } catch (...) {
        // The drawing is what failed: the page stays as it was drawn; the error is told already.
    }
}

void TextArea::postDisplayFinished()
{
    // The event carries the inline count; each listener gets its own message through the pump, so
    // it runs after this tick and not inside it.
    TextAreaLayerEvent event { this, TextAreaLayerEvent::DisplayFinished, static_cast<int32_t>(m_inlines.size()) };
    using EventMessage = ruvo::core::TemplateEventMessage<TextAreaLayerListener, TextAreaLayerEvent>;
    for (TextAreaLayerListener* listener : m_listeners)
        ruvo::core::MessagePump::postMessage(new EventMessage(listener, &TextAreaLayerListener::onTextAreaLayerEvent, event));
}

void TextArea::addListener(TextAreaLayerListener* listener)
{
    // A null listener or one already added is ignored.
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void TextArea::removeListener(TextAreaLayerListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

// ---- canvas and drawing ----

void TextArea::applyPendingValues()
{
    // Layout comes first because the canvas size depends on m_textRect, and the canvas must exist
    // before redraw paints into it.
    relayout();
    updateCanvas();
    redraw();
}

TextArea::Rect TextArea::getDrawBounds() const
{
    return drawBoundsOf(m_textRect);
}

TextArea::Rect TextArea::drawBoundsOf(const Rect& text) const
{
    Rect bounds = m_backgrounds.bounds(text);
    bounds.unite(text);
    return bounds;
}

bool TextArea::isAllowedCanvas(const Rect& bounds)
{
    return ruvo::image::isAllowedImageSize(bounds.width, bounds.height);
}

bool TextArea::changeWithinCanvas(const std::function<void()>& change)
{
    relayout();
    // A window already past the limit (sized so other than by the script) may still be changed.
    if (!isAllowedCanvas(getDrawBounds())) {
        change();
        return true;
    }
    // Only geometry, auto widths, backgrounds and the text and dirty rectangles are saved and put
    // back when the result does not fit.
    const int32_t originX = m_originX, originY = m_originY, areaWidth = m_areaWidth, areaHeight = m_areaHeight;
    const std::array<int32_t, 4> autoWidths = m_autoWidths;
    BackgroundMap::Map backgrounds;
    // Backgrounds are cloned so that edits made by change do not reach the saved copy.
    for (const auto& [key, background] : m_backgrounds.map)
        backgrounds.emplace(key, background->clone());
    const Rect textRect = m_textRect;
    const Rect dirty = m_dirtyRect;
    change();
    relayout();
    const Rect bounds = getDrawBounds();
    if (isAllowedCanvas(bounds))
        return true;
    setTextArea(originX, originY, areaWidth, areaHeight);
    setAutoWidthParams(autoWidths[0], autoWidths[1], autoWidths[2], autoWidths[3]);
    m_backgrounds.map = std::move(backgrounds);
    m_textRect = textRect;
    m_dirtyRect = dirty;
    m_relayoutNeeded = true;
    ruvo::core::log(ruvo::core::LogLevelWarning,
        ruvo::core::translate("A message window of %d x %d pixels would be too large; the window is left as it was."),
        bounds.width, bounds.height);
    return false;
}

void TextArea::updateCanvas()
{
    Rect r = getDrawBounds();
    const bool allowed = isAllowedCanvas(r);
    // The warning is logged only when the canvas turns from allowed to refused, not on every
    // update.
    if (!allowed && !m_canvasRefused)
        ruvo::core::log(ruvo::core::LogLevelWarning,
            ruvo::core::translate("A message window of %d x %d pixels is too large to be drawn; it shows nothing."),
            r.width, r.height);
    m_canvasRefused = !allowed;
    if (r.isEmpty() || !allowed) {
        if (m_canvas) {
            m_canvas.reset();
            canvasReplaced(nullptr);
        }
        return;
    }
    // With an equal size the canvas is only moved, and the whole of it is then repainted.
    if (m_canvas && m_canvas->width() == r.width && m_canvas->height() == r.height) {
        if (m_canvas->originX() == -r.x && m_canvas->originY() == -r.y)
            return;
        m_canvas->setOrigin(-r.x, -r.y);
        canvasMoved();
        m_dirtyRect.unite(r);
        return;
    }
    m_canvas = std::shared_ptr<ruvo::image::ImageBARGB>(ruvo::image::createImageBARGB(r.width, r.height, true));
    // The origin is -r.x, -r.y, so drawing uses the same coordinates as the draw bounds.
    m_canvas->setOrigin(-r.x, -r.y);
    canvasReplaced(m_canvas);
    m_dirtyRect.unite(r);
}

void TextArea::redraw()
{
    if (!m_shownArea.isEmpty()) {
        Rect moved = m_shownArea;
        moved.x += anchorX();
        moved.y += anchorY();
        m_dirtyRect.unite(moved);
        m_shownArea = {};
    }
    if (m_dirtyRect.isEmpty())
        return;
    if (m_canvas) {
        // Painting is clipped to the dirty area, which is cleared to 0 and then drawn with
        // backgrounds, inlines and highlights in that order, so highlights lie on top.
        ruvo::image::ImageClipScope clip(*m_canvas, m_dirtyRect.x, m_dirtyRect.y, m_dirtyRect.width, m_dirtyRect.height);
        ruvo::image::setRect(m_canvas.get(), m_dirtyRect.x, m_dirtyRect.y, m_dirtyRect.width, m_dirtyRect.height, 0);
        m_backgrounds.draw(*m_canvas, m_textRect);
        drawInlines(*m_canvas);
        drawHighlights(*m_canvas);
    }
    Rect dirty = m_dirtyRect;
    m_dirtyRect = {};
    // canvasRepainted is called even without a canvas, and the dirty area is emptied in both
    // cases.
    canvasRepainted(dirty);
}

void TextArea::drawInlines(ruvo::image::Image& canvas) const
{
    // Both passes walk every inline and pass the pass number to draw. A ruby's characters are
    // drawn when its first base in a run is met, even if that base is not shown yet.
    for (int pass = 0; pass < 2; ++pass) {
        const RubyText* previous = nullptr;
        for (const auto& item : m_inlines) {
            if (item->ruby.get() != previous) {
                previous = item->ruby.get();
                if (previous) {
                    for (const auto& character : previous->characters) {
                        const auto& rubyItem = static_cast<const Inline&>(*character);
                        if (!rubyItem.shown)
                            continue;
                        int x, y;
                        penOf(rubyItem, x, y);
                        rubyItem.draw(canvas, x, y, pass);
                    }
                }
            }
            if (!item->shown)
                continue;
            int x, y;
            penOf(*item, x, y);
            item->draw(canvas, x, y, pass);
        }
    }
}

void TextArea::drawHighlights(ruvo::image::Image& canvas) const
{
    for (const auto& range : m_highlights) {
        // Highlights skip blanks, so spaces and tabs inside a choice stay unfilled.
        for (const Rect& r : getRangeRects(*range, true))
            ruvo::image::fillRect(&canvas, r.x, r.y, r.width, r.height, HighlightColor);
    }
}

// ---- ranges ----

std::shared_ptr<InlineRange> TextArea::createRange(int64_t a, int64_t b)
{
    // Ends are clamped and put in order: with 5 inlines, createRange(8, 3) gives 3 to 5.
    int64_t count = static_cast<int64_t>(m_inlines.size());
    a = std::clamp<int64_t>(a, 0, count);
    b = std::clamp<int64_t>(b, 0, count);
    auto range = std::make_shared<InlineRange>();
    range->from = static_cast<uint32_t>(std::min(a, b));
    range->to = static_cast<uint32_t>(std::max(a, b));
    range->owner = this;
    m_ranges.push_back(range);
    return range;
}

void TextArea::clearRanges()
{
    for (auto& range : m_ranges)
        range->owner = nullptr;
    m_ranges.clear();
    clearHighlights();
}

std::vector<TextArea::Rect> TextArea::getRangeRects(const InlineRange& range, bool withoutBlanks) const
{
    std::vector<Rect> rects;
    // A range from another area, or an empty one, gives no rectangles.
    if (range.owner != this || range.from == range.to)
        return rects;
    int line = -1;
    size_t to = std::min<size_t>(range.to, m_inlines.size());
    for (size_t i = range.from; i < to; ++i) {
        const Inline& item = *m_inlines[i];
        if (item.code == 10)
            continue; // belongs to no line
        if (withoutBlanks && (item.code == 0x20 || item.code == 0x3000 || item.code == 9))
            continue;
        Rect cell;
        if (m_vertical)
            cell = { anchorX() - item.placedY + item.ascent - item.height, anchorY() + item.placedX, item.height, item.advance };
        else
            cell = { anchorX() + item.placedX, anchorY() + item.placedY - item.ascent, item.advance, item.height };
        // Cells on the same placed line merge into one rectangle, so a range running over two
        // lines gives two rectangles.
        if (rects.empty() || item.placedLine != line) {
            rects.push_back(cell);
            line = item.placedLine;
        } else {
            Rect& r = rects.back();
            // Cells of one line may be empty in one direction (zero advance); keep the extent anyway.
            int x0 = std::min(r.x, cell.x), y0 = std::min(r.y, cell.y);
            int x1 = std::max(r.x + r.width, cell.x + cell.width), y1 = std::max(r.y + r.height, cell.y + cell.height);
            r = { x0, y0, x1 - x0, y1 - y0 };
        }
    }
    return rects;
}

bool TextArea::rangeContains(const InlineRange& range, int x, int y) const
{
    if (range.owner != this)
        return false;
    int lx, ly;
    // The point is mapped into layer coordinates, the space the range rectangles are in.
    if (!mapToLayer(x, y, lx, ly))
        return false;
    for (const Rect& r : getRangeRects(range)) {
        if (lx >= r.x && ly >= r.y && lx < r.x + r.width && ly < r.y + r.height)
            return true;
    }
    return false;
}

void TextArea::invalidateRange(const InlineRange& range)
{
    if (range.owner != this)
        return;
    for (const Rect& r : getRangeRects(range))
        m_dirtyRect.unite(r);
}

void TextArea::addHighlight(const std::shared_ptr<InlineRange>& range)
{
    // A null range or one owned by another area is ignored.
    if (!range || range->owner != this)
        return;
    m_highlights.push_back(range);
    invalidateRange(*range);
}

void TextArea::removeHighlight(const std::shared_ptr<InlineRange>& range)
{
    auto found = std::find(m_highlights.begin(), m_highlights.end(), range);
    if (found == m_highlights.end())
        return;
    // The range is dirtied before it is removed, so the next redraw clears its fill.
    invalidateRange(*range);
    m_highlights.erase(found);
}

void TextArea::clearHighlights()
{
    if (m_highlights.empty())
        return;
    m_highlights.clear();
    // Clearing dirties the whole draw bounds instead of each range.
    m_dirtyRect.unite(getDrawBounds());
}

void TextArea::invalidateHighlights()
{
    for (const auto& range : m_highlights)
        invalidateRange(*range);
}

// ---- backgrounds ----

template<typename Apply>
void TextArea::changeBackgrounds(Apply apply)
{
    // The bounds are dirtied before and after the change, so both the old and the new background
    // extents get repainted.
    m_dirtyRect.unite(getDrawBounds());
    apply();
    m_backgrounds.applyAll(m_services.resources);
    m_dirtyRect.unite(getDrawBounds());
}

void TextArea::removeBackground(int32_t key, bool all)
{
    changeBackgrounds([&] {
        if (all)
            m_backgrounds.map.clear();
        else
            m_backgrounds.map.erase(key);
    });
}

void TextArea::setSingleBackground(int32_t key, bool exposed, int32_t firstId, int32_t imageId)
{
    changeBackgrounds([&] {
        auto background = std::make_shared<BackgroundSingle>(exposed, firstId);
        // A single background starts at opacity 1 with the given image id, and both values are
        // marked pending for applyAll.
        background->values = { 1.0, double(imageId) };
        background->pending = { true, true };
        m_backgrounds.map[key] = background;
    });
}

void TextArea::setTileBackground(int32_t key, bool exposed, int32_t firstId, const std::array<int32_t, 9>& imageIds,
    int32_t paddingLeft, int32_t paddingTop, int32_t paddingRight, int32_t paddingBottom, int32_t repeatH,
    int32_t repeatV)
{
    changeBackgrounds([&] {
        auto background = std::make_shared<BackgroundTile>(exposed, firstId);
        background->values[BG_OPACITY] = 1.0;
        for (int i = 0; i < 9; ++i)
            background->values[BG_TILE_IMAGE_LT + i] = imageIds[i];
        background->values[BG_TILE_PADDING_L] = paddingLeft;
        background->values[BG_TILE_PADDING_T] = paddingTop;
        background->values[BG_TILE_PADDING_R] = paddingRight;
        background->values[BG_TILE_PADDING_B] = paddingBottom;
        background->values[BG_TILE_REPEAT_H] = repeatH;
        background->values[BG_TILE_REPEAT_V] = repeatV;
        background->pending.assign(BackgroundTile::ParameterCount, true);
        m_backgrounds.map[key] = background;
    });
}

bool TextArea::setBackgroundValue(int32_t attributeId, double value)
{
    // Returns false and changes nothing when no background has the parameter.
    if (!m_backgrounds.findParameter(attributeId))
        return false;
    changeBackgrounds([&] { m_backgrounds.setValue(attributeId, value); });
    return true;
}

}
