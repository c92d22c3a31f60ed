#pragma once

#include <cstdint>
#include <string>

namespace ruvo::qiv::lsty {

struct Token {
    enum Kind : int32_t {
        End = 0,
        Invalid = 1,
        Blank = 2,       // a run of white space
        Comment = 3,     // "//" up to and including the end of the line
        Punctuation = 4, // value = the byte
        Identifier = 5,  // text = the name
        Integer = 6,     // value = the number
        String = 7,      // text = the bytes between the quotes
        Auto = 8,        // @auto
        None = 9,        // @none
        Position = 10,   // value 0 = @position-relative, 1 = @position-absolute
    };

    int32_t kind { End };
    int32_t value { 0 };
    std::string text;
    // Position of the token's first byte, both counted from 1; columns count bytes.
    int32_t column { 1 };
    int32_t line { 1 };

    bool isPunctuation(char c) const { return kind == Punctuation && value == static_cast<unsigned char>(c); }
};

}
