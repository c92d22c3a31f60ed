/*
 * Hands out fixed slots from a static array, with one bitmap bit per slot and a rotating next
 * index. allocate and release change both under one mutex; requests that do not fit go to the
 * global heap.
 */
#include "core/MessagePool.h"

#include <bit>
#include <cstdint>
#include <mutex>
#include <new>

namespace ruvo::core {

namespace {

// Static and trivially destructible, so messages can still be freed during static destruction.
alignas(std::max_align_t) unsigned char s_pool[MessagePool::SlotCount * MessagePool::SlotSize];
// 128 slots over 8 bits per byte give 16 bytes; for example, slot 13 is bit 5 of byte 1.
constinit uint8_t s_used[MessagePool::SlotCount / 8] {};
constinit size_t s_next = 0;
constinit std::mutex s_poolLock;

bool isUsed(size_t slot)
{
    return s_used[slot / 8] & (1u << (slot % 8));
}

}

void* MessagePool::allocate(size_t size)
{
    if (size <= SlotSize) {
        std::lock_guard lock(s_poolLock);
        size_t slot = s_next;
        if (!isUsed(slot)) {
            s_used[slot / 8] |= static_cast<uint8_t>(1u << (slot % 8));
            // The index advances only when this succeeds; a taken slot leaves it unchanged, so the
            // next request tries the same slot again.
            s_next = (slot + 1) % SlotCount;
            return s_pool + slot * SlotSize;
        }
    }
    return ::operator new(size);
}

void MessagePool::release(void* p)
{
    if (!p)
        return;
    // The address range alone tells pool slots from heap blocks, so release needs no size.
    if (contains(p)) {
        size_t slot = slotOf(p);
        std::lock_guard lock(s_poolLock);
        s_used[slot / 8] &= static_cast<uint8_t>(~(1u << (slot % 8)));
        return;
    }
    ::operator delete(p);
}

bool MessagePool::contains(const void* p)
{
    auto address = reinterpret_cast<uintptr_t>(p);
    auto start = reinterpret_cast<uintptr_t>(s_pool);
    return address >= start && address < start + sizeof s_pool;
}

size_t MessagePool::slotOf(const void* p)
{
    // For example, an address 300 bytes into the pool gives 300 / 128 = slot 2.
    return (reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(s_pool)) / SlotSize;
}

size_t MessagePool::nextIndex()
{
    std::lock_guard lock(s_poolLock);
    return s_next;
}

size_t MessagePool::usedCount()
{
    std::lock_guard lock(s_poolLock);
    size_t n = 0;
    for (uint8_t byte : s_used)
        n += static_cast<size_t>(std::popcount(byte));
    return n;
}

}
