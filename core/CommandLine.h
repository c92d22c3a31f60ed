#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ruvo::core {

// Splits a command line into arguments by the Windows rules: blanks and tabs separate arguments
// outside double quotes; 2n backslashes before a double quote give n backslashes and the quote
// toggles quoting, 2n + 1 give n backslashes and a literal quote; other backslashes are literal.
// An empty quoted argument counts, unless it ends the line without a quote left open.
std::vector<std::u16string> splitCommandLine(std::u16string_view commandLine);

// The process's argument vector (argument 0 is the program path as started). The program entry
// sets it, from main's arguments (UTF-8) or as a whole.
void initCommandLine(int argc, const char* const* argv);
void setCommandLineArgs(std::vector<std::u16string> args);
int getCommandLineArgCount();
// An empty string when i is outside the vector.
std::u16string getCommandLineArg(int i);

}
