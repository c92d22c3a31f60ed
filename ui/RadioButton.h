#pragma once

#include "ui/AbstractButton.h"

namespace ruvo::qiv {

// A button that becomes selected when a click that armed it ends, or on "Basic.Enter"; it never
// clears its own selection (its button group does).
class RadioButton : public AbstractButton {
public:
    RadioButton(imagecompo::Component* parent, std::string id, std::string styleClass);

    void leftReleased(imagecompo::RoutedEventArgs& args) override;
    void keyPressed(const imagecompo::KeyEvent& event) override;
};

}
