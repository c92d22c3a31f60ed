/*
 * After the base button handles a left press or the Basic.Enter key, the model's selected state
 * flips, but only while the model is enabled.
 */
#include "ui/ToggleButton.h"

namespace ruvo::qiv {

ToggleButton::ToggleButton(imagecompo::Component* parent, std::string id, std::string styleClass)
    : AbstractButton(parent, std::move(id), std::move(styleClass), "ToggleButton")
{
}

void ToggleButton::leftPressed(imagecompo::RoutedEventArgs& args)
{
    AbstractButton::leftPressed(args);
    if (getModel().isEnabled())
        getModel().setSelected(!getModel().isSelected());
}

void ToggleButton::keyPressed(const imagecompo::KeyEvent& event)
{
    AbstractButton::keyPressed(event);
    if (matchesKeyCommand(u"Basic.Enter", event) && getModel().isEnabled())
        getModel().setSelected(!getModel().isSelected());
}

}
