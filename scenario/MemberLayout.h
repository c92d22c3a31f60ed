#pragma once

#include "scenario/Type.h"

#include <vector>

namespace ketvm {

// The packed layout shared by tuples and records: members in declaration order, no padding,
// no alignment; member i starts at the sum of the sizes of members 0 to i-1.
struct MemberLayout {
    std::vector<uint32_t> offsets;
    uint32_t totalSize { 0 };
    bool containsReference { false };

    // Appends a member of the type; throws VMException "Type is too large." past 32 bits.
    void append(const Type& type);
    // The index of the last member starting at or before the offset; the member count for an
    // offset at or past the total size.
    uint32_t indexAt(uint32_t offset) const;
};

}
