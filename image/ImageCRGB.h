#pragma once

#include "image/Image.h"

#include <cstddef>

namespace ruvo::image {

// Run-length image of opaque runs: a table of height u32 row offsets, then per row a u16 run
// count and runs of (u16 skip, u16 count, count pixels of B, G, R). Skipped pixels are transparent.
// Drawn only as a blit source.
class ImageCRGB : public Image {
public:
    // data holds dataSize bytes of run-length data; every row offset and run must lie inside them,
    // otherwise the constructor throws io::IOFormatException.
    ImageCRGB(ImageMemoryPtr& holder, uint8_t* data, size_t dataSize, int32_t width, int32_t height, int32_t originX,
        int32_t originY);

    PixelFormat format() const override;
    size_t dataSize() const { return m_dataSize; }

private:
    size_t m_dataSize;
};

}
