/*
 * Stands in for a platform window and keeps only the values tests check: the client size given to
 * setClientSize, the fullscreen flag and whether create ran. The focus field holds whatever the
 * test writes. Every other setter does nothing. The remaining getters report a window at the
 * origin that is not resizable, maximized or minimized.
 */
#pragma once

#include "platform/WindowPlatformImpl.h"

namespace ruvo::test {

// A window implementation without a window system: it keeps the state the operations set, so parts
// and facades can be tested on it. Fullscreen and focus are set by the test.
class FakeWindowPlatform : public core::WindowPlatformImpl {
public:
    bool fullscreen { false };
    bool focus { false };
    bool created { false };
    int32_t clientWidth { 0 };
    int32_t clientHeight { 0 };

    void setTitle(const std::u16string&) override { }
    void setFrameNormal() override { }
    void setFrameFixed() override { }
    void setResizable(bool) override { }
    void setFramePopup() override { }
    void setMinimizeBox(bool) override { }
    void setMaximizeBox(bool) override { }
    void setPositionDefault() override { }
    void setPositionCentered() override { }
    void setPosition(int32_t, int32_t) override { }
    void setSizeDefault() override { }
    // The size is stored as given, so getClientSize and its normal and current variants all read
    // it back unchanged.
    void setClientSize(int32_t width, int32_t height) override { clientWidth = width; clientHeight = height; }
    void setWindowSize(int32_t, int32_t) override { }
    void setOwner(core::WindowPlatformImpl&) override { }
    void setWhiteBackground() override { }
    void setIcon(const std::u16string&) override { }
    bool hasFixedClientSize() override { return false; }
    void setFixedClientSize(int32_t, int32_t) override { }
    void getClientSize(int32_t& width, int32_t& height) override { width = clientWidth; height = clientHeight; }
    void getNormalClientSize(int32_t& width, int32_t& height) override { getClientSize(width, height); }
    void getCurrentClientSize(int32_t& width, int32_t& height) override { getClientSize(width, height); }
    void applyClientSize() override { }
    void getNormalPosition(int32_t& x, int32_t& y) override { x = y = 0; }
    void getPosition(int32_t& x, int32_t& y) override { x = y = 0; }
    bool isResizable() override { return false; }
    bool isMaximized() override { return false; }
    bool isMinimized() override { return false; }
    // Switching always succeeds. isFullscreen and isFullscreenSet report the same flag, so there
    // is never a gap between asking for fullscreen and being in it.
    bool setFullscreen(bool on) override { fullscreen = on; return true; }
    bool isFullscreen() override { return fullscreen; }
    bool isFullscreenSet() override { return fullscreen; }
    void setClassName(const std::u16string&) override { }
    // Succeeds only the first time, because created is set inside the expression. A later create
    // returns false until a test clears the field.
    bool create() override { return !created && (created = true); }
    void setMaximizeAtShow() override { }
    void show() override { }
    void showDefault() override { }
    void maximize() override { }
    void restore() override { }
    void destroy() override { }
    void activate() override { }
    // No operation here changes focus; it is only what the test writes.
    bool hasFocus() override { return focus; }
    void setFullscreenSwitcher(core::WindowSdlFullscreenImpl*) override { }
};

}
