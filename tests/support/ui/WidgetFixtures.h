#pragma once

#include "ui/KeyEvent.h"
#include "ui/UIComponent.h"

#include <string>
#include <string_view>

namespace ruvo::qiv::test {

// Replaces the rules of the global style store by those of sheet (parsed with the kit's factory and
// no image names); throws std::runtime_error with the parser's message when the sheet is broken.
void useStyleSheet(std::string_view sheet);

// Adds a rule ".styleClass { properties }" to the global store (for values a sheet cannot write,
// such as a text renderer over a test font).
void addClassRule(const std::string& styleClass, const PropertyMap& properties);

// Makes the built-in key bindings current ("Basic.Enter" = Enter, "Basic.DirLeft" = Left, ...).
void useDefaultKeys();
// A key event of that kind for a virtual-key code.
imagecompo::KeyEvent keyEvent(int keyCode, bool pressed = true, int modifiers = 0);

// A widget whose preferred size and background insets the test sets; it counts the preferred-size
// requests and the layout passes it gets.
class FixedWidget : public UIComponent {
public:
    FixedWidget(imagecompo::Component* parent, std::string id, std::string styleClass, Size preferred = {},
        Insets background = {})
        : UIComponent(parent, std::move(id), std::move(styleClass), "Fixed")
        , m_preferred(preferred)
        , m_background(background)
    {
        setFocusable(true);
        setVisible(true);
    }

    Size getPreferredSize() override
    {
        ++preferredRequests;
        return m_preferred;
    }
    Insets getBackgroundInsets() override { return m_background; }
    void afterLayout() override { ++layouts; }

    int preferredRequests { 0 };
    int layouts { 0 };

private:
    Size m_preferred;
    Insets m_background;
};

// A widget that takes the keyboard focus (a stand-in for buttons in focus tests).
class FocusWidget : public FixedWidget {
public:
    using FixedWidget::FixedWidget;
    bool isFocusable() const override { return enabled; }
    bool enabled { true };
};

}
