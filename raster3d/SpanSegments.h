#pragma once

#include <cstdint>

namespace ruvo::gl {

// The coordinates start + i * step (i = 0 .. count - 1) split into three runs, so that sampling every pixel
// at clamp(start + i * step, 0, limit) needs no test per pixel: a leading run that repeats one clamped
// coordinate, a middle run that steps from its first coordinate and stays inside [0, limit], and a trailing
// run that repeats the other clamped coordinate. The lengths add up to count (a negative count counts as 0).
// The coordinates are taken exactly; limit is expected to be 0 or more.
void splitSpanSegments(int32_t start, int32_t step, int32_t count, int32_t limit, int32_t& leadLength,
    int32_t& leadCoordinate, int32_t& middleLength, int32_t& middleStart, int32_t& trailLength,
    int32_t& trailCoordinate);

// The same split in 64-bit coordinates, used by the SIMD span fillers. Exact as long as |start| and |step|
// stay within 2^40 and count within 2^31.
struct SpanSegments {
    int64_t leadLength { 0 };
    int64_t leadCoordinate { 0 };
    int64_t middleLength { 0 };
    int64_t middleStart { 0 };
    int64_t trailLength { 0 };
    int64_t trailCoordinate { 0 };
};
SpanSegments splitSpanSegments64(int64_t start, int64_t step, int64_t count, int64_t limit);

}
