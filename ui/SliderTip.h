#pragma once

#include "core/ChangeListener.h"
#include "ui/InputListeners.h"
#include "ui/TipText.h"

#include <memory>
#include <string>

namespace ruvo::qiv {

class SliderBase;

// A slider's current value with a suffix ("text-suffix"), shown centred on the thumb (moved by
// the style's "left" and "top") while the thumb is pressed or dragged. It lives at the root of the
// tree, is transparent to the mouse and never takes the focus. The slider is not owned.
class SliderTip : public TipText, public imagecompo::RoutedMouseEventListener, public core::ChangeListener {
public:
    SliderTip(imagecompo::Component* parent, std::string id, std::string styleClass);
    ~SliderTip() override;

    // Leaves the old slider's press, release and leave lists and change listeners; joins the new
    // one's ahead of the slider's own listener.
    void setSlider(SliderBase* slider);
    SliderBase* getSlider() const { return m_slider; }

    void leftPressed(imagecompo::RoutedEventArgs& args) override;
    void leftReleased(imagecompo::RoutedEventArgs& args) override;
    void mouseExited(imagecompo::RoutedEventArgs& args) override;
    void stateChanged(const core::ChangeEvent& event) override;

private:
    void composeText();
    void reposition();

    std::u16string m_suffix;
    SliderBase* m_slider { nullptr };
};

}
