#include "image/LzDecompressor.h"

#include "core/IOException.h"

#include <cstring>
#include <string>

namespace ruvo::image {

namespace {

// The decoder's cursor over both buffers. Running out of input sets `truncated`; from then on
// every flag reads 0 and every byte 255, which walks the current token to an end marker without
// touching the input again, and the caller reports the failure.
struct LzCursor {
    const uint8_t* in;
    const uint8_t* inEnd;
    uint32_t flags { 0 };
    bool truncated { false };

    // The flag word lives in the low half of `flags`; the high half is a run of ones that keeps
    // the value above 0xFFFF until all 16 bits have been shifted out.
    uint32_t bit()
    {
        flags >>= 1;
        if (flags <= 0xFFFF) {
            if (inEnd - in < 2) {
                truncated = true;
                flags = 0xFFFF0000u;
                return 0;
            }
            flags = 0xFFFF0000u | in[0] | uint32_t { in[1] } << 8;
            in += 2;
        }
        return flags & 1;
    }

    uint32_t byte()
    {
        if (in == inEnd) {
            truncated = true;
            return 255;
        }
        return *in++;
    }

    uint32_t longDistance()
    {
        uint32_t a = bit();
        uint32_t base;
        uint32_t extra;
        if (bit()) {
            base = 1;
            extra = a;
        } else if (bit()) {
            base = 513;
            extra = a;
        } else {
            uint32_t d = bit();
            if (bit()) {
                base = 1025;
                extra = a << 1 | d;
            } else {
                uint32_t e = bit();
                if (bit()) {
                    base = 2049;
                    extra = a << 2 | d << 1 | e;
                } else {
                    uint32_t g = bit();
                    base = 4097;
                    extra = a << 3 | d << 2 | e << 1 | g;
                }
            }
        }
        return base + (extra << 8 | byte());
    }

    uint32_t longLength()
    {
        if (bit())
            return 3;
        if (bit())
            return 4;
        if (bit())
            return 5;
        if (bit())
            return 6;
        if (bit())
            return 7 + bit();
        if (bit())
            return 17 + byte();
        uint32_t x = bit();
        uint32_t y = bit();
        uint32_t z = bit();
        return 9 + (x << 2 | y << 1 | z);
    }
};

// Copies byte by byte from the oldest byte on, so a distance below the length repeats a pattern.
inline void copyMatch(uint8_t* op, uint32_t distance, uint32_t length)
{
    const uint8_t* from = op - distance;
    if (distance >= length) {
        std::memcpy(op, from, length);
        return;
    }
    for (uint32_t i = 0; i < length; ++i)
        op[i] = from[i];
}

}

LzResult decompressLz(const uint8_t* input, size_t inputSize, uint8_t* output, size_t outputCapacity)
{
    LzCursor cursor { input, input + inputSize };
    uint8_t* op = output;
    uint8_t* const outEnd = output + outputCapacity;
    LzResult result;
    for (;;) {
        if (cursor.truncated)
            break;
        if (cursor.bit()) {
            uint32_t c = cursor.byte();
            if (op == outEnd || cursor.truncated)
                break;
            *op++ = static_cast<uint8_t>(c);
            continue;
        }
        uint32_t distance;
        uint32_t length;
        if (cursor.bit()) {
            distance = cursor.longDistance();
            length = cursor.longLength();
        } else if (cursor.bit()) {
            uint32_t high = cursor.bit() << 2;
            high |= cursor.bit() << 1;
            high |= cursor.bit();
            distance = 256 + (high << 8 | cursor.byte());
            length = 2;
        } else {
            uint32_t c = cursor.byte();
            if (c == 255) {
                result.success = !cursor.truncated;
                break;
            }
            distance = c + 1;
            length = 2;
        }
        if (cursor.truncated || distance > static_cast<size_t>(op - output) || length > static_cast<size_t>(outEnd - op))
            break;
        copyMatch(op, distance, length);
        op += length;
    }
    result.produced = static_cast<size_t>(op - output);
    result.consumed = static_cast<size_t>(cursor.in - input);
    return result;
}

size_t maxLzOutputSize(size_t inputSize)
{
    // The richest token, a 272-byte copy, costs 26 bits: 2 + 1 + 1 + 8 for the distance and
    // 6 + 8 for the length. 272 * 8 / 26 < 84 bytes of output per byte of input.
    constexpr size_t PerByte = 84;
    return inputSize > SIZE_MAX / PerByte ? SIZE_MAX : inputSize * PerByte;
}

void decompressLzBlock(const uint8_t* input, size_t inputSize, uint8_t* output, size_t outputSize)
{
    LzResult result = decompressLz(input, inputSize, output, outputSize);
    if (!result.success)
        throw io::IOFormatException("damaged LZ block after " + std::to_string(result.produced) + " of "
            + std::to_string(outputSize) + " bytes");
    // A block may end before its stated size; the rest must not show old heap memory.
    if (result.produced < outputSize)
        std::memset(output + result.produced, 0, outputSize - result.produced);
}

}
