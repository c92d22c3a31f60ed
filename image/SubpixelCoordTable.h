#pragma once

#include <cstdint>
#include <memory>

namespace ruvo::image {

// Source positions of a run of destination columns (or rows) for the subpixel stretch, one entry
// per destination index, in 16.16 fixed point: index() is the left (upper) source pixel, weight()
// the weight 0 to 65535 of its right (lower) neighbour. Entries are clamped to the source pixels
// low to high - 1, so the neighbour of the last pixel is never needed (its weight is 0). Entries
// are 64-bit so that sources of any width keep exact positions.
class SubpixelCoordTable {
public:
    // Entries for destination indices first to end - 1 (buffer coordinates) of the destination run
    // [destinationPosition, destinationPosition + destinationSize) mapped onto the source run
    // [sourcePosition, sourcePosition + sourceSize). Empty when either size is below 1, when
    // first >= end or when low >= high.
    SubpixelCoordTable(double destinationPosition, double destinationSize, double sourcePosition, double sourceSize,
        int32_t first, int32_t end, int32_t low, int32_t high);

    bool empty() const { return !m_entries; }
    int32_t size() const { return m_size; }
    int64_t entry(int32_t i) const { return m_entries[i]; }
    int32_t index(int32_t i) const { return static_cast<int32_t>(m_entries[i] >> 16); }
    uint32_t weight(int32_t i) const { return static_cast<uint32_t>(m_entries[i] & 0xFFFF); }
    const int64_t* data() const { return m_entries.get(); }

private:
    std::unique_ptr<int64_t[]> m_entries;
    int32_t m_size { 0 };
};

}
