#pragma once

#include "core/JoyCapturer.h"
#include "core/TimerTask.h"
#include "core/WindowJoyToKeyImpl.h"
#include "platform/WindowSdlRawListener.h"

#include <cstdint>
#include <vector>

namespace ruvo::core {

class JoyCapturingDeviceSdl;
class Window;

// Turns the stick directions and first 16 buttons of joysticks 0 and 1 into WM_KEYDOWN / WM_KEYUP
// sent to the window, with key codes beyond the virtual keys: for joystick j, base = 32 × j,
// base + 272 … 275 = left, up, right, down, base + 288 + k = button k + 1. Held keys repeat after the
// initial delay at the repeat interval. A task on the main thread replays the polling thread's
// samples every 8 ms. Off until enabled; the devices follow the window's activation and are found
// again when the system's devices change.
class WindowJoyToKeySdl : public WindowJoyToKeyImpl, public WindowSdlRawListener, public TimerTask {
public:
    static constexpr uint32_t PeriodMs = 8;
    static constexpr int JoystickCount = 2;
    static constexpr uint32_t KeyLeft = 272;
    static constexpr uint32_t KeyUp = 273;
    static constexpr uint32_t KeyRight = 274;
    static constexpr uint32_t KeyDown = 275;
    static constexpr uint32_t KeyButton1 = 288;
    static constexpr uint32_t JoystickKeyStride = 32;
    static constexpr int64_t DownLParam = 1;
    static constexpr int64_t RepeatLParam = 0x40000001;
    static constexpr int64_t UpLParam = 0xC0000001;

    // source: where the joysticks are read (null: SDL's). Polling::Manual leaves the sampling to
    // the caller (tests).
    explicit WindowJoyToKeySdl(Window& window, JoystickSource* source = nullptr,
        JoyCapturer::Polling polling = JoyCapturer::Polling::Thread);
    ~WindowJoyToKeySdl() override;

    void setEnabled(bool enabled) override;
    bool isEnabled() override { return m_enabled; }

    // The key repeat that Windows takes from the keyboard settings: delay 0 … 3 gives 250 … 1000 ms,
    // speed 0 … 31 gives 400 … 50 ms. Linux offers neither, so the defaults (2 and 10) apply.
    static void repeatSettingsFor(int delay, int speed, uint32_t& initialDelayMs, uint32_t& intervalMs);
    void setRepeatSettings(uint32_t initialDelayMs, uint32_t intervalMs);

    JoyCapturer& capturer() { return m_capturer; }
    size_t heldKeyCount() const { return m_heldKeys.size(); }

    void run() override;

    void windowDestroyed() override { m_raw = nullptr; }
    intptr_t onMessage(WindowSdlRaw& window, const WindowMessage& message, bool& consumed) override;

protected:
    // Sends the key message to the window; nothing without one.
    virtual void sendKey(uint32_t message, uint32_t code, int64_t lParam);

private:
    struct HeldKey {
        uint32_t code;
        int32_t countdownMs;
    };

    void startDevices();
    void stopDevices();
    void replay(JoyCapturingDeviceSdl& device, const JoyInfo& previous, const JoyInfo& sample);
    void changeDirection(int oldState, int newState, uint32_t negativeKey, uint32_t positiveKey);
    void press(uint32_t code);
    void release(uint32_t code);

    WindowSdlRaw* m_raw { nullptr };
    bool m_enabled { false };
    JoyCapturer m_capturer;
    uint32_t m_initialDelayMs { 500 };
    uint32_t m_intervalMs { 100 };
    std::vector<HeldKey> m_heldKeys;
};

}
