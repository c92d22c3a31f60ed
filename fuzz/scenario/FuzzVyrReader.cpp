#include "core/MemoryInputStream.h"
#include "scenario/VyrReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tyr::VyrReader reader;
    ruvo::io::MemoryInputStream stream(data, data + size);
    if (!reader.readStream(stream))
        return 0;
    // Touch what a loaded scenario offers to the rest of the engine.
    reader.sectionIndexOf(reader.codeLength() / 2);
    for (int i = 0; i < reader.getResourceCount(); ++i)
        reader.getResource(i);
    reader.getOptionString("Title", u"");
    return 0;
}
