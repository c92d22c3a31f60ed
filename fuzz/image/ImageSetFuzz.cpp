// Reads arbitrary bytes as an image set and as a single item: offsets, sizes, strides and
// run-length data must never lead outside the bytes given.
#include "image/Image.h"
#include "image/ImageSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (uint32_t index = 0; index < 3; ++index)
        ruvo::image::loadVgfFromMemory(data, size, index);
    ruvo::image::decodeVgfItem(data, size);
    return 0;
}
