#include "platform/MessagePumpSdl.h"

#include "platform/SdlEventTranslator.h"
#include "platform/SdlVideo.h"
#include "platform/WindowSdlRaw.h"

#include <SDL.h>

#include <atomic>
#include <climits>
#include <utility>

namespace ruvo::platform {

namespace {

std::atomic<bool> s_quitPending { false };
std::atomic<int> s_quitCode { 0 };
// Set when the last wait ended at its time-out: SDL pumped the window system's events on its way
// in and then saw nothing arrive, so the pump that follows has nothing new to fetch. Main thread.
bool s_waitTimedOut = false;

// The event type other threads push to end a wait; registered once, on first use.
uint32_t wakeEventType()
{
    static const uint32_t s_type = SDL_RegisterEvents(1);
    return s_type;
}

void route(const RoutedMessage& routed)
{
    if (routed.windowId != 0) {
        if (auto* window = core::WindowSdlRaw::fromWindowId(routed.windowId))
            window->handleMessage(routed.message);
        return;
    }
    // Broadcast: a window destroyed by an earlier receiver is skipped.
    std::vector<uint32_t> ids;
    for (auto* window : core::WindowSdlRaw::liveWindows())
        ids.push_back(window->windowId());
    for (uint32_t id : ids) {
        if (auto* window = core::WindowSdlRaw::fromWindowId(id))
            window->handleMessage(routed.message);
    }
}

}

void postQuitMessage(int exitCode)
{
    s_quitCode = exitCode;
    s_quitPending = true;
    wakeInputWaiter();
}

void postCloseRequest()
{
    if (isSdlVideoStarted()) {
        SDL_Event event {};
        event.type = SDL_QUIT;
        if (SDL_PushEvent(&event) == 1)
            return;
    }
    postQuitMessage(0);
}

bool pumpWindowMessages(int& exitCode)
{
    if (isSdlVideoStarted()) {
        static SdlEventTranslator s_translator;
        std::vector<RoutedMessage> messages;
        if (!std::exchange(s_waitTimedOut, false))
            SDL_PumpEvents();
        SDL_Event event;
        // Takes what is queued now; events queued by the handlers are handled in the same call.
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            if (event.type == wakeEventType())
                continue;
            messages.clear();
            s_translator.translate(event, messages);
            for (const auto& routed : messages)
                route(routed);
        }
    }
    if (s_quitPending.exchange(false)) {
        exitCode = s_quitCode;
        return false;
    }
    return true;
}

void waitForInput(uint32_t timeoutMs)
{
    if (!isSdlVideoStarted() || s_quitPending)
        return;
    int timeout = timeoutMs == 0xFFFFFFFFu ? -1 : timeoutMs > INT_MAX ? INT_MAX : static_cast<int>(timeoutMs);
    // A wait of 0 only looks; then the pump fetches as usual.
    s_waitTimedOut = SDL_WaitEventTimeout(nullptr, timeout) == 0 && timeout > 0;
}

void wakeInputWaiter()
{
    if (!isSdlVideoStarted())
        return;
    SDL_Event event {};
    event.type = wakeEventType();
    SDL_PushEvent(&event);
}

}
