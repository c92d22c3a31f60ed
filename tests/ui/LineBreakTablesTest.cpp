/*
 * Tests the line-break tables and the classification of inlines. spacingBetween returns a 16-bit
 * spacing entry for a pair of break classes. canBreakBetween and canStretchBetween answer yes or
 * no for a pair, and their extra flags change the answer for classes 21 and 22. classifyInlines
 * maps each inline of a LogicalLine to one class, which is what these pair functions take. The
 * pair tests are tables of cases checked in a loop; the classification tests build lines with the
 * object and character helpers.
 */
#include "tests/support/ui/FixedMetricMeasurer.h"
#include "tests/support/ui/TestText.h"
#include "ui/Inline.h"
#include "ui/LineBreakTables.h"
#include "ui/LogicalLine.h"
#include "ui/RubyText.h"

#include <gtest/gtest.h>

using namespace ruvo::textlayout;

namespace {

// before puts the amount in the high byte and after puts it in the low byte, so both sides fit in
// one entry: before(30) | after(60) is 30 * 256 + 60 = 7740.
constexpr uint16_t before(int amount) { return static_cast<uint16_t>(amount << 8); }
constexpr uint16_t after(int amount) { return static_cast<uint16_t>(amount); }

struct SpacingCase {
    int first;
    int second;
    uint16_t expected;
};

TEST(LineBreakTables, SpacingEntries)
{
    const SpacingCase cases[] = {
        { 17, 1, before(60) },             // half em before an opening bracket
        { 1, 1, 0 }, { 15, 1, 0 }, { 23, 1, 0 },
        { 2, 17, after(60) },              // half em after a closing bracket
        { 2, 1, after(60) },               // ... which replaces the half em before the next bracket
        { 2, 2, 0 }, { 8, 10, 0 }, { 7, 15, 0 }, { 2, 6, before(30) },
        { 10, 17, after(60) }, { 9, 2, 0 }, { 10, 15, after(60) }, { 10, 6, before(30) | after(60) },
        { 6, 17, after(30) }, { 6, 6, before(30) | after(30) }, { 11, 11, before(30) | after(30) },
        { 17, 6, before(30) }, { 19, 11, before(30) },
        // A quarter em on the Japanese side between half-width and Japanese text.
        { 52, 17, before(30) }, { 48, 19, before(30) }, { 50, 18, before(30) }, { 52, 1, before(60) },
        { 17, 52, after(30) }, { 19, 48, after(30) }, { 5, 50, after(30) }, { 2, 52, after(60) }, { 1, 52, 0 },
        { 52, 52, 0 }, { 17, 17, 0 },
        // Classes outside the table read the default entry.
        { 64, 1, 0 }, { -1, 1, 0 }, { 2, 99, 0 },
    };
    // Streams the pair as "first-second" on failure, so a failing row of the table is named.
    for (auto& c : cases)
        EXPECT_EQ(spacingBetween(c.first, c.second), c.expected) << c.first << "-" << c.second;
}

struct PairCase {
    int first;
    int second;
    bool expected;
};

TEST(LineBreakTables, BreakPairs)
{
    const PairCase cases[] = {
        { 17, 17, true }, { 19, 17, true }, { 17, 1, true }, { 17, 48, true }, { 48, 52, true }, { 10, 17, true },
        { 17, 2, false }, { 17, 10, false }, { 17, 3, false }, { 52, 41, false }, { 52, 34, false },
        { 1, 17, false }, { 33, 52, false }, { 45, 50, false }, { 13, 18, false },
        // Numbers and words stay together in either width.
        { 50, 41, false }, { 41, 50, false }, { 50, 50, false }, { 18, 18, false }, { 50, 39, false },
        { 39, 50, false }, { 52, 52, false }, { 20, 52, false }, { 50, 52, false }, { 12, 12, false },
        { 18, 46, false }, { 46, 18, true },
        { 19, 64, true }, { -5, 2, true },
    };
    // The third argument is false, so class 21 and 22 pairs are judged like any others; RubyRuns
    // shows how true keeps them from breaking.
    for (auto& c : cases)
        EXPECT_EQ(canBreakBetween(c.first, c.second, false), c.expected) << c.first << "-" << c.second;
}

TEST(LineBreakTables, StretchPairs)
{
    const PairCase cases[] = {
        { 17, 17, true }, { 19, 20, true }, { 17, 12, true },
        { 52, 52, false }, { 50, 50, false }, { 3, 12, false }, { 18, 3, false }, { 50, 35, false },
        { 2, 17, false }, { 17, 8, false }, { 23, 17, false }, { 55, 17, false }, { 17, 15, false },
        // Next to a space justification may always stretch.
        { 48, 52, true }, { 52, 48, true }, { 2, 48, true }, { 48, 1, true },
    };
    // Both flags are false here, so only the class pair decides; RubyRuns covers the flags.
    for (auto& c : cases)
        EXPECT_EQ(canStretchBetween(c.first, c.second, false, false), c.expected) << c.first << "-" << c.second;
}

TEST(LineBreakTables, RubyPairs)
{
    // One ruby part never breaks inside; different parts and different rubies may.
    EXPECT_FALSE(canBreakBetween(21, 21, true));
    EXPECT_TRUE(canBreakBetween(21, 21, false));
    // For class 22 the flag works as it does for 21: true forbids the break inside the part.
    EXPECT_FALSE(canBreakBetween(22, 22, true));
    EXPECT_TRUE(canBreakBetween(22, 22, false));
    EXPECT_FALSE(canBreakBetween(53, 21, true));
    // Justification stretches between different RubyTexts, and between parts only of different rubies.
    EXPECT_FALSE(canStretchBetween(21, 21, true, false));
    EXPECT_TRUE(canStretchBetween(21, 21, false, false));
    // For class 22 only the second flag blocks stretching; the first flag, set in the next line,
    // leaves it free.
    EXPECT_FALSE(canStretchBetween(22, 22, false, true));
    EXPECT_TRUE(canStretchBetween(22, 22, true, false));
}

// An ObjectCode inline takes its class from its breakClass field instead of from a character code.
std::shared_ptr<Inline> object(int breakClass)
{
    auto item = std::make_shared<Inline>();
    item->code = Inline::ObjectCode;
    item->breakClass = breakClass;
    return item;
}

// A character inline with a ruby counts as a ruby base; with nullptr it is classified by its code
// alone.
std::shared_ptr<Inline> character(uint32_t code, std::shared_ptr<RubyText> ruby = nullptr)
{
    auto item = std::make_shared<Inline>();
    item->code = code;
    item->ruby = std::move(ruby);
    return item;
}

TEST(ClassifyInlines, PlainInlines)
{
    LogicalLine line;
    for (auto item : { character(7), character(9), character(10), character(31), object(70), object(0), object(5),
             character(0x3042), character('A') })
        line.inlines.push_back(item);
    // Codes 9, 10 and 31 give 23 and 7 gives 19. Objects with break class 70 and 0 both give 19,
    // while 5 is kept as 5. Hiragana gives 17 and 'A' gives 52.
    EXPECT_EQ(classifyInlines(line), (std::vector<int> { 19, 23, 23, 23, 19, 19, 5, 17, 52 }));
}

TEST(ClassifyInlines, RubyRuns)
{
    // oneA and oneB have no Ruby marker, so each stands as a ruby of one part.
    auto oneA = std::make_shared<RubyText>();
    auto oneB = std::make_shared<RubyText>();
    auto marker = std::make_shared<Ruby>();
    // partOne and partTwo share the marker, which makes them two parts of one ruby.
    auto partOne = std::make_shared<RubyText>();
    partOne->ruby = marker;
    auto partTwo = std::make_shared<RubyText>();
    partTwo->ruby = marker;
    auto lonelyMarker = std::make_shared<Ruby>();
    auto lonely = std::make_shared<RubyText>();
    lonely->ruby = lonelyMarker;

    LogicalLine line;
    for (auto item : {
             character(0x6F22, oneA), character('a', oneA),   // one-part ruby over two bases
             character(0x5B57, oneB),                         // another one-part ruby right after it
             character(0x3042),
             character(0x660E, partOne), character(0x65E5, partOne), character(0x9999, partTwo), // two parts
             character(0x4E00, lonely), character(0x3042),    // a marker whose part stands alone
         })
        line.inlines.push_back(item);
    // Bases under a RubyText with no marker give 21, even when two such RubyTexts meet. Bases of
    // RubyTexts that share a marker give 22, and a marker with a single RubyText gives 21.
    EXPECT_EQ(classifyInlines(line), (std::vector<int> { 21, 21, 21, 17, 22, 22, 22, 21, 17 }));
}

}
