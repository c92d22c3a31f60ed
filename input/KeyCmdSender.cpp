/*
 * Turns key presses and mouse button and wheel events into starts of user commands. Each event
 * becomes a key event that is looked up in the current key command map. Names under the
 * "Scenario." prefix are mapped back to commands of the user command manager and started by
 * priority. attach must be given the input component before any event arrives.
 * registerUserCmdKeyCommands must run after the commands exist, so that their key commands can be
 * bound. addBinding and addInitialKeyMap only add strokes to the default map.
 */
#include "input/KeyCmdSender.h"

#include "core/MessageCatalog.h"
#include "core/TextEncoding.h"
#include "input/usercmd/UserCmdManager.h"
#include "scenario/VyrReader.h"
#include "ui/Frame.h"
#include "ui/InputableComponent.h"
#include "ui/KeyCommandMap.h"
#include "ui/KeyCommandRegistry.h"
#include "ui/KeyNames.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace tyr {

using ruvo::imagecompo::InputableComponent;
using ruvo::imagecompo::KeyEvent;
using ruvo::imagecompo::RoutedEventArgs;
using ruvo::qiv::KeyCommandMap;
using ruvo::qiv::KeyStroke;

namespace {

// Codes under which mouse buttons are looked up in the key command map, so the player binds them
// like keys; each wheel direction gets a code of its own.
constexpr int s_keyLeftButton = 1;
constexpr int s_keyRightButton = 2;
constexpr int s_keyMiddleButton = 4;
constexpr int s_keyWheelPositive = 256;
constexpr int s_keyWheelNegative = 257;

// The lists the sender hears on: the bubbling presses and releases of the three buttons and the wheel.
constexpr InputableComponent::RoutedList s_lists[] = {
    InputableComponent::LeftPressList,
    InputableComponent::LeftReleaseList,
    InputableComponent::RightPressList,
    InputableComponent::RightReleaseList,
    InputableComponent::MiddlePressList,
    InputableComponent::MiddleReleaseList,
    InputableComponent::WheelList,
};

bool isScenarioName(const std::u16string& name)
{
    return name.size() >= KeyCmdSender::kPrefix.size()
        && std::u16string_view(name).substr(0, KeyCmdSender::kPrefix.size()) == KeyCmdSender::kPrefix;
}

bool isSeparator(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'+' || c == u':';
}

// Builds a non-repeating key event, so that mouse buttons and keys are matched alike, and asks the
// map in force (not the defaults) for every command name whose stroke fits it.
std::vector<std::u16string> matchingNames(InputableComponent* source, int keyCode, bool pressed, int modifiers)
{
    KeyEvent event;
    event.target = source;
    event.kind = pressed ? KeyEvent::Pressed : KeyEvent::Released;
    event.keyCode = keyCode;
    event.repeat = false;
    event.modifiers = modifiers;
    return KeyCommandMap::getCurrent().collectCommandNames(event);
}

}

KeyCmdSender::KeyCmdSender(UserCmdManager& manager)
    : m_manager(manager)
{
}

KeyCmdSender::~KeyCmdSender()
{
    attach(nullptr);
}

void KeyCmdSender::attach(InputableComponent* component)
{
    // The old component loses all seven lists and its key listener before the new one is hooked
    // up, so events never come from two components at once.
    if (m_component) {
        for (auto list : s_lists)
            m_component->removeRoutedListener(list, this);
        m_component->removeKeyListener(this);
    }
    m_component = component;
    if (m_component) {
        for (auto list : s_lists)
            m_component->addRoutedListener(list, this);
        m_component->addKeyListener(this);
    }
}

void KeyCmdSender::registerUserCmdKeyCommands()
{
    KeyCommandMap& defaults = KeyCommandMap::getDefault();
    // The map in force was copied from the defaults (or read from the stored bindings) before the
    // commands of later init steps were registered; they join it too, without strokes, so that the
    // key map page lists them and the player can bind them.
    KeyCommandMap& current = KeyCommandMap::getCurrent();
    // Copied: a translation that is missing lives only until some later misses.
    std::u16string prefixCaption = ruvo::core::translateWide(std::u16string(kPrefix).c_str());
    // Each command is added to both maps as "Scenario." + name. Its caption is the translated
    // prefix followed by the translation looked up under the name, encoded in the ANSI code page.
    for (const UserCmdPtr& command : m_manager.commands()) {
        std::u16string name = std::u16string(kPrefix) + command->getName();
        defaults.addCommand(name);
        current.addCommand(name);
        std::string id = ruvo::util::encodeString(command->getName(), ruvo::util::getAnsiCodePage());
        std::u16string caption = prefixCaption + ruvo::core::translate(id.c_str());
        ruvo::qiv::KeyCommandRegistry::getOrCreate(name)->setCaption(caption);
    }
}

void KeyCmdSender::addBinding(std::u16string_view entry)
{
    // The key text is what precedes the first colon and the command is everything after it; an
    // entry with no colon, or with nothing after it, adds nothing.
    size_t colon = entry.find(u':');
    if (colon == std::u16string_view::npos || colon + 1 == entry.size())
        return;
    std::u16string_view keyText = entry.substr(0, colon);
    std::u16string command(entry.substr(colon + 1));

    KeyStroke stroke;
    size_t pos = 0;
    // Every token but the last must be Shift, Alt or Ctrl and sets its modifier bit; the last
    // token is the key. "Ctrl+Shift+F" gives Ctrl|Shift with F on press, and "/F" fires on
    // release. An unknown name, or a non-modifier before the last token, drops the whole entry.
    while (true) {
        while (pos < keyText.size() && isSeparator(keyText[pos]))
            ++pos;
        if (pos == keyText.size())
            break;
        size_t end = pos;
        while (end < keyText.size() && !isSeparator(keyText[end]))
            ++end;
        std::u16string_view token = keyText.substr(pos, end - pos);
        // On a modifier token the '/' is accepted but sets no bit.
        bool release = token.front() == u'/';
        if (release)
            token.remove_prefix(1);
        std::string name = ruvo::util::encodeString(std::u16string(token), ruvo::util::getAnsiCodePage());
        int code = token.empty() ? -1 : ruvo::core::findKeyCodeByName(name);
        if (code < 0)
            return;
        if (end == keyText.size()) {
            stroke.code = code;
            stroke.onPress = !release;
        } else if (!release) {
            switch (code) {
            case ruvo::core::KeyCodeShift:
                stroke.modifiers |= KeyStroke::Shift;
                break;
            case ruvo::core::KeyCodeAlt:
                stroke.modifiers |= KeyStroke::Alt;
                break;
            case ruvo::core::KeyCodeCtrl:
                stroke.modifiers |= KeyStroke::Ctrl;
                break;
            default:
                return;
            }
        }
        pos = end;
    }
    // A key text that ends in a separator has no key.
    if (stroke.code >= 0)
        KeyCommandMap::getDefault().addStroke(command, stroke);
}

void KeyCmdSender::addInitialKeyMap(const VyrReader& reader)
{
    VyrOptionTuplePtr entries = reader.getOptionTuple("InitialKeyMap");
    if (!entries)
        return;
    for (const VyrOptionPtr& element : entries->items) {
        auto text = toVyrOptionString(element);
        if (text && !text->value.empty())
            addBinding(text->value);
    }
}

bool KeyCmdSender::sendKey(InputableComponent* source, int keyCode, bool pressed, int modifiers)
{
    std::vector<UserCmdPtr> commands;
    // Names without the prefix belong to other key commands; a prefixed name whose command the
    // manager doesn't know is dropped too.
    for (const std::u16string& name : matchingNames(source, keyCode, pressed, modifiers)) {
        if (!isScenarioName(name))
            continue;
        if (UserCmdPtr command = m_manager.find(name.substr(kPrefix.size())))
            commands.push_back(std::move(command));
    }
    // Highest priority first; stable_sort keeps the map's order among equal priorities.
    std::stable_sort(commands.begin(), commands.end(),
        [](const UserCmdPtr& a, const UserCmdPtr& b) { return a->getPriority() > b->getPriority(); });

    // An exclusive command that starts keeps every command of lower priority from starting.
    int32_t floor = INT32_MIN;
    bool started = false;
    // Example: priorities 5 (exclusive), 5 and 3. The first 5 starts and raises the floor to 5.
    // The second 5 still starts, since it is not below the floor. The 3 ends the loop. Disabled or
    // running commands are passed over and never raise the floor.
    for (const UserCmdPtr& command : commands) {
        if (command->getPriority() < floor)
            break;
        if (!command->isEnabled() || command->isRunning())
            continue;
        command->start(nullptr);
        started = true;
        if (command->isExclusive())
            floor = command->getPriority();
    }
    return started;
}

// Only the map is consulted: nothing starts, and whether the command exists or is enabled is not
// checked.
bool KeyCmdSender::hasScenarioBinding(InputableComponent* source, int keyCode, bool pressed, int modifiers)
{
    std::vector<std::u16string> names = matchingNames(source, keyCode, pressed, modifiers);
    return std::any_of(names.begin(), names.end(), isScenarioName);
}

namespace {

// Whether the component is a system window (a widget-kit frame) or lies inside one.
bool inSystemWindow(const ruvo::imagecompo::Component* component)
{
    for (; component; component = component->getParent()) {
        if (dynamic_cast<const ruvo::qiv::Frame*>(component))
            return true;
    }
    return false;
}

}

void KeyCmdSender::sendMouse(RoutedEventArgs& args, int keyCode, bool pressed)
{
    // A click or a wheel turn on a system window is the window's, also where the window leaves it
    // unhandled: the right button on the name window must not open the menu over it.
    if (inSystemWindow(args.event.source))
        return;
    // The event is marked handled only when some command started; otherwise it stays unhandled for
    // the rest of the route.
    if (sendKey(args.event.source, keyCode, pressed, args.event.modifiers))
        args.handled = true;
}

void KeyCmdSender::leftPressed(RoutedEventArgs& args) { sendMouse(args, s_keyLeftButton, true); }
void KeyCmdSender::leftReleased(RoutedEventArgs& args) { sendMouse(args, s_keyLeftButton, false); }
void KeyCmdSender::rightPressed(RoutedEventArgs& args) { sendMouse(args, s_keyRightButton, true); }
void KeyCmdSender::rightReleased(RoutedEventArgs& args) { sendMouse(args, s_keyRightButton, false); }
void KeyCmdSender::middlePressed(RoutedEventArgs& args) { sendMouse(args, s_keyMiddleButton, true); }
void KeyCmdSender::middleReleased(RoutedEventArgs& args) { sendMouse(args, s_keyMiddleButton, false); }

void KeyCmdSender::wheelMoved(RoutedEventArgs& args)
{
    // A positive delta gives the positive wheel code, zero or negative the other; the wheel sends
    // presses only.
    sendMouse(args, args.event.wheelDelta > 0 ? s_keyWheelPositive : s_keyWheelNegative, true);
}

void KeyCmdSender::keyPressed(const KeyEvent& event)
{
    if (!event.target || !event.target->hasFocus())
        return;
    // Holding Ctrl (fast skipping) would start its commands again with every auto-repeat.
    if (event.keyCode == ruvo::core::KeyCodeCtrl && event.repeat)
        return;
    sendKey(event.target, event.keyCode, true, event.modifiers);
}

void KeyCmdSender::keyReleased(const KeyEvent& event)
{
    if (event.target && event.target->hasFocus())
        sendKey(event.target, event.keyCode, false, event.modifiers);
}

bool KeyCmdSender::handleKey(const KeyEvent& event)
{
    // Other event kinds are never claimed; for a press or release the answer only says whether a
    // scenario binding matches.
    if (event.kind != KeyEvent::Pressed && event.kind != KeyEvent::Released)
        return false;
    return hasScenarioBinding(event.target, event.keyCode, event.kind == KeyEvent::Pressed, event.modifiers);
}

}
