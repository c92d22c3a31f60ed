#include "ui/StyleRuleStore.h"
#include "ui/lsty/ParserObjectFactory.h"
#include "ui/lsty/StyleSheetParser.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace {

// Accepts "Obj" objects so that typed values and their sharing are exercised too.
class FuzzFactory final : public ruvo::qiv::lsty::ParserObjectFactory {
public:
    bool createObject(const std::string& typeName, const ruvo::qiv::PropertyMap& properties, ruvo::qiv::StyleValue& out) override
    {
        if (typeName != "Obj")
            return false;
        out = ruvo::qiv::StyleValue(std::make_shared<ruvo::qiv::PropertyMap>(properties));
        return true;
    }
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ruvo::qiv::StyleRuleStore store;
    FuzzFactory factory;
    ruvo::qiv::lsty::ParseResult result;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ruvo::qiv::lsty::parseStyleSheet(&result, bytes, store, factory);
    return 0;
}
