/*
 * Declares the abstract window operations that a Window forwards to, implemented in this document
 * by WindowSdl. Setters called before create change only the stored creation parameters. After
 * creation WindowSdl applies some of them to the live window and ignores others. The client-size
 * getters differ in which size they report: fixed, normal (restored) or current. Fullscreen
 * switching is delegated to an optional switcher object.
 */
#pragma once

#include <cstdint>
#include <string>

namespace ruvo::core {

class WindowSdlFullscreenImpl;

// The platform implementation behind a Window; the operations are those of Window, which forwards
// each one unchanged. "Before creation" operations only change the creation parameters.
class WindowPlatformImpl {
public:
    virtual ~WindowPlatformImpl() = default;

    virtual void setTitle(const std::u16string& title) = 0;
    virtual void setFrameNormal() = 0;
    virtual void setFrameFixed() = 0;
    virtual void setResizable(bool resizable) = 0;
    virtual void setFramePopup() = 0;
    virtual void setMinimizeBox(bool on) = 0;
    virtual void setMaximizeBox(bool on) = 0;
    virtual void setPositionDefault() = 0;
    virtual void setPositionCentered() = 0;
    virtual void setPosition(int32_t x, int32_t y) = 0;
    virtual void setSizeDefault() = 0;
    virtual void setClientSize(int32_t width, int32_t height) = 0;
    virtual void setWindowSize(int32_t width, int32_t height) = 0;
    virtual void setOwner(WindowPlatformImpl& owner) = 0;
    virtual void setWhiteBackground() = 0;
    virtual void setIcon(const std::u16string& resourceName) = 0;
    // In WindowSdl, true when a fixed client size with a positive area has been set; getClientSize
    // then reports that size.
    virtual bool hasFixedClientSize() = 0;
    virtual void setFixedClientSize(int32_t width, int32_t height) = 0;
    virtual void getClientSize(int32_t& width, int32_t& height) = 0;
    virtual void getNormalClientSize(int32_t& width, int32_t& height) = 0;
    virtual void getCurrentClientSize(int32_t& width, int32_t& height) = 0;
    // Applies the size that getClientSize reports to the window.
    virtual void applyClientSize() = 0;
    virtual void getNormalPosition(int32_t& x, int32_t& y) = 0;
    virtual void getPosition(int32_t& x, int32_t& y) = 0;
    virtual bool isResizable() = 0;
    virtual bool isMaximized() = 0;
    virtual bool isMinimized() = 0;
    // Returns whether the switch happened; asking for the current state counts as success.
    virtual bool setFullscreen(bool on) = 0;
    virtual bool isFullscreen() = 0;
    virtual bool isFullscreenSet() = 0;
    virtual void setClassName(const std::u16string& name) = 0;
    virtual bool create() = 0;
    virtual void setMaximizeAtShow() = 0;
    virtual void show() = 0;
    virtual void showDefault() = 0;
    virtual void maximize() = 0;
    virtual void restore() = 0;
    virtual void destroy() = 0;
    virtual void activate() = 0;
    virtual bool hasFocus() = 0;

    // The object that performs the fullscreen switch (not owned; null switches the state alone).
    virtual void setFullscreenSwitcher(WindowSdlFullscreenImpl* switcher) = 0;
};

}
