/*
 * Keeps the sheet's rules in a multimap keyed by specificity and answers every lookup by walking
 * it backwards, so the most specific rule is tried first and, among equals, the one added last.
 * findProperty matches selectors and searches values in one pass. collectMatchingRules does the
 * matching once, so findPropertyInRules and the rule-list getters can then look up many names
 * without running selectors again. The typed getters are non-template entry points over the
 * header's templates.
 */
#include "ui/StyleRuleStore.h"

namespace ruvo::qiv {

namespace {

// Returned by reference when nothing is found, so it has to outlive every caller; a
// namespace-scope constant does.
const StyleValue s_emptyValue;

const StyleValue* findInRule(const StyleRule& rule, const std::string& name)
{
    auto it = rule.properties.find(name);
    // A value that is present but empty counts as absent, so the search moves on to rules of lower
    // precedence instead of stopping there.
    if (it == rule.properties.end() || it->second.empty())
        return nullptr;
    return &it->second;
}

}

StyleRuleStore& StyleRuleStore::instance()
{
    // Built once, on the first call, and shared by every later caller.
    static StyleRuleStore s_store;
    return s_store;
}

void StyleRuleStore::clear()
{
    m_rules.clear();
}

// The selector and properties are copied into the store, so the caller's objects may go away
// afterwards.
void StyleRuleStore::addRule(const Selector& selector, const PropertyMap& properties)
{
    // A multimap inserts behind the equal keys already present.
    m_rules.emplace(selector.specificity(), StyleRule { selector, properties });
}

const StyleValue& StyleRuleStore::findProperty(const Styleable* widget, const std::string& name) const
{
    // A multimap keeps keys ascending and equal keys in insertion order, so walking from rbegin
    // gives precedence order: rules added with specificities 1, 3, 3 are visited as the second 3,
    // the first 3, then the 1.
    for (auto it = m_rules.rbegin(); it != m_rules.rend(); ++it) {
        if (!it->second.selector.matches(widget))
            continue;
        // A matching rule that lacks the name does not end the search; the next matching rule is
        // tried.
        if (const StyleValue* value = findInRule(it->second, name))
            return *value;
    }
    // An empty value makes every typed getter return its fallback.
    return s_emptyValue;
}

StyleRuleList StyleRuleStore::collectMatchingRules(const Styleable* widget) const
{
    StyleRuleList rules;
    for (auto it = m_rules.rbegin(); it != m_rules.rend(); ++it) {
        // These pointers address multimap nodes, which later inserts leave in place and clear
        // destroys.
        if (it->second.selector.matches(widget))
            rules.push_back(&it->second);
    }
    return rules;
}

std::vector<const StyleRule*> StyleRuleStore::rules() const
{
    std::vector<const StyleRule*> rules;
    // Store order, ascending, unlike the precedence order the lookups use.
    rules.reserve(m_rules.size());
    for (const auto& entry : m_rules)
        rules.push_back(&entry.second);
    return rules;
}

const StyleValue& findPropertyInRules(const StyleRuleList& rules, const std::string& name)
{
    // Does no matching of its own and takes the first hit, so rules must already be in precedence
    // order, as collectMatchingRules returns them.
    for (const StyleRule* rule : rules) {
        if (const StyleValue* value = findInRule(*rule, name))
            return *value;
    }
    return s_emptyValue;
}

LayoutProperty getStyleLayoutProperty(const Styleable* widget, const std::string& name, const LayoutProperty& fallback)
{
    return getStyleProperty(widget, name, fallback);
}

LayoutProperty getStyleLayoutProperty(const StyleRuleList& rules, const std::string& name, const LayoutProperty& fallback)
{
    return getStyleProperty(rules, name, fallback);
}

int32_t getStyleIntProperty(const Styleable* widget, const std::string& name, int32_t fallback)
{
    return getStyleProperty(widget, name, fallback);
}

int32_t getStyleIntProperty(const StyleRuleList& rules, const std::string& name, int32_t fallback)
{
    return getStyleProperty(rules, name, fallback);
}

std::string getStyleStringProperty(const Styleable* widget, const std::string& name, const std::string& fallback)
{
    return getStyleProperty(widget, name, fallback);
}

std::string getStyleStringProperty(const StyleRuleList& rules, const std::string& name, const std::string& fallback)
{
    return getStyleProperty(rules, name, fallback);
}

Insets getStyleInsetsProperty(const Styleable* widget, const std::string& name, const Insets& fallback)
{
    return getStyleProperty(widget, name, fallback);
}

Insets getStyleInsetsProperty(const StyleRuleList& rules, const std::string& name, const Insets& fallback)
{
    return getStyleProperty(rules, name, fallback);
}

}
