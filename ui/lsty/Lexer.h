#pragma once

#include "ui/lsty/Token.h"

namespace ruvo::io {
class InputStream;
}

namespace ruvo::qiv::lsty {

// Splits the bytes of a style sheet into tokens, keeping the line and column of each.
class Lexer {
public:
    // Double-byte characters in strings follow the lead bytes of the system ANSI code page.
    explicit Lexer(io::InputStream& source);

    // Reads the next token; after the end of input every call gives an End token.
    Token next();

private:
    static constexpr int EndOfInput = -1;

    int peekByte();
    int takeByte();

    void readWord(std::string& text);
    void readInteger(Token& token, int radix, bool negate);
    void readString(Token& token);
    void readComment();
    void readAtKeyword(Token& token);
    void readBlank();

    io::InputStream& m_source;
    int m_codePage;
    int m_lookAhead { 0 };
    bool m_hasLookAhead { false };
    int32_t m_line { 1 };
    int32_t m_column { 1 };
};

}
