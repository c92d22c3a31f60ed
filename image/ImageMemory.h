#pragma once

#include <cstddef>
#include <cstdint>

namespace ruvo::image {

// Pixel memory from the ordinary heap, aligned to 16 bytes. Throws std::bad_alloc on failure and
// for more than MaxImageBytes (image/ImageLimits.h), the pixels of the largest image.
uint8_t* allocateImageMemory(size_t size);
// The same, all bytes 0. A large block comes from fresh zero pages that are not written here, so
// it costs neither time nor resident memory until the pixels are used.
uint8_t* allocateZeroedImageMemory(size_t size);
// Returns memory of allocateImageMemory; null is ignored.
void freeImageMemory(uint8_t* block);

// Debugging allocator: the block ends exactly at an inaccessible guard region and starts after
// another, so that an overrun faults at once. Returns null on failure. The image classes do not use it.
uint8_t* allocateImageMemoryDebug(size_t size);
void freeImageMemoryDebug(uint8_t* block);

// Owns one block of allocateImageMemory. Moves, never copies.
class ImageMemoryPtr {
public:
    ImageMemoryPtr() = default;
    explicit ImageMemoryPtr(uint8_t* block) : m_block(block) {}
    ImageMemoryPtr(ImageMemoryPtr&& other) noexcept : m_block(other.release()) {}
    ImageMemoryPtr& operator=(ImageMemoryPtr&& other) noexcept;
    ImageMemoryPtr(const ImageMemoryPtr&) = delete;
    ImageMemoryPtr& operator=(const ImageMemoryPtr&) = delete;
    ~ImageMemoryPtr() { freeImageMemory(m_block); }

    uint8_t* get() const { return m_block; }
    bool isEmpty() const { return m_block == nullptr; }
    // Replaces the block, freeing the old one when it differs.
    void reset(uint8_t* block = nullptr);
    // Replaces the block by a new one of size bytes (all 0 with the second).
    uint8_t* allocate(size_t size);
    uint8_t* allocateZeroed(size_t size);
    uint8_t* release();

private:
    uint8_t* m_block { nullptr };
};

}
