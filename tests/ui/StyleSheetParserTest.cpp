/*
 * Tests the style sheet parser against an in-memory rule store and a factory that builds only
 * "Obj" values. The parser reads rules, constant definitions and nested anonymous blocks, and it
 * adds each rule's selector and properties to the store. On failure it fills a ParseResult with a
 * message and a line and column counted from 1. The tests cover empty sheets, error messages and
 * positions, value units and number forms, constant scoping, and rules kept before an error. They
 * also cover duplicate properties, nesting limits and selector syntax.
 */
#include "tests/support/ui/FakeStyleable.h"
#include "ui/StyleRuleStore.h"
#include "ui/lsty/ParserObjectFactory.h"
#include "ui/lsty/StyleSheetParser.h"

#include <gtest/gtest.h>

using namespace ruvo::qiv;
using namespace ruvo::qiv::lsty;
using ruvo::qiv::test::FakeStyleable;

namespace {

// Makes "Obj" objects (their property maps); every other type name is refused.
class TestFactory final : public ParserObjectFactory {
public:
    // Each Obj value holds a shared copy of the properties it was built from, so tests can look
    // inside it and compare object identity.
    bool createObject(const std::string& typeName, const PropertyMap& properties, StyleValue& out) override
    {
        if (typeName != "Obj")
            return false;
        out = StyleValue(std::make_shared<PropertyMap>(properties));
        return true;
    }
};

class StyleSheetParserTest : public ::testing::Test {
protected:
    bool parse(std::string_view sheet) { return parseStyleSheet(&m_result, sheet, m_store, m_factory); }

    // Returns {-1, -1} when the name is missing or holds another type, a pair no assertion here
    // expects.
    LayoutProperty layout(const PropertyMap& properties, const char* name)
    {
        auto it = properties.find(name);
        if (it == properties.end() || !it->second.holds<LayoutProperty>())
            return { -1, -1 };
        return *it->second.get<LayoutProperty>();
    }

    StyleRuleStore m_store;
    TestFactory m_factory;
    ParseResult m_result;
};

TEST_F(StyleSheetParserTest, EmptySheetsParse)
{
    // Whitespace, comments, empty blocks and blocks holding only constants all parse without
    // adding rules.
    for (const char* sheet : { "", "  \r\n", "// only a comment", "{ }", "{ { } { x = 1; } }" }) {
        EXPECT_TRUE(parse(sheet)) << sheet << ": " << m_result.message;
        EXPECT_EQ(m_store.size(), 0u);
    }
}

TEST_F(StyleSheetParserTest, BrokenSheetsReportMessageAndPosition)
{
    struct Case {
        const char* sheet;
        const char* message;
        int line;
        int column;
    };
    // A column points at the offending token, or just past the end for an unterminated sheet such
    // as "A {". An integer too large for 32 bits, a fraction and a space after '#' are syntax
    // errors, while bad or too many hex digits fail conversion. A constant is usable only after
    // its definition and only inside the block that defines it.
    const Case cases[] = {
        { "}", "syntax error.", 1, 1 },
        { "A {", "syntax error.", 1, 4 },
        { "{ A { } ", "syntax error.", 1, 9 },
        { "A { w: 12345678901; }", "syntax error.", 1, 8 },
        { "A { w: 1.5px; }", "syntax error.", 1, 9 },
        { "A { w 1px; }", "syntax error.", 1, 7 },
        { "A { w: 1px }", "syntax error.", 1, 12 },
        { "A { w: -#zz; }", "syntax error.", 1, 8 },
        { "A { 5: 1; }", "syntax error.", 1, 5 },
        { "A > { }", "syntax error.", 1, 5 },
        { "A , B { }", "syntax error.", 1, 3 },
        { ". a { }", "syntax error.", 1, 2 },
        { "A# a { }", "syntax error.", 1, 3 },
        { "A { c: # ff0000; }", "syntax error.", 1, 9 },
        { "A { c: #12 #ab; }", "syntax error.", 1, 12 },
        { "x = ;", "syntax error.", 1, 5 },
        { "x = 1 y", "syntax error.", 1, 7 },
        { "A { v: y 1; }", "syntax error.", 1, 10 },
        { "A { s: \"abc\n\"; }", "syntax error.", 1, 8 },
        { "A {\r\n  w: 1px;\r\n  h: @bad;\r\n}", "syntax error.", 3, 6 },
        { "A + B { }", "Unsupported selector '+' detected.", 1, 3 },
        { "A#a#b { }", "Duplicate ID selector.", 1, 5 },
        { "#a.b#c { }", "Duplicate ID selector.", 1, 6 },
        { "A.a.b { }", "Duplicate class selector.", 1, 5 },
        { "x = 1; x = 2;", "Duplicate constant symbol 'x'.", 1, 13 },
        { "A { c: x; } x = 1;", "Undefined constant symbol 'x'.", 1, 9 },
        { "{ x = 1; } A { c: x; }", "Undefined constant symbol 'x'.", 1, 20 },
        { "A { v: Foo { }; }", "Cannot create a type 'Foo' object. Undefined type name or invalid creation properties.", 1, 15 },
        { "A { c: #ffzz00; }", "Cannot convert 'ffzz00' to hexadecimal number.", 1, 9 },
        { "A { c: #fffffffff; }", "Cannot convert 'fffffffff' to hexadecimal number.", 1, 9 },
        { "A { c: #f_f; }", "Cannot convert 'f_f' to hexadecimal number.", 1, 9 },
    };
    for (const Case& c : cases) {
        // The result is reset before each case, so no field is left over from the previous one.
        m_result = {};
        EXPECT_FALSE(parse(c.sheet)) << c.sheet;
        EXPECT_EQ(m_result.message, c.message) << c.sheet;
        EXPECT_EQ(m_result.line, c.line) << c.sheet;
        EXPECT_EQ(m_result.column, c.column) << c.sheet;
    }
}

TEST_F(StyleSheetParserTest, ValuesAndUnits)
{
    const char* sheet =
        "A {\n"
        "  px: -20px; spaced: 20 px; pct: 50%; num: 7; colour: #00000000; letters: #c0484848;\n"
        "  neg: #-ff; wrap: 4294967295; hexneg: -#10 %; auto: @auto; none: @none;\n"
        "  abs: @position-absolute; rel: @position-relative; text: \"\x82\xA0 b\"; px: 3px;\n"
        "}\n";
    ASSERT_TRUE(parse(sheet)) << m_result.message << " " << m_result.line << ":" << m_result.column;
    FakeStyleable a("A", "", "");
    const auto& p = m_store.collectMatchingRules(&a).at(0)->properties;
    // The second px declaration, 3px, replaces the first one, -20px.
    EXPECT_EQ(layout(p, "px"), (LayoutProperty { LayoutProperty::Pixels, 3 }));
    // A space between the number and "px" still gives Pixels.
    EXPECT_EQ(layout(p, "spaced"), (LayoutProperty { LayoutProperty::Pixels, 20 }));
    EXPECT_EQ(layout(p, "pct"), (LayoutProperty { LayoutProperty::Percent, 50 }));
    EXPECT_EQ(layout(p, "num"), (LayoutProperty { LayoutProperty::Number, 7 }));
    EXPECT_EQ(layout(p, "colour"), (LayoutProperty { LayoutProperty::Number, 0 }));
    // Hex values are read as 32-bit patterns, so #c0484848 is stored as a negative int32_t.
    EXPECT_EQ(layout(p, "letters"), (LayoutProperty { LayoutProperty::Number, int32_t(0xc0484848u) }));
    // A minus sign before the hex digits negates them: #-ff is -255, and -#10 followed by a
    // percent sign is Percent -16.
    EXPECT_EQ(layout(p, "neg"), (LayoutProperty { LayoutProperty::Number, -255 }));
    // A decimal 4294967295 is accepted and stored as its 32-bit pattern, -1.
    EXPECT_EQ(layout(p, "wrap"), (LayoutProperty { LayoutProperty::Number, -1 }));
    EXPECT_EQ(layout(p, "hexneg"), (LayoutProperty { LayoutProperty::Percent, -16 }));
    EXPECT_EQ(layout(p, "auto"), (LayoutProperty { LayoutProperty::Auto, 0 }));
    EXPECT_EQ(layout(p, "none"), (LayoutProperty { LayoutProperty::None, 0 }));
    EXPECT_EQ(layout(p, "abs"), (LayoutProperty { LayoutProperty::Position, 1 }));
    EXPECT_EQ(layout(p, "rel"), (LayoutProperty { LayoutProperty::Position, 0 }));
    ASSERT_TRUE(p.at("text").holds<std::string>());
    // String bytes are stored as written, without conversion.
    EXPECT_EQ(*p.at("text").get<std::string>(), "\x82\xA0 b");
}

TEST_F(StyleSheetParserTest, ConstantsAreScopedByBlocks)
{
    const char* sheet =
        "size = 12px;\n"
        "font = Obj { face: \"sans-serif\"; size: size; };\n"
        "{\n"
        "  size = 14px;\n"
        "  Label .inner { width: size; text-renderer: font; }\n"
        "  { Label#deep { width: size; } }\n"
        "}\n"
        "Label.outer { width: size; text-renderer: font; }\n";
    ASSERT_TRUE(parse(sheet)) << m_result.message << " " << m_result.line << ":" << m_result.column;
    // size is 14 inside the block and 12 again after it; the font constant took size 12 when it
    // was defined, before the block.
    std::vector<const StyleRule*> rules = m_store.rules();
    ASSERT_EQ(rules.size(), 3u);
    // Store order: (0,1,1) rules in source order, then the id rule.
    EXPECT_EQ(layout(rules[0]->properties, "width"), (LayoutProperty { LayoutProperty::Pixels, 14 }));
    EXPECT_EQ(layout(rules[1]->properties, "width"), (LayoutProperty { LayoutProperty::Pixels, 12 }));
    EXPECT_EQ(layout(rules[2]->properties, "width"), (LayoutProperty { LayoutProperty::Pixels, 14 }));
    EXPECT_EQ(rules[2]->selector.simpleSelectors().at(0).id, "deep");

    // Both rules share the one object made for the constant.
    auto inner = rules[0]->properties.at("text-renderer").get<std::shared_ptr<PropertyMap>>();
    auto outer = rules[1]->properties.at("text-renderer").get<std::shared_ptr<PropertyMap>>();
    ASSERT_TRUE(inner && outer);
    // The constant's object is built once, so both rules hold the same map.
    EXPECT_EQ(inner->get(), outer->get());
    EXPECT_EQ((*inner)->at("size").get<LayoutProperty>()->value, 12);
    EXPECT_EQ(*(*inner)->at("face").get<std::string>(), "sans-serif");
}

TEST_F(StyleSheetParserTest, RulesBeforeAnErrorStayInTheStore)
{
    // The A and B rules are already in the store when the missing value at column 32 ends the
    // parse.
    EXPECT_FALSE(parse("A { w: 1; } B { w: 2; } C { w: ; }"));
    EXPECT_EQ(m_store.size(), 2u);
    EXPECT_EQ(m_result.column, 32);
    // A null result pointer is allowed, and failure is still returned.
    EXPECT_FALSE(parseStyleSheet(nullptr, "}", m_store, m_factory));
}

TEST_F(StyleSheetParserTest, ALaterPropertyOfTheSameNameReplacesTheEarlierOne)
{
    ASSERT_TRUE(parse("A { w: 1; h: 2; w: 3px; }"));
    const PropertyMap& p = m_store.rules().at(0)->properties;
    EXPECT_EQ(p.size(), 2u);
    EXPECT_EQ(layout(p, "w"), (LayoutProperty { LayoutProperty::Pixels, 3 }));
}

TEST_F(StyleSheetParserTest, NestingDeeperThanTheLimitIsASyntaxError)
{
    const int limit = StyleSheetParser::MaxNesting;
    // The sheet itself is the first level, so limit - 1 nested blocks still parse.
    std::string blocks = std::string(limit - 1, '{') + std::string(limit - 1, '}');
    EXPECT_TRUE(parse(blocks)) << m_result.message;
    std::string tooDeep = std::string(100000, '{');
    EXPECT_FALSE(parse(tooDeep));
    EXPECT_EQ(m_result.message, "syntax error.");
    // The limit-th opening brace, at column limit, is the one refused.
    EXPECT_EQ(m_result.column, limit);

    std::string objects = "A { v: ";
    for (int i = 0; i < 100000; ++i)
        objects += "Obj { v: ";
    EXPECT_FALSE(parse(objects));
    EXPECT_EQ(m_result.message, "syntax error.");
    // "A { v: " is 7 characters, so the first Obj starts at column 8 and its brace is 4 further
    // on. Each "Obj { v: " adds 9, so the reported column is the brace of the limit-th Obj.
    EXPECT_EQ(m_result.column, 8 + 4 + (limit - 1) * 9);
}

TEST_F(StyleSheetParserTest, SelectorsAndCompounds)
{
    struct Case {
        const char* selector;
        std::vector<SimpleSelector> simples;
        std::vector<SelectorCombinator> combinators;
    };
    using C = SelectorCombinator;
    // A space or a comment between compounds is a Descendant combinator, and '>' with or without
    // spaces or tabs around it is Child. A class name may begin with '-'.
    const Case cases[] = {
        { "Frame > Panel#header", { { "Frame", "", "" }, { "Panel", "header", "" } }, { C::Child } },
        { "Frame>Panel", { { "Frame", "", "" }, { "Panel", "", "" } }, { C::Child } },
        { "Label .x", { { "Label", "", "" }, { "", "", "x" } }, { C::Descendant } },
        { "Label.x", { { "Label", "", "x" } }, {} },
        { "#a.b", { { "", "a", "b" } }, {} },
        { ".-qiv-listbox-content", { { "", "", "-qiv-listbox-content" } }, {} },
        { "PushButton#x.y.z", { { "PushButton", "x", "y" }, { "", "", "z" } }, { C::Descendant } },
        { "PushButton#x.y .z", { { "PushButton", "x", "y" }, { "", "", "z" } }, { C::Descendant } },
        { "A // comment\n B\t>\tC", { { "A", "", "" }, { "B", "", "" }, { "C", "", "" } }, { C::Descendant, C::Child } },
    };
    for (const Case& c : cases) {
        // The store is emptied for each case, so the rule checked is the one just parsed.
        m_store.clear();
        std::string sheet = std::string(c.selector) + " { w: 1; }";
        ASSERT_TRUE(parse(sheet)) << sheet << ": " << m_result.message << " at " << m_result.column;
        ASSERT_EQ(m_store.size(), 1u);
        const Selector& parsed = m_store.rules().at(0)->selector;
        EXPECT_EQ(parsed.simpleSelectors(), c.simples) << sheet;
        EXPECT_EQ(parsed.combinators(), c.combinators) << sheet;
    }
}

}
