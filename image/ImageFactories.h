#pragma once

#include "image/ImageBARGB.h"
#include "image/ImageBI.h"
#include "image/ImageBRGB.h"
#include "image/ImageBS.h"

#include <cstdint>
#include <memory>

namespace ruvo::image {

// Each factory returns a new image with origin (0, 0) and the full clip rectangle. Sizes must be 0
// or more and within the largest image (isAllowedImageSize, image/ImageLimits.h); any other size,
// or one that cannot be allocated, throws std::bad_alloc. No factory returns null.

// Zero-filled RGB image; stride = width * 3 rounded up to rowAlignment (a power of two). A bottom-up
// image keeps its rows in reverse order (firstRow at the last buffer row, negative stride).
std::unique_ptr<ImageBRGB> createImageBRGB(int32_t width, int32_t height, int32_t rowAlignment = 1, bool bottomUp = false);
// ARGB image with stride width * 4; zero-filled (transparent black) only when zeroFill is true.
std::unique_ptr<ImageBARGB> createImageBARGB(int32_t width, int32_t height, bool zeroFill);
// Zero-filled single-channel image; stride = width rounded up to 4.
std::unique_ptr<ImageBS> createImageBS(int32_t width, int32_t height);
// Zero-filled indexed image with a palette of zeros; stride = width rounded up to 4.
std::unique_ptr<ImageBI> createImageBI(int32_t width, int32_t height);

}
