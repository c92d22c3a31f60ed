#include "app/settings/SettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Reads arbitrary bytes as a settings file; whatever reads must write back to a file that reads
// to the same values and formats to the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ruvo::util::SettingsValueTable table;
    if (!ruvo::util::parseSettingsFile(std::string_view(reinterpret_cast<const char*>(data), size), table))
        return 0;
    std::string file = ruvo::util::formatSettingsFile(table);
    ruvo::util::SettingsValueTable back;
    if (!ruvo::util::parseSettingsFile(file, back) || !(back == table) || ruvo::util::formatSettingsFile(back) != file)
        std::abort();
    return 0;
}
