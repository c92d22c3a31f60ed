#pragma once

#include <cstdint>

namespace tyr::bench {

// Counts every heap block of the program that links this (malloc and its kin are wrapped), so that
// a benchmark can report the peak of the bytes it allocated. Only a build without the sanitizers
// counts: they wrap the allocator themselves.
bool countsAllocations();
// The bytes allocated now.
int64_t allocatedBytes();
// Starts a new peak from the bytes allocated now; peakBytesSinceReset is then the largest rise above them.
void resetAllocationPeak();
int64_t peakBytesSinceReset();

}
