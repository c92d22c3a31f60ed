#include "core/MemoryInputStream.h"
#include "ui/StyleRuleStore.h"
#include "ui/StyleSheetObjectFactory.h"
#include "ui/lsty/StyleSheetParser.h"

#include <cstddef>
#include <cstdint>

// Parses arbitrary bytes as a style sheet with the widget kit's own object factory.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ruvo::qiv::StyleRuleStore store;
    ruvo::qiv::StyleSheetObjectFactory factory(nullptr);
    ruvo::qiv::lsty::ParseResult result;
    ruvo::io::MemoryInputStream source(data, data + size);
    ruvo::qiv::lsty::parseStyleSheet(&result, source, store, factory);
    return 0;
}
