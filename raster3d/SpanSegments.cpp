#include "raster3d/SpanSegments.h"

#include <algorithm>

namespace ruvo::gl {

namespace {

// ceil(a / b) for a >= 0, b > 0.
int64_t ceilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

// floor(a / b) for b > 0.
int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -ceilDiv(-a, b); }

}

SpanSegments splitSpanSegments64(int64_t start, int64_t step, int64_t count, int64_t limit)
{
    SpanSegments out;
    count = std::max<int64_t>(count, 0);

    // Leading run: the coordinates before the sequence enters [0, limit].
    if (start > limit) {
        out.leadCoordinate = limit;
        out.leadLength = step >= 0 ? count : std::min(count, ceilDiv(start - limit, -step));
    } else if (start < 0) {
        out.leadCoordinate = 0;
        out.leadLength = step <= 0 ? count : std::min(count, ceilDiv(-start, step));
    }
    count -= out.leadLength;
    // With nothing left the sequence is not followed any further (its end could lie far outside 64 bits).
    if (count > 0)
        start += out.leadLength * step;

    // Middle run: the coordinates inside [0, limit], up to the first that is not. A step longer than the
    // range can jump from one side straight past the other, leaving the middle run empty.
    out.middleStart = start;
    if (count > 0) {
        int64_t inside = step == 0 ? count : (step > 0 ? floorDiv(limit - start, step) : floorDiv(start, -step)) + 1;
        out.middleLength = std::clamp<int64_t>(inside, 0, count);
    }
    count -= out.middleLength;
    if (count > 0)
        start += out.middleLength * step;

    // Trailing run: the rest, past the edge the sequence left through.
    out.trailLength = count;
    out.trailCoordinate = count > 0 && start >= 0 ? limit : 0;
    return out;
}

void splitSpanSegments(int32_t start, int32_t step, int32_t count, int32_t limit, int32_t& leadLength,
    int32_t& leadCoordinate, int32_t& middleLength, int32_t& middleStart, int32_t& trailLength,
    int32_t& trailCoordinate)
{
    SpanSegments s = splitSpanSegments64(start, step, count, limit);
    leadLength = static_cast<int32_t>(s.leadLength);
    leadCoordinate = static_cast<int32_t>(s.leadCoordinate);
    middleLength = static_cast<int32_t>(s.middleLength);
    // The first middle coordinate of a sequence used up by the leading run, as 32-bit wrap-around.
    int64_t first = s.middleLength == 0 && s.leadLength > 0 ? int64_t { start } + s.leadLength * int64_t { step }
                                                            : s.middleStart;
    middleStart = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(first)));
    trailLength = static_cast<int32_t>(s.trailLength);
    trailCoordinate = static_cast<int32_t>(s.trailCoordinate);
}

}
