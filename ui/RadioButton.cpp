/*
 * Turns the release of an armed click, or the Enter command, into selecting the button's model
 * while it is enabled.
 */
#include "ui/RadioButton.h"

namespace ruvo::qiv {

RadioButton::RadioButton(imagecompo::Component* parent, std::string id, std::string styleClass)
    : AbstractButton(parent, std::move(id), std::move(styleClass), "RadioButton")
{
}

void RadioButton::leftReleased(imagecompo::RoutedEventArgs& args)
{
    // Read before the press ends, so only a release that ends an armed press selects.
    bool wasArmed = getModel().isArmed();
    getModel().setPressed(false);
    args.handled = true;
    if (getModel().isEnabled() && wasArmed)
        getModel().setSelected(true);
}

void RadioButton::keyPressed(const imagecompo::KeyEvent& event)
{
    AbstractButton::keyPressed(event);
    if (matchesKeyCommand(u"Basic.Enter", event) && getModel().isEnabled())
        getModel().setSelected(true);
}

}
