#pragma once

#include "ui/Screen2DInputListener.h"
#include "ui/ScreenComponent.h"

#include <vector>

namespace ruvo::imagecompo {

// The root actually used: the screen root plus the screen's input. It turns raw pointer, wheel,
// key, character and activation events into component events: hit testing, mouse capture,
// enter/leave tracking, clicks (press and release on the same component), and key routing along
// the focus chain.
class ScreenInputComponent : public ScreenComponent, public screen2d::Screen2DInputListener {
public:
    explicit ScreenInputComponent(std::shared_ptr<screen2d::Screen2D> screen);
    ~ScreenInputComponent() override;

    void onDescendantRemoved(Component* descendant) override;
    bool captureMouse(InputableComponent* component, bool exclusive) override;
    void releaseMouse(InputableComponent* component) override;
    // The root stands for the window: it has the focus while visible and focusable.
    bool hasFocus() override;
    void setImePosition(int32_t x, int32_t y) override;
    // Refreshes the hover target first, so that components that moved under a resting pointer get
    // their entered and left events.
    void redrawDirty() override;

    InputableComponent* findCaptureTarget(int32_t x, int32_t y, int32_t& outX, int32_t& outY, uint32_t mask);
    InputableComponent* findMouseTarget(int32_t x, int32_t y, int32_t& outX, int32_t& outY, uint32_t mask);
    InputableComponent* refreshHover();
    void updateHover(InputableComponent* target, int buttons, int32_t x, int32_t y);
    void dispatchMouseEvent(const MouseEvent& event);
    // 1 Shift, 2 Alt, 4 Ctrl, from the input's key state.
    int currentModifiers();

    InputableComponent* getHoverTarget() const { return m_hoverTarget; }
    bool isPointerInside() const { return m_pointerInside; }
    // The last pointer position seen, in root coordinates.
    int32_t getLastPointerX() const { return m_lastX; }
    int32_t getLastPointerY() const { return m_lastY; }

    // Raw input (screen coordinates).
    void mouseMove(int32_t x, int32_t y, int buttons) override;
    void leftDown(int32_t x, int32_t y, int buttons, bool doubleClick) override;
    void leftUp(int32_t x, int32_t y, int buttons) override;
    void rightDown(int32_t x, int32_t y, int buttons, bool doubleClick) override;
    void rightUp(int32_t x, int32_t y, int buttons) override;
    void middleDown(int32_t x, int32_t y, int buttons, bool doubleClick) override;
    void middleUp(int32_t x, int32_t y, int buttons) override;
    void wheel(int32_t x, int32_t y, int buttons, int delta) override;
    void mouseLeave() override;
    void key(bool& handled, int keyCode, bool pressed, bool repeat) override;
    void character(bool& handled, int codePoint, bool repeat) override;
    void activate() override;
    void deactivate() override;

private:
    struct Capture {
        InputableComponent* component;
        bool exclusive;
    };

    bool isInTree(const Component* component) const;
    void press(int32_t x, int32_t y, int buttons, bool doubleClick, uint32_t mask, int type,
        InputableComponent*& pressed);
    void releaseButton(int32_t x, int32_t y, int buttons, uint32_t mask, int type, int clickType,
        InputableComponent* pressed);
    void routeKey(bool& handled, int kind, int keyCode, bool repeat);

    screen2d::Screen2DInput* m_input { nullptr };
    bool m_pointerInside { false };
    int32_t m_lastX { 0 };
    int32_t m_lastY { 0 };
    int m_lastButtons { 0 };
    int32_t m_hoverX { 0 };
    int32_t m_hoverY { 0 };
    InputableComponent* m_hoverTarget { nullptr };
    InputableComponent* m_pressedLeft { nullptr };
    InputableComponent* m_pressedRight { nullptr };
    InputableComponent* m_pressedMiddle { nullptr };
    std::vector<Capture> m_captureStack;
};

}
