#pragma once

#include "core/Rect.h"
#include "core/TimerTask.h"
#include "input/usercmd/UserCmd.h"
#include "message/FrameHider.h"
#include "platform/MessageId.h"
#include "ui/ComponentHandle.h"
#include "ui/InputListeners.h"
#include "ui/InputableComponent.h"

#include <memory>
#include <string>

namespace ruvo::image {
class Image;
class TextRasterizer;
}

namespace tyr {

class ClickWaitWindow;
class PauseState;

// Told when the click-wait window was clicked.
class ClickWaitWindowListener {
public:
    virtual ~ClickWaitWindowListener() = default;
    virtual void clicked(ClickWaitWindow& window) = 0;
};

// The fading hint "Please click to return..." (through the message catalog) in the bottom right
// corner of the click-wait window: fades in over about 220 ms to alpha 150, stays 1.5 s, fades out over 1.5 s. Its timer
// keeps running, with nothing to show, until the click stops it.
class ClickWaitMessage final : public ruvo::core::TimerTask {
public:
    enum State { Off = 0, FadingIn = 1, FadingOut = 2, Done = 3 };
    static constexpr int32_t MaxAlpha = 150;
    static constexpr const char* TextId = ruvo::messageId("Please click to return...");

    ClickWaitMessage();
    ~ClickWaitMessage() override;

    // Places the hint in the window and starts fading in; nothing when started already.
    void start(ClickWaitWindow* window);
    void stop();
    void run() override;
    void paint(ruvo::image::Image* target);

    State state() const { return m_state; }
    int32_t alpha() const { return m_alpha; }
    // The text shown, translated when the hint starts.
    const std::u16string& text() const { return m_text; }
    // The text's painted rectangle in the window.
    ruvo::imagecompo::Rect textRect() const;

private:
    std::unique_ptr<ruvo::image::TextRasterizer> m_rasterizer;
    std::u16string m_text;
    State m_state { Off };
    ClickWaitWindow* m_window { nullptr };
    int32_t m_x { 0 };
    int32_t m_y { 0 };
    int32_t m_alpha { 0 };
    ruvo::imagecompo::Rect m_box;
    ruvo::imagecompo::Rect m_lastRect;
};

// An invisible component over the whole window that takes every click and the keys Enter, Esc,
// Space and the first trigger of each joystick while armed; the first one disarms it, tells the
// listener, gives the focus back to the parent and takes the window out of the tree.
class ClickWaitWindow final : public ruvo::imagecompo::InputableComponent,
                              public ruvo::imagecompo::RoutedMouseEventListener,
                              public ruvo::imagecompo::KeyListener {
public:
    ClickWaitWindow(ClickWaitWindowListener* listener, bool showHint);
    ~ClickWaitWindow() override;

    void arm() { m_armed = true; }
    bool isArmed() const { return m_armed; }
    ClickWaitMessage* hint() { return m_hint.get(); }

    void leftPressed(ruvo::imagecompo::RoutedEventArgs& args) override;
    void rightPressed(ruvo::imagecompo::RoutedEventArgs& args) override;
    void keyPressed(const ruvo::imagecompo::KeyEvent& event) override;
    bool handleKey(const ruvo::imagecompo::KeyEvent& event) override;
    void paintContent(ruvo::screen2d::Canvas& canvas) override;

private:
    void onClick();

    ClickWaitWindowListener* m_listener;
    std::unique_ptr<ClickWaitMessage> m_hint;
    bool m_armed { false };
};

// "HideFrames": hides the message frames, pauses the game and waits for a click on a full-window
// click-wait window (with the hint when the scenario allows it); the click shows the frames again,
// resumes the game and finishes the command.
class UserCmdHideFrames final : public UserCmd, public FrameHiderNotify, public ClickWaitWindowListener {
public:
    enum State { Idle = 0, Hiding = 1, Waiting = 2, Showing = 3 };

    // None of the objects is owned; the parent is the screen's input root, whose rectangle the
    // window covers. The pause state may be null.
    UserCmdHideFrames(FrameHider& hider, ruvo::imagecompo::InputableComponent* parent, PauseState* pause, bool showHint);
    ~UserCmdHideFrames() override;

    void execute() override;
    void hidden(FrameHider& hider) override;
    void shown(FrameHider& hider) override;
    void clicked(ClickWaitWindow& window) override;

    State state() const { return m_state; }
    ClickWaitWindow* window() const { return m_window.get(); }

private:
    void resumeAndFinish();

    FrameHider& m_hider;
    ruvo::imagecompo::InputableComponent* m_parent;
    PauseState* m_pause;
    bool m_showHint;
    ruvo::imagecompo::ComponentPtr<ClickWaitWindow> m_window;
    State m_state { Idle };
};

}
