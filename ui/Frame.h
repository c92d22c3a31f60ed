#pragma once

#include "core/MemFunEventListener.h"
#include "ui/InputListeners.h"
#include "ui/UIComponentWithBG.h"

#include <memory>
#include <vector>

namespace ruvo::qiv {

class Frame;
class FrameView;

// Told to a frame's owners; code 0: the frame was closed.
struct FrameEvent {
    Frame* frame { nullptr };
    int32_t code { 0 };
};

// The kit's top-level window (type name "Frame", kept by every subclass: the focus cycle wraps
// inside it). Created hidden and open; its owner packs, centres and shows it with activate, and
// closing it takes it out of the tree once and posts a close event to each of its owners, who then
// release it. A navigation key that reaches the frame itself moves the focus into it.
class Frame : public UIComponentWithBG {
public:
    using FrameEventInvoker = core::MemFun1InvokerBase<FrameEvent>;

    // The frame's own key listener: a navigation key that no focused child took enters the frame at
    // its first focus target, or at its last for "Basic.DirUp", "Basic.DirLeft" and "Basic.End".
    class FrameKeyListener final : public imagecompo::KeyListener {
    public:
        explicit FrameKeyListener(Frame& frame) : m_frame(frame) {}
        void keyPressed(const imagecompo::KeyEvent& event) override;
        bool handleKey(const imagecompo::KeyEvent& event) override;

    private:
        Frame& m_frame;
    };

    Frame(imagecompo::Component* parent, std::string id, std::string styleClass);
    ~Frame() override;

    // The old view's client shape gives back its images, the new one's takes them.
    void setView(std::shared_ptr<FrameView> view);
    const std::shared_ptr<FrameView>& getView() const { return m_view; }

    // Ignored when the invoker has no object or an equal one is listed already; a copy is kept.
    void addFrameEventListener(const FrameEventInvoker& invoker);
    // The position of the first equal entry, or the count when there is none.
    size_t findFrameEventListener(const FrameEventInvoker& invoker) const;
    size_t getFrameEventListenerCount() const { return m_frameEventListeners.size(); }

    // Shows the frame when hidden and, with takeFocus, gives it the focus.
    virtual void activate(bool takeFocus);
    // Once: the parent refocuses another child, a mouse capture is released, the frame is hidden and
    // removed from its parent, then {frame, 0} is posted to every frame event listener.
    virtual void close();
    bool isOpen() const { return m_open; }

    void paintContent(screen2d::Canvas& canvas) override;
    Size getPreferredSize() override;

protected:
    // Where a navigation key that reaches the frame itself enters it: the first focus target of
    // the frame, or the last one when last is set. A window whose first control is not what a
    // player reaches for first chooses another.
    virtual UIComponent* findEntryFocus(bool last);

private:
    FrameKeyListener m_keyListener { *this };
    std::shared_ptr<FrameView> m_view;
    bool m_open { true };
    std::vector<std::unique_ptr<FrameEventInvoker>> m_frameEventListeners;
};

}
