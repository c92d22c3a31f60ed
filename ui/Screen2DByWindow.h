#pragma once

#include "ui/Screen2D.h"

#include <memory>

namespace ruvo::core {
class Window;
}

namespace ruvo::screen2d {

namespace sdl {
struct DisplaySettings;
}

// The screen the application creates over its main window; it forwards to the SDL screen, and
// without one answers false, 0 or null and does nothing.
class Screen2DByWindow final : public Screen2D {
public:
    explicit Screen2DByWindow(std::shared_ptr<core::Window> window);
    ~Screen2DByWindow() override;

    Canvas* getCanvas() override;
    bool isPresenting() override;
    bool needsFullRedraw() override;
    void invalidateRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void invalidateAll() override;
    void present() override;
    void endFrame() override;
    bool canPresentPartially() override;
    int32_t getWidth() override;
    int32_t getHeight() override;
    Screen2DInput* getInput() override;

    // The global settings with an SDL screen, else the defaults.
    sdl::DisplaySettings getDisplaySettings() const;
    Screen2DByWindowSdl* getImpl() const { return m_impl.get(); }

private:
    std::shared_ptr<core::Window> m_window;
    std::unique_ptr<Screen2DByWindowSdl> m_impl;
};

}
