/*
 * Checks the break classes of text characters. The parameterised suite feeds code points through
 * CharClassTable::getClass and compares each with an expected class number. The last test shows
 * that Inline::getBreakClass does not simply forward its code to the table. Control codes, the
 * object code and an attached ruby text each change the answer.
 */
#include "tests/support/ui/FixedMetricMeasurer.h"
#include "tests/support/ui/TestText.h"
#include "ui/CharClassTable.h"
#include "ui/Inline.h"
#include "ui/RubyText.h"

#include <gtest/gtest.h>

using namespace ruvo::textlayout;

namespace {

// One table case: a code point and the class number getClass must return for it.
struct ClassCase {
    uint32_t code;
    int expected;
};

class CharClassOf : public testing::TestWithParam<ClassCase> { };

TEST_P(CharClassOf, Code)
{
    // Streaming the code in hex makes a failing case report the code point as it is written in the
    // list, e.g. 30c3.
    EXPECT_EQ(CharClassTable::getClass(GetParam().code), GetParam().expected) << std::hex << GetParam().code;
}

// The half-width classes are the full-width ones with 32 added, e.g. '(' is 33 = 32 + 1, the class
// of 0xFF08, and ']' is 34 = 32 + 2, the class of 0xFF09. Kanji, 0x0250, a supplementary-plane
// point and 0xFFFFFFFF, which is beyond Unicode, all fall to the default class 19.
INSTANTIATE_TEST_SUITE_P(Table, CharClassOf,
    testing::Values(
        // Small kana and the prolonged sound mark may not start a line; their big forms may.
        ClassCase { 0x3063, 3 }, ClassCase { 0x3064, 17 }, ClassCase { 0x30C3, 3 }, ClassCase { 0x30C4, 19 },
        ClassCase { 0x30FC, 3 }, ClassCase { 0x3005, 3 }, ClassCase { 0x3041, 3 }, ClassCase { 0x3042, 17 },
        ClassCase { 0x3096, 17 }, ClassCase { 0x3097, 19 },
        // Brackets and punctuation.
        ClassCase { 0x300C, 1 }, ClassCase { 0x300D, 2 }, ClassCase { 0xFF08, 1 }, ClassCase { 0xFF09, 2 },
        ClassCase { 0x2018, 1 }, ClassCase { 0x201D, 2 }, ClassCase { 0x2010, 4 }, ClassCase { 0xFF1F, 5 },
        ClassCase { 0x30FB, 6 }, ClassCase { 0xFF0C, 7 }, ClassCase { 0x3001, 8 }, ClassCase { 0xFF0E, 9 },
        ClassCase { 0x3002, 10 }, ClassCase { 0x2026, 12 }, ClassCase { 0xFFE5, 13 }, ClassCase { 0x2103, 14 },
        ClassCase { 0x00B0, 14 }, ClassCase { 0x3000, 15 }, ClassCase { 0xFF15, 18 }, ClassCase { 0xFF21, 20 },
        ClassCase { 0xFF5A, 20 }, ClassCase { 0x03B1, 20 }, ClassCase { 0x0416, 20 },
        // Half-width forms: bit 5 set.
        ClassCase { '(', 33 }, ClassCase { ']', 34 }, ClassCase { '-', 36 }, ClassCase { '!', 37 },
        ClassCase { ';', 38 }, ClassCase { ',', 39 }, ClassCase { '.', 41 }, ClassCase { '$', 45 },
        ClassCase { '#', 45 }, ClassCase { '%', 46 }, ClassCase { ' ', 48 }, ClassCase { '7', 50 },
        ClassCase { 'A', 52 }, ClassCase { 0x00E9, 52 }, ClassCase { 0x0009, 52 },
        // Outside every range, kanji and supplementary planes included.
        ClassCase { 0x4E00, 19 }, ClassCase { 0x0250, 19 }, ClassCase { 0x20B9F, 19 }, ClassCase { 0xFFFFFFFFu, 19 }));

// Codes 9 and 31 both give 23, although the table puts 0x0009 in class 52. Code 7 gives 0.
// ObjectCode returns whatever breakClass holds. With a ruby text attached, 0x300C moves from its
// table class 1 to 21, and 'a' gives 53.
TEST(InlineBreakClass, SingleInlineRule)
{
    Inline item;
    item.code = 9;
    EXPECT_EQ(item.getBreakClass(), 23);
    item.code = 31;
    EXPECT_EQ(item.getBreakClass(), 23);
    item.code = 7;
    EXPECT_EQ(item.getBreakClass(), 0);
    item.code = Inline::ObjectCode;
    item.breakClass = 12;
    EXPECT_EQ(item.getBreakClass(), 12);
    item.code = 0x300C;
    EXPECT_EQ(item.getBreakClass(), 1);
    item.ruby = std::make_shared<RubyText>();
    EXPECT_EQ(item.getBreakClass(), 21);
    item.code = 'a';
    EXPECT_EQ(item.getBreakClass(), 53);
}

}
