/*
 * Checks formatSettingsFile and parseSettingsFile, which turn a SettingsValueTable into text and
 * back: a "tyr5-settings 1" header, then one line per value giving its kind, its quoted name and
 * its value. Parsing replaces the table's contents and keeps reading past a damaged line. It puts
 * the 1-based numbers of the bad lines in the optional vector, and returns false if any line was
 * bad.
 */
#include "app/settings/SettingsFile.h"

#include <gtest/gtest.h>

using namespace ruvo::util;

namespace {

SettingsValue dword(uint32_t v)
{
    // Only the number is set; the type is left at its default.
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
    // Quote, backslash, line breaks, tab and other control characters all survive the round trip.
    table.set(u"Escapes", string(u"a\"b\\c\nd\re\tf\x01g\x7f"));
    // Japanese, a character outside the BMP, and unpaired surrogates on both sides.
    table.set(u"Unicode", string(u"\u65e5\u672c \U0001F600 \xD800x\xDC00"));
    table.set(u"Empty", string(u""));
    table.set(u"Blob", binary(std::string("\x00\xff\x7e", 3)));
    table.set(u"name with \"quotes\" and spaces", dword(7));
    // An empty name is a valid key of its own.
    table.set(u"", dword(1));

    std::string file = formatSettingsFile(table);
    SettingsValueTable back;
    ASSERT_TRUE(parseSettingsFile(file, back)) << file;
    EXPECT_TRUE(back == table);
    // Formatting the read-back table gives the same bytes, so the output depends only on the
    // contents.
    EXPECT_EQ(formatSettingsFile(back), file);
}

TEST(SettingsFileTest, NamesMatchIgnoringAsciiCaseAndKeepTheirFirstSpelling)
{
    SettingsValueTable table;
    table.set(u"MainWindowPosX", dword(1));
    // This differs from the first name only in case, so it replaces the value and keeps the
    // spelling used first.
    table.set(u"mainwindowposx", dword(2));
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.find(u"MAINWINDOWPOSX")->dword, 2u);
    EXPECT_NE(formatSettingsFile(table).find("\"MainWindowPosX\" 2"), std::string::npos);
}

TEST(SettingsFileTest, HandWrittenFileWithCommentsBlankLinesAndCrLf)
{
    SettingsValueTable table;
    // CRLF endings, a blank line, a # comment, surrounding spaces and no final newline are all
    // accepted.
    ASSERT_TRUE(parseSettingsFile("tyr5-settings 1\r\n\r\n# a comment\r\n  dword \"A\"   12 \r\nstring \"B\" \"x\"", table));
    EXPECT_EQ(table.find(u"A")->dword, 12u);
    EXPECT_EQ(table.find(u"B")->string, u"x");
}

TEST(SettingsFileTest, ADamagedLineLosesOnlyItsOwnValue)
{
    const char* const badLines[] = {
        "qword \"A\" 1",
        "dword \"A\" 4294967296",
        "dword \"A\" -1",
        "dword \"A\" 012",
        "dword \"A\"",
        "dword A 1",
        "dword \"A 1",
        "dword \"A\" 1 2",
        "string \"A\" \"\\q\"",
        "string \"A\" \"\\u12\"",
        "string \"A\" \"tab\there\"",
        "string \"A\" \"\xc0\xaf\"",     // overlong "/"
        "string \"A\" \"\xed\xa0\x80\"", // encoded surrogate
        "string \"A\" \"\xe6\x97\"",     // cut sequence
        "string \"A\" \"cut sh",         // a file cut in the middle of a line
        "binary \"A\" \"0\"",
        "binary \"A\" \"zz\"",
    };
    for (const char* line : badLines) {
        std::string bytes = std::string("tyr5-settings 1\ndword \"Before\" 1\n") + line + "\ndword \"After\" 2\n";
        SettingsValueTable table;
        // The parse clears this, so only Before and After remain.
        table.set(u"Old", dword(1));
        std::vector<size_t> bad;
        EXPECT_FALSE(parseSettingsFile(bytes, table, &bad)) << line;
        EXPECT_EQ(bad, std::vector<size_t> { 3 }) << line;
        EXPECT_EQ(table.size(), 2u) << line;
        EXPECT_EQ(table.find(u"Before")->dword, 1u) << line;
        EXPECT_EQ(table.find(u"After")->dword, 2u) << line;
    }
}

TEST(SettingsFileTest, HeaderByteOrderMarkAndEmptyFiles)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool sound;
        std::vector<size_t> bad;
        size_t values;
    };
    const Case cases[] = {
        { "byte-order mark of an editor", "\xEF\xBB\xBFtyr5-settings 1\r\ndword \"A\" 1\r\n", true, {}, 1 },
        { "damaged header", "tyr5-settingz 1\ndword \"A\" 1\nbinary \"B\" \"0\"\n", false, { 1, 3 }, 1 },
        { "another format version", "tyr5-settings 2\ndword \"A\" 1\n", false, { 1 }, 1 },
        { "no header", "dword \"A\" 1\n", false, { 1 }, 0 },
        { "empty", "", false, { 1 }, 0 },
        { "header only", "tyr5-settings 1", true, {}, 0 },
    };
    for (const Case& c : cases) {
        SettingsValueTable table;
        // Seeded with 99 to show that the parse replaces the list rather than appending to it.
        std::vector<size_t> bad { 99 };
        EXPECT_EQ(parseSettingsFile(c.bytes, table, &bad), c.sound) << c.what;
        EXPECT_EQ(bad, c.bad) << c.what;
        EXPECT_EQ(table.size(), c.values) << c.what;
    }
}

TEST(SettingsFileTest, OversizedFileIsRefusedBeforeParsing)
{
    std::string bytes = "tyr5-settings 1\n";
    // One byte over the limit, padded with newlines that would otherwise parse as blank lines.
    bytes.resize(SettingsFileMaxSize + 1, '\n');
    SettingsValueTable table;
    EXPECT_FALSE(parseSettingsFile(bytes, table));
}
