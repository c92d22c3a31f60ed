#pragma once

#include "core/Rect.h"
#include "platform/WindowSdlFullscreenImpl.h"
#include "platform/WindowSdlRawListener.h"
#include "ui/Screen2D.h"

#include <memory>

namespace ruvo::core {
class Window;
class WindowSdlRaw;
}

namespace ruvo::sdlutil {
class Surface;
}

namespace ruvo::screen2d {

namespace sdl {
class Screen2DImpl;
struct DisplaySettings;
}

// The 2D screen over an SDL window: a back buffer of the window's fixed client size, the canvas
// over it, the presentation (rebuilt on every switch between window and fullscreen) and the input.
// It switches fullscreen for the window, repaints on expose and resize, and toggles fullscreen on
// Alt+Enter. Over a window that is not an SDL window nothing is created and every query answers
// 0, false or null.
class Screen2DByWindowSdl final : public Screen2D, public core::WindowSdlRawListener,
                                  public core::WindowSdlFullscreenImpl {
public:
    explicit Screen2DByWindowSdl(std::shared_ptr<core::Window> window);
    ~Screen2DByWindowSdl() override;

    Canvas* getCanvas() override { return m_canvas.get(); }
    bool isPresenting() override;
    bool needsFullRedraw() override;
    void invalidateRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void invalidateAll() override;
    void present() override;
    void endFrame() override;
    bool canPresentPartially() override { return true; }
    int32_t getWidth() override { return m_width; }
    int32_t getHeight() override { return m_height; }
    Screen2DInput* getInput() override;

    // The view rectangle for the window's current client size and mode.
    imagecompo::Rect computeViewRect();
    // Builds the presentation for the mode; false (logged) when it cannot start.
    bool createPresentation(bool fullscreen);
    // Called by the window when its fullscreen state is to change.
    bool setFullscreen(bool on) override { return switchFullscreen(on); }
    bool switchFullscreen(bool fullscreen);
    void recoverIfLost();
    // Stores the settings; repaints the client area when the stretching in force changes.
    void setDisplaySettings(const sdl::DisplaySettings& settings);
    // Repaints the whole client area.
    void paintWindow();

    sdl::Screen2DImpl* getPresentation() const { return m_presentation.get(); }
    const std::shared_ptr<core::Window>& getWindow() const { return m_window; }
    bool isLive() const { return m_raw != nullptr; }

    void windowDestroyed() override;
    intptr_t onMessage(core::WindowSdlRaw& window, const core::WindowMessage& message, bool& consumed) override;

private:
    std::shared_ptr<core::Window> m_window;
    core::WindowSdlRaw* m_raw { nullptr };
    std::unique_ptr<sdlutil::Surface> m_backBuffer;
    std::shared_ptr<Canvas> m_canvas;
    int32_t m_width { 0 };
    int32_t m_height { 0 };
    std::unique_ptr<sdl::Screen2DImpl> m_presentation;
    std::unique_ptr<Screen2DInputByWindowSdl> m_input;
};

}
