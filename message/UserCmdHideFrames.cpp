/*
 * Implements the HideFrames user command, its full-window click catcher and the fading hint on it.
 * execute puts the ClickWaitWindow in front of the parent, arms it, asks the FrameHider to hide
 * and pauses; the hidden callback, or a false return from hide, moves to Waiting and starts the
 * hint. The window's first click calls clicked, which asks the hider to show; shown, or a false
 * return, resumes and finishes.
 */
#include "message/UserCmdHideFrames.h"

#include "core/MessageCatalog.h"
#include "image/TextRasterizer.h"
#include "raster3d/Canvas.h"
#include "scenario/PauseState.h"
#include "ui/KeyEvent.h"

#include <climits>

namespace tyr {

namespace {

constexpr uint32_t kHintColor = 0xCCFFFFFF;
constexpr int32_t kHintMargin = 8;
// A run later than this behind its due time repaints nothing.
constexpr uint64_t kLateRunNs = 9999999;

bool isClickKey(int keyCode)
{
    switch (keyCode) {
    case 13:  // Enter
    case 27:  // Esc
    case 32:  // Space
    case 288: // Joy1Trig1
    case 320: // Joy2Trig1
        return true;
    default:
        return false;
    }
}

}

// ---- the hint ----

ClickWaitMessage::ClickWaitMessage() = default;
ClickWaitMessage::~ClickWaitMessage() = default;

void ClickWaitMessage::start(ClickWaitWindow* window)
{
    // Starting twice, or with no window, does nothing; the rasterizer is built once and kept
    // across starts.
    if (m_state != Off || !window)
        return;
    if (!m_rasterizer) {
        m_rasterizer = std::make_unique<ruvo::image::TextRasterizer>();
        m_rasterizer->setFontParams(u"sans-serif", 20, 0, 400, false, false, false);
        m_rasterizer->setDecorBlur(2, 2, 2);
        m_rasterizer->setDecorColor(0);
    }
    m_rasterizer->setBodyColor(kHintColor);
    m_text = ruvo::core::translate(TextId);
    m_box = m_rasterizer->measureTextForPaint(m_text.c_str(), 0, 0);
    m_window = window;
    m_state = FadingIn;
    m_alpha = 0;
    // In the window's own coordinates: the text ends 8 pixels from its right and bottom edges.
    const ruvo::imagecompo::Rect& rect = window->getRect();
    // Example: width 800, box x 0 and width 200 give m_x 592, so the text spans 592 to 792, 8
    // pixels short of the edge.
    m_x = rect.width - m_box.width - m_box.x - kHintMargin;
    m_y = rect.height - m_box.height - m_box.y - kHintMargin;
    m_lastRect = {};
    // First run after 20 ms, then every 10 ms: 7 alpha per run reaches 150 on the 22nd run (154,
    // clamped), about 220 ms.
    scheduleFixedRateAfter(this, 20, 10);
}

void ClickWaitMessage::stop()
{
    cancel();
    // Clears the last painted text so no faded hint is left on the window.
    if (m_window && !m_lastRect.isEmpty())
        m_window->invalidateRect(&m_lastRect);
    m_state = Off;
    m_window = nullptr;
}

ruvo::imagecompo::Rect ClickWaitMessage::textRect() const
{
    return { m_x + m_box.x, m_y + m_box.y, m_box.width, m_box.height };
}

void ClickWaitMessage::run()
{
    if (!m_window)
        return;
    if (m_state == FadingIn) {
        m_alpha += 7;
        if (m_alpha >= MaxAlpha) {
            m_alpha = MaxAlpha;
            m_state = FadingOut;
            // Same 10 ms rate, but the next run waits 1.5 s; from 150, one alpha per run drops
            // below 0 after 151 runs, about 1.5 s.
            scheduleFixedRateAfter(this, 1500, 10);
        }
    } else if (m_state == FadingOut) {
        m_alpha -= 1;
        if (m_alpha < 0) {
            m_alpha = 0;
            m_state = Done;
        }
    }
    ruvo::core::ClockTime pass = ruvo::core::getTimerPassTimeNs();
    ruvo::core::ClockTime due = getLastDueTime();
    // Runs more than about 10 ms, one period, past their due time skip the repaint; the alpha has
    // still moved, so only a frame is dropped.
    if (pass > due && pass - due > kLateRunNs)
        return;
    if (!m_lastRect.isEmpty())
        m_window->invalidateRect(&m_lastRect);
    m_lastRect = textRect();
    m_window->invalidateRect(&m_lastRect);
}

void ClickWaitMessage::paint(ruvo::image::Image* target)
{
    if (m_state == Off || !m_rasterizer || !target)
        return;
    // Alpha in the top byte over white: 150 gives 0x96FFFFFF.
    m_rasterizer->setBodyColor(uint32_t(m_alpha) << 24 | 0xFFFFFF);
    m_rasterizer->drawText(target, m_x, m_y, m_text.c_str(), 0, 0);
}

// ---- the window ----

ClickWaitWindow::ClickWaitWindow(ClickWaitWindowListener* listener, bool showHint)
    : m_listener(listener)
{
    if (showHint)
        m_hint = std::make_unique<ClickWaitMessage>();
    setFocusable(true);
    addRoutedListener(LeftPressList, this);
    addRoutedListener(RightPressList, this);
    addKeyListener(this);
}

ClickWaitWindow::~ClickWaitWindow()
{
    removeKeyListener(this);
    removeRoutedListener(RightPressList, this);
    removeRoutedListener(LeftPressList, this);
}

void ClickWaitWindow::leftPressed(ruvo::imagecompo::RoutedEventArgs& args)
{
    args.handled = true;
    onClick();
}

void ClickWaitWindow::rightPressed(ruvo::imagecompo::RoutedEventArgs& args)
{
    args.handled = true;
    onClick();
}

bool ClickWaitWindow::handleKey(const ruvo::imagecompo::KeyEvent&)
{
    return true;
}

void ClickWaitWindow::keyPressed(const ruvo::imagecompo::KeyEvent& event)
{
    if (event.kind == ruvo::imagecompo::KeyEvent::Pressed && isClickKey(event.keyCode))
        onClick();
}

void ClickWaitWindow::onClick()
{
    if (!m_armed)
        return;
    // Disarmed first, so a second click or key before removal is ignored.
    m_armed = false;
    if (m_hint)
        m_hint->stop();
    // Keeps the window alive while it leaves the tree.
    ruvo::imagecompo::ComponentPtr<ClickWaitWindow> self(this);
    if (m_listener)
        m_listener->clicked(*this);
    refocusParent();
    if (Component* parent = getParent())
        parent->removeChild(this);
}

void ClickWaitWindow::paintContent(ruvo::screen2d::Canvas& canvas)
{
    if (m_hint && m_hint->state() != ClickWaitMessage::Off)
        m_hint->paint(canvas.getImage().get());
}

// ---- the user command ----

UserCmdHideFrames::UserCmdHideFrames(FrameHider& hider, ruvo::imagecompo::InputableComponent* parent,
    PauseState* pause, bool showHint)
    : UserCmd(u"HideFrames")
    , m_hider(hider)
    , m_parent(parent)
    , m_pause(pause)
    , m_showHint(showHint)
{
}

UserCmdHideFrames::~UserCmdHideFrames()
{
    // Only a window still waiting is in the tree (at shutdown the tree may be gone already).
    if (m_window && m_window->isArmed() && m_window->getParent())
        m_window->getParent()->removeChild(m_window.get());
}

void UserCmdHideFrames::execute()
{
    // Built once and reused: each click takes it out of the tree, so every execute adds it again.
    if (!m_window)
        m_window = ruvo::imagecompo::makeComponent<ClickWaitWindow>(this, m_showHint);
    if (m_parent) {
        const ruvo::imagecompo::Rect& rect = m_parent->getRect();
        m_window->setRect({ 0, 0, rect.width, rect.height });
        // The smallest z stands in front: the window lies over every layer, so it takes the
        // clicks and its hint shows.
        m_window->setZOrder(INT_MIN);
        m_parent->addChild(m_window.get());
    }
    m_window->setVisible(true);
    m_window->requestFocus();
    m_window->arm();
    m_state = Hiding;
    // A false return is treated as a hide with no hidden callback to come; the state check skips
    // this when hidden already ran, or a click moved on, during the call.
    if (!m_hider.hide(this, false) && m_state == Hiding) {
        m_state = Waiting;
        if (ClickWaitMessage* hint = m_window->hint())
            hint->start(m_window.get());
    }
    if (m_pause)
        m_pause->pause();
}

void UserCmdHideFrames::hidden(FrameHider&)
{
    // Ignores a hidden that arrives after a click already moved to Showing.
    if (m_state != Hiding)
        return;
    m_state = Waiting;
    if (ClickWaitMessage* hint = m_window ? m_window->hint() : nullptr)
        hint->start(m_window.get());
}

void UserCmdHideFrames::clicked(ClickWaitWindow& window)
{
    // A click while still Hiding is accepted and goes straight to showing the frames.
    if (&window != m_window.get() || (m_state != Hiding && m_state != Waiting))
        return;
    m_state = Showing;
    // As with hide, false finishes at once without waiting for shown.
    if (!m_hider.show(this, false))
        resumeAndFinish();
}

void UserCmdHideFrames::shown(FrameHider&)
{
    if (m_state == Showing)
        resumeAndFinish();
}

void UserCmdHideFrames::resumeAndFinish()
{
    // Idle first, so a repeated shown callback finds nothing to do.
    m_state = Idle;
    if (m_pause)
        m_pause->resume();
    finish(true);
}

}
