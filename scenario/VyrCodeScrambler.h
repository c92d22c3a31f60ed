#pragma once

#include <cstddef>
#include <cstdint>

namespace tyr {

// The CODE chunk of a scenario file is stored scrambled: every byte is xor-ed with a key byte taken
// from a running state, and the state advances by one step per byte, mixing in the plain byte.
// The body keeps its length. The writer scrambles and the reader unscrambles with these two
// functions; both sides must start at the first byte of the chunk body.
class VyrCodeScrambler {
public:
    // Scrambles n plain bytes in place.
    static void scramble(uint8_t* data, size_t n)
    {
        uint32_t state = kSeed;
        for (size_t i = 0; i < n; ++i) {
            uint8_t plain = data[i];
            data[i] = plain ^ keyByte(state);
            state = step(state, plain);
        }
    }

    // Restores n scrambled bytes in place.
    static void unscramble(uint8_t* data, size_t n)
    {
        uint32_t state = kSeed;
        for (size_t i = 0; i < n; ++i) {
            uint8_t plain = data[i] ^ keyByte(state);
            data[i] = plain;
            state = step(state, plain);
        }
    }

private:
    static constexpr uint32_t kSeed = 0x7972B5A3u;

    static uint8_t keyByte(uint32_t state) { return static_cast<uint8_t>(state >> 23); }
    // state' = state * 0x0019660D + 0x3C6EF35F + plain, modulo 2^32.
    static uint32_t step(uint32_t state, uint8_t plain) { return state * 0x0019660Du + 0x3C6EF35Fu + plain; }
};

}
