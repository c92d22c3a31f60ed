/*
 * Builds the packed member layout one member at a time and maps a byte offset back to the member
 * holding it.
 */
#include "scenario/MemberLayout.h"

#include "scenario/VMException.h"

#include <algorithm>

namespace ketvm {

void MemberLayout::append(const Type& type)
{
    // Summing in 64 bits catches a size past UINT32_MAX before it wraps.
    uint64_t end = static_cast<uint64_t>(totalSize) + type.size();
    if (end > UINT32_MAX)
        throw VMException("Type is too large.");
    offsets.push_back(totalSize);
    totalSize = static_cast<uint32_t>(end);
    containsReference = containsReference || type.containsReference();
}

uint32_t MemberLayout::indexAt(uint32_t offset) const
{
    if (offset >= totalSize)
        return static_cast<uint32_t>(offsets.size());
    auto above = std::upper_bound(offsets.begin(), offsets.end(), offset);
    // With offsets {0,4,12} and offset 5, upper_bound lands on index 2, so the result is member 1.
    return static_cast<uint32_t>(above - offsets.begin()) - 1;
}

}
