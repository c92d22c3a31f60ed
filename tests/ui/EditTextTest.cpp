#include "ui/EditText.h"

#include <gtest/gtest.h>

using namespace ruvo::qiv;

namespace {

EditText make(const std::u16string& text, uint32_t maxLength = EditText::DefaultMaxLength)
{
    EditText t;
    t.setMaxLength(maxLength);
    t.insertAt(0, text);
    return t;
}

}

TEST(EditTextTest, DecodingSurrogates)
{
    struct Case {
        std::u16string input;
        std::vector<uint32_t> expected;
    } cases[] = {
        { u"ab", { 'a', 'b' } },
        { u"\xD83D\xDE00", { 0x1F600 } },
        // A lone high surrogate is replaced and the letter after it kept.
        { std::u16string(u"\xD800") + u"x", { 0xFFFD, 'x' } },
        { std::u16string(u"a\xD800"), { 'a', 0xFFFD } },
        { std::u16string(u"\xDC00") + u"y", { 0xDC00, 'y' } },
        { std::u16string(u"\xD800\xD801\xDC00"), { 0xFFFD, 0x10400 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditText::decode(c.input), c.expected);
}

TEST(EditTextTest, InsertionStopsAtTheMaximumLength)
{
    EditText t = make(u"abc", 5);
    EXPECT_EQ(t.insertAt(1, u"XYZ"), 2u);
    EXPECT_EQ(t.text(), u"aXYbc");
    EXPECT_EQ(t.insertAt(0, u"Q"), 0u);
    EXPECT_FALSE(t.insertCodePointAtCaret('Q'));
    // Positions past the end insert at the end; caret and selection are not moved.
    EditText u = make(u"ab");
    u.setSelection(1, 2);
    EXPECT_EQ(u.insertAt(99, u"\xD83D\xDE00"), 1u);
    EXPECT_EQ(u.text(), u"ab\xD83D\xDE00");
    EXPECT_EQ(u.caret(), 0u);
    EXPECT_EQ(u.selectionAnchor(), 1u);
}

TEST(EditTextTest, SetMaxLengthCutsTheText)
{
    EditText t = make(u"abcdef");
    t.setCaret(6);
    t.setSelection(6, 2);
    t.setMaxLength(3);
    EXPECT_EQ(t.text(), u"abc");
    // The stored values stay; reading clamps them.
    EXPECT_EQ(t.caret(), 6u);
    EXPECT_EQ(t.selectionStart(), 2u);
    EXPECT_EQ(t.selectionStop(), 3u);
    EXPECT_EQ(t.selectedText(), u"c");
    t.clampCaret();
    EXPECT_EQ(t.caret(), 3u);
}

TEST(EditTextTest, SelectionRangesAndErasing)
{
    EditText t = make(u"hello");
    EXPECT_FALSE(t.hasSelection());
    EXPECT_EQ(t.selectedText(), u"");
    t.setSelection(4, 1);
    EXPECT_EQ(t.selectedText(), u"ell");
    EXPECT_TRUE(t.eraseSelection());
    EXPECT_EQ(t.text(), u"ho");
    EXPECT_EQ(t.selectionAnchor(), 0u);
    EXPECT_FALSE(t.eraseSelection());
    EXPECT_EQ(t.range(1, 99), u"o");
    EXPECT_EQ(t.range(3, 9), u"");
    t.erase(1, 50);
    EXPECT_EQ(t.text(), u"h");
}
