#pragma once

#include "core/TimerTask.h"
#include "ui/InputListeners.h"
#include "ui/TipText.h"

#include <memory>
#include <string>

namespace ruvo::qiv {

// A widget's tool-tip text, shown near the pointer once the pointer has rested over the widget
// (the target) for delayMs, hidden when the pointer leaves it. It lives at the root of the tree, is
// transparent to the mouse and never takes the focus. The target is not owned: its owner detaches
// the tip before either goes away.
class ToolTip : public TipText, public imagecompo::RoutedMouseEventListener, public core::TimerTask {
public:
    ToolTip(imagecompo::Component* parent, std::string id, std::string styleClass);
    ~ToolTip() override;

    // Copies the text and repaints.
    void setText(const std::u16string& text);
    // Leaves the old target's move and leave lists and joins the new target's.
    void setTarget(imagecompo::InputableComponent* target);
    imagecompo::InputableComponent* getTarget() const { return m_target; }
    int32_t getDelayMs() const { return m_delayMs; }

    void mouseMoved(imagecompo::RoutedEventArgs& args) override;
    void mouseExited(imagecompo::RoutedEventArgs& args) override;
    // Shows the tip at the pointer.
    void run() override;

private:
    imagecompo::InputableComponent* m_target { nullptr };
    int32_t m_delayMs { 100 };
};

}
