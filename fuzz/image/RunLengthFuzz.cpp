// Reads arbitrary bytes as run-length image data: the check at construction must reject every
// block whose offsets or runs leave the data, and blitting an accepted image from any position
// must stay inside the data and the destination.
#include "core/IOException.h"
#include "image/Blit.h"
#include "image/ImageCARGB.h"
#include "image/ImageCRGB.h"
#include "image/ImageFactories.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ruvo::image;
    if (size < 8)
        return 0;
    int32_t width = data[0] % 64;
    int32_t height = data[1] % 64;
    bool argb = data[2] & 1;
    int32_t sx = static_cast<int8_t>(data[3]);
    int32_t sy = static_cast<int8_t>(data[4]);
    int32_t opacity = data[5];
    ImageMemoryPtr holder;
    uint8_t* block = holder.allocate(size - 8);
    std::memcpy(block, data + 8, size - 8);
    std::unique_ptr<Image> source;
    try {
        if (argb)
            source = std::make_unique<ImageCARGB>(holder, block, size - 8, width, height, 0, 0);
        else
            source = std::make_unique<ImageCRGB>(holder, block, size - 8, width, height, 0, 0);
    } catch (const ruvo::io::IOFormatException&) {
        return 0;
    }
    auto target = createImageBRGB(48, 48, 4, false);
    blitAlpha(target.get(), source.get(), 0, 0, sx, sy, 64, 64, opacity);
    return 0;
}
