/*
 * Checks the style sheet stored as a program resource. It must parse with the kit's object factory
 * into more than 90 rules, and it must give the kit's widget types the expected view, layout and
 * renderer objects. It must hold only printable ASCII plus newline and tab, and its syntax must be
 * valid even under a factory that accepts any type name. Each test loads the sheet through
 * defaultSheet and parses it into its own local StyleRuleStore, so no rules pass from one test to
 * the next.
 */
#include "platform/ProgramResources.h"
#include "tests/support/ui/FakeStyleable.h"
#include "ui/ButtonView.h"
#include "ui/EditBoxView.h"
#include "ui/Layout.h"
#include "ui/SliderViewBase.h"
#include "ui/StyleRuleStore.h"
#include "ui/TextRenderer.h"
#include "ui/StyleSheetObjectFactory.h"
#include "ui/lsty/ParseError.h"
#include "ui/lsty/ParserObjectFactory.h"
#include "ui/lsty/StyleSheetParser.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace ruvo::qiv;

namespace {

// Reinterprets the resource's bytes as characters; the returned view points at the memory
// bytes.data() refers to and copies nothing.
std::string_view defaultSheet()
{
    auto bytes = ruvo::platform::findProgramResource("LSTY", "ID_LSTY_DEFAULT_STYLE");
    return { reinterpret_cast<const char*>(bytes.data()), bytes.size() };
}

}

// The factory refuses unknown type names, so a clean parse also shows that every typed object
// the sheet names is known to it.
TEST(DefaultStyleSheetTest, ParsesWithTheKitsFactory)
{
    std::string_view sheet = defaultSheet();
    // Stops before parsing if the resource yields no bytes, so such a failure shows up here rather
    // than as a low rule count.
    ASSERT_FALSE(sheet.empty());
    StyleRuleStore store;
    StyleSheetObjectFactory factory(nullptr);
    lsty::ParseResult result;
    // On failure the streamed message carries the parser's error text with its line and column.
    EXPECT_TRUE(lsty::parseStyleSheet(&result, sheet, store, factory))
        << result.message << " at line " << result.line << ", column " << result.column;
    // A clean parse alone is not enough: the store must also hold more than 90 rules.
    EXPECT_GT(store.size(), 90u);
}

TEST(DefaultStyleSheetTest, StylesTheKitsWidgets)
{
    using ruvo::qiv::test::FakeStyleable;
    StyleRuleStore store;
    StyleSheetObjectFactory factory(nullptr);
    // Parses without an error record, since only success matters here.
    ASSERT_TRUE(lsty::parseStyleSheet(nullptr, defaultSheet(), store, factory));
    // Looks up one property for a fake widget in the parsed store; each check below asks which
    // alternative the returned StyleValue holds.
    auto object = [&](const FakeStyleable& widget, const char* name) -> const StyleValue& { return store.findProperty(&widget, name); };

    EXPECT_TRUE(object(FakeStyleable("PushButton", "", ""), "view").holds<std::shared_ptr<ButtonView>>());
    EXPECT_TRUE(object(FakeStyleable("EditBox", "", ""), "view").holds<std::shared_ptr<EditBoxView>>());
    EXPECT_TRUE(object(FakeStyleable("Slider", "", ""), "view").holds<std::shared_ptr<SliderViewBase>>());
    FakeStyleable scrollbar("Scrollbar", "", "-qiv-listbox-vscroll");
    EXPECT_TRUE(object(scrollbar, "layout").holds<std::shared_ptr<Layout>>());
    // The vertical track is built with a pointer to the scrollbar, and its view must be a vertical
    // SliderViewBase; the horizontal track below is built without one and must not be vertical.
    FakeStyleable track("ScrollTrack", "", "-qiv-v-scrollbar-track", &scrollbar);
    // get returns a pointer to the held alternative, so both that pointer and the shared_ptr it
    // points at must be set.
    auto view = object(track, "view").get<std::shared_ptr<SliderViewBase>>();
    ASSERT_TRUE(view && *view);
    EXPECT_TRUE((*view)->isVertical());
    FakeStyleable htrack("ScrollTrack", "", "-qiv-h-scrollbar-track");
    EXPECT_FALSE((*object(htrack, "view").get<std::shared_ptr<SliderViewBase>>())->isVertical());

    // The slider tip's top offset must be a Pixels LayoutProperty of -20.
    const LayoutProperty* top = object(FakeStyleable("SliderTip", "", ""), "top").get<LayoutProperty>();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->kind, LayoutProperty::Pixels);
    EXPECT_EQ(top->value, -20);
    // The text colour also comes back as a LayoutProperty, whose value holds the packed colour
    // 0xff606060.
    const LayoutProperty* color = object(FakeStyleable("SliderTip", "", ""), "text-color").get<LayoutProperty>();
    ASSERT_TRUE(color);
    EXPECT_EQ(static_cast<uint32_t>(color->value), 0xff606060u);

    // The font mapper's entries share the renderer objects that the widgets use.
    auto entry = object(FakeStyleable("QivVirtualFontMapperEntry", "vfont-font", ""), "text-renderer")
                     .get<std::shared_ptr<TextRenderer>>();
    auto label = object(FakeStyleable("TextLabel", "", ""), "text-renderer").get<std::shared_ptr<TextRenderer>>();
    ASSERT_TRUE(entry && label);
    // Equal raw pointers show that a single renderer object is shared, not two equal copies.
    EXPECT_EQ(entry->get(), label->get());
    // The other mapper entries only need to resolve to some renderer.
    for (const char* id : { "vfont-font-thin", "vfont-font-small", "vfont-header-font" })
        EXPECT_TRUE(object(FakeStyleable("QivVirtualFontMapperEntry", id, ""), "text-renderer")
                        .holds<std::shared_ptr<TextRenderer>>())
            << id;
}

TEST(DefaultStyleSheetTest, IsAsciiText)
{
    // Each byte must be below 0x80 and either printable or a newline or tab; a carriage return or
    // any other control byte fails.
    for (char c : defaultSheet())
        ASSERT_TRUE(static_cast<unsigned char>(c) < 0x80 && (c >= 0x20 || c == '\n' || c == '\t'));
}

namespace {

// Accepts every typed object, to check the sheet's syntax apart from the creators.
class AnyObjectFactory final : public lsty::ParserObjectFactory {
public:
    // Ignores the type name and wraps a copy of the parsed properties in a StyleValue, so the
    // parser gets an object back for any name.
    bool createObject(const std::string&, const PropertyMap& properties, StyleValue& out) override
    {
        out = StyleValue(std::make_shared<PropertyMap>(properties));
        return true;
    }
};

}

// If ParsesWithTheKitsFactory fails but this test passes, the fault lies in the type names the
// sheet uses and not in its syntax.
TEST(DefaultStyleSheetTest, SyntaxIsValid)
{
    StyleRuleStore store;
    AnyObjectFactory factory;
    lsty::ParseResult result;
    EXPECT_TRUE(lsty::parseStyleSheet(&result, defaultSheet(), store, factory))
        << result.message << " at line " << result.line << ", column " << result.column;
}
