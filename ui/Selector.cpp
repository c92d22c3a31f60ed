/*
 * Matches style selectors against widgets and scores them so rules can be ordered. A selector is
 * built by alternating simple selectors and combinators; appends out of turn are dropped, so a
 * complete selector holds one more simple selector than combinators. matches tests the last simple
 * selector on the widget itself, then walks style parents leftward through the combinators.
 */
#include "ui/Selector.h"

#include "ui/Styleable.h"

namespace ruvo::qiv {

namespace {

bool simpleMatches(const SimpleSelector& simple, const Styleable& widget)
{
    // All three parts must agree, and an empty part accepts any value, so an all-empty simple
    // selector matches every widget.
    return (simple.typeName.empty() || simple.typeName == widget.styleTypeName())
        && (simple.id.empty() || simple.id == widget.styleId())
        && (simple.styleClass.empty() || simple.styleClass == widget.styleClass());
}

}

void Selector::addSimpleSelector(SimpleSelector simple)
{
    // Keeps the alternation: a simple selector may only follow a combinator or start the list.
    if (m_simple.size() == m_combinators.size())
        m_simple.push_back(std::move(simple));
}

void Selector::addCombinator(SelectorCombinator combinator)
{
    if (m_simple.size() == m_combinators.size() + 1)
        m_combinators.push_back(combinator);
}

Specificity Selector::specificity() const
{
    int ids = 0, classes = 0, types = 0;
    for (const SimpleSelector& simple : m_simple) {
        // Counts the non-empty parts. For example, Panel > Button.primary gives (0, 1, 2).
        ids += !simple.id.empty();
        classes += !simple.styleClass.empty();
        types += !simple.typeName.empty();
    }
    return { ids, classes, types };
}

// Walks from the subject towards the root. A descendant step takes the nearest matching ancestor;
// when a later step then fails, farther ancestors are not tried.
bool Selector::matches(const Styleable* widget) const
{
    if (!widget)
        return false;
    // An empty selector matches every non-null widget.
    if (m_simple.empty())
        return true;
    if (!simpleMatches(m_simple.back(), *widget))
        return false;
    // Equal counts mean the selector ends in a combinator, and such a selector matches nothing.
    if (m_simple.size() != m_combinators.size() + 1)
        return false;
    const Styleable* current = widget;
    // Goes from the last combinator to the first; combinator i joins simple selector i on its left
    // to the part already matched on its right.
    for (size_t i = m_combinators.size(); i-- > 0;) {
        const SimpleSelector& left = m_simple[i];
        if (m_combinators[i] == SelectorCombinator::Child) {
            current = current->styleParent();
            if (!current || !simpleMatches(left, *current))
                return false;
        } else {
            // Climbs until an ancestor matches; running past the root fails the whole match.
            do {
                current = current->styleParent();
                if (!current)
                    return false;
            } while (!simpleMatches(left, *current));
        }
    }
    return true;
}

}
