#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace ruvo::core {

class WindowPlatformImpl;
class WindowSdlFullscreenImpl;
class WindowSdlRaw;

// The engine's main window: a platform-neutral facade whose operations forward unchanged to its
// platform implementation (an SDL window unless one is given), and a registry of named window parts
// ("WindowMouse", "WindowKeyboard", "WindowJoyToKey", "WindowMouseHider",
// "WindowScreenSaverSuppressor") that other subsystems look up.
class Window {
public:
    Window();
    explicit Window(std::unique_ptr<WindowPlatformImpl> impl);
    // Empties the part registry first (the parts leave the window), then deletes the implementation.
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    WindowPlatformImpl& platformImpl() { return *m_impl; }

    virtual void setTitle(const std::u16string& title);
    virtual void setFrameNormal();
    virtual void setFrameFixed();
    virtual void setResizable(bool resizable);
    virtual void setFramePopup();
    virtual void setMinimizeBox(bool on);
    virtual void setMaximizeBox(bool on);
    virtual void setPositionDefault();
    virtual void setPositionCentered();
    virtual void setPosition(int32_t x, int32_t y);
    virtual void setSizeDefault();
    virtual void setClientSize(int32_t width, int32_t height);
    virtual void setWindowSize(int32_t width, int32_t height);
    virtual void setOwner(Window& owner);
    virtual void setWhiteBackground();
    virtual void setIcon(const std::u16string& resourceName);
    virtual bool hasFixedClientSize();
    virtual void setFixedClientSize(int32_t width, int32_t height);
    virtual void getClientSize(int32_t& width, int32_t& height);
    virtual void getNormalClientSize(int32_t& width, int32_t& height);
    virtual void getCurrentClientSize(int32_t& width, int32_t& height);
    virtual void applyClientSize();
    virtual void getNormalPosition(int32_t& x, int32_t& y);
    virtual void getPosition(int32_t& x, int32_t& y);
    virtual bool isResizable();
    virtual bool isMaximized();
    virtual bool isMinimized();
    virtual bool setFullscreen(bool on);
    virtual bool isFullscreen();
    virtual bool isFullscreenSet();
    virtual void setClassName(const std::u16string& name);
    virtual bool create();
    virtual void setMaximizeAtShow();
    virtual void show();
    virtual void showDefault();
    virtual void maximize();
    virtual void restore();
    virtual void destroy();
    virtual void activate();
    virtual bool hasFocus();

    void setFullscreenSwitcher(WindowSdlFullscreenImpl* switcher);

    // The part registry. Setting a name replaces its earlier value.
    void setPart(const std::string& name, std::any part) { m_parts[name] = std::move(part); }
    void removePart(const std::string& name) { m_parts.erase(name); }
    const std::any* getPart(const std::string& name) const;

    // The part stored under the name when it holds a std::shared_ptr<T>, else empty.
    template<typename T>
    std::shared_ptr<T> findPart(const std::string& name) const
    {
        const std::any* part = getPart(name);
        const auto* typed = part ? std::any_cast<std::shared_ptr<T>>(part) : nullptr;
        return typed ? *typed : nullptr;
    }

    // The first part, in name order, that holds a std::shared_ptr<T>.
    template<typename T>
    std::shared_ptr<T> findPart() const
    {
        for (const auto& [name, part] : m_parts) {
            if (const auto* typed = std::any_cast<std::shared_ptr<T>>(&part))
                return *typed;
        }
        return nullptr;
    }

private:
    std::unique_ptr<WindowPlatformImpl> m_impl;
    std::map<std::string, std::any> m_parts;
};

// The SDL raw window behind the window, or null when its implementation is not an SDL window.
WindowSdlRaw* findRawWindow(Window& window);

}
