/*
 * Replaces malloc, calloc, realloc, free and the aligned allocators with wrappers that forward to
 * glibc's __libc_ entry points. The wrappers keep a running total of usable bytes and its peak in
 * atomics. A compare-exchange loop updates the peak, so a thread in parallel never lowers it. The
 * tyr::bench functions read these totals; under an address sanitizer the wrappers are left out and
 * the totals stay 0.
 */
#include "bench/support/CountedAllocations.h"

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define TYR5_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TYR5_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef TYR5_COUNT_ALLOCATIONS
#define TYR5_COUNT_ALLOCATIONS 1
#endif

namespace {

std::atomic<int64_t> g_allocated { 0 };
std::atomic<int64_t> g_peak { 0 };
std::atomic<int64_t> g_base { 0 };

}

#if TYR5_COUNT_ALLOCATIONS
#include <malloc.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

void* counted(void* block)
{
    if (block) {
        // Counts malloc_usable_size rather than the requested size, so free subtracts exactly the
        // figure that was added; a 10-byte request may add more than 10.
        int64_t now = g_allocated.fetch_add(int64_t(malloc_usable_size(block))) + int64_t(malloc_usable_size(block));
        int64_t peak = g_peak.load();
        // Retries until the peak is at least now; compare_exchange_weak reloads peak whenever it
        // fails.
        while (now > peak && !g_peak.compare_exchange_weak(peak, now)) { }
    }
    return block;
}

void uncount(void* block)
{
    if (block)
        g_allocated.fetch_sub(int64_t(malloc_usable_size(block)));
}

}

extern "C" {
void* malloc(size_t size) { return counted(__libc_malloc(size)); }
void* calloc(size_t count, size_t size) { return counted(__libc_calloc(count, size)); }
void* realloc(void* block, size_t size)
{
    // Subtracted before the call, because after a successful realloc the old block may be gone and
    // its size can no longer be read.
    uncount(block);
    void* moved = __libc_realloc(block, size);
    // A null result for size 0 counts as the block freed, so it stays uncounted.
    if (!moved && size != 0) {
        counted(block); // the old block stays
        return nullptr;
    }
    return counted(moved);
}
void free(void* block)
{
    uncount(block);
    __libc_free(block);
}
void* memalign(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }
int posix_memalign(void** block, size_t alignment, size_t size)
{
    void* made = __libc_memalign(alignment, size);
    // Errors go back as the return value, and *block is left untouched.
    if (!made)
        return 12; // ENOMEM
    *block = counted(made);
    return 0;
}
}
#endif

namespace tyr::bench {

bool countsAllocations() { return TYR5_COUNT_ALLOCATIONS != 0; }

int64_t allocatedBytes() { return g_allocated.load(); }

void resetAllocationPeak()
{
    const int64_t now = g_allocated.load();
    g_base.store(now);
    // Base and peak both start at now, so peakBytesSinceReset starts at 0 and only rises, because
    // the peak is never lowered.
    g_peak.store(now);
}

int64_t peakBytesSinceReset() { return g_peak.load() - g_base.load(); }

}
