/*
 * Checks loadUIStyleSheet: an empty path loads the built-in sheet without a message, a file is
 * used when it parses, and a missing or unparsable file is reported in one message box before the
 * built-in sheet loads instead. The fixture swaps in a message-box handler that records each
 * caption and text, and puts the previous handler back when it is destroyed. Rules land in the
 * process-wide StyleRuleStore, which ruleCount reads. The last test covers
 * QivVyrStringImageIdTranslator, which turns a resource name into its id, and QivVyrImageLoader,
 * which loads an image resource by that id.
 */
#include "app/settings/StyleSheetLoader.h"

#include "app/settings/QivVyrImageLoader.h"
#include "app/settings/QivVyrStringImageIdTranslator.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "core/MessageCatalog.h"
#include "platform/MessageBox.h"
#include "scenario/ImageResource.h"
#include "scenario/VyrReader.h"
#include "tests/support/app/AppFixtures.h"
#include "tests/support/image/IarWriter.h"
#include "ui/ImageLoader.h"
#include "ui/KeyCommandMap.h"
#include "ui/StyleRuleStore.h"

#include <gtest/gtest.h>

#include <vector>

using tyr::testsupport::TempDir;
using tyr::testsupport::writeWholeFile;

namespace {

class StyleSheetLoaderTest : public ::testing::Test {
protected:
    StyleSheetLoaderTest()
    {
        // The handler captures this, so it must be replaced before the fixture is destroyed, which
        // the destructor does.
        previous = ruvo::platform::setMessageBoxHandler([this](const std::string& caption, const std::string& text) {
            captions.push_back(caption);
            boxes.push_back(text);
        });
    }
    ~StyleSheetLoaderTest() override { ruvo::platform::setMessageBoxHandler(previous); }

    static size_t ruleCount() { return ruvo::qiv::StyleRuleStore::instance().rules().size(); }

    TempDir dir;
    std::shared_ptr<tyr::VyrReader> reader = tyr::test::makeScenarioReader({});
    std::vector<std::string> captions;
    std::vector<std::string> boxes;
    ruvo::platform::MessageBoxHandler previous;
};

// Eleven good lines, then a rule without its closing brace on line 12.
std::string sheetWithErrorOnLine12()
{
    std::string sheet;
    for (int i = 1; i <= 11; ++i)
        sheet += "size" + std::to_string(i) + " = " + std::to_string(i) + "px;\n";
    sheet += "PushButton { width: 10px; ] \n";
    return sheet;
}

}

TEST_F(StyleSheetLoaderTest, NoPathLoadsTheBuiltInSheetSilentlyAndSetsUpTheKit)
{
    // Cleared first, so the test sees the loader that loadUIStyleSheet itself installs.
    ruvo::qiv::setImageLoader(nullptr);
    EXPECT_TRUE(tyr::loadUIStyleSheet(u"", reader));
    EXPECT_TRUE(boxes.empty());
    size_t builtIn = ruleCount();
    EXPECT_GT(builtIn, 10u);
    EXPECT_NE(std::dynamic_pointer_cast<tyr::QivVyrImageLoader>(ruvo::qiv::ImageLoaderHolder::instance().loader()), nullptr);
    EXPECT_FALSE(ruvo::qiv::KeyCommandMap::getDefault().findStrokes(u"Basic.Enter") == nullptr);

    // A second load replaces the rules instead of adding to them.
    EXPECT_TRUE(tyr::loadUIStyleSheet(u"", reader));
    EXPECT_EQ(ruleCount(), builtIn);
}

TEST_F(StyleSheetLoaderTest, FileIsUsedWhenItParses)
{
    // A file with one rule gives a rule count of 1, so the built-in rules are replaced, not kept.
    writeWholeFile(dir.file("mine.lsty"), "PushButton { width: 10px; }\n");
    EXPECT_TRUE(tyr::loadUIStyleSheet(dir.wideFile("mine.lsty"), reader));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ruleCount(), 1u);
}

TEST_F(StyleSheetLoaderTest, MissingFileIsReportedThenTheBuiltInSheetLoads)
{
    // The result is still true, because the fallback to the built-in sheet counts as success.
    EXPECT_TRUE(tyr::loadUIStyleSheet(dir.wideFile("missing.lsty"), reader));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(captions[0], "Failed to read the QivantUI Style Sheet.");
    EXPECT_EQ(boxes[0], "Cannot open the lsty file. '" + dir.file("missing.lsty") + "'");
    EXPECT_GT(ruleCount(), 10u);
}

TEST_F(StyleSheetLoaderTest, MissingFileIsToldInThePlayersLanguage)
{
    // Selecting a catalog changes the language of the caption and text; the file name is still
    // inserted as it is.
    ASSERT_TRUE(ruvo::core::loadMessageCatalog("TYR5_WITH_ALBUM", "ID_GMO_"));
    ruvo::core::selectMessageCatalog("TYR5_WITH_ALBUM");
    EXPECT_TRUE(tyr::loadUIStyleSheet(dir.wideFile("missing.lsty"), reader));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(captions[0], "QivantUI スタイルシートを読み込めませんでした");
    EXPECT_EQ(boxes[0], "スタイルシートファイルを開けません。'" + dir.file("missing.lsty") + "'");
}

TEST_F(StyleSheetLoaderTest, ParseErrorReportsLineAndColumnThenTheBuiltInSheetLoads)
{
    writeWholeFile(dir.file("broken.lsty"), sheetWithErrorOnLine12());
    EXPECT_TRUE(tyr::loadUIStyleSheet(dir.wideFile("broken.lsty"), reader));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(captions[0], "Failed to read the QivantUI Style Sheet.");
    EXPECT_EQ(boxes[0].rfind("Lsty parse error.\n", 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find("\nline   : 12\ncolumn : 27\n"), std::string::npos) << boxes[0];
    EXPECT_GT(ruleCount(), 10u);
}

TEST_F(StyleSheetLoaderTest, ImageNamesAreScenarioResourcesAndIdsLoadTheirImages)
{
    ruvo::test::IarArchive archive;
    archive.entries = { ruvo::test::makePlainEntry(*ruvo::image::createImageBRGB(4, 3)) };
    std::vector<uint8_t> iar = ruvo::test::writeIar(archive);
    writeWholeFile(dir.file("pics.iar"), std::string(iar.begin(), iar.end()));
    tyr::test::ResourceTable resources;
    // The sound resource comes first, so "button" gets id 1, and id 0 names a resource that is not
    // an image.
    resources.add("other", "sound", "file-wav", { { "path", std::string("x.wav") } });
    resources.add("button", "image", "file-iar", { { "path", dir.file("pics.iar") }, { "arc-index", 0 } });
    auto scenario = tyr::test::makeScenarioReader({}, {}, &resources);
    // Cleared so that no cached image from an earlier test can answer these loads.
    tyr::clearImageResourceCache();

    tyr::QivVyrStringImageIdTranslator translator(scenario.get());
    EXPECT_EQ(translator.translate("button"), 1);
    EXPECT_EQ(translator.translate("nothing"), -1);
    // An empty name, an unknown name and a null reader each give -1.
    EXPECT_EQ(translator.translate(""), -1);
    EXPECT_EQ(tyr::QivVyrStringImageIdTranslator(nullptr).translate("button"), -1);

    auto loader = std::make_shared<tyr::QivVyrImageLoader>(scenario);
    auto image = loader->load(1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), 4);
    EXPECT_EQ(loader->load(-1), nullptr);
    EXPECT_EQ(loader->load(0), nullptr); // not an image
    // With the test's pointer, the image and the cache all released, the loader can no longer load
    // id 1, so it does not keep the scenario alive on its own.
    scenario.reset();
    image.reset();
    tyr::clearImageResourceCache();
    EXPECT_EQ(loader->load(1), nullptr); // the scenario is gone
}
