#pragma once

#include "core/ChangeListener.h"
#include "ui/ButtonModel.h"
#include "ui/InputListeners.h"
#include "ui/UIComponent.h"

#include <memory>
#include <string>

namespace ruvo::image {
class Image;
}

namespace ruvo::qiv {

class ButtonView;

// A widget with a button model and a skin ("view", "icon-src"). The mouse presses it through routed
// events, "Basic.Enter" through the keyboard; the action fires when a press that armed the button
// ends while it is still armed. Leaving with the mouse disarms, so dragging off cancels the click.
// Other keys move the focus. Every change of the model repaints the button.
class AbstractButton : public UIComponent,
                       public core::ChangeListener,
                       public imagecompo::RoutedMouseEventListener,
                       public imagecompo::KeyListener,
                       public imagecompo::FocusListener {
public:
    AbstractButton(imagecompo::Component* parent, std::string id, std::string styleClass, std::string typeName);
    ~AbstractButton() override;

    // The old view's shapes give back their images, the new view's take them.
    void setView(std::shared_ptr<ButtonView> view);
    const std::shared_ptr<ButtonView>& getView() const { return m_view; }
    // Store and repaint.
    void setIcon(std::shared_ptr<image::Image> icon);
    void setText(const std::u16string& text);
    const std::u16string& getText() const { return m_text; }

    ButtonModel& getModel() { return m_model; }
    const ButtonModel& getModel() const { return m_model; }
    void setEnabled(bool enabled) { m_model.setEnabled(enabled); }
    void setSelected(bool selected) { m_model.setSelected(selected); }
    void setActionCommand(int32_t a, int32_t b, int32_t c) { m_model.setActionCommand(a, b, c); }
    void addActionListener(core::ActionListener* listener) { m_model.addActionListener(listener); }
    void addChangeListener(core::ChangeListener* listener) { m_model.addChangeListener(listener); }
    int32_t getStateFlags() const { return m_model.getStateFlags(); }

    // Widget.
    void paintContent(screen2d::Canvas& canvas) override;
    bool hitTest(int32_t x, int32_t y) override;
    // Asked during key routing (and as the key listener part): "Basic.Enter", the release of the key
    // that pressed the button or of an Enter key (its press may still be on its way), and
    // navigation keys.
    bool handleKey(const imagecompo::KeyEvent& event) override;
    Size getPreferredSize() override;
    Insets getBackgroundInsets() override;
    bool isFocusable() const override { return m_model.isEnabled(); }

    // Own model changes.
    void stateChanged(const core::ChangeEvent& event) override;
    // Routed mouse events (bubbling); each is marked handled.
    void mouseEntered(imagecompo::RoutedEventArgs& args) override;
    void mouseExited(imagecompo::RoutedEventArgs& args) override;
    void leftPressed(imagecompo::RoutedEventArgs& args) override;
    void leftReleased(imagecompo::RoutedEventArgs& args) override;
    void keyPressed(const imagecompo::KeyEvent& event) override;
    void keyReleased(const imagecompo::KeyEvent& event) override;
    void focusGained(const imagecompo::FocusEvent& event) override;
    void focusLost(const imagecompo::FocusEvent& event) override;

private:
    ButtonModel m_model;
    std::shared_ptr<ButtonView> m_view;
    std::shared_ptr<image::Image> m_icon;
    std::u16string m_text;
    int m_pressedKey { 0 };
};

}
