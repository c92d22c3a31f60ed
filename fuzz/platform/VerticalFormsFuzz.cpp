// Reads arbitrary bytes as the GSUB table of a font: the vertical forms must come out without a
// crash, a hang or a read outside the bytes.
#include "platform/VerticalForms.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly size bytes, so that any read past the end is caught.
    std::vector<uint8_t> table(data, data + size);
    auto forms = ruvo::platform::readVerticalForms(table.data(), table.size());
    return forms.size() > 65536 ? 1 : 0;
}
