// Linked into every fuzz target: the log starts silent. Nearly every input is refused with a log
// line, and writing each one would slow a run to a crawl and bury its findings.
#include "core/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ruvo::core::setLogOutputLevel(u"MessageBox", 0);
    ruvo::core::setLogOutputLevel(u"DebugString", 0);
    return 0;
}
