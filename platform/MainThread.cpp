#include "platform/MainThread.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace ruvo::platform {

bool isMainThread()
{
    // The first thread's id is the process's.
    return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

}
