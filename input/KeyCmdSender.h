#pragma once

#include "ui/ComponentHandle.h"
#include "ui/InputListeners.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ruvo::imagecompo {
class InputableComponent;
}

namespace tyr {

class UserCmdManager;
class VyrReader;

// Starts user commands from keys and mouse buttons. Every user command gets a key command named
// "Scenario." + its name, which the player binds like any other key command; mouse buttons, the
// wheel and keys of the input root are matched against the current key command map and the
// commands their "Scenario." names stand for are started by decreasing priority. Main thread only.
class KeyCmdSender final : public ruvo::imagecompo::RoutedMouseEventListener, public ruvo::imagecompo::KeyListener {
public:
    static constexpr std::u16string_view kPrefix = u"Scenario.";

    // The manager is not owned and must outlive the sender.
    explicit KeyCmdSender(UserCmdManager& manager);
    ~KeyCmdSender() override;
    KeyCmdSender(const KeyCmdSender&) = delete;
    KeyCmdSender& operator=(const KeyCmdSender&) = delete;

    // Listens to the component's left, right and middle presses and releases, its wheel and its
    // keys (one component at a time, held until the sender goes; null stops listening).
    void attach(ruvo::imagecompo::InputableComponent* component);

    // Gives every registered command its key command in the default map (a name present already
    // keeps its strokes) and sets the command's caption in the key command registry.
    void registerUserCmdKeyCommands();
    // One entry of "InitialKeyMap", such as "Ctrl+Shift+F:Scenario.FastForwardToggle": adds the
    // stroke to the default map. Malformed entries are ignored.
    void addBinding(std::u16string_view entry);
    // Every non-empty string element of the tuple option "InitialKeyMap", in order.
    void addInitialKeyMap(const VyrReader& reader);

    // Starts the commands bound to the key event; true when at least one started.
    bool sendKey(ruvo::imagecompo::InputableComponent* source, int keyCode, bool pressed, int modifiers);
    // True when a "Scenario." key command of the current map matches the key event.
    bool hasScenarioBinding(ruvo::imagecompo::InputableComponent* source, int keyCode, bool pressed, int modifiers);

    void leftPressed(ruvo::imagecompo::RoutedEventArgs& args) override;
    void leftReleased(ruvo::imagecompo::RoutedEventArgs& args) override;
    void rightPressed(ruvo::imagecompo::RoutedEventArgs& args) override;
    void rightReleased(ruvo::imagecompo::RoutedEventArgs& args) override;
    void middlePressed(ruvo::imagecompo::RoutedEventArgs& args) override;
    void middleReleased(ruvo::imagecompo::RoutedEventArgs& args) override;
    void wheelMoved(ruvo::imagecompo::RoutedEventArgs& args) override;
    void keyPressed(const ruvo::imagecompo::KeyEvent& event) override;
    void keyReleased(const ruvo::imagecompo::KeyEvent& event) override;
    bool handleKey(const ruvo::imagecompo::KeyEvent& event) override;

private:
    void sendMouse(ruvo::imagecompo::RoutedEventArgs& args, int keyCode, bool pressed);

    UserCmdManager& m_manager;
    ruvo::imagecompo::ComponentPtr<ruvo::imagecompo::InputableComponent> m_component;
};

}
