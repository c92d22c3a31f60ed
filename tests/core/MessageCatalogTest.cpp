#include "core/MessageCatalog.h"
#include "core/MoFile.h"
#include "platform/MessageBox.h"
#include "platform/ProgramResources.h"
#include "tests/support/core/MoWriter.h"

#include <deque>
#include <gtest/gtest.h>

using namespace ruvo::core;
using tyr::testsupport::MoMessage;
using tyr::testsupport::moHeader;
using tyr::testsupport::MoWriter;
using tyr::testsupport::patchWord;

namespace {

// Registers bytes as a "GMO" resource named prefix + domain; the bytes live to the end of the test
// program, as resources do.
void addCatalogResource(const std::string& name, std::string bytes)
{
    static std::deque<std::string> store;
    static std::deque<ruvo::platform::ProgramResource> entries;
    store.push_back(std::move(bytes));
    static std::deque<std::string> names;
    names.push_back(name);
    entries.push_back({ "GMO", names.back().c_str(), reinterpret_cast<const uint8_t*>(store.back().data()), store.back().size() });
    ruvo::platform::registerProgramResources(&entries.back(), 1);
}

std::vector<MoMessage> sampleMessages()
{
    return {
        moHeader("UTF-8"),
        { "Cancel", "\xE3\x82\xAD\xE3\x83\xA3\xE3\x83\xB3\xE3\x82\xBB\xE3\x83\xAB" },
        { "Load", "\xE3\x83\xAD\xE3\x83\xBC\xE3\x83\x89" },
        { "Save", "\xE3\x82\xBB\xE3\x83\xBC\xE3\x83\x96" },
        { "Yes", "\xE3\x81\xAF\xE3\x81\x84" },
        { "No", "\xE3\x81\x84\xE3\x81\x84\xE3\x81\x88" },
    };
}

// Keeps the warnings of refused catalogs out of message boxes.
class MessageCatalogTest : public testing::Test {
protected:
    void SetUp() override
    {
        ruvo::platform::setMessageBoxHandler([](const std::string&, const std::string&) {});
    }
    void TearDown() override { ruvo::platform::setMessageBoxHandler({}); }
};

}

TEST_F(MessageCatalogTest, TranslatesFoundIdsAndReturnsMissesInARing)
{
    EXPECT_EQ(std::u16string(translate("Save")), u"Save"); // nothing selected yet
    EXPECT_EQ(translate(nullptr), nullptr);

    MoWriter writer { sampleMessages() };
    addCatalogResource("ID_GMO_SAMPLE", writer.write());
    ASSERT_TRUE(loadMessageCatalog("SAMPLE", "ID_GMO_"));
    selectMessageCatalog("SAMPLE");
    const char16_t* save = translate("Save");
    EXPECT_EQ(std::u16string(save), u"\x30BB\x30FC\x30D6");
    EXPECT_EQ(translate("Save"), save); // found texts are not copied
    EXPECT_EQ(std::u16string(translateWide(u"No")), u"\x3044\x3044\x3048");
    EXPECT_EQ(translateWide(nullptr), nullptr);

    const char16_t* first = translate("Missing 01");
    EXPECT_EQ(std::u16string(first), u"Missing 01");
    for (int i = 10; i <= 24; ++i) // 15 more misses of the same length
        EXPECT_NE(translate(("Missing " + std::to_string(i)).c_str()), first);
    EXPECT_EQ(translate("Missing 17"), first); // the 17th miss reuses the 1st slot
    EXPECT_EQ(std::u16string(first), u"Missing 17");

    // Loading again keeps the first record; an unknown domain keeps the current one.
    addCatalogResource("ID_GMO_SAMPLE", MoWriter { { { "Save", "replaced" } } }.write());
    EXPECT_TRUE(loadMessageCatalog("SAMPLE", "ID_GMO_"));
    selectMessageCatalog("NEVER_LOADED");
    EXPECT_EQ(translate("Save"), save);
}

TEST_F(MessageCatalogTest, HashSearchFirstAndBinarySearchAsFallback)
{
    // With unsorted ids only the hash table can find every id; with 3 slots or fewer the binary
    // search is used alone and misses some of them.
    auto messages = sampleMessages();
    std::reverse(messages.begin(), messages.end());
    for (uint32_t slots : { 211u, 7u, 11u }) {
        std::string data = MoWriter { messages, slots, false }.write();
        MoFile file(reinterpret_cast<const uint8_t*>(data.data()), data.size());
        for (uint32_t i = 0; i < messages.size(); ++i)
            EXPECT_EQ(file.find(messages[i].id), i) << slots << " " << messages[i].id;
        EXPECT_FALSE(file.find("Sav"));
        EXPECT_FALSE(file.find("Save2"));
    }
    std::string noHash = MoWriter { messages, 3, false }.write();
    MoFile binaryOnly(reinterpret_cast<const uint8_t*>(noHash.data()), noHash.size());
    int found = 0;
    for (const auto& m : messages)
        found += binaryOnly.find(m.id).has_value();
    EXPECT_LT(found, int(messages.size()));

    std::string sorted = MoWriter { sampleMessages(), 0, true, true }.write();
    MoFile sortedFile(reinterpret_cast<const uint8_t*>(sorted.data()), sorted.size());
    for (const auto& m : sampleMessages())
        EXPECT_TRUE(sortedFile.find(m.id)) << m.id;
}

TEST_F(MessageCatalogTest, CharsetOfTheHeaderChoosesTheCodePage)
{
    struct Case { std::string charset; int codePage; } cases[] = {
        { "Shift_JIS", 932 }, { "SHIFT_JIS", 932 }, { "shift_jis", 932 }, { "CP932", 932 }, { "cp932", 932 },
        { "UTF-8", 65001 }, { "utf-8", 65001 }, { "EUC-JP", 932 /* the ANSI code page */ }, { "UTF-8\r", 932 }, { "Utf-8", 932 },
    };
    for (const auto& c : cases) {
        std::string data = MoWriter { { moHeader(c.charset), { "a", "b" } } }.write();
        MoFile file(reinterpret_cast<const uint8_t*>(data.data()), data.size());
        EXPECT_EQ(file.codePage(), c.codePage) << c.charset;
    }
    std::string headerless = MoWriter { { { "a", "\x82\xA0" } } }.write();
    MoFile file(reinterpret_cast<const uint8_t*>(headerless.data()), headerless.size());
    EXPECT_EQ(file.convertMessages(), std::vector<std::u16string> { u"\x3042" }); // ANSI = 932
}

TEST_F(MessageCatalogTest, MalformedCatalogsAreRefusedOrFallBackPerMessage)
{
    std::string good = MoWriter { sampleMessages() }.write();
    std::string swapped = good;
    patchWord(swapped, 0, 0xde120495);
    std::string hugeCount = good;
    patchWord(hugeCount, 8, 0x10000000);
    addCatalogResource("ID_GMO_SHORT", good.substr(0, 27));
    addCatalogResource("ID_GMO_SWAPPED", swapped);
    addCatalogResource("ID_GMO_HUGE", hugeCount);
    addCatalogResource("ID_GMO_EMPTY", "");
    EXPECT_FALSE(loadMessageCatalog("SHORT", "ID_GMO_"));
    EXPECT_FALSE(loadMessageCatalog("SWAPPED", "ID_GMO_"));
    EXPECT_FALSE(loadMessageCatalog("EMPTY", "ID_GMO_"));
    EXPECT_FALSE(loadMessageCatalog("ABSENT", "ID_GMO_"));
    EXPECT_TRUE(loadMessageCatalog("SHORT", "ID_GMO_X") == false);

    // Entries pointing outside the data: the translation falls back to the id, then to "(no msg)".
    // Sorted order: "", Cancel, Load, No, Save, Yes.
    std::string damaged = good;
    uint32_t count = uint32_t(sampleMessages().size());
    patchWord(damaged, tyr::testsupport::moTranslationTableOffset(count) + 8 * 1 + 4, 0xFFFFFF00); // Cancel
    patchWord(damaged, tyr::testsupport::moTranslationTableOffset(count) + 8 * 2 + 4, 0xFFFFFF00); // Load
    patchWord(damaged, tyr::testsupport::moIdTableOffset() + 8 * 2, 0x7FFFFFFF); // Load's id too
    MoFile file(reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size());
    size_t broken = 0;
    auto messages = file.convertMessages(&broken);
    EXPECT_EQ(broken, 2u);
    EXPECT_EQ(messages[1], u"Cancel");
    EXPECT_EQ(messages[2], u"(no msg)");
    EXPECT_EQ(messages[4], u"\x30BB\x30FC\x30D6");

    // A message count beyond the tables loads all the same, with no more messages than the tables
    // can hold inside the data.
    ASSERT_TRUE(loadMessageCatalog("HUGE", "ID_GMO_"));
    MoFile huge(reinterpret_cast<const uint8_t*>(hugeCount.data()), hugeCount.size());
    EXPECT_EQ(huge.defect(), nullptr);
    EXPECT_LE(huge.convertMessages().size(), hugeCount.size() / 8);

    // A truncated catalog still loads; whatever lies beyond its end reads as missing.
    addCatalogResource("ID_GMO_TRUNCATED", good.substr(0, good.size() - 7));
    ASSERT_TRUE(loadMessageCatalog("TRUNCATED", "ID_GMO_"));
    selectMessageCatalog("TRUNCATED");
    EXPECT_EQ(std::u16string(translate("Save")), u"\x30BB\x30FC\x30D6");
    EXPECT_EQ(std::u16string(translate("Yes")), u"Yes");
}

TEST_F(MessageCatalogTest, BuiltInCatalogIsShiftJisAndTranslates)
{
    auto bytes = ruvo::platform::findProgramResource("GMO", "ID_GMO_TYR5_WITH_ALBUM");
    ASSERT_FALSE(bytes.empty());
    MoFile file(bytes.data(), bytes.size());
    EXPECT_EQ(file.defect(), nullptr);
    EXPECT_EQ(file.codePage(), 932);

    ASSERT_TRUE(loadMessageCatalog("TYR5_WITH_ALBUM", "ID_GMO_"));
    selectMessageCatalog("TYR5_WITH_ALBUM");
    EXPECT_EQ(std::u16string(translate("Error: changeToFullscreen failed.")),
        u"\x30A8\x30E9\x30FC: \x30D5\x30EB\x30B9\x30AF\x30EA\x30FC\x30F3\x306B\x5207\x308A\x66FF\x3048\x3089\x308C\x307E\x305B\x3093\x3067\x3057\x305F\x3002");
    EXPECT_EQ(std::u16string(translate("Not in the catalog")), u"Not in the catalog");
}
