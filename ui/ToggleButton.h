#pragma once

#include "ui/AbstractButton.h"

namespace ruvo::qiv {

// A button whose selected state flips on each press (mouse or "Basic.Enter"); the action, when a
// command is set, still fires on the release.
class ToggleButton : public AbstractButton {
public:
    ToggleButton(imagecompo::Component* parent, std::string id, std::string styleClass);

    void leftPressed(imagecompo::RoutedEventArgs& args) override;
    void keyPressed(const imagecompo::KeyEvent& event) override;
};

}
