#pragma once

#include "image/Image.h"

#include <cstddef>

namespace ruvo::image {

// Run-length image: a table of height u32 row offsets, then per row a u16 run count and runs,
// each a u16 header (bits 0-13 length L; bit 15 pixel data follow; bit 14 the pixels have 4 bytes
// B, G, R, A and blend by alpha, else 3 bytes B, G, R and are opaque) and its L pixels if any.
// Drawn only as a blit source.
class ImageCARGB : public Image {
public:
    // data holds dataSize bytes of run-length data; every row offset and run must lie inside them,
    // otherwise the constructor throws io::IOFormatException.
    ImageCARGB(ImageMemoryPtr& holder, uint8_t* data, size_t dataSize, int32_t width, int32_t height, int32_t originX,
        int32_t originY);

    PixelFormat format() const override;
    size_t dataSize() const { return m_dataSize; }

private:
    size_t m_dataSize;
};

}
