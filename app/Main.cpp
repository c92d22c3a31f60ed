// The program entry of the engine.

#include "app/AppBase.h"
#include "app/InitChain.h"
#include "core/CommandLine.h"
#include "core/Log.h"
#include "platform/ProgramResources.h"

#include <cstring>

#ifndef TYR5_STRING_RESOURCE_1
#define TYR5_STRING_RESOURCE_1 ""
#endif

namespace {

// String resource 1: the scenario the program plays when none is named, relative to the
// program's folder; set when the program is built (TYR5_STRING_RESOURCE_1), empty by default.
const char kStringResource1[] = TYR5_STRING_RESOURCE_1;
const ruvo::platform::ProgramResource kStrings[] = {
    { "STRING", "1", reinterpret_cast<const uint8_t*>(kStringResource1), sizeof kStringResource1 - 1 },
};
const ruvo::platform::ProgramResourceRegistration kStringRegistration(kStrings, sizeof kStringResource1 > 1 ? 1 : 0);

}

int main(int argc, char** argv)
{
    ruvo::core::initCommandLine(argc, argv);
    int exitCode;
    {
        tyr::EngineApp app(u"Custom Tyr5 System");
        tyr::contributeAllSteps(app.initChain());
        app.run();
        exitCode = app.getExitCode();
    }
    // Counts of reports that came again and again, and of lines the log lost, reach it before the
    // program ends.
    ruvo::core::flushLogRepeats();
    ruvo::core::finishLogOutputs();
    return exitCode;
}
