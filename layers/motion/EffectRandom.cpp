/*
 * Advances one shared 32-bit linear congruential state and returns its bits 16 to 30, from 0 to
 * 32767.
 */
#include "layers/motion/EffectRandom.h"

namespace tyr {

namespace {
uint32_t g_state = EffectRandom::kDefaultSeed;
}

void EffectRandom::seed(uint32_t value) { g_state = value; }

int32_t EffectRandom::next()
{
    g_state = g_state * 1103515245u + 12345u;
    return static_cast<int32_t>((g_state >> 16) & 0x7FFF);
}

}
