/*
 * Builds test documents out of one-character inlines and reads the laid-out results back. Text is
 * walked one code point at a time, and each code point becomes a TestInline measured by the given
 * measurer. appendText adds these inlines to a Document, while attachRuby gathers them under a
 * RubyText over the base inlines. After layout, visualLineTexts rebuilds each visual line from the
 * line-break boundaries, and placedXs lists the inlines' placed x values.
 */
#include "tests/support/ui/TestText.h"

#include "core/TextEncoding.h"
#include "ui/CharClassTable.h"
#include "ui/Document.h"
#include "ui/LayoutedLogicalLine.h"
#include "ui/LogicalLine.h"
#include "ui/RubyText.h"
#include "ui/TextMeasurer.h"

namespace ruvo::textlayout::test {

namespace {

template<typename Visit>
void forEachCodePoint(std::u16string_view text, Visit visit)
{
    const char16_t* cursor = text.data();
    const char16_t* end = text.data() + text.size();
    while (cursor < end) {
        uint32_t code = util::readUtf16CodePoint(cursor, end);
        if (code == 0)
            break; // the end, or a broken surrogate pair, ends the text
        visit(code);
    }
}

}

std::shared_ptr<TestInline> makeCharacter(uint32_t codePoint, const TextMeasurer& measurer)
{
    // The inline takes all four metrics as measured; only the advance may be changed below.
    GlyphMetrics metrics = measurer.measure(codePoint);
    auto character = std::make_shared<TestInline>();
    character->code = codePoint;
    character->em = metrics.em;
    character->advance = metrics.advance;
    character->ascent = metrics.ascent;
    character->height = metrics.height;
    // Only code points above 255 are looked up, so Latin-1 characters always keep their measured
    // advance.
    if (codePoint > 255) {
        int breakClass = CharClassTable::getClass(codePoint);
        // Break classes 1, 2 and 6 to 11 get half an em; for example, an em of 24 gives an advance
        // of 12.
        if (breakClass == 1 || breakClass == 2 || (breakClass >= 6 && breakClass <= 11))
            character->advance = metrics.em / 2;
    }
    return character;
}

std::vector<std::shared_ptr<TestInline>> appendText(Document& document, std::u16string_view text,
    const TextMeasurer& measurer)
{
    std::vector<std::shared_ptr<TestInline>> made;
    forEachCodePoint(text, [&](uint32_t code) {
        // A line feed creates no inline and does not appear in made; each one adds one logical
        // line.
        if (code == '\n') {
            document.addLogicalLine();
            return;
        }
        auto character = makeCharacter(code, measurer);
        document.appendInline(character);
        // The returned vector shares ownership of each inline with the document, so tests can
        // inspect the inlines after layout.
        made.push_back(std::move(character));
    });
    return made;
}

std::shared_ptr<RubyText> attachRuby(const std::vector<std::shared_ptr<TestInline>>& bases, std::u16string_view text,
    const TextMeasurer& measurer, std::shared_ptr<Ruby> marker)
{
    auto ruby = std::make_shared<RubyText>();
    // The marker may be null; it is moved into the ruby unchanged.
    ruby->ruby = std::move(marker);
    // Ruby characters go through makeCharacter, so the half-em rule applies to them as well.
    forEachCodePoint(text, [&](uint32_t code) { ruby->addCharacter(makeCharacter(code, measurer)); });
    // Every base points at the same RubyText; any ruby a base already had is replaced.
    for (auto& base : bases)
        base->ruby = ruby;
    return ruby;
}

}

namespace ruvo::textlayout::test {

std::vector<std::u32string> visualLineTexts(const Document& document, int paragraph)
{
    // The document must already be laid out; paragraph indexes its layouted lines.
    auto& line = *document.layoutedLines().at(paragraph);
    std::vector<std::u32string> texts;
    // Line j runs from lineStart(j) up to, but not including, lineBreaks()[j]. The walk steps from
    // each boundary to its next item and then to that item's next boundary, taking the item's
    // code.
    for (int j = 0; j < static_cast<int>(line.lineBreaks().size()); ++j) {
        std::u32string text;
        for (auto* b = line.lineStart(j); b != line.lineBreaks()[j]; b = b->nextItem->nextBoundary)
            text.push_back(static_cast<char32_t>(b->nextItem->item->code));
        texts.push_back(std::move(text));
    }
    return texts;
}

std::vector<int> placedXs(const Document& document, int paragraph)
{
    std::vector<int> xs;
    // This reads the logical line's inlines in their original order, not the layouted line, so
    // each x value is whatever the last placement set.
    for (auto& item : document.logicalLines().at(paragraph)->inlines)
        xs.push_back(item->placedX);
    return xs;
}

}
