// Random paragraphs of every kind of inline, laid out at random widths: the layout must place every
// inline and ruby character exactly once per arrangement, keep each visual line non-empty and in
// order, and never stall, whatever the mix.

#include "tests/support/ui/FixedMetricMeasurer.h"
#include "tests/support/ui/TestText.h"
#include "ui/AutoIndent.h"
#include "ui/Document.h"
#include "ui/LayoutedLogicalLine.h"
#include "ui/LineMode.h"
#include "ui/LogicalLine.h"
#include "ui/RubyText.h"
#include "ui/TabSet.h"

#include <gtest/gtest.h>

#include <random>

using namespace ruvo::textlayout;
using namespace ruvo::textlayout::test;

namespace {

// Characters for inlines: kana, kanji, full-width brackets and punctuation, full-width and ASCII
// spaces, ASCII letters, digits and symbols, an ellipsis, a tab and two control characters.
const char16_t s_pool[] = u"あいうえおっーアカ漢字「」（）、。，．・：！？　 abcXYZ019.,$%-(\t\x1F\x07…";

// Every inline made, in document order, and every ruby attached, so each placement can be checked
// after layout.
struct Inlines {
    std::vector<std::shared_ptr<TestInline>> all;
    std::vector<std::shared_ptr<RubyText>> rubies;
};

// Builds one to four paragraphs. Each has random indents, alignment, line spacing and auto-indent,
// 0 to 39 characters, and rubies over some runs of neighbouring characters.
Inlines fillRandom(Document& document, std::mt19937& random)
{
    const FixedMetricMeasurer font;
    const FixedMetricMeasurer rubyFont(8);
    Inlines made;
    int paragraphs = 1 + random() % 4;
    for (int p = 0; p < paragraphs; ++p) {
        // The first paragraph uses the document's current logical line; each later one starts a
        // new line.
        if (p > 0)
            document.addLogicalLine();
        LineMode mode;
        // Indents are 0, 8 or 16; the end indent is 0 or 8; align runs 0 to 5 and line spacing 0
        // to 2.
        mode.firstIndent = random() % 3 * 8;
        mode.indent = random() % 3 * 8;
        mode.endIndent = random() % 2 * 8;
        mode.align = random() % 6;
        mode.lineSpacing = random() % 3;
        document.setCurrentLineMode(mode);
        document.setCurrentTabSet(TabSet { { 24, 64, 200 } });
        document.setCurrentAutoIndent(AutoIndent { static_cast<int>(random() % 3), static_cast<int>(random() % 40) - 8,
            static_cast<int>(random() % 9) });
        int length = random() % 40;
        std::vector<std::shared_ptr<TestInline>> paragraph;
        for (int i = 0; i < length; ++i) {
            // Subtracting 1 leaves out the string's terminating null.
            auto item = makeCharacter(s_pool[random() % (std::size(s_pool) - 1)], font);
            // About one inline in 16 gets its own vertical alignment and metrics: height 8 to 31,
            // and ascent 0 to height-1, so ascent stays below height.
            if (random() % 16 == 0) {
                item->verticalAlign = random() % 5;
                item->height = 8 + random() % 24;
                item->ascent = random() % item->height;
            }
            document.appendInline(item);
            paragraph.push_back(item);
        }
        // Rubies of one or several parts over runs of neighbouring inlines.
        for (size_t i = 0; i + 1 < paragraph.size(); i += 2 + random() % 5) {
            // Only about one start in three gets a ruby. The loop condition leaves at least two
            // inlines at each start.
            if (random() % 3 != 0)
                continue;
            // A non-null marker is shared by every part of one ruby, and only then can there be 2
            // or 3 parts; without a marker the ruby has one part.
            std::shared_ptr<Ruby> marker = random() % 2 ? std::make_shared<Ruby>() : nullptr;
            size_t parts = marker ? 1 + random() % 3 : 1;
            for (size_t part = 0; part < parts && i < paragraph.size(); ++part) {
                // Each part covers 1 to 3 bases, cut short at the paragraph's end. Its text is 0
                // to 6 characters, so empty ruby text occurs.
                size_t count = std::min<size_t>(1 + random() % 3, paragraph.size() - i);
                std::vector<std::shared_ptr<TestInline>> bases(paragraph.begin() + i, paragraph.begin() + i + count);
                std::u16string text(random() % 7, u'か');
                made.rubies.push_back(attachRuby(bases, text, rubyFont, marker));
                // Skipping the covered bases keeps parts from overlapping; the outer step then
                // skips 2 to 6 more.
                i += count;
            }
        }
        made.all.insert(made.all.end(), paragraph.begin(), paragraph.end());
    }
    return made;
}

TEST(LayoutProperties, RandomParagraphsArePlacedOnceAndInOrder)
{
    // The fixed seed makes every round reproducible, so a reported round number can be replayed.
    std::mt19937 random(20261214);
    for (int round = 0; round < 300; ++round) {
        Document document;
        Inlines made = fillRandom(document, random);
        // One width in five is -1. The rest run from 0 to 259, so widths narrower than an indent
        // or a single character occur.
        int width = random() % 5 == 0 ? -1 : static_cast<int>(random() % 260);
        document.setWrapWidth(width);
        document.relayout();

        for (auto& item : made.all)
            ASSERT_EQ(item->placeCount, 1) << "round " << round;
        for (auto& ruby : made.rubies) {
            for (auto& character : ruby->characters)
                ASSERT_EQ(static_cast<TestInline&>(*character).placeCount, 1) << "round " << round;
        }
        int visualLine = 0;
        for (size_t p = 0; p < document.layoutedLines().size(); ++p) {
            auto& line = *document.layoutedLines()[p];
            // A logical line has visual breaks exactly when it has items.
            ASSERT_EQ(line.itemCount() == 0, line.lineBreaks().empty()) << "round " << round;
            for (size_t j = 0; j < line.lineBreaks().size(); ++j) {
                const auto* start = line.lineStart(static_cast<int>(j));
                ASSERT_NE(start, line.lineBreaks()[j]) << "round " << round << ": empty visual line";
                // Walks the boundaries of visual line j. Each item's placedLine must equal the
                // running count of visual lines over the whole document, which proves order across
                // paragraphs.
                for (auto* b = start; b != line.lineBreaks()[j]; b = b->nextItem->nextBoundary)
                    ASSERT_EQ(b->nextItem->item->placedLine, visualLine) << "round " << round;
                ++visualLine;
            }
            if (!line.lineBreaks().empty()) {
                // The last break must close the logical line at its tail.
                ASSERT_EQ(line.lineBreaks().back(), line.tail());
            }
        }
        // Total height must not come out negative for any width.
        ASSERT_GE(document.totalHeight(), 0);

        // A second relayout reuses every layout and gives the same placements.
        std::vector<int> xs;
        for (auto& item : made.all)
            xs.push_back(item->placedX);
        // Positions are recorded first because relayout rewrites placedX.
        document.relayout();
        for (size_t i = 0; i < made.all.size(); ++i)
            ASSERT_EQ(made.all[i]->placedX, xs[i]) << "round " << round << " item " << i;
    }
}

}
