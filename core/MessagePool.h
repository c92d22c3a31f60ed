#pragma once

#include <cstddef>

namespace ruvo::core {

// The fixed pool that posted messages come from: 128 slots of 128 bytes and a rotating index.
// An allocation tries only the slot at the index (under the pool's lock, kept short), and falls
// back to the heap when that slot is taken or the request is larger than a slot.
class MessagePool {
public:
    static constexpr size_t SlotCount = 128;
    static constexpr size_t SlotSize = 128;

    static void* allocate(size_t size);
    // Returns a pool slot, or frees heap memory that allocate gave out.
    static void release(void* p);

    // For tests and diagnostics.
    static bool contains(const void* p);
    static size_t slotOf(const void* p);
    static size_t nextIndex();
    static size_t usedCount();
};

}
