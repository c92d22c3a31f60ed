/*
 * Allocates and frees pixel blocks. The ordinary heap path is 16-byte aligned and capped at the
 * pixels of the largest image, with a zero-filled variant backed by calloc. A page-guarded path is
 * for debugging. ImageMemoryPtr owns one heap block and frees it with free, which accepts blocks
 * from either heap allocator. Blocks from the debug allocator are released only through
 * freeImageMemoryDebug, which reads the mapping's layout from a header just before the block.
 */
#include "image/ImageMemory.h"

#include "image/ImageLimits.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace ruvo::image {

namespace {

constexpr size_t Alignment = 16;
constexpr size_t PageSize = 4096;

void reportDebugAllocatorFailure(const char* text)
{
    std::fprintf(stderr, "Error Report: %s\n", text);
}

}

uint8_t* allocateImageMemory(size_t size)
{
    // The cap is checked before rounding, so the rounding below cannot overflow. Example: size 10
    // rounds to 16.
    if (size > MaxImageBytes)
        throw std::bad_alloc();
    // Rounded up so that aligned_alloc accepts the size; a request of 0 still gives a unique block.
    size_t rounded = (size + Alignment - 1) & ~(Alignment - 1);
    void* block = std::aligned_alloc(Alignment, rounded == 0 ? Alignment : rounded);
    if (!block)
        throw std::bad_alloc();
    return static_cast<uint8_t*>(block);
}

uint8_t* allocateZeroedImageMemory(size_t size)
{
    // calloc's blocks are aligned for any object (16 bytes here), as aligned_alloc's; both go to free.
    static_assert(alignof(std::max_align_t) >= Alignment);
    if (size > MaxImageBytes)
        throw std::bad_alloc();
    // A request of 0 asks calloc for 1 byte, so the result is never an empty allocation.
    void* block = std::calloc(size == 0 ? 1 : size, 1);
    if (!block)
        throw std::bad_alloc();
    return static_cast<uint8_t*>(block);
}

void freeImageMemory(uint8_t* block)
{
    std::free(block);
}

uint8_t* allocateImageMemoryDebug(size_t size)
{
    if (size == 0)
        size = 1;
    // The block is sized in whole pages so the guards can be protected separately. Example: size
    // 5000 gives rounded = 8192 and a slack of 3192.
    size_t rounded = (size + PageSize - 1) & ~(PageSize - 1);
    // The first test catches wraparound when rounding. The second keeps rounded inside the 32-bit
    // header field.
    if (rounded < size || rounded > UINT32_MAX) {
        reportDebugAllocatorFailure("VirtualAlloc failed.(in allocateImageMemoryDebug)");
        return nullptr;
    }
    // When the size is not a page multiple, a notice is printed that the block could not be made
    // to fit the request exactly. Only the end of the block then touches a guard.
    if (size != rounded)
        std::fputs("allocateImageMemoryは要求されたサイズに完全にフィットするデバッグ用メモリを作成出来ませんでした。\n", stderr);
    // The mapping is three rounded-size regions: a front guard, the region holding the block, and
    // a rear guard.
    void* region = mmap(nullptr, rounded * 3, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) {
        reportDebugAllocatorFailure("VirtualAlloc failed.(in allocateImageMemoryDebug)");
        return nullptr;
    }
    auto* base = static_cast<uint8_t*>(region);
    // The block ends exactly at base + 2 * rounded, where the rear guard starts. With size 5000
    // the block starts at base + 11384.
    uint8_t* block = base + 2 * rounded - size;
    // The slack and the rounded size lie just before the block, inside the accessible region
    // unless the block starts on a page boundary; then they lie in the first guard page, which is
    // protected only after they are written.
    const uint32_t header[2] = { static_cast<uint32_t>(rounded - size), static_cast<uint32_t>(rounded) };
    std::memcpy(block - sizeof header, header, sizeof header);
    if (mprotect(base, rounded, PROT_NONE) != 0 || mprotect(base + 2 * rounded, rounded, PROT_NONE) != 0) {
        reportDebugAllocatorFailure("VirtualProtect failed.(in allocateImageMemoryDebug)");
        munmap(region, rounded * 3);
        return nullptr;
    }
    return block;
}

void freeImageMemoryDebug(uint8_t* block)
{
    if (!block)
        return;
    auto pageOf = [](uint8_t* p) { return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(p) & ~(PageSize - 1)); };
    // The header occupies the 8 bytes just before the block, holding the slack and the rounded
    // size written by allocateImageMemoryDebug.
    uint8_t* headerStart = block - 8;
    uint8_t* headerPage = pageOf(headerStart);
    if (mprotect(headerPage, static_cast<size_t>(block - headerPage), PROT_READ | PROT_WRITE) != 0) {
        reportDebugAllocatorFailure("VirtualProtect failed.(in freeImageMemoryDebug)");
        return;
    }
    uint32_t header[2];
    std::memcpy(header, headerStart, sizeof header);
    size_t slack = header[0];
    size_t rounded = header[1];
    // Since block = base + rounded + slack, subtracting both recovers the start of the mapping.
    // With size 5000 that is 11384 - 3192 - 8192 = 0 relative to base.
    uint8_t* base = block - slack - rounded;
    if (munmap(base, rounded * 3) != 0)
        reportDebugAllocatorFailure("VirtualFree failed.(in freeImageMemoryDebug)");
}

ImageMemoryPtr& ImageMemoryPtr::operator=(ImageMemoryPtr&& other) noexcept
{
    // Self-assignment leaves the block in place instead of releasing it.
    if (this != &other)
        reset(other.release());
    return *this;
}

void ImageMemoryPtr::reset(uint8_t* block)
{
    // Passing the block already held keeps it rather than freeing it.
    if (block != m_block) {
        freeImageMemory(m_block);
        m_block = block;
    }
}

uint8_t* ImageMemoryPtr::allocate(size_t size)
{
    // The new block is obtained before reset frees the old one, so a throwing allocation leaves
    // the holder unchanged.
    reset(allocateImageMemory(size));
    return m_block;
}

uint8_t* ImageMemoryPtr::allocateZeroed(size_t size)
{
    reset(allocateZeroedImageMemory(size));
    return m_block;
}

uint8_t* ImageMemoryPtr::release()
{
    uint8_t* block = m_block;
    m_block = nullptr;
    return block;
}

}
