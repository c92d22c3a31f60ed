#include "platform/ProgramResources.h"
#include "ui/StyleRuleStore.h"
#include "ui/lsty/ParseError.h"
#include "ui/lsty/ParserObjectFactory.h"
#include "ui/lsty/StyleSheetParser.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace ruvo::qiv;

namespace {

std::string_view defaultSheet()
{
    auto bytes = ruvo::platform::findProgramResource("LSTY", "ID_LSTY_DEFAULT_STYLE");
    return { reinterpret_cast<const char*>(bytes.data()), bytes.size() };
}

}

TEST(DefaultStyleSheetTest, IsAsciiText)
{
    for (char c : defaultSheet())
        ASSERT_TRUE(static_cast<unsigned char>(c) < 0x80 && (c >= 0x20 || c == '\n' || c == '\t'));
}

namespace {

// Accepts every typed object, to check the sheet's syntax apart from the creators.
class AnyObjectFactory final : public lsty::ParserObjectFactory {
public:
    bool createObject(const std::string&, const PropertyMap& properties, StyleValue& out) override
    {
        out = StyleValue(std::make_shared<PropertyMap>(properties));
        return true;
    }
};

}

TEST(DefaultStyleSheetTest, SyntaxIsValid)
{
    StyleRuleStore store;
    AnyObjectFactory factory;
    lsty::ParseResult result;
    EXPECT_TRUE(lsty::parseStyleSheet(&result, defaultSheet(), store, factory))
        << result.message << " at line " << result.line << ", column " << result.column;
}
