/*
 * Keeps the process's installed platform and the shared command-line and single-instance services.
 */
#include "core/AppPlatformImpl.h"

#include "core/AppHeadless.h"
#include "core/CommandLine.h"
#include "core/SingleInstanceMutex.h"

namespace ruvo::core {

namespace {

// Constant-initialised to null, so getCurrent falls back to the headless platform until setCurrent
// is called.
constinit AppPlatformImpl* s_current = nullptr;

}

int AppPlatformImpl::getArgCount()
{
    return getCommandLineArgCount();
}

std::u16string AppPlatformImpl::getArg(int i)
{
    return getCommandLineArg(i);
}

bool AppPlatformImpl::acquireSingleInstance(const char16_t* name)
{
    return SingleInstanceMutex::getInstance().acquire(name);
}

AppPlatformImpl& AppPlatformImpl::getCurrent()
{
    return s_current ? *s_current : AppHeadless::getInstance();
}

void AppPlatformImpl::setCurrent(AppPlatformImpl* platform)
{
    s_current = platform;
}

}
