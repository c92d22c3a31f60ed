#pragma once

#include "platform/WindowPlatformImpl.h"
#include "platform/WindowSdlRaw.h"

namespace ruvo::core {

// The SDL window behind a Window: it collects the creation parameters until the window is created,
// then applies changes to the live window.
class WindowSdl : public WindowPlatformImpl {
public:
    WindowSdl() = default;
    ~WindowSdl() override = default;

    // The show command of the first Window::show (SW_SHOW unless the program was asked otherwise).
    static void setStartupShowCommand(int command);
    static int startupShowCommand();

    void setTitle(const std::u16string& title) override;
    void setFrameNormal() override;
    void setFrameFixed() override;
    void setResizable(bool resizable) override;
    void setFramePopup() override;
    void setMinimizeBox(bool on) override;
    void setMaximizeBox(bool on) override;
    void setPositionDefault() override;
    void setPositionCentered() override;
    void setPosition(int32_t x, int32_t y) override;
    void setSizeDefault() override;
    void setClientSize(int32_t width, int32_t height) override;
    void setWindowSize(int32_t width, int32_t height) override;
    void setOwner(WindowPlatformImpl& owner) override;
    void setWhiteBackground() override;
    void setIcon(const std::u16string& resourceName) override;
    bool hasFixedClientSize() override;
    void setFixedClientSize(int32_t width, int32_t height) override;
    void getClientSize(int32_t& width, int32_t& height) override;
    void getNormalClientSize(int32_t& width, int32_t& height) override;
    void getCurrentClientSize(int32_t& width, int32_t& height) override;
    void applyClientSize() override;
    void getNormalPosition(int32_t& x, int32_t& y) override;
    void getPosition(int32_t& x, int32_t& y) override;
    bool isResizable() override;
    bool isMaximized() override;
    bool isMinimized() override;
    bool setFullscreen(bool on) override;
    bool isFullscreen() override;
    bool isFullscreenSet() override;
    void setClassName(const std::u16string& name) override;
    bool create() override;
    void setMaximizeAtShow() override;
    void show() override;
    void showDefault() override;
    void maximize() override;
    void restore() override;
    void destroy() override;
    void activate() override;
    bool hasFocus() override;
    void setFullscreenSwitcher(WindowSdlFullscreenImpl* switcher) override;

    bool isCreated() const { return m_created; }
    WindowSdlRaw& raw() { return m_raw; }
    const WindowSdlRawCreateParam& createParam() const { return m_param; }

private:
    // Changes the style bits: the live (or, in fullscreen, the saved) style once created, else the
    // creation parameters.
    void restyle(uint32_t clear, uint32_t set, uint32_t clearEx = 0);

    bool m_created { false };
    WindowSdlRaw m_raw;
    WindowSdlRawCreateParam m_param;
    bool m_maximizeAtShow { false };
    int32_t m_fixedWidth { 0 };
    int32_t m_fixedHeight { 0 };
    WindowSdlFullscreenImpl* m_switcher { nullptr };
    bool m_fullscreen { false };
};

}
