#include "platform/FontFamilyList.h"
#include "tests/support/core/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ruvo::platform;

namespace {

constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

// A fontconfig configuration over four DejaVu faces (linked into a folder of their own, so the
// machine's other fonts stay out): two of "DejaVu Sans", "DejaVu Sans Mono" and "DejaVu Serif".
class FontFamilyListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* file : { "DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSerif.ttf" }) {
            std::string source = std::string(kDejaVuFolder) + "/" + file;
            ASSERT_TRUE(std::filesystem::exists(source)) << "fonts-dejavu-core is missing: " << source;
            std::filesystem::create_symlink(source, fonts.file(file));
        }
        tyr::testsupport::writeWholeFile(config.file("fonts.conf"),
            "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
            "  <dir>" + fonts.path() + "</dir>\n"
            "  <cachedir>" + config.file("cache") + "</cachedir>\n"
            "</fontconfig>\n");
    }

    std::vector<std::u16string> list(const std::string& language, bool fixedOnly, bool variableOnly)
    {
        FontFamilyQuery query;
        query.language = language;
        query.fixedPitchOnly = fixedOnly;
        query.variablePitchOnly = variableOnly;
        return listFontFamilies(query, config.file("fonts.conf"));
    }

    tyr::testsupport::TempDir fonts;
    tyr::testsupport::TempDir config;
};

}

TEST_F(FontFamilyListTest, FamiliesByPitchSortedOnce)
{
    using List = std::vector<std::u16string>;
    EXPECT_EQ(list("", false, false), (List { u"DejaVu Sans", u"DejaVu Sans Mono", u"DejaVu Serif" }));
    EXPECT_EQ(list("en", true, false), (List { u"DejaVu Sans Mono" }));
    EXPECT_EQ(list("en", false, true), (List { u"DejaVu Sans", u"DejaVu Serif" }));
    EXPECT_TRUE(list("en", true, true).empty());
    // No DejaVu face covers Japanese.
    EXPECT_TRUE(list("ja", false, false).empty());
}

TEST_F(FontFamilyListTest, NamesOfAFamilyAreFoundByAnyOfThem)
{
    using List = std::vector<std::u16string>;
    const std::string file = config.file("fonts.conf");
    EXPECT_EQ(fontFamilyNames(u"DejaVu Sans", file), List { u"DejaVu Sans" });
    // Fontconfig compares family names regardless of case and blanks.
    EXPECT_EQ(fontFamilyNames(u"dejavusansmono", file), List { u"DejaVu Sans Mono" });
    EXPECT_TRUE(fontFamilyNames(u"IPAGothic", file).empty());
    EXPECT_TRUE(fontFamilyNames(u"", file).empty());
}

// The IPA faces are named in English and in Japanese: either name finds both, in any language.
TEST(FontFamilyNames, AFaceNamedInTwoLanguagesIsFoundByEither)
{
    if (!std::filesystem::exists("/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"))
        GTEST_SKIP() << "IPA fonts are not installed";
    const std::vector<std::u16string> both { u"IPA P\u30B4\u30B7\u30C3\u30AF", u"IPAPGothic" }; // IPA Pゴシック
    EXPECT_EQ(fontFamilyNames(u"IPAPGothic"), both);
    EXPECT_EQ(fontFamilyNames(both[0]), both);
}

TEST(FontLanguageTest, CodePages)
{
    EXPECT_EQ(fontLanguageForCodePage(932), "ja");
    EXPECT_EQ(fontLanguageForCodePage(950), "zh-tw");
    EXPECT_EQ(fontLanguageForCodePage(1252), "en");
    EXPECT_EQ(fontLanguageForCodePage(65001), "ja");
}
