#pragma once

#include <functional>

namespace ruvo::platform {

// Turns the signals by which the session or the user asks the program to end (SIGHUP: the terminal
// or the session went away; SIGINT: Ctrl+C; SIGTERM: a polite kill) into calls of the handler on a
// thread of the watch's own, never inside the signal handler: the program can then close as when
// its window is closed. A signal that is ignored when the watch starts (nohup, a background job)
// stays ignored. Starting a running watch only replaces the handler. Stopping restores the
// dispositions the watch found and ends its thread. Start and stop on one thread.
void startQuitSignalWatch(std::function<void(int signal)> handler);
void stopQuitSignalWatch();

}
