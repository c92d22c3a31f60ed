#pragma once

#include "app/settings/SettingItem.h"

#include <cstdint>
#include <memory>

namespace ruvo::core {
class Window;
class WindowJoyToKey;
class WindowMouseHider;
class WindowScreenSaverSuppressor;
}
namespace ruvo::screen2d {
class Screen2DByWindow;
}

// The setting items every game has, each reading and applying the live state of what it controls.
// They are persistent, captioned by their key through the message catalog, and start with default
// index 0 until the stored settings are loaded.
namespace tyr {

// "ScreenMode": 0 window, 1 fullscreen.
class SettingItemScreenMode final : public SettingItemChoice {
public:
    explicit SettingItemScreenMode(std::shared_ptr<ruvo::core::Window> window);
    int32_t getIndex() const override;
    // 0 or 1 switches the window; other values are ignored.
    void setIndex(int32_t index) override;

private:
    std::shared_ptr<ruvo::core::Window> m_window;
};

// "NoChangeDisplayMode": the inverse of the global display settings' change-display-mode flag,
// written without a repaint; the next switch to fullscreen reads it.
class SettingItemNoChangeDisplayMode final : public SettingItemBool {
public:
    SettingItemNoChangeDisplayMode();
    bool getBool() const override;
    void setBool(bool value) override;
};

// "FitScreenInFullscreenMode": the display settings' fit-to-screen flag, stored through the screen
// (which repaints when it matters); true and unchangeable without an SDL screen.
class SettingItemFitScreenInFullscreenMode final : public SettingItemBool {
public:
    explicit SettingItemFitScreenInFullscreenMode(std::shared_ptr<ruvo::screen2d::Screen2DByWindow> screen);
    bool getBool() const override;
    void setBool(bool value) override;

private:
    std::shared_ptr<ruvo::screen2d::Screen2DByWindow> m_screen;
};

// "WindowResizable": its own flag (false at first). Turning it on keeps the picture's size while the
// frame becomes resizable; turning it off restores a maximised window and gives it back its fixed
// client size. Either way the screen's scale-in-window flag follows.
class SettingItemWindowResizable final : public SettingItemBool {
public:
    SettingItemWindowResizable(std::shared_ptr<ruvo::core::Window> window,
        std::shared_ptr<ruvo::screen2d::Screen2DByWindow> screen);
    bool getBool() const override { return m_value; }
    void setBool(bool value) override;

private:
    std::shared_ptr<ruvo::core::Window> m_window;
    std::shared_ptr<ruvo::screen2d::Screen2DByWindow> m_screen;
    bool m_value { false };
};

// The enabled flag of one of the main window's parts, found by its type when the item is made;
// without the part the item reads false and ignores writes.
template<typename Part>
class SettingItemWindowPart : public SettingItemBool {
public:
    SettingItemWindowPart(std::u16string key, const std::shared_ptr<ruvo::core::Window>& window);
    bool getBool() const override;
    void setBool(bool value) override;

private:
    std::shared_ptr<Part> m_part;
};

// "UseGameController": the joystick-to-key part.
class SettingItemGameController final : public SettingItemWindowPart<ruvo::core::WindowJoyToKey> {
public:
    explicit SettingItemGameController(const std::shared_ptr<ruvo::core::Window>& window);
};

// "HideMouseCursor": the mouse hider part.
class SettingItemMouseHiding final : public SettingItemWindowPart<ruvo::core::WindowMouseHider> {
public:
    explicit SettingItemMouseHiding(const std::shared_ptr<ruvo::core::Window>& window);
};

// "SuppressScreenSaver": the screen-saver suppressor part.
class SettingItemSuppressScreenSaver final : public SettingItemWindowPart<ruvo::core::WindowScreenSaverSuppressor> {
public:
    explicit SettingItemSuppressScreenSaver(const std::shared_ptr<ruvo::core::Window>& window);
};

// "UserMessageSpeed": a slider of s steps over the shared message-speed percentage v (maximum m):
// index = s - s * v / m clamped to [0, s]; setting index i gives v = (s - i clamped) * m / s.
// m is at least 100 and s at least 1; divisions truncate.
class SettingItemUserMessageSpeed final : public SettingItemIntLinear {
public:
    SettingItemUserMessageSpeed(std::shared_ptr<int32_t> speed, int32_t maximum, int32_t steps);
    int32_t getIndex() const override;
    void setIndex(int32_t index) override;
    // The shared message-speed percentage (100 is the scenario's speed), or null.
    const std::shared_ptr<int32_t>& getSpeed() const { return m_speed; }

private:
    std::shared_ptr<int32_t> m_speed;
    int32_t m_maximum;
    int32_t m_steps;
};

}
