#pragma once

#include "ui/StyleValue.h"
#include "ui/lsty/Lexer.h"
#include "ui/lsty/ParseError.h"

#include <map>
#include <string_view>
#include <vector>

namespace ruvo::io {
class InputStream;
}

namespace ruvo::qiv {
class Selector;
class StyleRuleStore;
}

namespace ruvo::qiv::lsty {

class ParserObjectFactory;

// Reads one style sheet, adding its rules to a store in source order and asking a factory for its
// typed objects. Blocks scope constants; every rule is global. Used once per parse.
class StyleSheetParser {
public:
    // Blocks and typed objects nested deeper than this end the parse with "syntax error.".
    static constexpr int MaxNesting = 128;

    StyleSheetParser(io::InputStream& source, StyleRuleStore& store, ParserObjectFactory& factory);

    // Parses the whole source; throws ParseError at the first problem.
    void parse();

private:
    using ConstantScope = std::map<std::string, StyleValue>;

    const Token& peek();
    Token consume();
    void skip();
    [[noreturn]] void fail(const std::string& message, const Token& at);
    [[noreturn]] void syntaxError(const Token& at);

    void enterNesting(const Token& at);
    void parseBlock(const Token& opener);
    void parseConstantDefinition(const std::string& name);
    void parseRule(const Token& first, bool ruleFlag);
    void parseSelector(Selector& selector, const Token& first, bool ruleFlag);
    void parseCompound(Selector& selector, const Token& first, bool typeOnly);
    void parsePropertyBlock(PropertyMap& properties);
    void parseProperty(PropertyMap& properties);
    StyleValue parseValue();
    StyleValue parseTypedObject(const std::string& typeName);
    StyleValue parseConstantReference(const std::string& name);
    StyleValue parseLiteral();
    StyleValue parseNumberWithUnit(int32_t number);
    int32_t parseHexIdentifier(const Token& identifier);

    Lexer m_lexer;
    Token m_current;
    bool m_hasCurrent { false };
    int m_depth { 0 };
    int m_nesting { 0 };
    std::vector<ConstantScope> m_scopes;
    StyleRuleStore& m_store;
    ParserObjectFactory& m_factory;
};

// Parses the sheet into store (which is not cleared first). False on the first error, whose message
// and position go into result when it is given; the rules parsed before the error stay in the store.
bool parseStyleSheet(ParseResult* result, io::InputStream& source, StyleRuleStore& store, ParserObjectFactory& factory);
bool parseStyleSheet(ParseResult* result, std::string_view bytes, StyleRuleStore& store, ParserObjectFactory& factory);

}
