#include "image/SubpixelCoordTable.h"

#include <cmath>

namespace ruvo::image {

SubpixelCoordTable::SubpixelCoordTable(double destinationPosition, double destinationSize, double sourcePosition,
    double sourceSize, int32_t first, int32_t end, int32_t low, int32_t high)
{
    if (!(destinationSize >= 1.0) || !(sourceSize >= 1.0) || first >= end || low >= high)
        return;
    double scale = sourceSize / destinationSize;
    // The clamp happens in double, before the conversion, so that no position can leave the range
    // of the entries however far the rectangles reach.
    double lowest = static_cast<double>(low) * 65536.0;
    double highest = (static_cast<double>(high) - 1.0) * 65536.0;
    m_size = end - first;
    m_entries = std::make_unique<int64_t[]>(static_cast<size_t>(m_size));
    for (int32_t i = first; i < end; ++i) {
        // Minus 0.5: the integer part is the left sample, the fraction the weight of the right one.
        double t = std::floor(((i + 0.5 - destinationPosition) * scale + sourcePosition - 0.5) * 65536.0);
        if (!(t >= lowest))
            t = lowest;
        else if (t > highest)
            t = highest;
        m_entries[i - first] = static_cast<int64_t>(t);
    }
}

}
