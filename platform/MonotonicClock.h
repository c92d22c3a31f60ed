#pragma once

#include <cstdint>

namespace ruvo::platform {

// Milliseconds of the monotonic system clock, wrapping at 2^32 (about every 49.7 days).
// It does not advance while the machine is suspended.
uint32_t monotonicMilliseconds();

}
