#pragma once

#include "ui/Forward.h"

#include <string>
#include <tuple>
#include <vector>

namespace ruvo::qiv {

// type name, "#" id, "." class; an empty part matches anything.
struct SimpleSelector {
    std::string typeName;
    std::string id;
    std::string styleClass;

    bool operator==(const SimpleSelector&) const = default;
};

enum class SelectorCombinator {
    Child = 0,      // ">"
    Descendant = 1, // blank space
};

// (ids, classes, types): compared lexicographically, ids first.
using Specificity = std::tuple<int, int, int>;

// Simple selectors in source order, the last one being the styled widget itself; combinator i sits
// between simple selectors i and i + 1.
class Selector {
public:
    // Appends only when there are as many combinators as simple selectors (or both lists are empty).
    void addSimpleSelector(SimpleSelector simple);
    // Appends only when there is exactly one more simple selector than combinators.
    void addCombinator(SelectorCombinator combinator);

    const std::vector<SimpleSelector>& simpleSelectors() const { return m_simple; }
    const std::vector<SelectorCombinator>& combinators() const { return m_combinators; }

    Specificity specificity() const;
    // Whether the selector applies to widget (see the matching rules in Selector.cpp).
    bool matches(const Styleable* widget) const;

private:
    std::vector<SimpleSelector> m_simple;
    std::vector<SelectorCombinator> m_combinators;
};

}
