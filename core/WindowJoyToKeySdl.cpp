/*
 * Implements WindowJoyToKeySdl. Construction computes the default key repeat and registers with
 * the raw window as a listener. Enabling adds a capturing device for each joystick present and
 * schedules the repeating task. Each run drains the samples that every device collected, turns the
 * changes into key-down and key-up messages, and counts down the held keys to send repeats. Window
 * activation and system device changes stop and restart the devices.
 */
#include "core/WindowJoyToKeySdl.h"

#include "core/JoyCapturingDeviceSdl.h"
#include "core/Window.h"
#include "platform/WindowSdlRaw.h"

#include <algorithm>
#include <memory>

namespace ruvo::core {

namespace {

// Traced through repeatSettingsFor, delay 2 gives 2*750/3+250 = 750 ms. Speed 10 gives
// 10*275/31+25 = 113, so the interval is 10000/113 = 88 ms.
constexpr int s_defaultKeyboardDelay = 2;
constexpr int s_defaultKeyboardSpeed = 10;
constexpr int s_buttonCount = 16;

}

WindowJoyToKeySdl::WindowJoyToKeySdl(Window& window, JoystickSource* source, JoyCapturer::Polling polling)
    : m_raw(findRawWindow(window))
    , m_capturer(source ? *source : getSdlJoystickSource(), polling)
{
    repeatSettingsFor(s_defaultKeyboardDelay, s_defaultKeyboardSpeed, m_initialDelayMs, m_intervalMs);
    // Without an SDL raw window nothing listens for activation or device changes, and sendKey
    // sends nothing.
    if (m_raw)
        m_raw->addRawListener(this);
}

WindowJoyToKeySdl::~WindowJoyToKeySdl()
{
    if (m_raw)
        m_raw->removeRawListener(this);
    m_heldKeys.clear();
    // Clears the held keys and the task before the capturer member is destroyed; the devices are
    // left to the capturer's destructor.
    cancel();
    // The capturer's destructor stops and joins the polling thread before the devices go.
}

void WindowJoyToKeySdl::repeatSettingsFor(int delay, int speed, uint32_t& initialDelayMs, uint32_t& intervalMs)
{
    // For example, delay 0 gives 250 and delay 3 gives 1000. Out-of-range values are clamped:
    // delay 5 gives 1500, which becomes 1000. Speed 0 gives rate 25, so 400 ms. Speed 31 gives
    // rate 300, capped at 200, so 50 ms. Any rate below 25 also gives 400 ms.
    int initial = delay * 750 / 3 + 250;
    initialDelayMs = static_cast<uint32_t>(std::clamp(initial, 250, 1000));
    int rate = speed * 275 / 31 + 25;
    intervalMs = rate < 25 ? 10000 / 25 : static_cast<uint32_t>(10000 / std::min(rate, 200));
}

void WindowJoyToKeySdl::setRepeatSettings(uint32_t initialDelayMs, uint32_t intervalMs)
{
    // The values are not checked. Any interval at or below PeriodMs sends a repeat on every tick.
    m_initialDelayMs = initialDelayMs;
    m_intervalMs = intervalMs;
}

void WindowJoyToKeySdl::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        startDevices();
    else
        stopDevices();
}

void WindowJoyToKeySdl::startDevices()
{
    // onMessage calls this on every activation, so this guard keeps a disabled part from
    // capturing.
    if (!m_enabled)
        return;
    for (int id = 0; id < JoystickCount; ++id) {
        if (m_capturer.hasDevice(id))
            continue;
        JoyCaps caps;
        // If getDevCaps fails for an id, that id gets no device; ids that already have one are
        // kept as they are.
        if (!m_capturer.source().getDevCaps(id, caps))
            continue;
        m_capturer.addDevice(std::make_shared<JoyCapturingDeviceSdl>(id, caps));
        m_capturer.startPolling();
    }
    // The task is scheduled only when at least one device was added, first after PeriodMs and then
    // every PeriodMs.
    if (!m_capturer.isEmpty())
        TimerTask::scheduleRepeatAfter(this, PeriodMs, PeriodMs, 0);
}

void WindowJoyToKeySdl::stopDevices()
{
    m_heldKeys.clear();
    cancel();
    m_capturer.releaseDevices();
}

intptr_t WindowJoyToKeySdl::onMessage(WindowSdlRaw&, const WindowMessage& message, bool& consumed)
{
    // Never consumes a message and returns 0, so the window's own handling of these messages
    // continues.
    consumed = false;
    if (message.message == WM_ACTIVATE) {
        if (message.wParam == WA_INACTIVE)
            stopDevices();
        else
            startDevices();
    } else if (message.message == WM_DEVICECHANGE && message.wParam == DBT_DEVNODES_CHANGED) {
        // Stopping first drops every device, so unplugged joysticks disappear and the loop in
        // startDevices picks up newly attached ones.
        stopDevices();
        startDevices();
    }
    return 0;
}

void WindowJoyToKeySdl::sendKey(uint32_t message, uint32_t code, int64_t lParam)
{
    // m_raw is null when there is no SDL window or after windowDestroyed; exists() also skips a
    // window that has gone.
    if (m_raw && m_raw->exists())
        m_raw->sendMessage(message, code, lParam);
}

void WindowJoyToKeySdl::press(uint32_t code)
{
    sendKey(WM_KEYDOWN, code, DownLParam);
    // Each code is held at most once. Pressing an already held code restarts its initial delay
    // instead of adding a second entry.
    auto held = std::find_if(m_heldKeys.begin(), m_heldKeys.end(), [&](const HeldKey& key) { return key.code == code; });
    if (held != m_heldKeys.end())
        held->countdownMs = static_cast<int32_t>(m_initialDelayMs);
    else
        m_heldKeys.push_back({ code, static_cast<int32_t>(m_initialDelayMs) });
}

void WindowJoyToKeySdl::release(uint32_t code)
{
    sendKey(WM_KEYUP, code, UpLParam);
    std::erase_if(m_heldKeys, [&](const HeldKey& key) { return key.code == code; });
}

void WindowJoyToKeySdl::changeDirection(int oldState, int newState, uint32_t negativeKey, uint32_t positiveKey)
{
    // States compare by sign only. Moving from -1 to 1 (left to right on x) releases the negative
    // key, then presses the positive key.
    if (oldState == newState)
        return;
    if (oldState != 0)
        release(oldState < 0 ? negativeKey : positiveKey);
    if (newState != 0)
        press(newState < 0 ? negativeKey : positiveKey);
}

void WindowJoyToKeySdl::replay(JoyCapturingDeviceSdl& device, const JoyInfo& previous, const JoyInfo& sample)
{
    // For joystick 1, base is 32: left becomes 304, and button 3 (k = 2) becomes 32+288+2 = 322.
    uint32_t base = static_cast<uint32_t>(device.getId()) * JoystickKeyStride;
    changeDirection(device.xState(previous.x), device.xState(sample.x), base + KeyLeft, base + KeyRight);
    changeDirection(device.yState(previous.y), device.yState(sample.y), base + KeyUp, base + KeyDown);
    for (int k = 0; k < s_buttonCount; ++k) {
        uint32_t bit = 1u << k;
        bool wasDown = previous.buttons & bit;
        bool isDown = sample.buttons & bit;
        if (isDown && !wasDown)
            press(base + KeyButton1 + k);
        else if (!isDown && wasDown)
            release(base + KeyButton1 + k);
    }
}

void WindowJoyToKeySdl::run()
{
    // Every device is sampled against the same due time. Samples are taken under the capturer's
    // lock, which the polling thread shares, but replayed outside it, so key listeners run without
    // holding the lock.
    ClockTime t = getLastDueTime();
    for (size_t index = 0;; ++index) {
        auto device = m_capturer.deviceAt(index);
        if (!device)
            break;
        for (;;) {
            JoyInfo previous;
            JoyInfo sample;
            {
                std::lock_guard guard(m_capturer.lock());
                if (!device->takeSample(t, previous, sample))
                    break;
            }
            replay(*device, previous, sample);
        }
    }
    // Repeats: a copy, because a listener of the sent key may change the held keys.
    auto held = m_heldKeys;
    for (auto& key : held) {
        // Entries a listener removed during this loop are skipped. With the default 750 ms delay,
        // the first repeat comes on the 94th tick (750-752 ≤ 0), then every 11 ticks at 88 ms.
        auto current = std::find_if(m_heldKeys.begin(), m_heldKeys.end(), [&](const HeldKey& k) { return k.code == key.code; });
        if (current == m_heldKeys.end())
            continue;
        current->countdownMs -= static_cast<int32_t>(PeriodMs);
        if (current->countdownMs <= 0) {
            current->countdownMs = static_cast<int32_t>(m_intervalMs);
            sendKey(WM_KEYDOWN, key.code, RepeatLParam);
        }
    }
}

}
