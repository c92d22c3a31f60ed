// The number parsers of the calculation commands, over a VM string's bytes: a parse that succeeds
// must give the number that its own decimal form parses to.
#include "scenario/CalcCmdExecutor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    int32_t integer = 0;
    if (tyr::parseDecimalInt(bytes, integer)) {
        int32_t again = 0;
        if (!tyr::parseDecimalInt(std::to_string(integer), again) || again != integer)
            std::abort();
    }
    double real = 0;
    if (tyr::parseDecimalReal(bytes, real) && (std::isnormal(real) || real == 0)) {
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", real);
        double again = 0;
        if (!tyr::parseDecimalReal(text, again) || again != real)
            std::abort();
    }
    return 0;
}
