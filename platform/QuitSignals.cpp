#include "platform/QuitSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace ruvo::platform {

namespace {

constexpr int kSignals[] = { SIGHUP, SIGINT, SIGTERM };
constexpr size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];

// The self-pipe: the signal handler writes the signal's number, the watch thread reads it. A 0
// byte ends the thread.
int s_readEnd = -1;
volatile int s_writeEnd = -1;

// Never destroyed while it runs: a program that ends through exit() without stopping the watch
// (the display went away) must not meet a joinable thread's destructor.
std::thread* s_thread = nullptr;
std::mutex s_handlerMutex;
std::function<void(int)> s_handler;
struct sigaction s_previous[kSignalCount];
bool s_installed[kSignalCount] {};

extern "C" void onQuitSignal(int signal)
{
    // Only async-signal-safe calls here. A full pipe already holds requests enough.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    ssize_t written = write(s_writeEnd, &byte, 1);
    (void)written;
    errno = saved;
}

void watch()
{
    for (;;) {
        unsigned char byte = 0;
        ssize_t got = read(s_readEnd, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || byte == 0)
            return;
        std::function<void(int)> handler;
        {
            std::lock_guard lock(s_handlerMutex);
            handler = s_handler;
        }
        if (handler)
            handler(byte);
    }
}

}

void startQuitSignalWatch(std::function<void(int signal)> handler)
{
    {
        std::lock_guard lock(s_handlerMutex);
        s_handler = std::move(handler);
    }
    if (s_thread)
        return;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return;
    fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    s_readEnd = ends[0];
    s_writeEnd = ends[1];
    s_thread = new std::thread(watch);
    for (size_t i = 0; i < kSignalCount; ++i) {
        struct sigaction current {};
        s_installed[i] = false;
        if (sigaction(kSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = onQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        s_installed[i] = sigaction(kSignals[i], &action, &s_previous[i]) == 0;
    }
}

void stopQuitSignalWatch()
{
    if (!s_thread)
        return;
    for (size_t i = 0; i < kSignalCount; ++i) {
        if (s_installed[i])
            sigaction(kSignals[i], &s_previous[i], nullptr);
        s_installed[i] = false;
    }
    const unsigned char end = 0;
    // The pipe is non-blocking on this side; when it is full the thread still finds the 0 after
    // reading what is before it, so write until it is in.
    while (write(s_writeEnd, &end, 1) < 0 && (errno == EAGAIN || errno == EINTR))
        std::this_thread::yield();
    s_thread->join();
    delete s_thread;
    s_thread = nullptr;
    close(s_readEnd);
    close(s_writeEnd);
    s_readEnd = -1;
    s_writeEnd = -1;
    std::lock_guard lock(s_handlerMutex);
    s_handler = nullptr;
}

}
