/*
 * Implements the kit's top-level window, whose view is taken from the style property "view" at
 * construction and whose client shape holds its images only while that view is current. Closing is
 * guarded by m_open, so it runs once; it hands the frame back to its parent, then posts one close
 * message per listener through the message pump rather than calling them. The nested key listener
 * is registered in the constructor and removed in the destructor.
 */
#include "ui/Frame.h"

#include "core/MessagePump.h"
#include "raster3d/Canvas.h"
#include "ui/ComponentHandle.h"
#include "ui/FrameView.h"
#include "ui/Shape.h"
#include "ui/StyleRuleStore.h"

namespace ruvo::qiv {

Frame::Frame(imagecompo::Component* parent, std::string id, std::string styleClass)
    : UIComponentWithBG(parent, std::move(id), std::move(styleClass), "Frame")
{
    setFocusable(true);
    addKeyListener(&m_keyListener);
    // The styled view's shape acquires its images here; the destructor's setView(nullptr) is what
    // releases them.
    setView(getStyleObjectProperty<FrameView>(this, "view"));
}

Frame::~Frame()
{
    setView(nullptr);
    removeKeyListener(&m_keyListener);
}

void Frame::setView(std::shared_ptr<FrameView> view)
{
    // The outgoing shape releases before m_view is replaced, so each acquire is balanced by a
    // release on the same shape.
    if (m_view && m_view->clientShape)
        m_view->clientShape->releaseImages();
    m_view = std::move(view);
    if (m_view && m_view->clientShape)
        m_view->clientShape->acquireImages();
}

void Frame::addFrameEventListener(const FrameEventInvoker& invoker)
{
    // findFrameEventListener returns size() for "not found", so only an invoker with no equal
    // entry is added.
    if (!invoker.hasObject() || findFrameEventListener(invoker) != m_frameEventListeners.size())
        return;
    // A clone is stored, so the caller's invoker may be a temporary.
    m_frameEventListeners.push_back(invoker.clone());
}

size_t Frame::findFrameEventListener(const FrameEventInvoker& invoker) const
{
    for (size_t i = 0; i < m_frameEventListeners.size(); ++i) {
        if (m_frameEventListeners[i]->equals(invoker))
            return i;
    }
    return m_frameEventListeners.size();
}

void Frame::activate(bool takeFocus)
{
    if (!isVisible())
        setVisible(true);
    if (takeFocus)
        requestFocus();
}

void Frame::close()
{
    if (!m_open)
        return;
    // Cleared before any other step, so a close reached again from the steps below returns at
    // once.
    m_open = false;
    // The parent's reference may be the last one.
    imagecompo::ComponentHandle self(this);
    refocusParent();
    releaseMouse();
    if (isVisible())
        setVisible(false);
    if (imagecompo::Component* parent = getParent())
        parent->removeChild(this);
    // The listeners run later from the message pump, after close has returned and the frame has
    // left its parent.
    FrameEvent event { this, 0 };
    for (const auto& invoker : m_frameEventListeners)
        core::MessagePump::postMessage(new core::TemplateMemFunEventMessage<FrameEvent>(*invoker, event));
}

void Frame::paintContent(screen2d::Canvas& canvas)
{
    UIComponentWithBG::paintContent(canvas);
    if (!m_view || !m_view->clientShape || !hasBoundedBackgroundInsets() || !canvas.getImage())
        return;
    m_view->clientShape->draw(*canvas.getImage(), getClientArea(), getOpacity());
}

UIComponent* Frame::findEntryFocus(bool last)
{
    return last ? findLastFocusable() : findFirstFocusable();
}

Size Frame::getPreferredSize()
{
    Size v;
    if (m_view && m_view->clientShape && hasBoundedBackgroundInsets()) {
        // Example: left 4, right 6 and a shape min width 100 give a width of 110.
        Insets i = getClientInsets(getLastAvailable());
        v = { i.left + m_view->clientShape->getMinWidth() + i.right,
            i.top + m_view->clientShape->getMinHeight() + i.bottom };
    }
    return computePreferredSize(v.width, v.height);
}

// While the key's target is searched the event has no target yet; the frame's own listener is
// asked about the frame then.
bool Frame::FrameKeyListener::handleKey(const imagecompo::KeyEvent& event)
{
    UIComponent* target = event.target ? asUIComponent(event.target) : &m_frame;
    return target && target->isNavigationKey(event);
}

void Frame::FrameKeyListener::keyPressed(const imagecompo::KeyEvent& event)
{
    UIComponent* target = asUIComponent(event.target);
    if (!target || !target->isNavigationKey(event))
        return;
    bool last = matchesKeyCommand(u"Basic.DirUp", event) || matchesKeyCommand(u"Basic.DirLeft", event)
        || matchesKeyCommand(u"Basic.End", event);
    // Only the frame itself goes through the overridable findEntryFocus; any other target searches
    // its own descendants.
    UIComponent* found = target == &m_frame ? m_frame.findEntryFocus(last)
        : last                              ? target->findLastFocusable()
                                            : target->findFirstFocusable();
    if (found)
        found->requestFocus();
}

}
