#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace ruvo::qiv::lsty {

// Ends a parse: the message and the position (from 1; columns count bytes) of the offending token.
class ParseError : public std::exception {
public:
    ParseError(std::string message, int32_t column, int32_t line)
        : m_message(std::move(message)), m_column(column), m_line(line) {}

    const char* what() const noexcept override { return m_message.c_str(); }
    const std::string& message() const { return m_message; }
    int32_t column() const { return m_column; }
    int32_t line() const { return m_line; }

private:
    std::string m_message;
    int32_t m_column;
    int32_t m_line;
};

// What the caller of parseStyleSheet gets back on failure.
struct ParseResult {
    std::string message;
    int32_t column { 0 };
    int32_t line { 0 };
};

}
