#pragma once

#include "platform/WindowFramebuffer.h"
#include "ui/Component.h"
#include "ui/InputListeners.h"
#include "ui/InputableComponent.h"
#include "ui/Screen2D.h"
#include "ui/Screen2DInput.h"

#include <memory>
#include <string>
#include <vector>

namespace ruvo::image {
class ImageBRGB;
}

namespace ruvo::test {

// Delivers every posted message (the listeners of component events run here).
void pumpMessages();

// A component that fills its rectangle with one colour and logs its name on every paint.
class ColorComponent : public imagecompo::InputableComponent {
public:
    ColorComponent(std::string name, uint32_t color, std::vector<std::string>* paintLog = nullptr)
        : m_name(std::move(name))
        , m_color(color)
        , m_paintLog(paintLog)
    {
    }
    void paintContent(screen2d::Canvas& canvas) override;
    const std::string& name() const { return m_name; }
    void setColor(uint32_t color) { m_color = color; }

private:
    std::string m_name;
    uint32_t m_color;
    std::vector<std::string>* m_paintLog;
};

// A root that records the invalidations reaching it instead of passing them on.
class InvalidationRecorder : public imagecompo::InputableComponent {
public:
    std::vector<imagecompo::Rect> rects;
    void invalidate(const imagecompo::Rect& rect) override { rects.push_back(rect); }
};

// An input source whose key state the test sets.
class FakeScreenInput : public screen2d::Screen2DInput {
public:
    std::vector<screen2d::Screen2DInputListener*> listeners;
    std::vector<imagecompo::Point> imePositions;
    uint32_t keysDown[3] {}; // virtual keys reported as down (0 = none)

    void addListener(screen2d::Screen2DInputListener* l) override;
    void removeListener(screen2d::Screen2DInputListener* l) override;
    void setImePosition(int32_t x, int32_t y) override { imePositions.push_back({ x, y }); }
    imagecompo::Point getPointerPosition() override { return {}; }
    bool isKeyDown(uint32_t vk) override;
};

// A screen over an in-memory RGB back buffer that records what it is asked to present.
class FakeScreen2D : public screen2d::Screen2D {
public:
    FakeScreen2D(int32_t width, int32_t height);
    ~FakeScreen2D() override;

    std::vector<imagecompo::Rect> invalidated; // {0, 0, w, h} for invalidateAll
    int presents { 0 };
    int frames { 0 };
    bool fullRedraw { false };
    bool presenting { false };
    bool partial { true };
    FakeScreenInput input;

    screen2d::Canvas* getCanvas() override { return m_canvas.get(); }
    bool isPresenting() override { return presenting; }
    bool needsFullRedraw() override { return fullRedraw; }
    void invalidateRect(int32_t x, int32_t y, int32_t w, int32_t h) override { invalidated.push_back({ x, y, w, h }); }
    void invalidateAll() override { invalidated.push_back({ 0, 0, m_width, m_height }); }
    void present() override { ++presents; }
    void endFrame() override { ++frames; }
    bool canPresentPartially() override { return partial; }
    int32_t getWidth() override { return m_width; }
    int32_t getHeight() override { return m_height; }
    screen2d::Screen2DInput* getInput() override { return &input; }

    // 0x00RRGGBB of a back-buffer pixel.
    uint32_t pixel(int32_t x, int32_t y) const;

private:
    int32_t m_width;
    int32_t m_height;
    std::shared_ptr<image::ImageBRGB> m_image;
    std::unique_ptr<screen2d::Canvas> m_canvas;
};

// A frame buffer in memory that records the copies and fills it is asked for.
class FakeFramebuffer : public platform::WindowFramebuffer {
public:
    struct Copy {
        int32_t sx, sy, width, height, dx, dy;
        bool operator==(const Copy&) const = default;
    };

    FakeFramebuffer(int32_t width, int32_t height, bool available = true);

    std::vector<Copy> copies;
    std::vector<imagecompo::Rect> fills;
    int updates { 0 };
    int acquires { 0 };
    bool available;
    // Offers its pixels for direct drawing (4 bytes B, G, R, X each); the rectangles drawn there.
    bool direct { false };
    std::vector<imagecompo::Rect> drawn;

    bool acquire() override;
    void getSize(int32_t& width, int32_t& height) const override;
    void copyBgr24(const uint8_t* firstRow, int32_t stride, int32_t sx, int32_t sy, int32_t width, int32_t height,
        int32_t dx, int32_t dy) override;
    void fillBlack(const imagecompo::Rect& rect) override;
    bool directPixels(DirectPixels& pixels) override;
    void markDrawn(const imagecompo::Rect& rect) override { drawn.push_back(rect); }
    void update() override { ++updates; }
    bool readPixel(int32_t x, int32_t y, uint32_t& rgb) const override;

private:
    int32_t m_width;
    int32_t m_height;
    std::vector<uint32_t> m_pixels;
};

// Records every component event as one line of text ("<listener> <event> ...") in delivery order.
class EventLog : public imagecompo::MouseListener,
                 public imagecompo::KeyListener,
                 public imagecompo::FocusListener,
                 public imagecompo::RoutedMouseEventListener {
public:
    EventLog(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }

    // Routed deliveries of these slots set handled.
    bool handleRouted { false };
    bool previewKeys { false };
    bool handleKeys { false };

    void mouseEntered(const imagecompo::MouseEvent& e) override { mouse("entered", e); }
    void mouseExited(const imagecompo::MouseEvent& e) override { mouse("exited", e); }
    void leftClicked(const imagecompo::MouseEvent& e) override { mouse("leftClicked", e); }
    void leftPressed(const imagecompo::MouseEvent& e) override { mouse("leftPressed", e); }
    void leftReleased(const imagecompo::MouseEvent& e) override { mouse("leftReleased", e); }
    void rightClicked(const imagecompo::MouseEvent& e) override { mouse("rightClicked", e); }
    void mouseMoved(const imagecompo::MouseEvent& e) override { mouse("moved", e); }
    void wheelMoved(const imagecompo::MouseEvent& e) override { mouse("wheel", e); }

    void keyPressed(const imagecompo::KeyEvent& e) override { key("keyPressed", e); }
    void keyReleased(const imagecompo::KeyEvent& e) override { key("keyReleased", e); }
    void keyTyped(const imagecompo::KeyEvent& e) override { key("keyTyped", e); }
    bool previewKey(const imagecompo::KeyEvent&) override { return previewKeys; }
    bool handleKey(const imagecompo::KeyEvent&) override { return handleKeys; }

    void focusGained(const imagecompo::FocusEvent&) override { m_log.push_back(m_name + " focusGained"); }
    void focusLost(const imagecompo::FocusEvent&) override { m_log.push_back(m_name + " focusLost"); }

    void mouseEntered(imagecompo::RoutedEventArgs& a) override { routed("rEntered", a); }
    void mouseExited(imagecompo::RoutedEventArgs& a) override { routed("rExited", a); }
    void leftPressed(imagecompo::RoutedEventArgs& a) override { routed("rLeftPressed", a); }
    void previewLeftPressed(imagecompo::RoutedEventArgs& a) override { routed("rPreviewLeftPressed", a); }
    void leftReleased(imagecompo::RoutedEventArgs& a) override { routed("rLeftReleased", a); }
    void mouseMoved(imagecompo::RoutedEventArgs& a) override { routed("rMoved", a); }
    void previewMouseMoved(imagecompo::RoutedEventArgs& a) override { routed("rPreviewMoved", a); }
    void wheelMoved(imagecompo::RoutedEventArgs& a) override { routed("rWheel", a); }

private:
    void mouse(const char* what, const imagecompo::MouseEvent& e);
    void key(const char* what, const imagecompo::KeyEvent& e);
    void routed(const char* what, imagecompo::RoutedEventArgs& a);

    std::string m_name;
    std::vector<std::string>& m_log;
};

// The name of a ColorComponent, or "?" for any other component; "none" for null.
std::string nameOf(const imagecompo::Component* c);

}
