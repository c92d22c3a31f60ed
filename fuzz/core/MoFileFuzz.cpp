// Reads arbitrary bytes as an MO catalog: validation, the charset of the header, the conversion of
// every message and a few lookups must never crash, hang or over-allocate.
#include "core/MoFile.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ruvo::core::MoFile file(data, size);
    if (file.defect())
        return 0;
    file.convertMessages();
    file.find("");
    file.find("Save");
    if (size > 40)
        file.find(std::string_view(reinterpret_cast<const char*>(data) + 28, 12));
    return 0;
}
