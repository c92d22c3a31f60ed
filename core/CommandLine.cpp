/*
 * Splits command lines and keeps the process's argument vector in a function-local static.
 */
#include "core/CommandLine.h"

#include "core/TextEncoding.h"


namespace ruvo::core {

namespace {

std::vector<std::u16string>& argumentVector()
{
    static std::vector<std::u16string> args;
    return args;
}

}

std::vector<std::u16string> splitCommandLine(std::u16string_view commandLine)
{
    std::vector<std::u16string> args;
    std::u16string current;
    // Backslashes are only counted until the next character decides whether they are halved before
    // a quote or kept literally.
    size_t backslashes = 0;
    bool inQuotes = false;
    bool atSeparator = true;

    auto flushBackslashes = [&] {
        current.append(backslashes, u'\\');
        backslashes = 0;
    };

    for (char16_t c : commandLine) {
        if (c == u'\\') {
            ++backslashes;
            atSeparator = false;
        } else if (c == u'"') {
            // Example: three backslashes then a quote give one backslash and a literal quote, and
            // quoting is unchanged; two give one backslash and the quote toggles quoting.
            current.append(backslashes / 2, u'\\');
            if (backslashes % 2 == 0)
                inQuotes = !inQuotes;
            else
                current.push_back(u'"');
            backslashes = 0;
            atSeparator = false;
        } else if ((c == u' ' || c == u'\t') && !inQuotes) {
            flushBackslashes();
            // A run of blanks yields one break, not empty arguments; a closed empty quote sets
            // atSeparator false, so its empty argument is still pushed here.
            if (!atSeparator) {
                args.push_back(std::move(current));
                current.clear();
            }
            atSeparator = true;
        } else {
            flushBackslashes();
            current.push_back(c);
            atSeparator = false;
        }
    }
    flushBackslashes();
    // An open quote at the end keeps its argument even when empty; a closed empty quote at the end
    // adds nothing.
    if (!current.empty() || inQuotes)
        args.push_back(std::move(current));
    return args;
}

void initCommandLine(int argc, const char* const* argv)
{
    std::vector<std::u16string> args;
    // Stops at argc or at the first null entry; a null argv gives an empty vector.
    for (int i = 0; i < argc && argv && argv[i]; ++i)
        args.push_back(util::decodeCString(argv[i], util::CodePageUtf8));
    setCommandLineArgs(std::move(args));
}

void setCommandLineArgs(std::vector<std::u16string> args)
{
    argumentVector() = std::move(args);
}

int getCommandLineArgCount()
{
    return static_cast<int>(argumentVector().size());
}

std::u16string getCommandLineArg(int i)
{
    const auto& args = argumentVector();
    // The unsigned cast turns a negative i into a huge value, so one comparison rejects both
    // negative and too large indices.
    if (static_cast<unsigned>(i) >= args.size())
        return {};
    return args[static_cast<size_t>(i)];
}

}
