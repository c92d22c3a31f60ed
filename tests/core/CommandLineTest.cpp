#include "core/CommandLine.h"
#include "core/ModulePath.h"

#include <gtest/gtest.h>

using ruvo::core::splitCommandLine;

TEST(CommandLine, SplitsByTheWindowsQuotingRules)
{
    using Args = std::vector<std::u16string>;
    const struct {
        std::u16string_view line;
        Args args;
    } cases[] = {
        { u"", {} },
        { u"  \t  ", {} },
        { u"prog a  b\tc", { u"prog", u"a", u"b", u"c" } },
        { u"  prog   a  ", { u"prog", u"a" } },
        { u"\"C:\\Program Files\\x.exe\" -s \"my game.vyr5\"", { u"C:\\Program Files\\x.exe", u"-s", u"my game.vyr5" } },
        { u"a\"b c\"d", { u"ab cd" } },
        // Two backslashes before a quote: one backslash, and the quote toggles.
        { u"a\\\\\"b c\"", { u"a\\b c" } },
        // Three: one backslash and a literal quote.
        { u"a\\\\\\\"b c", { u"a\\\"b", u"c" } },
        // Backslashes not before a quote stay, also before a blank and at the end.
        { u"a\\ b\\\\", { u"a\\", u"b\\\\" } },
        { u"p\\\\q\\r", { u"p\\\\q\\r" } },
        // An empty pair of quotes before more text is an argument; at the end of the line it is not.
        { u"a \"\" b", { u"a", u"", u"b" } },
        { u"a \"\"", { u"a" } },
        // A quote left open at the end gives an (empty) argument.
        { u"a \"", { u"a", u"" } },
        { u"a \"b c", { u"a", u"b c" } },
        { u"\"\"\"x\"", { u"x" } },
    };
    for (const auto& c : cases) {
        std::string shown(c.line.begin(), c.line.end());
        EXPECT_EQ(splitCommandLine(c.line), c.args) << shown;
    }
}

TEST(CommandLine, ArgumentOutsideTheVectorIsEmpty)
{
    ruvo::core::setCommandLineArgs({ u"prog", u"-s" });
    EXPECT_EQ(ruvo::core::getCommandLineArgCount(), 2);
    EXPECT_EQ(ruvo::core::getCommandLineArg(1), u"-s");
    EXPECT_EQ(ruvo::core::getCommandLineArg(2), u"");
    EXPECT_EQ(ruvo::core::getCommandLineArg(-1), u"");
}

TEST(CommandLine, MainArgumentsAreDecodedFromUtf8)
{
    const char* argv[] = { "/usr/games/tyr5", "-s", "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.vyr5", nullptr };
    ruvo::core::initCommandLine(3, argv);
    EXPECT_EQ(ruvo::core::getCommandLineArgCount(), 3);
    EXPECT_EQ(ruvo::core::getCommandLineArg(2), u"\u30B2\u30FC\u30E0.vyr5");
}

TEST(ModulePath, DirectoryEndsWithItsSeparator)
{
    std::u16string path = ruvo::core::getModuleFilePath();
    std::u16string dir = ruvo::core::getModuleDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), u'/');
    EXPECT_EQ(path.substr(0, dir.size()), dir);
    EXPECT_EQ(path.substr(dir.size()), u"tests_core");
}
