/*
 * Factories that check the requested size, work out the row stride and allocate one pixel block
 * owned by an ImageMemoryPtr. They then hand that holder to the new image with origin (0, 0).
 * Every size check runs before any memory is allocated.
 */
#include "image/ImageFactories.h"

#include "image/ImageBARGB.h"
#include "image/ImageBI.h"
#include "image/ImageBRGB.h"
#include "image/ImageBS.h"
#include "image/ImageLimits.h"

#include <climits>
#include <new>

namespace ruvo::image {

namespace {

// Row size in bytes rounded up to alignment. Sizes beyond the largest image are refused before
// anything is allocated.
int32_t checkedStride(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t alignment)
{
    // A negative size or one beyond the engine limit is reported like an allocation failure, so
    // callers handle one exception type.
    if (width < 0 || height < 0 || !isAllowedImageSize(width, height))
        throw std::bad_alloc();
    // An alignment that is not a power of two falls back to 1, because the mask below only works
    // for powers of two.
    if (alignment < 1 || (alignment & (alignment - 1)) != 0)
        alignment = 1;
    // Example: width 10 with 3 bytes per pixel and alignment 4 gives (30 + 3) & ~3 = 32.
    int64_t stride = (int64_t { width } * bytesPerPixel + alignment - 1) & ~int64_t { alignment - 1 };
    if (stride > INT32_MAX || stride * height > static_cast<int64_t>(MaxImageBytes))
        throw std::bad_alloc();
    return static_cast<int32_t>(stride);
}

// The holder takes ownership of the block, so it is freed if constructing the image throws.
uint8_t* allocate(ImageMemoryPtr& holder, int32_t stride, int32_t height, bool zeroFill)
{
    size_t size = static_cast<size_t>(stride) * static_cast<size_t>(height);
    return zeroFill ? holder.allocateZeroed(size) : holder.allocate(size);
}

}

std::unique_ptr<ImageBRGB> createImageBRGB(int32_t width, int32_t height, int32_t rowAlignment, bool bottomUp)
{
    int32_t stride = checkedStride(width, height, 3, rowAlignment);
    ImageMemoryPtr holder;
    uint8_t* block = allocate(holder, stride, height, true);
    // The first row points at the last buffer row. For example, with stride 32 and height 5,
    // firstRow is block + 128 and the stride is -32. Height 0 takes the top-down path because
    // there is no last row.
    if (bottomUp && height > 0)
        return std::make_unique<ImageBRGB>(holder, block + static_cast<size_t>(stride) * (height - 1), width, height, 0, 0, -stride);
    return std::make_unique<ImageBRGB>(holder, block, width, height, 0, 0, stride);
}

std::unique_ptr<ImageBARGB> createImageBARGB(int32_t width, int32_t height, bool zeroFill)
{
    int32_t stride = checkedStride(width, height, 4, 1);
    ImageMemoryPtr holder;
    // With zeroFill false the pixel contents are undefined until written.
    uint8_t* block = allocate(holder, stride, height, zeroFill);
    return std::make_unique<ImageBARGB>(holder, block, width, height, 0, 0, stride);
}

std::unique_ptr<ImageBS> createImageBS(int32_t width, int32_t height)
{
    int32_t stride = checkedStride(width, height, 1, 4);
    ImageMemoryPtr holder;
    uint8_t* block = allocate(holder, stride, height, true);
    return std::make_unique<ImageBS>(holder, block, width, height, 0, 0, stride);
}

std::unique_ptr<ImageBI> createImageBI(int32_t width, int32_t height)
{
    int32_t stride = checkedStride(width, height, 1, 4);
    ImageMemoryPtr holder;
    uint8_t* block = allocate(holder, stride, height, true);
    return std::make_unique<ImageBI>(holder, block, width, height, 0, 0, stride);
}

}
