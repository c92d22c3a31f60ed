#include "image/LzDecompressor.h"

#include "core/IOException.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace ruvo::image {

namespace {

// The decoder's cursor over the input. Running out of input sets `truncated`; from then on every
// flag reads 0 and every byte 255, which walks the current token to an end marker without
// touching the input again, and the caller reports the failure. The unchecked reads are for the
// fast loop, which runs only while enough input remains for any token.
struct LzCursor {
    const uint8_t* in;
    const uint8_t* inEnd;
    uint32_t flags { 0 };
    bool truncated { false };

    // The flag word lives in the low half of `flags`; the high half is a run of ones that keeps
    // the value above 0xFFFF until all 16 bits have been shifted out.
    template<bool Checked>
    uint32_t bit()
    {
        flags >>= 1;
        if (flags <= 0xFFFF) {
            if (Checked && inEnd - in < 2) {
                truncated = true;
                flags = 0xFFFF0000u;
                return 0;
            }
            flags = 0xFFFF0000u | in[0] | uint32_t { in[1] } << 8;
            in += 2;
        }
        return flags & 1;
    }

    template<bool Checked>
    uint32_t byte()
    {
        if (Checked && in == inEnd) {
            truncated = true;
            return 255;
        }
        return *in++;
    }

    template<bool Checked>
    uint32_t longDistance()
    {
        uint32_t a = bit<Checked>();
        uint32_t base;
        uint32_t extra;
        if (bit<Checked>()) {
            base = 1;
            extra = a;
        } else if (bit<Checked>()) {
            base = 513;
            extra = a;
        } else {
            uint32_t d = bit<Checked>();
            if (bit<Checked>()) {
                base = 1025;
                extra = a << 1 | d;
            } else {
                uint32_t e = bit<Checked>();
                if (bit<Checked>()) {
                    base = 2049;
                    extra = a << 2 | d << 1 | e;
                } else {
                    uint32_t g = bit<Checked>();
                    base = 4097;
                    extra = a << 3 | d << 2 | e << 1 | g;
                }
            }
        }
        return base + (extra << 8 | byte<Checked>());
    }

    template<bool Checked>
    uint32_t longLength()
    {
        if (bit<Checked>())
            return 3;
        if (bit<Checked>())
            return 4;
        if (bit<Checked>())
            return 5;
        if (bit<Checked>())
            return 6;
        if (bit<Checked>())
            return 7 + bit<Checked>();
        if (bit<Checked>())
            return 17 + byte<Checked>();
        uint32_t x = bit<Checked>();
        uint32_t y = bit<Checked>();
        uint32_t z = bit<Checked>();
        return 9 + (x << 2 | y << 1 | z);
    }

    // Reads the token after a 0 flag: the distance and length of a copy, or length 0 for the end
    // marker.
    template<bool Checked>
    void copyToken(uint32_t& distance, uint32_t& length)
    {
        if (bit<Checked>()) {
            distance = longDistance<Checked>();
            length = longLength<Checked>();
            return;
        }
        length = 2;
        if (bit<Checked>()) {
            uint32_t high = bit<Checked>() << 2;
            high |= bit<Checked>() << 1;
            high |= bit<Checked>();
            distance = 256 + (high << 8 | byte<Checked>());
            return;
        }
        uint32_t c = byte<Checked>();
        if (c == 255)
            length = 0;
        distance = c + 1;
    }
};

// Most input one step reads (three flag words and two bytes, or a literal and a run of 16 more,
// rounded up), and most output one step writes plus the slack of the chunked copy.
constexpr ptrdiff_t FastInputMargin = 32;
constexpr ptrdiff_t FastOutputMargin = 272 + 16;

// Copies byte by byte in effect, from the oldest byte on, so a distance below the length repeats a
// pattern. May write up to 15 bytes past the copy, which the fast loop's margin allows.
inline void copyMatchWithSlack(uint8_t* op, uint32_t distance, uint32_t length)
{
    const uint8_t* from = op - distance;
    if (distance >= 16) {
        for (uint32_t i = 0; i < length; i += 16)
            std::memcpy(op + i, from + i, 16);
        return;
    }
    if (distance >= 8) {
        for (uint32_t i = 0; i < length; i += 8)
            std::memcpy(op + i, from + i, 8);
        return;
    }
    for (uint32_t i = 0; i < length; ++i)
        op[i] = from[i];
}

inline void copyMatch(uint8_t* op, uint32_t distance, uint32_t length)
{
    const uint8_t* from = op - distance;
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
    uint32_t distance = 0;
    uint32_t length = 0;
    bool ended = false;
    // Fast loop: no input checks and chunked copies while the margins hold.
    while (cursor.inEnd - cursor.in >= FastInputMargin && outEnd - op >= FastOutputMargin) {
        if (cursor.bit<false>()) {
            *op++ = static_cast<uint8_t>(cursor.byte<false>());
            // The literals that follow in the current flag word, at once: the run of one bits
            // above the current bit, cut where the word's bits end (the sentinel ones begin).
            uint32_t next = cursor.flags >> 1;
            int remaining = std::bit_width(next) - 16;
            if (remaining > 0) {
                int run = std::min(std::countr_one(next), remaining);
                std::memcpy(op, cursor.in, 16);
                op += run;
                cursor.in += run;
                cursor.flags >>= run;
            }
            continue;
        }
        cursor.copyToken<false>(distance, length);
        if (length == 0) {
            ended = true;
            break;
        }
        if (distance > static_cast<size_t>(op - output))
            goto done;
        copyMatchWithSlack(op, distance, length);
        op += length;
    }
    // Checked loop for the last tokens.
    while (!ended) {
        if (cursor.bit<true>()) {
            uint32_t c = cursor.byte<true>();
            if (op == outEnd || cursor.truncated)
                goto done;
            *op++ = static_cast<uint8_t>(c);
            continue;
        }
        cursor.copyToken<true>(distance, length);
        if (cursor.truncated)
            goto done;
        if (length == 0) {
            ended = true;
            break;
        }
        if (distance > static_cast<size_t>(op - output) || length > static_cast<size_t>(outEnd - op))
            goto done;
        copyMatch(op, distance, length);
        op += length;
    }
    result.success = ended;
done:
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
