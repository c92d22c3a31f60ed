#pragma once

#include "core/Rect.h"

#include <cstdint>

namespace ruvo::core {
class WindowSdlRaw;
}

namespace ruvo::sdlutil {
class Surface;
}

namespace ruvo::screen2d::sdl {

// A presentation back end of the screen: shows the back buffer in the window, whole or by
// rectangles, scaled to the window's view rectangle, and enters and leaves fullscreen.
class Screen2DImpl {
public:
    Screen2DImpl(core::WindowSdlRaw* window, sdlutil::Surface* backBuffer, int32_t width, int32_t height)
        : m_window(window)
        , m_backBuffer(backBuffer)
        , m_width(width)
        , m_height(height)
    {
    }
    virtual ~Screen2DImpl() = default;
    Screen2DImpl(const Screen2DImpl&) = delete;
    Screen2DImpl& operator=(const Screen2DImpl&) = delete;

    // The fullscreen display request. A size smaller than the screen or of a million or more, a
    // depth outside 16-99 and a frequency outside 30-999 are treated as unspecified (0).
    void configure(bool keepDesktopMode, int32_t displayWidth, int32_t displayHeight, int32_t displayBits,
        int32_t displayFrequency);

    virtual bool start() = 0;
    virtual bool isLost() = 0;
    virtual bool isPresenting() = 0;
    virtual bool needsFullRedraw() = 0;
    virtual void invalidateRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void invalidateAll() = 0;
    // Shows the invalidated parts in the view rectangle of the window's client area.
    virtual void present(const imagecompo::Rect& view) = 0;
    virtual void endFrame() { }
    // Repaints the whole client area: black around the view, the back buffer inside it.
    virtual void paintWindow(const imagecompo::Rect& view) = 0;
    virtual void onMouseMove() { }

    bool isKeepDesktopMode() const { return m_keepDesktopMode; }
    int32_t getDisplayWidth() const { return m_displayWidth; }
    int32_t getDisplayHeight() const { return m_displayHeight; }
    int32_t getDisplayBits() const { return m_displayBits; }
    int32_t getDisplayFrequency() const { return m_displayFrequency; }

protected:
    core::WindowSdlRaw* m_window;
    sdlutil::Surface* m_backBuffer;
    int32_t m_width;
    int32_t m_height;
    bool m_keepDesktopMode { false };
    int32_t m_displayWidth { 0 };
    int32_t m_displayHeight { 0 };
    int32_t m_displayBits { 0 };
    int32_t m_displayFrequency { 0 };
};

}
