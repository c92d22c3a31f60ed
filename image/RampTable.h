#pragma once

#include <cstdint>

namespace tyr::imagefilter {

// Fills length bytes: low up to entry start, high from entry end on, and between them a linear
// rise low + (i - start) * (high - low) / (end - start) (truncated, stored modulo 256). A negative
// start begins the ramp at entry 0; end <= start + 1 leaves no ramp.
void buildRampTable(uint8_t* table, int32_t length, int32_t low, int32_t high, int32_t start, int32_t end);

}
