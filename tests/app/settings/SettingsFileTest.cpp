#include "app/settings/SettingsFile.h"

#include <gtest/gtest.h>

using namespace ruvo::util;

namespace {

SettingsValue dword(uint32_t v)
{
    SettingsValue value;
    value.dword = v;
    return value;
}

SettingsValue string(std::u16string text)
{
    SettingsValue value;
    value.type = SettingsValue::Type::String;
    value.string = std::move(text);
    return value;
}

SettingsValue binary(std::string bytes)
{
    SettingsValue value;
    value.type = SettingsValue::Type::Binary;
    value.bytes = std::move(bytes);
    return value;
}

}

TEST(SettingsFileTest, EveryKindOfValueReadsBackUnchanged)
{
    SettingsValueTable table;
    table.set(u"Zero", dword(0));
    table.set(u"Max", dword(0xFFFFFFFFu));
    table.set(u"Plain", string(u"Tyr5 game"));
    table.set(u"Escapes", string(u"a\"b\\c\nd\re\tf\x01g\x7f"));
    // Japanese, a character outside the BMP, and unpaired surrogates on both sides.
    table.set(u"Unicode", string(u"\u65e5\u672c \U0001F600 \xD800x\xDC00"));
    table.set(u"Empty", string(u""));
    table.set(u"Blob", binary(std::string("\x00\xff\x7e", 3)));
    table.set(u"name with \"quotes\" and spaces", dword(7));
    table.set(u"", dword(1));

    std::string file = formatSettingsFile(table);
    SettingsValueTable back;
    ASSERT_TRUE(parseSettingsFile(file, back)) << file;
    EXPECT_TRUE(back == table);
    EXPECT_EQ(formatSettingsFile(back), file);
}

TEST(SettingsFileTest, NamesMatchIgnoringAsciiCaseAndKeepTheirFirstSpelling)
{
    SettingsValueTable table;
    table.set(u"MainWindowPosX", dword(1));
    table.set(u"mainwindowposx", dword(2));
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.find(u"MAINWINDOWPOSX")->dword, 2u);
    EXPECT_NE(formatSettingsFile(table).find("\"MainWindowPosX\" 2"), std::string::npos);
}

TEST(SettingsFileTest, HandWrittenFileWithCommentsBlankLinesAndCrLf)
{
    SettingsValueTable table;
    ASSERT_TRUE(parseSettingsFile("tyr5-settings 1\r\n\r\n# a comment\r\n  dword \"A\"   12 \r\nstring \"B\" \"x\"", table));
    EXPECT_EQ(table.find(u"A")->dword, 12u);
    EXPECT_EQ(table.find(u"B")->string, u"x");
}

TEST(SettingsFileTest, MalformedFilesGiveNoValuesAtAll)
{
    const char* const cases[] = {
        "",
        "tyr5-settings 2\n",
        "dword \"A\" 1\n",
        "tyr5-settings 1\nqword \"A\" 1\n",
        "tyr5-settings 1\ndword \"A\" 4294967296\n",
        "tyr5-settings 1\ndword \"A\" -1\n",
        "tyr5-settings 1\ndword \"A\" 012\n",
        "tyr5-settings 1\ndword \"A\"\n",
        "tyr5-settings 1\ndword A 1\n",
        "tyr5-settings 1\ndword \"A 1\n",
        "tyr5-settings 1\ndword \"A\" 1 2\n",
        "tyr5-settings 1\nstring \"A\" \"\\q\"\n",
        "tyr5-settings 1\nstring \"A\" \"\\u12\"\n",
        "tyr5-settings 1\nstring \"A\" \"tab\there\"\n",
        "tyr5-settings 1\nstring \"A\" \"\xc0\xaf\"\n",     // overlong "/"
        "tyr5-settings 1\nstring \"A\" \"\xed\xa0\x80\"\n", // encoded surrogate
        "tyr5-settings 1\nstring \"A\" \"\xe6\x97\"\n",     // cut sequence
        "tyr5-settings 1\nbinary \"A\" \"0\"\n",
        "tyr5-settings 1\nbinary \"A\" \"zz\"\n",
        "tyr5-settings 1\ndword \"Good\" 1\ndword \"A\" x\n",
    };
    for (const char* bytes : cases) {
        SettingsValueTable table;
        table.set(u"Old", dword(1));
        EXPECT_FALSE(parseSettingsFile(bytes, table)) << bytes;
        EXPECT_TRUE(table.empty()) << bytes;
    }
}

TEST(SettingsFileTest, OversizedFileIsRefusedBeforeParsing)
{
    std::string bytes = "tyr5-settings 1\n";
    bytes.resize(SettingsFileMaxSize + 1, '\n');
    SettingsValueTable table;
    EXPECT_FALSE(parseSettingsFile(bytes, table));
}
