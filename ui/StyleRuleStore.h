#pragma once

#include "ui/Selector.h"
#include "ui/StyleValue.h"

#include <map>
#include <memory>
#include <vector>

namespace ruvo::qiv {

struct StyleRule {
    Selector selector;
    PropertyMap properties;
};

// Rules in precedence order: the most specific first, among equals the one added last first.
using StyleRuleList = std::vector<const StyleRule*>;

// The style rules of the loaded sheet, kept by ascending specificity. Lookups take the value of the
// most specific matching rule; among rules of equal specificity the one added last wins.
class StyleRuleStore {
public:
    // The program's one store, created on first use.
    static StyleRuleStore& instance();

    void clear();
    // Copies the rule in behind every rule of equal specificity.
    void addRule(const Selector& selector, const PropertyMap& properties);

    // The first non-empty value of name among the rules matching widget; an empty value when none.
    const StyleValue& findProperty(const Styleable* widget, const std::string& name) const;
    // The rules matching widget in precedence order; valid until the next clear.
    StyleRuleList collectMatchingRules(const Styleable* widget) const;

    size_t size() const { return m_rules.size(); }
    // Every rule in store order: ascending specificity, equals in the order they were added.
    std::vector<const StyleRule*> rules() const;

private:
    std::multimap<Specificity, StyleRule> m_rules;
};

// The first non-empty value of name in rules (given in precedence order), else an empty value.
const StyleValue& findPropertyInRules(const StyleRuleList& rules, const std::string& name);

// Typed getters: a copy of the found value when it holds exactly type T, else fallback. A value of
// another type gives the fallback; rules of lower precedence are not consulted then.
template<typename T>
T getStyleProperty(const StyleValue& value, const T& fallback)
{
    const T* held = value.get<T>();
    return held ? *held : fallback;
}

template<typename T>
T getStyleProperty(const Styleable* widget, const std::string& name, const T& fallback)
{
    return getStyleProperty(StyleRuleStore::instance().findProperty(widget, name), fallback);
}

template<typename T>
T getStyleProperty(const StyleRuleList& rules, const std::string& name, const T& fallback)
{
    return getStyleProperty(findPropertyInRules(rules, name), fallback);
}

LayoutProperty getStyleLayoutProperty(const Styleable* widget, const std::string& name, const LayoutProperty& fallback);
LayoutProperty getStyleLayoutProperty(const StyleRuleList& rules, const std::string& name, const LayoutProperty& fallback);
int32_t getStyleIntProperty(const Styleable* widget, const std::string& name, int32_t fallback);
int32_t getStyleIntProperty(const StyleRuleList& rules, const std::string& name, int32_t fallback);
std::string getStyleStringProperty(const Styleable* widget, const std::string& name, const std::string& fallback);
std::string getStyleStringProperty(const StyleRuleList& rules, const std::string& name, const std::string& fallback);
Insets getStyleInsetsProperty(const Styleable* widget, const std::string& name, const Insets& fallback);
Insets getStyleInsetsProperty(const StyleRuleList& rules, const std::string& name, const Insets& fallback);

// The shared layouts, shapes, views and text renderers: getStyleObjectProperty<Shape>(widget, name, fallback).
template<typename T>
std::shared_ptr<T> getStyleObjectProperty(const Styleable* widget, const std::string& name, const std::shared_ptr<T>& fallback = {})
{
    return getStyleProperty<std::shared_ptr<T>>(widget, name, fallback);
}

template<typename T>
std::shared_ptr<T> getStyleObjectProperty(const StyleRuleList& rules, const std::string& name, const std::shared_ptr<T>& fallback = {})
{
    return getStyleProperty<std::shared_ptr<T>>(rules, name, fallback);
}

}
