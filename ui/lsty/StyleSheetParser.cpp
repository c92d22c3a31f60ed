/*
 * Parses a style sheet by recursive descent over the lexer's tokens, with one token of look-ahead
 * held by peek and released by consume. parse reads the whole input as the outermost block; a
 * block holds nested blocks, constant definitions and rules. Each rule goes to the rule store as
 * soon as it is read, so rules before an error stay stored. A value is a literal, a typed object
 * built by the factory, or a constant looked up through a stack of scopes, one per block. Errors
 * throw ParseError with a token's position, which parseStyleSheet turns into false and a filled
 * ParseResult.
 */
#include "ui/lsty/StyleSheetParser.h"

#include "core/MemoryInputStream.h"
#include "ui/StyleRuleStore.h"
#include "ui/lsty/ParserObjectFactory.h"

namespace ruvo::qiv::lsty {

namespace {

bool startsCompound(const Token& token)
{
    return token.kind == Token::Identifier || token.isPunctuation('#') || token.isPunctuation('.');
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}

StyleSheetParser::StyleSheetParser(io::InputStream& source, StyleRuleStore& store, ParserObjectFactory& factory)
    : m_lexer(source)
    , m_store(store)
    , m_factory(factory)
{
}

void StyleSheetParser::parse()
{
    Token start = peek();
    parseBlock(start);
}

const Token& StyleSheetParser::peek()
{
    if (!m_hasCurrent) {
        m_current = m_lexer.next();
        m_hasCurrent = true;
    }
    return m_current;
}

Token StyleSheetParser::consume()
{
    peek();
    m_hasCurrent = false;
    // The token is moved out, so a reference taken from peek must not be read after consume;
    // callers copy a token into a local before going on.
    return std::move(m_current);
}

void StyleSheetParser::skip()
{
    // Blank space is allowed only where skip is called; elsewhere tokens must touch, as "#" or "."
    // and the name after it do in a selector.
    while (peek().kind == Token::Blank || peek().kind == Token::Comment)
        consume();
}

void StyleSheetParser::fail(const std::string& message, const Token& at)
{
    throw ParseError(message, at.column, at.line);
}

void StyleSheetParser::syntaxError(const Token& at)
{
    fail("syntax error.", at);
}

// Blocks and typed objects recurse; a sheet nested beyond the limit is refused rather than
// allowed to exhaust the stack.
void StyleSheetParser::enterNesting(const Token& at)
{
    // Each nested block and each typed object's property block holds one level while it is read;
    // at MaxNesting the error throws before the count rises.
    if (m_nesting >= MaxNesting)
        syntaxError(at);
    ++m_nesting;
}

// A block: "{" blocks, constant definitions and rules up to "}" (or the end of input for the sheet
// itself, which is the block at depth 1). Each block has its own constant scope.
void StyleSheetParser::parseBlock(const Token& opener)
{
    enterNesting(opener);
    ++m_depth;
    m_scopes.emplace_back();
    for (;;) {
        skip();
        const Token& token = peek();
        if (token.isPunctuation('{')) {
            Token open = consume();
            parseBlock(open);
        } else if (token.kind == Token::Identifier) {
            // Blank space after a leading name is remembered. If no "=" follows, the rule's first
            // compound takes no attached parts, so "Button .big" reads as a Button with a
            // descendant of class big, while "Button.big" is one compound. Without blank space,
            // "name=value" is still a constant.
            Token first = consume();
            bool ruleFlag = false;
            if (peek().kind == Token::Blank) {
                skip();
                ruleFlag = true;
            }
            if (peek().isPunctuation('='))
                parseConstantDefinition(first.text);
            else
                parseRule(first, ruleFlag);
        } else if (token.isPunctuation('.') || token.isPunctuation('#')) {
            Token first = consume();
            parseRule(first, false);
        } else if (token.isPunctuation('}') && m_depth > 1) {
            consume();
            break;
        } else if (token.kind == Token::End && m_depth == 1) {
            break;
        } else {
            syntaxError(token);
        }
    }
    m_scopes.pop_back();
    --m_depth;
    --m_nesting;
}

void StyleSheetParser::parseConstantDefinition(const std::string& name)
{
    if (!peek().isPunctuation('='))
        syntaxError(peek());
    consume();
    skip();
    // The value is read before the name is entered, so in a nested block "a = a;" copies the
    // enclosing block's a. A second definition in the same block fails, while an inner block may
    // shadow an outer name.
    StyleValue value = parseValue();
    ConstantScope& scope = m_scopes.back();
    if (scope.count(name))
        fail("Duplicate constant symbol '" + name + "'.", peek());
    scope.emplace(name, std::move(value));
    skip();
    if (!peek().isPunctuation(';'))
        syntaxError(peek());
    consume();
}

void StyleSheetParser::parseRule(const Token& first, bool ruleFlag)
{
    Selector selector;
    parseSelector(selector, first, ruleFlag);
    PropertyMap properties;
    parsePropertyBlock(properties);
    m_store.addRule(selector, properties);
}

// Compounds joined by ">" (child) or blank space (descendant), up to the "{" of the property block.
void StyleSheetParser::parseSelector(Selector& selector, const Token& first, bool ruleFlag)
{
    parseCompound(selector, first, ruleFlag);
    for (;;) {
        skip();
        const Token& token = peek();
        if (token.isPunctuation('{'))
            return;
        if (token.isPunctuation('+'))
            fail("Unsupported selector '+' detected.", token);
        if (token.isPunctuation('>')) {
            consume();
            skip();
            if (!startsCompound(peek()))
                syntaxError(peek());
            Token next = consume();
            selector.addCombinator(SelectorCombinator::Child);
            parseCompound(selector, next, false);
        } else if (startsCompound(token)) {
            // Blank space, already skipped, before a token that can begin a compound joins the two
            // as descendant: "Dialog Button".
            Token next = consume();
            selector.addCombinator(SelectorCombinator::Descendant);
            parseCompound(selector, next, false);
        } else {
            syntaxError(token);
        }
    }
}

// One simple selector: a type name, "#id" or ".class", followed directly by up to two attached
// "#id" or ".class" parts. A third attached part starts the next compound.
void StyleSheetParser::parseCompound(Selector& selector, const Token& first, bool typeOnly)
{
    SimpleSelector simple;
    if (first.kind == Token::Identifier) {
        simple.typeName = first.text;
    } else {
        // "#" and "." need the name directly after them; "# ok" fails on the blank token.
        if (peek().kind != Token::Identifier)
            syntaxError(peek());
        Token name = consume();
        (first.isPunctuation('#') ? simple.id : simple.styleClass) = name.text;
    }
    // With a type name first, one "#id" and one ".class" can attach: "Button#ok.big". A second
    // part of the same kind fails as a duplicate, so when the compound begins with "#" or "." only
    // one more part, of the other kind, can attach.
    for (int attached = 0; attached < 2 && !typeOnly; ++attached) {
        const Token& token = peek();
        if (!token.isPunctuation('#') && !token.isPunctuation('.'))
            break;
        bool isId = token.isPunctuation('#');
        consume();
        if (peek().kind != Token::Identifier)
            syntaxError(peek());
        Token name = consume();
        std::string& part = isId ? simple.id : simple.styleClass;
        if (!part.empty())
            fail(isId ? "Duplicate ID selector." : "Duplicate class selector.", name);
        part = name.text;
    }
    if (simple.typeName.empty() && simple.id.empty() && simple.styleClass.empty())
        syntaxError(first);
    selector.addSimpleSelector(std::move(simple));
}

void StyleSheetParser::parsePropertyBlock(PropertyMap& properties)
{
    if (!peek().isPunctuation('{'))
        syntaxError(peek());
    consume();
    properties.clear();
    for (;;) {
        skip();
        if (peek().isPunctuation('}'))
            break;
        parseProperty(properties);
    }
    consume();
}

// name ":" value ";" — a later property of the same name replaces the earlier one.
void StyleSheetParser::parseProperty(PropertyMap& properties)
{
    if (peek().kind != Token::Identifier)
        syntaxError(peek());
    Token name = consume();
    skip();
    if (!peek().isPunctuation(':'))
        syntaxError(peek());
    consume();
    skip();
    StyleValue value = parseValue();
    skip();
    if (!peek().isPunctuation(';'))
        syntaxError(peek());
    consume();
    properties[name.text] = std::move(value);
}

StyleValue StyleSheetParser::parseValue()
{
    const Token& token = peek();
    switch (token.kind) {
    case Token::Integer:
    case Token::String:
    case Token::Auto:
    case Token::None:
    case Token::Position:
        return parseLiteral();
    case Token::Punctuation:
        if (token.isPunctuation('#'))
            return parseLiteral();
        break;
    case Token::Identifier: {
        Token name = consume();
        skip();
        // An identifier in value position is a typed object when "{" follows and a constant
        // reference when ";" follows, with blank space allowed between; any other token after the
        // name fails.
        if (peek().isPunctuation('{'))
            return parseTypedObject(name.text);
        if (peek().isPunctuation(';'))
            return parseConstantReference(name.text);
        syntaxError(peek());
    }
    default:
        break;
    }
    // fail always throws, so no path leaves without a value.
    syntaxError(token);
}

StyleValue StyleSheetParser::parseTypedObject(const std::string& typeName)
{
    enterNesting(peek());
    PropertyMap properties;
    parsePropertyBlock(properties);
    // The level is released once the block is read, before the factory runs; a factory failure is
    // reported at the token after the closing "}".
    --m_nesting;
    StyleValue object;
    if (!m_factory.createObject(typeName, properties, object))
        fail("Cannot create a type '" + typeName + "' object. Undefined type name or invalid creation properties.", peek());
    return object;
}

// The innermost definition wins; the ";" is left for the enclosing statement.
StyleValue StyleSheetParser::parseConstantReference(const std::string& name)
{
    for (auto scope = m_scopes.rbegin(); scope != m_scopes.rend(); ++scope) {
        auto it = scope->find(name);
        if (it != scope->end())
            return it->second;
    }
    fail("Undefined constant symbol '" + name + "'.", peek());
}

StyleValue StyleSheetParser::parseLiteral()
{
    Token token = consume();
    switch (token.kind) {
    case Token::Integer:
        return parseNumberWithUnit(token.value);
    case Token::String:
        return StyleValue(std::move(token.text));
    case Token::Auto:
        return StyleValue(LayoutProperty { LayoutProperty::Auto, 0 });
    case Token::None:
        return StyleValue(LayoutProperty { LayoutProperty::None, 0 });
    case Token::Position:
        return StyleValue(LayoutProperty { LayoutProperty::Position, token.value });
    default:
        break;
    }
    if (!token.isPunctuation('#'))
        syntaxError(token);
    // "#" followed directly by a name: a colour that begins with a letter, such as #ffffffff.
    if (peek().kind != Token::Identifier)
        syntaxError(peek());
    Token identifier = consume();
    // "#-ff" also comes here: the lexer reads "-ff" as one identifier, and parseHexIdentifier
    // negates it to -255.
    return parseNumberWithUnit(parseHexIdentifier(identifier));
}

// A unit may follow after blank space: "%" gives percent, "px" pixels, anything else a plain number.
StyleValue StyleSheetParser::parseNumberWithUnit(int32_t number)
{
    // "10px" and "10 px" both give pixels, because the lexer ended the integer at the "p". An
    // identifier other than "px" is left in place, where the ";" check after the value fails on
    // it.
    skip();
    if (peek().isPunctuation('%')) {
        consume();
        return StyleValue(LayoutProperty { LayoutProperty::Percent, number });
    }
    if (peek().kind == Token::Identifier && peek().text == "px") {
        consume();
        return StyleValue(LayoutProperty { LayoutProperty::Pixels, number });
    }
    return StyleValue(LayoutProperty { LayoutProperty::Number, number });
}

// An optional "-" and hexadecimal digits that fit in 32 bits; "-" negates modulo 2^32.
int32_t StyleSheetParser::parseHexIdentifier(const Token& identifier)
{
    const std::string& text = identifier.text;
    bool negate = !text.empty() && text[0] == '-';
    size_t first = negate ? 1 : 0;
    uint64_t value = 0;
    // A lone "-" has no digits and is invalid.
    bool valid = first < text.size();
    for (size_t i = first; valid && i < text.size(); ++i) {
        int digit = hexDigitValue(text[i]);
        value = value * 16 + static_cast<uint64_t>(digit);
        // The range is checked after each digit, so leading zeros pass but a ninth significant
        // digit fails: "#ffffffff" gives 0xFFFFFFFF, read as -1, while "#fffffffff" fails. A byte
        // outside 0-9, a-f and A-F, as in "#fg", also fails.
        valid = digit >= 0 && value <= 0xFFFFFFFFu;
    }
    if (!valid)
        fail("Cannot convert '" + text + "' to hexadecimal number.", identifier);
    uint32_t bits = static_cast<uint32_t>(value);
    if (negate)
        bits = 0u - bits;
    return static_cast<int32_t>(bits);
}

bool parseStyleSheet(ParseResult* result, io::InputStream& source, StyleRuleStore& store, ParserObjectFactory& factory)
{
    try {
        StyleSheetParser parser(source, store, factory);
        parser.parse();
        return true;
    } catch (const ParseError& error) {
        // result may be null, and then only the return value reports the failure; exceptions other
        // than ParseError are not caught here.
        if (result) {
            result->message = error.message();
            result->column = error.column();
            result->line = error.line();
        }
        return false;
    }
}

bool parseStyleSheet(ParseResult* result, std::string_view bytes, StyleRuleStore& store, ParserObjectFactory& factory)
{
    io::MemoryInputStream source(bytes.data(), bytes.data() + bytes.size());
    return parseStyleSheet(result, source, store, factory);
}

}
