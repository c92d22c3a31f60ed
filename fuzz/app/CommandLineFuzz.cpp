// The command line: the input, split at 0 bytes, is the program's arguments (UTF-8 as the system
// hands them over). The program's own parse must take them without a crash, and every argument is
// also tried as a "--log-level" request and as a log option, and the whole input is split as one
// command line. The log outputs are silenced again
// afterwards, since a request may turn one of them up.
#include "app/AppBase.h"
#include "core/CommandLine.h"
#include "core/Log.h"
#include "platform/Utf.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

void quietLog()
{
    ruvo::core::setLogOutputLevel(u"MessageBox", 0);
    ruvo::core::setLogOutputLevel(u"DebugString", 0);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> arguments(1, "tyr5");
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    arguments.push_back(std::move(current));
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    ruvo::core::initCommandLine(static_cast<int>(argv.size()), argv.data());

    {
        tyr::EngineApp app(u"fuzz");
        app.parseCommandLine();
    }
    std::vector<tyr::PendingLogLevel> pending;
    for (int i = 0; i < ruvo::core::getCommandLineArgCount(); ++i) {
        std::u16string argument = ruvo::core::getCommandLineArg(i);
        tyr::applyLogLevelRequest(argument, pending);
        std::u16string name;
        int level = 0;
        ruvo::core::parseLogLevelOption(argument, name, level);
    }
    tyr::retryPendingLogLevels(pending);
    quietLog();
    // The whole input as one command line of the form a second instance forwards.
    ruvo::core::splitCommandLine(ruvo::platform::utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size)));
    ruvo::core::setCommandLineArgs({});
    return 0;
}
