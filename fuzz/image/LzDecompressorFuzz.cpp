// Decodes arbitrary bytes as an LZ block. The first two bytes choose the output capacity, so that
// both running out of output and running out of input are reached.
#include "image/LzDecompressor.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    size_t capacity = (size_t { data[0] } | size_t { data[1] } << 8) * 4;
    std::vector<uint8_t> output(capacity);
    ruvo::image::LzResult result = ruvo::image::decompressLz(data + 2, size - 2, output.data(), output.size());
    if (result.produced > capacity || result.consumed > size - 2)
        std::abort();
    return 0;
}
