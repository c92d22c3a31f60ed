/*
 * Checks how the style sheet object factory turns parsed property blocks into typed style values.
 * The typed property readers each accept only their own kind of value and otherwise return the
 * caller's default. Insets and ImageId objects are built from their sub-properties, with an
 * optional name translator for image names. Unknown types and incomplete composite shapes fail
 * parsing with one fixed message, and composite shapes are refused past a nesting limit. A last
 * test checks that image loading goes through whichever loader is installed globally.
 */
#include "ui/ImageLoader.h"
#include "ui/StringImageIdTranslator.h"
#include "ui/StyleRuleStore.h"
#include "ui/StyleSheetObjectFactory.h"
#include "ui/lsty/PropertyReaders.h"
#include "ui/lsty/StyleSheetParser.h"

#include "image/ImageFactories.h"

#include <gtest/gtest.h>

using namespace ruvo::qiv;
using namespace ruvo::qiv::lsty;

namespace {

// Maps only "button.png" to id 42; every other name gives -1, the value used for an unknown image.
class NameTranslator final : public StringImageIdTranslator {
public:
    int32_t translate(const std::string& name) override { return name == "button.png" ? 42 : -1; }
};

// Parses "v: <value>;" in a rule and returns the value.
class FactoryTest : public ::testing::Test {
protected:
    // Parses the value into a fresh store with its own factory. A parse failure is reported
    // through the expectation with the parser's message. If the sheet did not yield exactly one
    // rule, an empty StyleValue is returned.
    StyleValue valueOf(const std::string& value, StringImageIdTranslator* translator = nullptr)
    {
        StyleRuleStore store;
        StyleSheetObjectFactory factory(translator);
        std::string sheet = "A { v: " + value + "; }";
        EXPECT_TRUE(parseStyleSheet(&m_result, sheet, store, factory)) << sheet << ": " << m_result.message;
        if (store.size() != 1)
            return {};
        return store.rules()[0]->properties.at("v");
    }

    // Holds the last parse result so that a failing check can print its message.
    ParseResult m_result;
};

TEST_F(FactoryTest, ReadersTakeOnlyTheirKindOfValue)
{
    PropertyMap p;
    p["px"] = StyleValue(LayoutProperty { LayoutProperty::Pixels, 7 });
    p["pct"] = StyleValue(LayoutProperty { LayoutProperty::Percent, 50 });
    p["num"] = StyleValue(LayoutProperty { LayoutProperty::Number, -3 });
    p["text"] = StyleValue(std::string("abc"));
    p["box-top"] = StyleValue(LayoutProperty { LayoutProperty::Pixels, 9 });
    p["box-left"] = StyleValue(LayoutProperty { LayoutProperty::Percent, 9 });
    p["whole"] = StyleValue(Insets { 1, 2, 3, 4 });

    // Lengths accept Pixels and plain Number values; a Percent or a string gives the default.
    EXPECT_EQ(getLengthProperty(p, "px", 1), 7);
    EXPECT_EQ(getLengthProperty(p, "num", 1), -3);
    EXPECT_EQ(getLengthProperty(p, "pct", 1), 1);
    EXPECT_EQ(getLengthProperty(p, "text", 1), 1);
    // getIntProperty takes only Number values, so a Pixels value gives the default 400.
    EXPECT_EQ(getIntProperty(p, "px", 400), 400);
    EXPECT_EQ(getIntProperty(p, "num", 400), -3);
    // Any nonzero number reads as true, and a missing name gives the default.
    EXPECT_TRUE(getBoolProperty(p, "num", false));
    EXPECT_TRUE(getBoolProperty(p, "missing", true));
    // A negative number is read as its 32-bit unsigned pattern: -3 becomes 0xFFFFFFFD.
    EXPECT_EQ(getColorProperty(p, "num", 0), 0xFFFFFFFDu);
    EXPECT_EQ(getStringProperty(p, "text", "d"), "abc");
    EXPECT_EQ(getStringProperty(p, "num", "d"), "d");
    EXPECT_EQ(getBoxProperty(p, "whole", {}), (Insets { 1, 2, 3, 4 }));
    // With no "box" value, each "box-" side value replaces one side of the default. box-top
    // (Pixels 9) replaces the second field. box-left, a Percent, is ignored, so the first field
    // stays 5.
    EXPECT_EQ(getBoxProperty(p, "box", { 5, 6, 7, 8 }), (Insets { 5, 9, 7, 8 }));
    EXPECT_EQ(getShapeProperty(p, "num"), nullptr);

    NameTranslator translator;
    // A Number is used as the image id directly. A Pixels value is not translated, and a string
    // without a translator gives -1.
    EXPECT_EQ(getImageIdProperty(p, "num", nullptr), -3);
    EXPECT_EQ(getImageIdProperty(p, "px", &translator), -1);
    EXPECT_EQ(getImageIdProperty(p, "text", nullptr), -1);
    EXPECT_EQ(getImageIdProperty(p, "missing", &translator), -1);
}

TEST_F(FactoryTest, InsetsAndImageIds)
{
    // "size" sets all four sides and "l" then overrides the first. In the second case "t" sets the
    // second side and the Percent "b" is ignored, leaving the other sides at 0.
    EXPECT_EQ(*valueOf("Insets { size: 4px; l: 10; }").get<Insets>(), (Insets { 10, 4, 4, 4 }));
    EXPECT_EQ(*valueOf("Insets { t: 2px; b: 50%; }").get<Insets>(), (Insets { 0, 2, 0, 0 }));

    NameTranslator translator;
    EXPECT_EQ(*valueOf("ImageId { name: 12; }").get<int32_t>(), 12);
    // A string name resolves through the translator only when one is given; an unknown name, no
    // translator or no name at all give -1.
    EXPECT_EQ(*valueOf("ImageId { name: \"button.png\"; }", &translator).get<int32_t>(), 42);
    EXPECT_EQ(*valueOf("ImageId { name: \"other.png\"; }", &translator).get<int32_t>(), -1);
    EXPECT_EQ(*valueOf("ImageId { name: \"button.png\"; }").get<int32_t>(), -1);
    EXPECT_EQ(*valueOf("ImageId { }").get<int32_t>(), -1);
}

TEST_F(FactoryTest, UnknownTypesAndMissingPartsFailWithTheCreationMessage)
{
    struct Case {
        const char* sheet;
        const char* type;
    };
    // The cases are an unknown type, a known type name in the wrong case, a composite shape
    // missing its bottom shape, and one whose bottom shape is a number rather than a shape.
    const Case cases[] = {
        { "A { v: Frame { }; }", "Frame" },
        { "A { v: filledrectshape { }; }", "filledrectshape" },
        { "A { v: CompositeShape { top-shape: FilledRectShape { }; }; }", "CompositeShape" },
        { "A { v: CompositeShape { top-shape: FilledRectShape { }; bottom-shape: 5; }; }", "CompositeShape" },
    };
    for (const Case& c : cases) {
        StyleRuleStore store;
        StyleSheetObjectFactory factory(nullptr);
        EXPECT_FALSE(parseStyleSheet(&m_result, c.sheet, store, factory)) << c.sheet;
        EXPECT_EQ(m_result.message, std::string("Cannot create a type '") + c.type
                + "' object. Undefined type name or invalid creation properties.") << c.sheet;
    }
}

TEST_F(FactoryTest, CompositeShapesHaveANestingLimit)
{
    // Builds constants from s0 up to the limit, each composite using the previous one as both
    // halves, so the last one is nested MaxShapeNesting deep. s0 is on the sheet's first line, so
    // the refused last composite is on line MaxShapeNesting + 1.
    std::string sheet = "s0 = FilledRectShape { };\n";
    for (int i = 1; i <= StyleSheetObjectFactory::MaxShapeNesting; ++i) {
        const std::string shape = std::to_string(i), below = std::to_string(i - 1);
        sheet += "s" + shape + " = CompositeShape { bottom-shape: s" + below + "; top-shape: s" + below + "; };\n";
    }
    StyleRuleStore store;
    StyleSheetObjectFactory factory(nullptr);
    EXPECT_FALSE(parseStyleSheet(&m_result, sheet, store, factory));
    EXPECT_EQ(m_result.line, StyleSheetObjectFactory::MaxShapeNesting + 1);
    EXPECT_NE(m_result.message.find("CompositeShape"), std::string::npos);
}

class FakeLoader final : public ImageLoader {
public:
    // Counts every call and makes a 2 × 2 image only for id 3.
    std::shared_ptr<ruvo::image::Image> load(int32_t id) override
    {
        ++calls;
        if (id != 3)
            return nullptr;
        return std::shared_ptr<ruvo::image::Image>(ruvo::image::createImageBARGB(2, 2, true));
    }
    int calls { 0 };
};

TEST(ImageLoaderHolder, LoadsThroughTheInstalledLoader)
{
    // The loader is process-wide, so it is cleared first; with no loader installed, loadImage
    // returns null.
    setImageLoader(nullptr);
    EXPECT_EQ(loadImage(3), nullptr);
    auto loader = std::make_shared<FakeLoader>();
    setImageLoader(loader);
    EXPECT_NE(loadImage(3), nullptr);
    EXPECT_EQ(loadImage(4), nullptr);
    EXPECT_EQ(loadImage(-1), nullptr);
    // Only the requests for ids 3 and 4 reach the loader; the one for -1 returns null without
    // calling it.
    EXPECT_EQ(loader->calls, 2);
    // Clearing the loader keeps this fake out of later tests.
    setImageLoader(nullptr);
}

}
