#include "core/CommandLine.h"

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
