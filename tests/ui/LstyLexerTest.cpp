/*
 * Checks the lsty lexer by running text through a memory stream and comparing every token, End
 * included, with an expected kind, value, text, column and line. tokenize pulls tokens until End.
 * expectTokens first asserts the counts match, then compares each field and tags any failure with
 * the input text and the token index.
 */
#include "core/MemoryInputStream.h"
#include "ui/lsty/Lexer.h"

#include <gtest/gtest.h>

#include <vector>

using ruvo::qiv::lsty::Lexer;
using ruvo::qiv::lsty::Token;

namespace {

// Keeps the End token in the result, so every expected list must finish with End at the column
// just past the input.
std::vector<Token> tokenize(std::string_view text)
{
    ruvo::io::MemoryInputStream source(text.data(), text.data() + text.size());
    Lexer lexer(source);
    std::vector<Token> tokens;
    for (;;) {
        tokens.push_back(lexer.next());
        if (tokens.back().kind == Token::End)
            return tokens;
    }
}

// value holds the integer, the punctuation character, or 0 or 1 for @position-relative and
// @position-absolute. text is checked only for identifiers and strings.
struct Expected {
    int kind;
    int value;
    std::string text;
    int column;
    int line;
};

void expectTokens(std::string_view text, const std::vector<Expected>& expected)
{
    std::vector<Token> tokens = tokenize(text);
    // ASSERT returns from the function on a count mismatch, so the indexing into expected below
    // stays in range.
    ASSERT_EQ(tokens.size(), expected.size()) << text;
    for (size_t i = 0; i < tokens.size(); ++i) {
        SCOPED_TRACE(testing::Message() << text << " token " << i);
        EXPECT_EQ(tokens[i].kind, expected[i].kind);
        EXPECT_EQ(tokens[i].value, expected[i].value);
        EXPECT_EQ(tokens[i].text, expected[i].text);
        EXPECT_EQ(tokens[i].column, expected[i].column);
        EXPECT_EQ(tokens[i].line, expected[i].line);
    }
}

constexpr int End = Token::End, Invalid = Token::Invalid, Blank = Token::Blank, Comment = Token::Comment,
              Punct = Token::Punctuation, Ident = Token::Identifier, Int = Token::Integer, Str = Token::String,
              Auto = Token::Auto, None = Token::None, Pos = Token::Position;

TEST(LstyLexer, WordsKeywordsAndPunctuation)
{
    // "@auto@none" gives Auto at 17 and then None at 22, with no Blank between them, because
    // "@auto" is five bytes. An unknown "@foo" and a bare "@" are each Invalid.
    expectTokens("a-b_1 -qiv-x _u @auto@none @position-relative @position-absolute @foo @ {",
        { { Ident, 0, "a-b_1", 1, 1 }, { Blank, 0, "", 6, 1 }, { Ident, 0, "-qiv-x", 7, 1 }, { Blank, 0, "", 13, 1 },
          { Ident, 0, "_u", 14, 1 }, { Blank, 0, "", 16, 1 }, { Auto, 0, "", 17, 1 }, { None, 0, "", 22, 1 },
          { Blank, 0, "", 27, 1 }, { Pos, 0, "", 28, 1 }, { Blank, 0, "", 46, 1 }, { Pos, 1, "", 47, 1 },
          { Blank, 0, "", 65, 1 }, { Invalid, 0, "", 66, 1 }, { Blank, 0, "", 70, 1 }, { Invalid, 0, "", 71, 1 },
          { Blank, 0, "", 72, 1 }, { Punct, '{', "", 73, 1 }, { End, 0, "", 74, 1 } });
    // "-#" becomes one Invalid token two bytes wide, so End falls at column 9.
    expectTokens("- / # -#",
        { { Punct, '-', "", 1, 1 }, { Blank, 0, "", 2, 1 }, { Punct, '/', "", 3, 1 }, { Blank, 0, "", 4, 1 },
          { Punct, '#', "", 5, 1 }, { Blank, 0, "", 6, 1 }, { Invalid, 0, "", 7, 1 }, { End, 0, "", 9, 1 } });
}

TEST(LstyLexer, Numbers)
{
    // '#' followed by a letter splits into Punct and Identifier. 4294967295 comes back as -1,
    // while 12345678901 is Invalid.
    expectTokens("12 -34 #1f -#ff #c0 #00000000 4294967295 12345678901 #ffffffff",
        { { Int, 12, "", 1, 1 }, { Blank, 0, "", 3, 1 }, { Int, -34, "", 4, 1 }, { Blank, 0, "", 7, 1 },
          { Int, 0x1f, "", 8, 1 }, { Blank, 0, "", 11, 1 }, { Int, -255, "", 12, 1 }, { Blank, 0, "", 16, 1 },
          { Punct, '#', "", 17, 1 }, { Ident, 0, "c0", 18, 1 }, { Blank, 0, "", 20, 1 }, { Int, 0, "", 21, 1 },
          { Blank, 0, "", 30, 1 }, { Int, -1, "", 31, 1 }, { Blank, 0, "", 41, 1 }, { Invalid, 0, "", 42, 1 },
          { Blank, 0, "", 53, 1 }, { Punct, '#', "", 54, 1 }, { Ident, 0, "ffffffff", 55, 1 }, { End, 0, "", 63, 1 } });
    // At most 20 digits are taken; the rest start the next token.
    expectTokens("1234567890123456789012", { { Invalid, 0, "", 1, 1 }, { Int, 12, "", 21, 1 }, { End, 0, "", 23, 1 } });
}

TEST(LstyLexer, StringsCommentsAndPositions)
{
    // Columns count bytes; a carriage return does not advance the column, a line feed starts a line.
    expectTokens("\"a b\" // note \"x\r\n\r\r\"\x82\xA0\x82\"\" \"\t\"\r\n  x",
        { { Str, 0, "a b", 1, 1 }, { Blank, 0, "", 6, 1 }, { Comment, 0, "", 7, 1 }, { Str, 0, "\x82\xA0\x82\"", 1, 2 },
          { Blank, 0, "", 7, 2 }, { Str, 0, "\t", 8, 2 }, { Blank, 0, "", 11, 2 }, { Ident, 0, "x", 3, 3 },
          { End, 0, "", 4, 3 } });
    expectTokens("\"open\nx\"", { { Invalid, 0, "", 1, 1 }, { Blank, 0, "", 6, 1 }, { Ident, 0, "x", 1, 2 },
                                  { Invalid, 0, "", 2, 2 }, { End, 0, "", 3, 2 } });
    // A comment that runs to the end of input with no line feed still ends with End at column 3.
    expectTokens("//", { { Comment, 0, "", 1, 1 }, { End, 0, "", 3, 1 } });
}

}
