#pragma once

#include "ui/AbstractButton.h"

namespace ruvo::qiv {

// A button that activates an action.
class PushButton : public AbstractButton {
public:
    PushButton(imagecompo::Component* parent, std::string id, std::string styleClass);
};

}
