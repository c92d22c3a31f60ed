// Reads arbitrary bytes as a row of saved code positions against a fixed scenario of two sections.
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "fuzz/scenario/CodePositionScenario.h"
#include "scenario/CodePosition.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const tyr::VyrReader& reader = tyr::fuzz::codeposition::scenario();
    ruvo::io::MemoryInputStream in(data, data + size);
    try {
        while (in.remaining())
            tyr::readCodePosition(in, reader);
    } catch (const ruvo::io::IOException&) {
    }
    return 0;
}
