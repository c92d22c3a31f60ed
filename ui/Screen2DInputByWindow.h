#pragma once

#include "core/WindowKeyboardListener.h"
#include "core/WindowMouseListener.h"
#include "ui/Screen2DInput.h"

#include <memory>
#include <vector>

namespace ruvo::core {
class Window;
class WindowMouse;
class WindowKeyboard;
}

namespace ruvo::screen2d {

// The screen's input over a window: listens to the window's mouse and keyboard parts and hands the
// events to its listeners in screen coordinates. Pointer events are dropped while the view is
// empty (a minimised or zero-size window).
class Screen2DInputByWindow : public Screen2DInput, public core::WindowMouseListener, public core::WindowKeyboardListener {
public:
    struct ClampedPoint {
        int32_t x { 0 };
        int32_t y { 0 };
        bool clamped { false };
    };

    explicit Screen2DInputByWindow(std::shared_ptr<core::Window> window);
    ~Screen2DInputByWindow() override;

    // Leaves the parts of the previous window and listens to the new window's parts.
    void attach(std::shared_ptr<core::Window> window);
    void detach();

    void addListener(Screen2DInputListener* listener) override;
    void removeListener(Screen2DInputListener* listener) override;
    imagecompo::Point getPointerPosition() override;
    bool isKeyDown(uint32_t virtualKey) override;

    // Where the screen appears in the client area.
    virtual imagecompo::Rect getViewRect() = 0;
    // The screen size as x = width, y = height.
    virtual imagecompo::Point getScreenSize() = 0;
    // Mappings between client and screen coordinates (products first, truncating division). The
    // view must not be empty.
    imagecompo::Point windowToScreen(int32_t x, int32_t y);
    imagecompo::Point screenToWindow(int32_t x, int32_t y);
    bool isInsideScreen(imagecompo::Point p);
    ClampedPoint windowToScreenClamped(int32_t x, int32_t y);

    bool isPointerInside() const { return m_pointerInside; }
    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }

    void onMouseMove(core::WindowMouseEvent& event) override;
    void onLeftDown(core::WindowMouseEvent& event) override;
    void onLeftUp(core::WindowMouseEvent& event) override;
    void onRightDown(core::WindowMouseEvent& event) override;
    void onRightUp(core::WindowMouseEvent& event) override;
    void onMiddleDown(core::WindowMouseEvent& event) override;
    void onMiddleUp(core::WindowMouseEvent& event) override;
    void onWheel(core::WindowMouseEvent& event) override;
    void onMouseLeave(core::WindowMouseEvent& event) override;
    void onKey(core::WindowKeyboardEvent& event) override;
    void onChar(core::WindowKeyboardEvent& event) override;
    void onFocusGained(core::WindowKeyboardEvent& event) override;
    void onFocusLost(core::WindowKeyboardEvent& event) override;

protected:
    const std::shared_ptr<core::Window>& getWindow() const { return m_window; }

private:
    template<typename F>
    void forEachListener(F&& f);
    bool viewUsable();
    void leave();
    // A press, release or wheel: delivered at the clamped point, framed by a move and a leave when
    // it lies outside the screen.
    template<typename F>
    void clampedEvent(const core::WindowMouseEvent& event, F&& deliver);

    std::shared_ptr<core::Window> m_window;
    std::shared_ptr<core::WindowMouse> m_mouse;
    std::shared_ptr<core::WindowKeyboard> m_keyboard;
    std::vector<Screen2DInputListener*> m_listeners;
    bool m_pointerInside { false };
    bool m_active { false };
};

}
