// Reads arbitrary bytes as an IAR archive: every entry kind, the LZ blocks, the parts of delta and
// layered entries and the run-length checks must never crash, hang or over-allocate.
#include "image/IarReader.h"
#include "image/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int32_t index = 0; index < 4; ++index)
        ruvo::image::loadIarFromMemory(data, size, index, index % 2 == 0);
    return 0;
}
