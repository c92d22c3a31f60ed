#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "scenario/RandomGenerator.h"
#include "scenario/ResourceReadCheckList.h"
#include "scenario/VyrReader.h"
#include "scenario/WaitCmdExecutor.h"

#include <cstddef>
#include <cstdint>

// The saved blocks of the random generator, the resource read-check list and a running wait:
// bad data must raise IOFormatException and never crash or allocate past the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        ruvo::io::MemoryInputStream in(data, data + size);
        tyr::RandomGenerator generator;
        try {
            generator.load(in);
            for (int i = 0; i < 700; ++i)
                generator.next();
        } catch (const ruvo::io::IOException&) {
        }
    }
    {
        ruvo::io::MemoryInputStream in(data, data + size);
        tyr::VyrReader reader;
        tyr::ResourceReadCheckList list(reader);
        try {
            list.load(in);
        } catch (const ruvo::io::IOException&) {
        }
    }
    {
        ruvo::io::MemoryInputStream in(data, data + size);
        tyr::WaitCmdExecutor wait(nullptr);
        try {
            wait.restoreState(in, 0x3c, nullptr, nullptr, true);
        } catch (const ruvo::io::IOException&) {
        }
        wait.abort();
    }
    return 0;
}
