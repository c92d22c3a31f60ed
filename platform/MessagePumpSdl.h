#pragma once

#include <cstdint>

namespace ruvo::platform {

// Asks the pump to end with this exit code: the next pumpWindowMessages handles what is queued and
// then reports the request. Callable from any thread; it also wakes the input waiter.
void postQuitMessage(int exitCode);

// Asks the program to close as a termination request from outside does: every window gets WM_CLOSE
// (the main window's closes the program through its normal shutdown). Without SDL's video, where
// no window can hear it, the pump's quit request with exit code 0. Callable from any thread.
void postCloseRequest();

// Handles every queued SDL event: each becomes window messages (SdlEventTranslator) that run through
// their window's handler. Returns false, with the code in exitCode, once a quit request was taken;
// true otherwise. Without SDL's video nothing is queued and only the quit request is looked at.
// Right after a waitForInput that ran to its time-out, the window system is not asked again (the
// wait just did, and nothing came); the events already queued are handled.
bool pumpWindowMessages(int& exitCode);

// Blocks until an SDL event is queued, wakeInputWaiter is called, or timeoutMs passes
// (0xFFFFFFFF: no limit). Returns at once when SDL's video is not started.
void waitForInput(uint32_t timeoutMs);

// Ends a waitForInput in progress, or makes the next one return at once. Callable from any thread.
void wakeInputWaiter();

}
