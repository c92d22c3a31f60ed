/*
 * Adds nothing to the abstract button but the "PushButton" type name.
 */
#include "ui/PushButton.h"

namespace ruvo::qiv {

PushButton::PushButton(imagecompo::Component* parent, std::string id, std::string styleClass)
    : AbstractButton(parent, std::move(id), std::move(styleClass), "PushButton")
{
}

}
