#include "ui/Panel.h"

namespace ruvo::qiv {

// A focusable container, visible from construction, built under the "Panel" type name.
Panel::Panel(imagecompo::Component* parent, std::string id, std::string styleClass)
    : UIComponentWithBG(parent, std::move(id), std::move(styleClass), "Panel")
{
    setFocusable(true);
    setVisible(true);
}

}
