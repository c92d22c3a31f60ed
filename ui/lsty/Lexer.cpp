/*
 * Turns a byte stream into style-sheet tokens with one byte of look-ahead: next peeks at the first
 * byte to choose the token kind, then a reader takes that kind's bytes. Only takeByte consumes the
 * look-ahead, and it keeps the line and column that each token records at its start. Blank space
 * and "//" comments come out as tokens of their own, and @-keywords, signed decimal and
 * hexadecimal integers and unescaped strings each have their own reader.
 */
#include "ui/lsty/Lexer.h"

#include "core/InputStream.h"
#include "core/TextEncoding.h"

namespace ruvo::qiv::lsty {

namespace {

// More than this many digits make an invalid number; at most twice as many are taken.
constexpr int MaxIntegerDigits = 10;
constexpr int MaxDigitsTaken = 20;

bool isLetter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

bool isWordByte(int c)
{
    return isLetter(c) || isDigit(c) || c == '-' || c == '_';
}

bool isWhiteSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int digitValue(int c, int radix)
{
    if (isDigit(c))
        return c - '0';
    if (radix == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (radix == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Lead bytes of double-byte characters in the code pages that have them.
bool isLeadByte(int c, int codePage)
{
    switch (codePage) {
    case 932:
        return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    case 936:
    case 949:
    case 950:
        return c >= 0x81 && c <= 0xFE;
    default:
        return false;
    }
}

bool isControlByte(int c)
{
    return c < 0x20 || c == 0x7F;
}

}

Lexer::Lexer(io::InputStream& source)
    : m_source(source)
    , m_codePage(util::getAnsiCodePage())
{
}

int Lexer::peekByte()
{
    if (!m_hasLookAhead) {
        int c = m_source.readByte();
        // Any value outside 0-255 is stored as EndOfInput and kept as the look-ahead, so once the
        // end is seen every later peek gives it without reading the stream again.
        m_lookAhead = (c < 0 || c > 255) ? EndOfInput : c;
        m_hasLookAhead = true;
    }
    return m_lookAhead;
}

int Lexer::takeByte()
{
    int c = peekByte();
    if (c == EndOfInput)
        return c;
    m_hasLookAhead = false;
    // A line feed starts the next line at column 1 and a carriage return moves nothing, so "\r\n"
    // is one line break; every other byte, each half of a double-byte character included, adds one
    // column.
    if (c == '\n') {
        ++m_line;
        m_column = 1;
    } else if (c != '\r') {
        ++m_column;
    }
    return c;
}

Token Lexer::next()
{
    Token token;
    token.line = m_line;
    token.column = m_column;
    int c = peekByte();
    if (c == EndOfInput) {
        token.kind = Token::End;
    } else if (c == '@') {
        takeByte();
        readAtKeyword(token);
    } else if (isLetter(c) || c == '_') {
        token.kind = Token::Identifier;
        readWord(token.text);
    } else if (c == '"') {
        readString(token);
    } else if (isWhiteSpace(c)) {
        readBlank();
        token.kind = Token::Blank;
    } else if (isDigit(c)) {
        readInteger(token, 10, false);
    } else if (c == '-') {
        // After a dash, "-#" starts a negative hexadecimal number and a digit a negative decimal
        // one. A letter or underscore starts an identifier that keeps the dash ("-left"). Anything
        // else leaves the dash as punctuation.
        takeByte();
        int after = peekByte();
        if (after == '#') {
            takeByte();
            readInteger(token, 16, true);
        } else if (isDigit(after)) {
            readInteger(token, 10, true);
        } else if (isLetter(after) || after == '_') {
            token.kind = Token::Identifier;
            token.text.push_back('-');
            readWord(token.text);
        } else {
            token.kind = Token::Punctuation;
            token.value = '-';
        }
    } else if (c == '#') {
        takeByte();
        // Only a digit makes "#" a number here; in "#ff" the "#" stays punctuation and the parser
        // reads the identifier after it as hexadecimal.
        if (isDigit(peekByte())) {
            readInteger(token, 16, false);
        } else {
            token.kind = Token::Punctuation;
            token.value = '#';
        }
    } else if (c == '/') {
        takeByte();
        if (peekByte() == '/') {
            takeByte();
            readComment();
            token.kind = Token::Comment;
        } else {
            token.kind = Token::Punctuation;
            token.value = '/';
        }
    } else {
        // Every other byte, including bytes of 0x80 and above outside strings, becomes a one-byte
        // punctuation token carrying the byte.
        takeByte();
        token.kind = Token::Punctuation;
        token.value = c;
    }
    return token;
}

void Lexer::readWord(std::string& text)
{
    while (isWordByte(peekByte()))
        text += static_cast<char>(takeByte());
}

// Digits are summed modulo 2^32 in an unsigned type; the result is read as a signed 32-bit number.
void Lexer::readInteger(Token& token, int radix, bool negate)
{
    uint32_t value = 0;
    int digits = 0;
    // "4294967295" has 10 digits and wraps to 0xFFFFFFFF, read as -1. "#80000000" gives
    // 0x80000000, read as -2147483648. A run of 25 digits stops after 20; the token is invalid and
    // the last 5 digits start the next token.
    while (digits < MaxDigitsTaken) {
        int digit = digitValue(peekByte(), radix);
        if (digit < 0)
            break;
        takeByte();
        value = value * static_cast<uint32_t>(radix) + static_cast<uint32_t>(digit);
        ++digits;
    }
    // No digits occurs only after "-#" with no hexadecimal digit following.
    if (digits == 0 || digits > MaxIntegerDigits) {
        token.kind = Token::Invalid;
        return;
    }
    // Negating in unsigned arithmetic avoids signed overflow: "-2147483648" yields the lowest
    // int32_t.
    if (negate)
        value = 0u - value;
    token.kind = Token::Integer;
    token.value = static_cast<int32_t>(value);
}

// No escapes: the text runs to the next double quote. A control byte other than tab, or the end of
// the input, makes the token invalid. A double-byte character's second byte is taken unseen.
void Lexer::readString(Token& token)
{
    takeByte();
    for (;;) {
        int c = peekByte();
        if (c == EndOfInput || (isControlByte(c) && c != '\t')) {
            token.kind = Token::Invalid;
            token.text.clear();
            return;
        }
        takeByte();
        if (c == '"')
            break;
        token.text += static_cast<char>(c);
        // Because the trail byte is not examined, one equal to a double quote does not close the
        // string. A lead byte as the last byte of input makes the token invalid.
        if (isLeadByte(c, m_codePage)) {
            int trail = takeByte();
            if (trail == EndOfInput) {
                token.kind = Token::Invalid;
                token.text.clear();
                return;
            }
            token.text += static_cast<char>(trail);
        }
    }
    token.kind = Token::String;
}

// Everything up to and including the line feed, and the carriage returns directly behind it.
void Lexer::readComment()
{
    for (;;) {
        int c = takeByte();
        if (c == EndOfInput)
            return;
        if (c == '\n')
            break;
    }
    while (peekByte() == '\r')
        takeByte();
}

void Lexer::readAtKeyword(Token& token)
{
    std::string word;
    readWord(word);
    // Only these four words follow "@". Any other word, or "@" with no word after it, gives an
    // Invalid token, which the parser refuses wherever it appears.
    if (word == "auto") {
        token.kind = Token::Auto;
    } else if (word == "none") {
        token.kind = Token::None;
    } else if (word == "position-relative") {
        token.kind = Token::Position;
        token.value = 0;
    } else if (word == "position-absolute") {
        token.kind = Token::Position;
        token.value = 1;
    } else {
        token.kind = Token::Invalid;
    }
}

void Lexer::readBlank()
{
    while (isWhiteSpace(peekByte()))
        takeByte();
}

}
