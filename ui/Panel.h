#pragma once

#include "ui/UIComponentWithBG.h"

namespace ruvo::qiv {

// A container whose children are placed by its layout. Focus can pass into it.
class Panel : public UIComponentWithBG {
public:
    Panel(imagecompo::Component* parent, std::string id, std::string styleClass);
};

}
