/*
 * Fills a lookup table with a linear ramp, adding step once per entry to a running numerator.
 */
#include "image/RampTable.h"

namespace tyr::imagefilter {

void buildRampTable(uint8_t* table, int32_t length, int32_t low, int32_t high, int32_t start, int32_t end)
{
    // Wide arithmetic: the products and differences of extreme arguments must not wrap.
    int64_t i = 0;
    if (start >= 0) {
        for (; i <= start && i < length; ++i)
            table[i] = static_cast<uint8_t>(low);
    }
    int64_t step = int64_t { high } - low;
    int64_t span = int64_t { end } - start;
    // Example: low 0, high 255, start 0, end 4 gives 0, then 255/4 = 63, 127, 191, then 255 from
    // entry 4.
    __int128 acc = static_cast<__int128>(i - start) * step;
    for (; i < end; ++i, acc += step) {
        if (i >= length)
            return;
        table[i] = static_cast<uint8_t>(static_cast<uint64_t>(low) + static_cast<uint64_t>(acc / span));
    }
    for (; i < length; ++i)
        table[i] = static_cast<uint8_t>(high);
}

}
