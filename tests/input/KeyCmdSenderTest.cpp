/*
 * Tests how KeyCmdSender turns "InitialKeyMap" entries into default key bindings, registers one
 * key command per user command, and starts user commands from keys, mouse buttons and the wheel.
 * The fixture owns a UserCmdManager holding LoggingCmd commands that append their names to a
 * shared log. It also owns a sender built over that manager and a focusable, visible root that
 * every synthetic event targets. The default and current KeyCommandMap are global, so the fixture
 * clears both on construction and on destruction. Bindings are added to the default map and then
 * copied into the current map so that they take effect.
 */
#include "input/KeyCmdSender.h"

#include "input/usercmd/UserCmdManager.h"
#include "ui/ComponentHandle.h"
#include "ui/Frame.h"
#include "ui/Panel.h"
#include "ui/InputableComponent.h"
#include "ui/KeyCommandMap.h"
#include "ui/KeyCommandRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tyr;
using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::InputableComponent;
using ruvo::imagecompo::KeyEvent;
using ruvo::imagecompo::RoutedEventArgs;
using ruvo::qiv::KeyBinding;
using ruvo::qiv::KeyCommandMap;
using ruvo::qiv::KeyStroke;

namespace {

// Logs its name when it runs; finishes at once unless it is told to keep running.
class LoggingCmd final : public UserCmd {
public:
    // Holds the log by reference, so the vector must outlive the command; the fixture's log member
    // does.
    LoggingCmd(std::u16string name, std::vector<std::u16string>& log, int32_t priority = 0, bool exclusive = false)
        : UserCmd(std::move(name), priority, exclusive)
        , m_log(log)
    {
    }
    // Logs before finishing, so a command kept running still appears in the log once per start.
    void execute() override
    {
        m_log.push_back(getName());
        if (!keepRunning)
            finish(true);
    }
    // When set, execute leaves the command running; the exclusive-command case uses this to test a
    // command that is already running.
    bool keepRunning { false };

private:
    std::vector<std::u16string>& m_log;
};

class KeyCmdSenderTest : public ::testing::Test {
protected:
    KeyCmdSenderTest()
    {
        // Both maps are process-wide, so stale bindings from an earlier test would otherwise leak
        // into this one.
        KeyCommandMap::getDefault() = KeyCommandMap();
        KeyCommandMap::setCurrent(KeyCommandMap());
        // One test later clears focusable to show that key handling then starts nothing.
        root->setFocusable(true);
        root->setVisible(true);
    }
    ~KeyCmdSenderTest() override
    {
        KeyCommandMap::getDefault() = KeyCommandMap();
        KeyCommandMap::setCurrent(KeyCommandMap());
    }

    // Returns the command so that tests can disable, enable or start it directly.
    std::shared_ptr<LoggingCmd> add(const std::u16string& name, int32_t priority = 0, bool exclusive = false)
    {
        auto command = std::make_shared<LoggingCmd>(name, log, priority, exclusive);
        manager.add(command);
        return command;
    }
    // The entries as "InitialKeyMap" gives them, then in force.
    void bind(std::initializer_list<const char16_t*> entries)
    {
        for (const char16_t* entry : entries)
            sender.addBinding(entry);
        KeyCommandMap::setCurrent(KeyCommandMap::getDefault());
    }
    // A press or release aimed at the root; repeat marks an auto-repeated press.
    KeyEvent key(int code, bool pressed, int modifiers = 0, bool repeat = false)
    {
        KeyEvent event;
        event.target = root.get();
        event.kind = pressed ? KeyEvent::Pressed : KeyEvent::Released;
        event.keyCode = code;
        event.repeat = repeat;
        event.modifiers = modifiers;
        return event;
    }
    // The source is the root; tests overwrite it to simulate a click on another component.
    RoutedEventArgs mouse(int wheelDelta = 0, int modifiers = 0)
    {
        RoutedEventArgs args;
        args.event.source = root.get();
        args.event.wheelDelta = wheelDelta;
        args.event.modifiers = modifiers;
        return args;
    }

    std::vector<std::u16string> log;
    UserCmdManager manager;
    // Built from manager, so it must be declared after it, because members initialise in
    // declaration order.
    KeyCmdSender sender { manager };
    ComponentPtr<InputableComponent> root = ComponentPtr<InputableComponent>::adopt(new InputableComponent);
};

}

// Each case resets the default map, feeds one entry and compares the full binding list. A leading
// "/" on the key makes the stroke fire on release, and a "/" on a modifier drops that modifier.
// Modifiers must come before the key, and leading blanks and '+' are tolerated. Only the first
// colon splits, so "A:X:Y" binds the command "X:Y". A lowercase key, an unknown name, an empty
// side or a missing colon gives no binding.
TEST_F(KeyCmdSenderTest, InitialKeyMapEntries)
{
    struct Case {
        const char16_t* entry;
        std::vector<KeyBinding> bindings; // empty: the entry is ignored
    };
    const Case cases[] = {
        { u"A:Scenario.Exit", { { u"Scenario.Exit", { 'A', 0, true } } } },
        { u"/A:Scenario.Exit", { { u"Scenario.Exit", { 'A', 0, false } } } },
        // A modifier token with "/" is skipped.
        { u"Ctrl+/Shift+A:X", { { u"X", { 'A', KeyStroke::Ctrl, true } } } },
        { u"Ctrl+Shift+F:Scenario.FastForwardToggle",
            { { u"Scenario.FastForwardToggle", { 'F', KeyStroke::Ctrl | KeyStroke::Shift, true } } } },
        { u" \t+Alt  Ctrl+MouseRButton:X", { { u"X", { 2, KeyStroke::Alt | KeyStroke::Ctrl, true } } } },
        { u"A:X:Y", { { u"X:Y", { 'A', 0, true } } } },
        { u"A+Ctrl:X", {} },
        { u"Ctrl+A :X", {} },
        { u"Ctrl+:X", {} },
        { u"Foo:X", {} },
        { u"Ctrl+Foo+A:X", {} },
        { u"/+A:X", {} },
        { u"a:X", {} },
        { u":X", {} },
        { u"A:", {} },
        { u"A", {} },
        { u"", {} },
    };
    for (const Case& c : cases) {
        KeyCommandMap::getDefault() = KeyCommandMap();
        sender.addBinding(c.entry);
        // The entry is widened char by char into a std::string only for the failure message.
        EXPECT_EQ(KeyCommandMap::getDefault().getBindings(), c.bindings) << std::string(c.entry, c.entry + std::char_traits<char16_t>::length(c.entry));
    }
}

// Ctrl+Q is bound before registration, and registering "Exit" yields the key command
// "Scenario.Exit" with that one stroke. Registering again after adding "Config" adds
// "Scenario.Config" with no strokes and leaves the Exit binding as it was.
TEST_F(KeyCmdSenderTest, EveryCommandGetsAKeyCommandAndRegisteringAgainKeepsTheStrokes)
{
    add(u"Exit");
    bind({ u"Ctrl+Q:Scenario.Exit" });
    sender.registerUserCmdKeyCommands();
    ASSERT_NE(KeyCommandMap::getDefault().findStrokes(u"Scenario.Exit"), nullptr);
    EXPECT_EQ(KeyCommandMap::getDefault().findStrokes(u"Scenario.Exit")->size(), 1u);
    EXPECT_EQ(ruvo::qiv::KeyCommandRegistry::getOrCreate(u"Scenario.Exit")->getCaption(), u"Scenario.Exit");

    add(u"Config");
    sender.registerUserCmdKeyCommands();
    const KeyCommandMap& defaults = KeyCommandMap::getDefault();
    // Command names come back in sorted order, so Config precedes Exit.
    EXPECT_EQ(defaults.getCommandNames(), (std::vector<std::u16string> { u"Scenario.Config", u"Scenario.Exit" }));
    EXPECT_TRUE(defaults.findStrokes(u"Scenario.Config")->empty());
    EXPECT_EQ(defaults.getBindings(), (std::vector<KeyBinding> { { u"Scenario.Exit", { 'Q', KeyStroke::Ctrl, true } } }));
    // The map in force, copied before "Config" existed, lists it too (unbound), so the key map page
    // offers it; its own bindings stay.
    const KeyCommandMap& current = KeyCommandMap::getCurrent();
    EXPECT_EQ(current.getCommandNames(), defaults.getCommandNames());
    EXPECT_EQ(current.getBindings(), defaults.getBindings());
}

// A and B run at priority 0, High at 2, and the exclusive command at 1. Each key is bound to
// several commands, and the order of the bindings does not decide the order in which the commands
// start.
TEST_F(KeyCmdSenderTest, CommandsStartByPriorityAndAnExclusiveOneStopsTheLowerOnes)
{
    auto a = add(u"A");
    auto b = add(u"B");
    auto high = add(u"High", 2);
    auto exclusive = add(u"FastForwardOffExclusive", 1, true);
    bind({ u"F1:Scenario.B", u"F1:Scenario.A", u"F1:Scenario.High", u"F2:Scenario.A", u"F2:Scenario.FastForwardOffExclusive",
        u"F2:Scenario.High", u"F3:Scenario.Missing", u"F3:Basic.Enter", u"F4:Scenario.A", u"F4:Scenario.B" });

    struct Case {
        const char* what;
        int key;
        std::function<void()> prepare;
        std::vector<std::u16string> started;
    };
    // The cases run in sequence and share state. The exclusive command is disabled, then
    // re-enabled and left running, and A stays disabled from the last case onward.
    const std::vector<Case> cases = {
        { "higher first, then equal ones in name order", 0x70, [] {}, { u"High", u"A", u"B" } },
        { "the exclusive one stops those below it", 0x71, [] {}, { u"High", u"FastForwardOffExclusive" } },
        { "a disabled exclusive one stops nothing", 0x71, [&] { exclusive->disable(); }, { u"High", u"A" } },
        { "nor does a running one", 0x71, [&] { exclusive->enable(); exclusive->keepRunning = true; exclusive->start(nullptr); log.clear(); },
            { u"High", u"A" } },
        { "names without a command start nothing", 0x72, [] {}, {} },
        { "a disabled command is skipped", 0x73, [&] { a->disable(); }, { u"B" } },
    };
    for (const Case& c : cases) {
        c.prepare();
        log.clear();
        // sendKey returns true exactly when at least one command started for that key.
        EXPECT_EQ(sender.sendKey(root.get(), c.key, true, 0), !c.started.empty()) << c.what;
        EXPECT_EQ(log, c.started) << c.what;
    }
    // hasScenarioBinding looks at bindings, not at existing commands. Key 0x72 reports a press
    // binding although no command starts from it, but no release binding. Key 0x70 with Shift
    // matches nothing.
    EXPECT_FALSE(sender.hasScenarioBinding(root.get(), 0x72, false, 0));
    EXPECT_TRUE(sender.hasScenarioBinding(root.get(), 0x72, true, 0));
    EXPECT_FALSE(sender.hasScenarioBinding(root.get(), 0x70, true, KeyStroke::Shift));
}

// Ctrl alone starts Skip on press and SkipEnd on release. The two repeated Ctrl presses start
// nothing, while a repeated Shift+S still starts Skip, so only the Ctrl-only binding ignores
// auto-repeat.
TEST_F(KeyCmdSenderTest, KeysOfTheFocusedRootWithoutCtrlAutoRepeat)
{
    add(u"Skip");
    add(u"SkipEnd");
    bind({ u"Ctrl:Scenario.Skip", u"/Ctrl:Scenario.SkipEnd", u"Shift+S:Scenario.Skip" });

    sender.keyPressed(key(17, true, KeyStroke::Ctrl));
    sender.keyPressed(key(17, true, KeyStroke::Ctrl, true));
    sender.keyPressed(key(17, true, KeyStroke::Ctrl, true));
    sender.keyReleased(key(17, false));
    sender.keyPressed(key('S', true, KeyStroke::Shift, true)); // other keys repeat
    EXPECT_EQ(log, (std::vector<std::u16string> { u"Skip", u"SkipEnd", u"Skip" }));

    // The root asks for the keys that are bound to a user command, on press and on release.
    EXPECT_TRUE(sender.handleKey(key(17, true, KeyStroke::Ctrl)));
    EXPECT_TRUE(sender.handleKey(key(17, false)));
    EXPECT_FALSE(sender.handleKey(key('S', true)));
    KeyEvent typed = key('S', true, KeyStroke::Shift);
    typed.kind = KeyEvent::Typed;
    EXPECT_FALSE(sender.handleKey(typed));
    EXPECT_FALSE(sender.previewKey(key(17, true, KeyStroke::Ctrl)));

    log.clear();
    // Once the root cannot take focus, the same press and release start nothing.
    root->setFocusable(false);
    sender.keyPressed(key(17, true, KeyStroke::Ctrl));
    sender.keyReleased(key(17, false));
    EXPECT_TRUE(log.empty());
}

// Each case calls one sender slot through a member pointer with fresh args. It checks the log and
// also that handled is set exactly when a command started.
TEST_F(KeyCmdSenderTest, MouseButtonsAndWheelAreConsumedOnlyWhenACommandStarted)
{
    add(u"Menu");
    add(u"Up");
    auto down = add(u"Down");
    bind({ u"MouseRButton:Scenario.Menu", u"/MouseLButton:Scenario.Menu", u"Shift+MouseMButton:Scenario.Menu",
        u"MouseWheelPositive:Scenario.Up", u"MouseWheelNegative:Scenario.Down" });

    struct Case {
        const char* what;
        void (KeyCmdSender::*slot)(RoutedEventArgs&);
        int wheel;
        int modifiers;
        std::vector<std::u16string> started;
    };
    // A delta of zero counts as backwards and starts Down. A Shift-bound middle button fires only
    // with Shift, and only on press.
    const Case cases[] = {
        { "right press", &KeyCmdSender::rightPressed, 0, 0, { u"Menu" } },
        { "right release", &KeyCmdSender::rightReleased, 0, 0, {} },
        { "left press", &KeyCmdSender::leftPressed, 0, 0, {} },
        { "left release", &KeyCmdSender::leftReleased, 0, 0, { u"Menu" } },
        { "middle press", &KeyCmdSender::middlePressed, 0, 0, {} },
        { "middle press with Shift", &KeyCmdSender::middlePressed, 0, KeyStroke::Shift, { u"Menu" } },
        { "middle release with Shift", &KeyCmdSender::middleReleased, 0, KeyStroke::Shift, {} },
        { "wheel forwards", &KeyCmdSender::wheelMoved, 120, 0, { u"Up" } },
        { "wheel backwards", &KeyCmdSender::wheelMoved, -120, 0, { u"Down" } },
        { "wheel without a delta", &KeyCmdSender::wheelMoved, 0, 0, { u"Down" } },
    };
    for (const Case& c : cases) {
        log.clear();
        RoutedEventArgs args = mouse(c.wheel, c.modifiers);
        (sender.*c.slot)(args);
        EXPECT_EQ(log, c.started) << c.what;
        EXPECT_EQ(args.handled, !c.started.empty()) << c.what;
    }
    log.clear();
    // With the only command for that direction disabled, the wheel event stays unhandled.
    down->disable();
    RoutedEventArgs args = mouse(-120);
    sender.wheelMoved(args);
    EXPECT_FALSE(args.handled);
    EXPECT_TRUE(log.empty());
}

// A click or wheel event whose source is a Frame, or a Panel inside one, is left unhandled and
// starts nothing. The same click with the root as source opens the menu.
TEST_F(KeyCmdSenderTest, MouseOnASystemWindowStartsNothing)
{
    add(u"Menu");
    add(u"History");
    bind({ u"MouseRButton:Scenario.Menu", u"MouseWheelPositive:Scenario.History" });
    auto window = ruvo::imagecompo::makeComponent<ruvo::qiv::Frame>(root.get(), "", "window");
    auto inside = ruvo::imagecompo::makeComponent<ruvo::qiv::Panel>(window.get(), "", "page");
    for (InputableComponent* source : { static_cast<InputableComponent*>(window.get()), static_cast<InputableComponent*>(inside.get()) }) {
        RoutedEventArgs right = mouse();
        right.event.source = source;
        sender.rightPressed(right);
        RoutedEventArgs wheel = mouse(120);
        wheel.event.source = source;
        sender.wheelMoved(wheel);
        EXPECT_FALSE(right.handled || wheel.handled);
    }
    EXPECT_TRUE(log.empty());
    // Beside the window the same click opens the menu.
    RoutedEventArgs right = mouse();
    sender.rightPressed(right);
    EXPECT_EQ(log, std::vector<std::u16string> { u"Menu" });
}
