#pragma once

#include "ui/Screen2DInputByWindow.h"

namespace ruvo::screen2d {

// The input of the SDL screen: its view rectangle and size come from the owning screen.
class Screen2DInputByWindowSdl final : public Screen2DInputByWindow {
public:
    Screen2DInputByWindowSdl(std::shared_ptr<core::Window> window, Screen2DByWindowSdl* owner);

    imagecompo::Rect getViewRect() override;
    imagecompo::Point getScreenSize() override;
    // Places the input method's composition window at the screen point, mapped into the window.
    void setImePosition(int32_t x, int32_t y) override;

private:
    Screen2DByWindowSdl* m_owner;
};

}
