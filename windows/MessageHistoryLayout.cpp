/*
 * Builds the message history's laid-out book. BookBuilder walks the history entries in order and
 * feeds each message's characters and ruby bases into a text layout Document. At each block
 * boundary it lays the Document out again and copies every character's placed position into the
 * MessageBlock's glyph spans. Blocks are stacked downward, and the book's total height and
 * greatest width grow as each block is added. Builder state such as the open Document, pending
 * ruby texts and current voice group lives between entries and is cleared by startBook and
 * finishBlock.
 */
#include "windows/MessageHistoryLayout.h"

#include "message/MessageHistoryBuffer.h"
#include "ui/CharClassTable.h"
#include "ui/Document.h"
#include "ui/LineMode.h"
#include "ui/LogicalLine.h"
#include "ui/RubyText.h"
#include "ui/TextRenderer.h"

#include <algorithm>

namespace tyr::msghist::layout {

using ruvo::textlayout::Document;
using ruvo::textlayout::Inline;
using ruvo::textlayout::RubyText;

namespace {

// Calls f(code point) for each code point of UTF-16 text; a surrogate pair is joined, a lone
// surrogate passes as it is.
template<typename F>
void forEachCodePoint(const std::u16string& text, F f)
{
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        // A high surrogate is joined only when a low one follows; e.g. 0xD83D 0xDE00 gives 0x10000
        // + (0x3D << 10) + 0x200 = 0x1F600, and i skips the low unit.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        }
        f(c);
    }
}

// The inverse of the join in forEachCodePoint; a value below 0x10000, such as a lone surrogate
// passed through unjoined, goes out as one unit.
void appendUtf16(std::u16string& out, uint32_t c)
{
    if (c >= 0x10000 && c <= 0x10FFFF) {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
        out += static_cast<char16_t>(c);
    }
}

}

LayouterCharacter::LayouterCharacter(uint32_t codePoint, ruvo::qiv::TextRenderer* textRenderer)
    : renderer(textRenderer)
{
    code = codePoint;
    int32_t averageWidth = renderer ? renderer->getFontAverageCharWidth() : DefaultAverageWidth;
    // em is twice the average width; with the default metrics, an average of 8 gives em 16.
    em = 2 * averageWidth;
    ascent = renderer ? renderer->getFontAscent() : DefaultFontAscent;
    height = renderer ? renderer->getFontHeight() : DefaultFontHeight;
    verticalAlign = AlignBaseline;
    // Control characters take no width; with no renderer, code points above 255 take a full em and
    // the rest the average width.
    if (codePoint < 32)
        advance = 0;
    else if (renderer)
        advance = renderer->getGlyphAdvanceX(codePoint);
    else
        advance = codePoint > 255 ? em : averageWidth;
    // Code points up to 255 keep their measured advance; only wider ones are looked up in the
    // class table.
    if (codePoint <= 255)
        return;
    switch (ruvo::textlayout::CharClassTable::getClass(codePoint)) {
    case 1:
        // With em 16 and a measured advance of 16, offsetX becomes -8 and advance 8.
        offsetX = em / 2 - advance;
        advance = em / 2;
        break;
    case 2:
    case 7:
    case 8:
    case 9:
    case 10:
        // The advance shrinks with no shift, so the second half of the em overhangs the next
        // character.
        advance = em / 2;
        break;
    case 6:
    case 11:
        // With em 16 and advance 16, offsetX becomes 12 - 16 = -4 and advance 8, so a full-em
        // glyph spans -4 to 12, centred on the 0 to 8 it keeps.
        offsetX = em * 3 / 4 - advance;
        advance = em / 2;
        break;
    default:
        break;
    }
}

// Only pass-1 spans are copied, in the order finishBlock pushed them, so ruby readings are left
// out while bases and kept control characters are included.
std::u16string MessageBlock::mainText() const
{
    std::u16string text;
    for (const GlyphSpan& span : spans) {
        if (span.pass == 1)
            appendUtf16(text, span.code);
    }
    return text;
}

int32_t BookStyle::fontHeight() const
{
    return renderer ? renderer->getFontHeight() : DefaultFontHeight;
}

int32_t BookStyle::fontAscent() const
{
    return renderer ? renderer->getFontAscent() : DefaultFontAscent;
}

BookBuilder::BookBuilder(const BookStyle& style)
    : m_style(style)
{
}

BookBuilder::~BookBuilder() = default;

void BookBuilder::startBook()
{
    const auto& book = m_style.bookPadding;
    const auto& page = m_style.pagePadding;
    m_book = {};
    // The book starts with only its own padding; its width always holds one full line plus both
    // paddings, so a book of short messages is still a line wide.
    m_book.totalHeight = book.top + book.bottom;
    m_book.maxWidth = book.left + page.left + m_style.lineTextWidth + page.right + book.right;
    m_document.reset();
    m_main.clear();
    m_rubies.clear();
    m_block = {};
    m_hasBlock = false;
    m_group = -1;
    m_groupCounter = 0;
    m_pendingBases.clear();
    m_pendingReadings.clear();
}

MessageBook BookBuilder::readHistory(const MessageHistoryBuffer& buffer)
{
    // After the walk the last open block is finished, the book is moved out, and startBook clears
    // the builder again, so one builder can read more than once.
    startBook();
    for (uint32_t position : historyEntriesForward(buffer)) {
        switch (buffer.readHeader(position).kind) {
        case HistoryVoice:
            voice(readHistoryVoiceRef(buffer, position));
            break;
        case HistoryPageEnd:
        case HistoryMessageOpen:
        case HistoryMessageClose:
            finishBlock();
            break;
        case HistoryText:
            // Only text entries turn line feeds into line breaks.
            addCharacters(buffer.readText(position), true);
            break;
        case HistoryLineBreak:
            newLine();
            break;
        case HistoryRubyBase:
            // Bases and readings pile up until the ruby's close pairs them by index.
            m_pendingBases.push_back(buffer.readText(position));
            break;
        case HistoryRubyReading:
            m_pendingReadings.push_back(buffer.readText(position));
            break;
        case HistoryVoiceGroupOpen:
            // Group numbers start at 1 and rise with each group, so only consecutive blocks of one
            // group share a number; -1 means no group.
            m_group = ++m_groupCounter;
            break;
        case HistoryVoiceGroupClose:
            m_group = -1;
            break;
        case HistoryRubyOpen:
            // Opening a ruby drops bases or readings left over from one that never closed.
            m_pendingBases.clear();
            m_pendingReadings.clear();
            break;
        case HistoryRubyClose:
            closeRuby();
            break;
        default:
            break;
        }
    }
    finishBlock();
    MessageBook book = std::move(m_book);
    startBook();
    return book;
}

std::vector<std::shared_ptr<LayouterCharacter>> BookBuilder::characters(const std::u16string& text,
    ruvo::qiv::TextRenderer* renderer) const
{
    std::vector<std::shared_ptr<LayouterCharacter>> out;
    // Each code point becomes its own shared character; the Document, m_main and the ruby texts
    // hold the same objects, so positions set by relayout are seen through all of them.
    forEachCodePoint(text, [&](uint32_t c) { out.push_back(std::make_shared<LayouterCharacter>(c, renderer)); });
    return out;
}

void BookBuilder::addCharacters(const std::u16string& text, bool lineFeedBreaks)
{
    for (auto& c : characters(text, m_style.renderer.get())) {
        // A line feed becomes a new logical line and is not kept as a character.
        if (lineFeedBreaks && c->code == 10) {
            newLine();
            continue;
        }
        // The first character of a block creates the Document on demand.
        if (!m_document)
            newLine();
        m_document->appendInline(c);
        m_main.push_back(std::move(c));
    }
    if (!m_hasBlock && !text.empty()) {
        m_block.group = m_group;
        m_hasBlock = true;
    }
}

void BookBuilder::newLine()
{
    // The first call only creates and configures the Document, so the first line needs no
    // addLogicalLine; later calls start a new logical line.
    if (!m_document) {
        m_document = std::make_unique<Document>();
        ruvo::textlayout::LineMode mode;
        mode.align = ruvo::textlayout::LineMode::Start;
        mode.lineSpacing = m_style.spaceLineToLine;
        mode.paragraphSpacing = m_style.spaceLineToLine;
        m_document->setLineMode(mode);
        m_document->setDefaultLineBox(m_style.fontHeight(), m_style.fontAscent());
        m_document->clear();
        // A line text width below 1 passes -1 rather than the width.
        m_document->setWrapWidth(m_style.lineTextWidth >= 1 ? m_style.lineTextWidth : -1);
        return;
    }
    m_document->addLogicalLine();
}

void BookBuilder::voice(const VoiceRef& voice)
{
    // A voice can open a block with no text; such a block is still kept, with zero text size.
    if (!m_hasBlock) {
        m_block.group = m_group;
        m_hasBlock = true;
    }
    m_block.voices.push_back(voice);
}

void BookBuilder::closeRuby()
{
    // A ruby is set only with at least one base and as many readings as bases; otherwise all
    // pending texts are dropped.
    if (!m_pendingBases.empty() && m_pendingBases.size() == m_pendingReadings.size()) {
        size_t n = m_pendingBases.size();
        // With more than one pair, the RubyText objects share one Ruby object; a single pair gets
        // none.
        auto group = n > 1 ? std::make_shared<ruvo::textlayout::Ruby>() : nullptr;
        // Readings are measured with the ruby renderer, or the main one when none is set.
        ruvo::qiv::TextRenderer* rubyRenderer =
            m_style.rubyRenderer ? m_style.rubyRenderer.get() : m_style.renderer.get();
        for (size_t i = 0; i < n; ++i) {
            auto text = std::make_shared<RubyText>();
            text->ruby = group;
            for (auto& c : characters(m_pendingReadings[i], rubyRenderer)) {
                c->verticalAlign = Inline::AlignBottom;
                text->addCharacter(c);
            }
            m_rubies.push_back(text);
            for (auto& c : characters(m_pendingBases[i], m_style.renderer.get())) {
                // Each base character points to its reading, which is how the layout places the
                // reading over it; the bases flow into the main text like plain text.
                c->ruby = text;
                if (!m_document)
                    newLine();
                m_document->appendInline(c);
                m_main.push_back(std::move(c));
            }
        }
        if (!m_hasBlock) {
            m_block.group = m_group;
            m_hasBlock = true;
        }
    }
    m_pendingBases.clear();
    m_pendingReadings.clear();
}

void BookBuilder::finishBlock()
{
    if (!m_main.empty() && m_document) {
        // Placed positions exist only after relayout, so the spans are copied after it.
        m_document->relayout();
        auto span = [](int32_t pass, const LayouterCharacter& c) {
            // offsetX is baked into x, and subtracting the ascent from the placed baseline gives
            // the line box top.
            return GlyphSpan { pass, c.code, c.placedX + c.offsetX, c.placedY - c.ascent };
        };
        for (const auto& c : m_main)
            m_block.spans.push_back(span(1, *c));
        // Ruby spans follow all main spans.
        for (const auto& text : m_rubies) {
            for (const auto& item : text->characters)
                m_block.spans.push_back(span(2, static_cast<const LayouterCharacter&>(*item)));
        }
        m_block.textWidth = m_document->getLayoutWidth();
        m_block.textHeight = m_document->totalHeight();
    }
    // A block with neither glyphs nor voices is discarded, such as the empty block between a
    // message's close and the next open.
    if (!m_block.spans.empty() || !m_block.voices.empty()) {
        const auto& book = m_style.bookPadding;
        const auto& page = m_style.pagePadding;
        if (!m_book.blocks.empty())
            m_book.totalHeight += m_style.spacePageToPage;
        m_block.x = book.left;
        // totalHeight already holds book.bottom, so this is the new block's top. With book padding
        // 10 and 10, page padding 4 and 4, and text height 40, the first block gets y 10 and total
        // 68; with page spacing 6, the next gets total 74 and y 64, six below the first block's
        // bottom at 58.
        m_block.y = m_book.totalHeight - book.bottom;
        m_book.totalHeight += page.top + m_block.textHeight + page.bottom;
        m_book.maxWidth =
            std::max(m_book.maxWidth, book.left + page.left + m_block.textWidth + page.right + book.right);
        m_book.blocks.push_back(std::move(m_block));
    }
    // Everything is cleared whether or not a block was kept, so nothing carries into the next
    // block.
    m_document.reset();
    m_main.clear();
    m_rubies.clear();
    m_block = {};
    m_hasBlock = false;
    m_pendingBases.clear();
    m_pendingReadings.clear();
}

}
