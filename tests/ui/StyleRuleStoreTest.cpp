/*
 * Tests selectors and the rule store that resolves style properties for widgets. Selectors are
 * built directly from simple selectors and combinators. They are checked for their (id, class,
 * type) specificity and matched against fake widgets linked through parent pointers. The store
 * tests add rules out of order and check that each property comes from the most specific matching
 * rule, with the later of two equal rules winning. They also check that the typed getters return
 * the default when the winning value has another type.
 */
#include "tests/support/ui/FakeStyleable.h"
#include "ui/StyleRuleStore.h"

#include <gtest/gtest.h>

using namespace ruvo::qiv;
using ruvo::qiv::test::FakeStyleable;

namespace {

// The arguments are type, id and class, in that order; an empty part is not checked when matching.
SimpleSelector simple(std::string type, std::string id = {}, std::string cls = {})
{
    return { std::move(type), std::move(id), std::move(cls) };
}

// Builds a selector from alternating simple selectors and combinators.
Selector chain(std::initializer_list<SimpleSelector> simples, std::initializer_list<SelectorCombinator> combinators = {})
{
    // Needs exactly one combinator fewer than simple selectors, since each simple selector after
    // the first takes the next combinator.
    Selector selector;
    auto combinator = combinators.begin();
    for (const SimpleSelector& s : simples) {
        if (!selector.simpleSelectors().empty())
            selector.addCombinator(*combinator++);
        selector.addSimpleSelector(s);
    }
    return selector;
}

PropertyMap props(std::initializer_list<std::pair<const char*, int>> values)
{
    // Each value is stored as a Number layout property.
    PropertyMap map;
    for (const auto& [name, value] : values)
        map[name] = StyleValue(LayoutProperty { LayoutProperty::Number, value });
    return map;
}

int number(const StyleRuleStore& store, const Styleable* widget, const char* name)
{
    // Returns -1 when no matching rule has the name or the winning value is not a layout property.
    const LayoutProperty* value = store.findProperty(widget, name).get<LayoutProperty>();
    return value ? value->value : -1;
}

constexpr auto Child = SelectorCombinator::Child;
constexpr auto Descendant = SelectorCombinator::Descendant;

TEST(Selector, SpecificityCountsIdsClassesAndTypes)
{
    // Specificity counts ids, classes and types, in that order: two types and one id give (1, 0,
    // 2).
    EXPECT_EQ(chain({ simple("Frame"), simple("Panel", "header") }, { Child }).specificity(), (Specificity { 1, 0, 2 }));
    EXPECT_EQ(chain({ simple("", "a", "b"), simple("", "", "c") }, { Descendant }).specificity(), (Specificity { 1, 2, 0 }));
    EXPECT_EQ(Selector().specificity(), (Specificity { 0, 0, 0 }));
}

TEST(Selector, KeepsOneCombinatorFewerThanSimpleSelectors)
{
    // A combinator with no simple selector before it is dropped.
    Selector selector;
    selector.addCombinator(Child);
    EXPECT_TRUE(selector.combinators().empty());
    selector.addSimpleSelector(simple("A"));
    // A second simple selector with no combinator between them is dropped, and so is a second
    // combinator in a row.
    selector.addSimpleSelector(simple("B"));
    EXPECT_EQ(selector.simpleSelectors().size(), 1u);
    selector.addCombinator(Child);
    selector.addCombinator(Child);
    EXPECT_EQ(selector.combinators().size(), 1u);
}

TEST(Selector, MatchesAlongTheParentChain)
{
    FakeStyleable frame("Frame", "main", "tyr-config");
    FakeStyleable panel("Panel", "header", "", &frame);
    FakeStyleable button("PushButton", "ok", "tyr-config-button", &panel);
    FakeStyleable orphan("PushButton", "", "");

    struct Case {
        Selector selector;
        const Styleable* widget;
        bool expected;
    };
    // An empty selector matches any widget but not a null one, and type names are case-sensitive.
    // A class on an ancestor does not count for the widget. Child needs the direct parent and
    // Descendant any ancestor, and a widget without a parent fails any two-part selector.
    const Case cases[] = {
        { Selector(), &button, true },
        { Selector(), nullptr, false },
        { chain({ simple("PushButton") }), &button, true },
        { chain({ simple("Button") }), &button, false },
        { chain({ simple("pushbutton") }), &button, false },
        { chain({ simple("PushButton", "ok", "tyr-config-button") }), &button, true },
        { chain({ simple("", "", "tyr-config") }), &button, false },
        { chain({ simple("Panel"), simple("PushButton") }, { Child }), &button, true },
        { chain({ simple("Frame"), simple("PushButton") }, { Child }), &button, false },
        { chain({ simple("Frame"), simple("PushButton") }, { Descendant }), &button, true },
        { chain({ simple("", "main"), simple("", "header"), simple("", "ok") }, { Child, Child }), &button, true },
        { chain({ simple("Frame"), simple("PushButton") }, { Descendant }), &orphan, false },
        { chain({ simple("Dialog"), simple("PushButton") }, { Descendant }), &button, false },
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].selector.matches(cases[i].widget), cases[i].expected) << "case " << i;
}

TEST(Selector, DescendantStepTakesTheNearestMatchingAncestor)
{
    // A > B C against C in an inner B, whose parent is an outer B inside an A: the inner B is
    // taken, its parent is not an A, and the selector fails.
    FakeStyleable a("A", "", "");
    FakeStyleable outer("B", "", "", &a);
    FakeStyleable inner("B", "", "", &outer);
    FakeStyleable c("C", "", "", &inner);
    EXPECT_FALSE(chain({ simple("A"), simple("B"), simple("C") }, { Child, Descendant }).matches(&c));
    EXPECT_TRUE(chain({ simple("A"), simple("B"), simple("C") }, { Descendant, Descendant }).matches(&c));
}

TEST(StyleRuleStore, PrecedenceBySpecificityThenOrder)
{
    FakeStyleable frame("Frame", "", "");
    FakeStyleable header("Panel", "header", "bar", &frame);
    StyleRuleStore store;
    // The matching specificities are (1,0,2), (1,0,1), three rules of (0,1,1) and one of (0,1,0);
    // the Label rule does not match.
    store.addRule(chain({ simple("Frame"), simple("Panel", "header") }, { Child }), props({ { "a", 1 } }));
    store.addRule(chain({ simple("Panel", "header") }), props({ { "a", 2 }, { "b", 2 } }));
    store.addRule(chain({ simple("Panel", "", "bar"), }), props({ { "b", 3 }, { "c", 3 }, { "d", 3 } }));
    store.addRule(chain({ simple("", "", "bar") }), props({ { "c", 4 }, { "d", 4 } }));
    store.addRule(chain({ simple("Panel", "", "bar") }), props({ { "c", 5 } }));
    store.addRule(chain({ simple("Frame"), simple("", "", "bar") }, { Descendant }), props({ { "e", 6 } }));
    store.addRule(chain({ simple("Label") }), props({ { "e", 7 } }));

    EXPECT_EQ(number(store, &header, "a"), 1); // (1,0,2) beats (1,0,1) wherever it stands
    EXPECT_EQ(number(store, &header, "b"), 2); // an id beats classes and types
    EXPECT_EQ(number(store, &header, "c"), 5); // the later of two equal rules
    EXPECT_EQ(number(store, &header, "d"), 3); // the earlier one where the later lacks the name
    EXPECT_EQ(number(store, &header, "e"), 6);
    EXPECT_EQ(number(store, &header, "missing"), -1);
    EXPECT_TRUE(store.findProperty(&header, "missing").empty());

    // The six matching rules come from highest precedence down, so a lookup in the list finds the
    // same winners as the store. The lowest rule, class-only with c = 4, is last.
    StyleRuleList rules = store.collectMatchingRules(&header);
    ASSERT_EQ(rules.size(), 6u);
    EXPECT_EQ(getStyleLayoutProperty(rules, "a", {}).value, 1);
    EXPECT_EQ(getStyleLayoutProperty(rules, "c", {}).value, 5);
    EXPECT_EQ(rules.back()->properties.count("c"), 1u);
    EXPECT_EQ(rules.back()->properties.at("c").get<LayoutProperty>()->value, 4);

    store.clear();
    EXPECT_EQ(store.size(), 0u);
    EXPECT_TRUE(store.findProperty(&header, "a").empty());
}

TEST(StyleRuleStore, TypedGettersWantTheExactType)
{
    struct Shape { };
    FakeStyleable button("PushButton", "ok", "");
    // Uses the shared store instance that the typed getters read, so it is cleared both before and
    // after.
    StyleRuleStore& store = StyleRuleStore::instance();
    store.clear();
    EXPECT_EQ(getStyleIntProperty(&button, "icon-src", 7), 7);

    auto shape = std::make_shared<Shape>();
    store.addRule(chain({ simple("PushButton") }),
        { { "view", StyleValue(shape) }, { "icon-src", StyleValue(int32_t(12)) }, { "text", StyleValue(std::string("x")) },
          { "insets", StyleValue(Insets { 1, 2, 3, 4 }) }, { "width", StyleValue(LayoutProperty { 1, 40 }) } });
    EXPECT_EQ(getStyleObjectProperty<Shape>(&button, "view"), shape);
    EXPECT_EQ(getStyleIntProperty(&button, "icon-src", 7), 12);
    EXPECT_EQ(getStyleStringProperty(&button, "text", "d"), "x");
    EXPECT_EQ(getStyleInsetsProperty(&button, "insets", {}), (Insets { 1, 2, 3, 4 }));
    EXPECT_EQ(getStyleLayoutProperty(&button, "width", {}), (LayoutProperty { 1, 40 }));
    // A LayoutProperty value is not an int32_t, so the int getter returns the default, and the
    // layout getter likewise ignores an int32_t value.
    EXPECT_EQ(getStyleIntProperty(&button, "width", 7), 7);
    EXPECT_EQ(getStyleLayoutProperty(&button, "icon-src", { 3, 0 }), (LayoutProperty { 3, 0 }));

    // A more specific rule with a value of another type hides the less specific one.
    store.addRule(chain({ simple("PushButton", "ok") }), props({ { "view", 5 } }));
    // The lookup stops at the most specific rule with the name. Its Number is not a Shape, and
    // there is no fallback to the less specific rule, so the result is null.
    EXPECT_EQ(getStyleObjectProperty<Shape>(&button, "view"), nullptr);
    store.clear();
}

}
