# Writes OUTPUT, a C++ file defining SYMBOL (the bytes of INPUT, plus one 0 byte that is not
# counted) and SYMBOL_size. Run with cmake -P by tyr_embed_resources.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; do not edit.
#include <cstddef>
#include <cstdint>

alignas(16) extern const uint8_t ${SYMBOL}[] = {
    ${bytes}0x00
};
extern const size_t ${SYMBOL}_size = ${size};
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
