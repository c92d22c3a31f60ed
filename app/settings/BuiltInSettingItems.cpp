/*
 * Setting items that read and write the live state of the window, the screen and the global
 * display settings rather than a stored copy. The fit and resizable items copy the screen's
 * display settings, change one flag and store them back through the SDL screen. The window-part
 * items find their part by type once, at construction. The message-speed item converts a shared
 * percentage to and from slider steps.
 */
#include "app/settings/BuiltInSettingItems.h"

#include "core/MessageCatalog.h"
#include "core/Window.h"
#include "core/WindowJoyToKey.h"
#include "core/WindowMouseHider.h"
#include "core/WindowScreenSaverSuppressor.h"
#include "ui/DisplaySettings.h"
#include "ui/Screen2DByWindow.h"
#include "ui/Screen2DByWindowSdl.h"

#include <algorithm>

namespace tyr {

namespace sdl = ruvo::screen2d::sdl;

namespace {

// Stores the settings through the screen, which repaints when the change shows; false without an
// SDL screen.
bool storeThroughScreen(const std::shared_ptr<ruvo::screen2d::Screen2DByWindow>& screen,
    const sdl::DisplaySettings& settings)
{
    // A null screen, or one without an SDL implementation, stores nothing and yields false.
    ruvo::screen2d::Screen2DByWindowSdl* impl = screen ? screen->getImpl() : nullptr;
    if (!impl)
        return false;
    impl->setDisplaySettings(settings);
    return true;
}

}

SettingItemScreenMode::SettingItemScreenMode(std::shared_ptr<ruvo::core::Window> window)
    : SettingItemChoice(u"ScreenMode", u"")
    , m_window(std::move(window))
{
    addChoice(ruvo::core::translate("ScreenMode:Window"));
    addChoice(ruvo::core::translate("ScreenMode:Fullscreen"));
}

int32_t SettingItemScreenMode::getIndex() const
{
    return m_window && m_window->isFullscreen() ? 1 : 0;
}

void SettingItemScreenMode::setIndex(int32_t index)
{
    if (m_window && (index == 0 || index == 1))
        m_window->setFullscreen(index == 1);
}

SettingItemNoChangeDisplayMode::SettingItemNoChangeDisplayMode()
    : SettingItemBool(u"NoChangeDisplayMode", u"")
{
}

bool SettingItemNoChangeDisplayMode::getBool() const
{
    return !sdl::getDisplaySettings().changeDisplayMode;
}

void SettingItemNoChangeDisplayMode::setBool(bool value)
{
    sdl::DisplaySettings settings = sdl::getDisplaySettings();
    // Copy, change one flag, write back, so the other global display fields keep their values.
    settings.changeDisplayMode = !value;
    sdl::setDisplaySettings(settings);
}

SettingItemFitScreenInFullscreenMode::SettingItemFitScreenInFullscreenMode(
    std::shared_ptr<ruvo::screen2d::Screen2DByWindow> screen)
    : SettingItemBool(u"FitScreenInFullscreenMode", u"")
    , m_screen(std::move(screen))
{
}

bool SettingItemFitScreenInFullscreenMode::getBool() const
{
    if (!m_screen || !m_screen->getImpl())
        return true;
    return m_screen->getDisplaySettings().fitInFullscreen;
}

void SettingItemFitScreenInFullscreenMode::setBool(bool value)
{
    if (!m_screen)
        return;
    // The copy carries the screen's other fields, so only fitInFullscreen changes; without an SDL
    // implementation nothing is stored and getBool still reads true.
    sdl::DisplaySettings settings = m_screen->getDisplaySettings();
    settings.fitInFullscreen = value;
    storeThroughScreen(m_screen, settings);
}

SettingItemWindowResizable::SettingItemWindowResizable(std::shared_ptr<ruvo::core::Window> window,
    std::shared_ptr<ruvo::screen2d::Screen2DByWindow> screen)
    : SettingItemBool(u"WindowResizable", u"")
    , m_window(std::move(window))
    , m_screen(std::move(screen))
{
}

void SettingItemWindowResizable::setBool(bool value)
{
    if (m_screen) {
        sdl::DisplaySettings settings = m_screen->getDisplaySettings();
        settings.scaleInWindow = value;
        storeThroughScreen(m_screen, settings);
    }
    if (m_window) {
        if (value) {
            // The frame change would otherwise change the client area: keep the picture's size.
            int32_t width = 0;
            int32_t height = 0;
            // Read before setResizable, since the frame change may alter it; writing it back
            // afterwards keeps, say, 640 by 480.
            m_window->getNormalClientSize(width, height);
            m_window->setResizable(true);
            m_window->setClientSize(width, height);
        } else {
            // Restored first, so the window is not left maximised with a fixed frame.
            if (m_window->isMaximized())
                m_window->restore();
            m_window->setResizable(false);
            // The fixed client size (the scenario's), or the normal one without it.
            m_window->applyClientSize();
        }
    }
    // Kept even without a window or screen, so getBool returns the last value set.
    m_value = value;
}

// m_part stays null without a window, or when the window has no part of this type.
template<typename Part>
SettingItemWindowPart<Part>::SettingItemWindowPart(std::u16string key, const std::shared_ptr<ruvo::core::Window>& window)
    : SettingItemBool(std::move(key), u"")
    , m_part(window ? window->findPart<Part>() : nullptr)
{
}

template<typename Part>
bool SettingItemWindowPart<Part>::getBool() const
{
    return m_part && m_part->isEnabled();
}

template<typename Part>
void SettingItemWindowPart<Part>::setBool(bool value)
{
    if (m_part)
        m_part->setEnabled(value);
}

// The member definitions live in this file, so each part type the items use is instantiated here;
// another part type needs its own line.
template class SettingItemWindowPart<ruvo::core::WindowJoyToKey>;
template class SettingItemWindowPart<ruvo::core::WindowMouseHider>;
template class SettingItemWindowPart<ruvo::core::WindowScreenSaverSuppressor>;

SettingItemGameController::SettingItemGameController(const std::shared_ptr<ruvo::core::Window>& window)
    : SettingItemWindowPart(u"UseGameController", window)
{
}

SettingItemMouseHiding::SettingItemMouseHiding(const std::shared_ptr<ruvo::core::Window>& window)
    : SettingItemWindowPart(u"HideMouseCursor", window)
{
}

SettingItemSuppressScreenSaver::SettingItemSuppressScreenSaver(const std::shared_ptr<ruvo::core::Window>& window)
    : SettingItemWindowPart(u"SuppressScreenSaver", window)
{
}

SettingItemUserMessageSpeed::SettingItemUserMessageSpeed(std::shared_ptr<int32_t> speed, int32_t maximum,
    int32_t steps)
    : SettingItemIntLinear(u"UserMessageSpeed", u"")
    , m_speed(std::move(speed))
    , m_maximum(std::max(maximum, 100))
    , m_steps(std::max(steps, 1))
{
    setRange(0, m_steps);
    setCaptions(ruvo::messageId(u"Slow"), ruvo::messageId(u"Fast"));
}

int32_t SettingItemUserMessageSpeed::getIndex() const
{
    // With s 10 and m 200, v 100 gives 10 - 1000 / 200 = 5, and v 300 gives -5, clamped to 0; a
    // null speed reads as v 0, index 10. The 64-bit product cannot overflow.
    int64_t value = m_speed ? *m_speed : 0;
    int64_t index = m_steps - int64_t(m_steps) * value / m_maximum;
    return static_cast<int32_t>(std::clamp<int64_t>(index, 0, m_steps));
}

void SettingItemUserMessageSpeed::setIndex(int32_t index)
{
    if (!m_speed)
        return;
    // Index 3 with s 10 and m 200 gives (10 - 3) x 200 / 10 = 140; index -5 is clamped to 0 and
    // gives the full 200.
    int64_t steps = m_steps - std::clamp(index, 0, m_steps);
    *m_speed = static_cast<int32_t>(steps * m_maximum / m_steps);
}

}
