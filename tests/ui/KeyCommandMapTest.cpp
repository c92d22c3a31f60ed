/*
 * Tests the key-command map and its command registry: default strokes matched against built
 * events, listing commands and bindings, adding and removing strokes, copying a map into the
 * process-wide current map, and captions. The DefaultBindings fixture rebuilds the defaults and
 * installs them as the current map before each of its tests, because other tests here replace the
 * current map or change captions. Every event comes from key(), which sets only kind, key code and
 * modifier bits.
 */
#include "core/MessageCatalog.h"
#include "ui/KeyCommandMap.h"
#include "ui/KeyCommandRegistry.h"
#include "ui/KeyEvent.h"

#include <gtest/gtest.h>

using ruvo::imagecompo::KeyEvent;
using ruvo::qiv::KeyBinding;
using ruvo::qiv::KeyCommandMap;
using ruvo::qiv::KeyCommandRegistry;
using ruvo::qiv::KeyStroke;

namespace {

// Modifiers default to 0, so a case that gives none means no modifier bit is held; other KeyEvent
// fields keep their defaults.
KeyEvent key(int kind, int code, int modifiers = 0)
{
    KeyEvent event;
    event.kind = kind;
    event.keyCode = code;
    event.modifiers = modifiers;
    return event;
}

class DefaultBindings : public ::testing::Test {
protected:
    void SetUp() override
    {
        KeyCommandMap::initDefaultBindings();
        // setCurrent stores a copy, as SetCurrentCopiesTheMap shows, so each test starts from a
        // fresh copy of the defaults, even after a test that replaced the current map.
        KeyCommandMap::setCurrent(KeyCommandMap::getDefault());
    }
    const KeyCommandMap& map() { return KeyCommandMap::getCurrent(); }
};

TEST_F(DefaultBindings, MatchesTheBuiltInStrokes)
{
    struct Case {
        const char16_t* name;
        KeyEvent event;
        bool expected;
    };
    // A plain stroke matches only a Pressed event, never Released or Typed. Modifier bits must
    // match, so Ctrl with 13 and Shift with 34 miss. Shift with 9 goes to FocusPrev, not
    // FocusNext. Code 36 belongs to Home but not End. An unknown command name matches nothing.
    const Case cases[] = {
        { u"Basic.Enter", key(KeyEvent::Pressed, 13), true },
        { u"Basic.Enter", key(KeyEvent::Released, 13), false },
        { u"Basic.Enter", key(KeyEvent::Typed, 13), false },
        { u"Basic.Enter", key(KeyEvent::Pressed, 13, KeyStroke::Ctrl), false },
        { u"Basic.Enter", key(KeyEvent::Pressed, 320), true },
        { u"Basic.Escape", key(KeyEvent::Pressed, 289), true },
        { u"Basic.DirLeft", key(KeyEvent::Pressed, 304), true },
        { u"Basic.DirDown", key(KeyEvent::Pressed, 275), true },
        { u"Basic.FocusNext", key(KeyEvent::Pressed, 9), true },
        { u"Basic.FocusNext", key(KeyEvent::Pressed, 9, KeyStroke::Shift), false },
        { u"Basic.FocusPrev", key(KeyEvent::Pressed, 9, KeyStroke::Shift), true },
        { u"Basic.Home", key(KeyEvent::Pressed, 36), true },
        { u"Basic.End", key(KeyEvent::Pressed, 36), false },
        { u"Basic.PageUp", key(KeyEvent::Pressed, 33), true },
        { u"Basic.PageDown", key(KeyEvent::Pressed, 34), true },
        { u"Basic.PageDown", key(KeyEvent::Pressed, 34, KeyStroke::Shift), false },
        { u"No.Such", key(KeyEvent::Pressed, 13), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(map().matches(c.name, c.event), c.expected) << c.event.keyCode;
}

TEST_F(DefaultBindings, ListsCommandsAndBindingsInNameOrder)
{
    std::vector<std::u16string> names = map().getCommandNames();
    // getCommandNames returns the twelve default commands sorted by name.
    const std::vector<std::u16string> expected = { u"Basic.DirDown", u"Basic.DirLeft", u"Basic.DirRight",
        u"Basic.DirUp", u"Basic.End", u"Basic.Enter", u"Basic.Escape", u"Basic.FocusNext", u"Basic.FocusPrev",
        u"Basic.Home", u"Basic.PageDown", u"Basic.PageUp" };
    EXPECT_EQ(names, expected);

    std::vector<KeyBinding> bindings = map().getBindings();
    // 24 bindings over the 12 commands come grouped by command name in the same sorted order.
    // Indices 0 and 2 are both DirDown strokes, and the last binding is PageUp's.
    ASSERT_EQ(bindings.size(), 24u);
    EXPECT_EQ(bindings[0], (KeyBinding { u"Basic.DirDown", { 40, 0, true } }));
    EXPECT_EQ(bindings[2], (KeyBinding { u"Basic.DirDown", { 307, 0, true } }));
    EXPECT_EQ(bindings[21], (KeyBinding { u"Basic.Home", { 36, 0, true } }));
    EXPECT_EQ(bindings[22], (KeyBinding { u"Basic.PageDown", { 34, 0, true } }));
    EXPECT_EQ(bindings.back(), (KeyBinding { u"Basic.PageUp", { 33, 0, true } }));

    // Reverse lookup of a pressed 9 with no modifiers gives FocusNext alone, since FocusPrev needs
    // Shift; a Typed event maps to no command.
    EXPECT_EQ(map().collectCommandNames(key(KeyEvent::Pressed, 9)), std::vector<std::u16string> { u"Basic.FocusNext" });
    EXPECT_TRUE(map().collectCommandNames(key(KeyEvent::Typed, 9)).empty());

    // The registry holds the default commands once SetUp has run initDefaultBindings.
    ASSERT_EQ(KeyCommandRegistry::getCommands().count(u"Basic.FocusPrev"), 1u);
}

// A stroke whose key is itself a modifier matches whether or not the event carries that modifier's
// own bit, but every other bit must match exactly.
TEST(KeyCommandMap, ModifierKeysIgnoreTheirOwnBit)
{
    KeyCommandMap map;
    // Shift alone is a stroke on the Shift key, code 16, with no modifier bits.
    map.addStroke(u"Cmd", KeyStroke::fromText("Shift"));
    // The key is the last name and Ctrl the modifier, so the event needs Ctrl, with or without the
    // key's own bit; Alt alone misses.
    map.addStroke(u"Cmd", KeyStroke::fromText("Ctrl+Alt"));
    // The leading slash makes a release stroke, so a Released 13 matches and a Pressed 13 does
    // not.
    map.addStroke(u"Cmd", KeyStroke::fromText("/Enter"));
    EXPECT_TRUE(map.matches(u"Cmd", key(KeyEvent::Pressed, 16, KeyStroke::Shift)));
    EXPECT_TRUE(map.matches(u"Cmd", key(KeyEvent::Pressed, 16, 0)));
    EXPECT_FALSE(map.matches(u"Cmd", key(KeyEvent::Pressed, 16, KeyStroke::Shift | KeyStroke::Ctrl)));
    EXPECT_TRUE(map.matches(u"Cmd", key(KeyEvent::Pressed, 18, KeyStroke::Ctrl | KeyStroke::Alt)));
    EXPECT_TRUE(map.matches(u"Cmd", key(KeyEvent::Pressed, 18, KeyStroke::Ctrl)));
    EXPECT_FALSE(map.matches(u"Cmd", key(KeyEvent::Pressed, 18, KeyStroke::Alt)));
    EXPECT_TRUE(map.matches(u"Cmd", key(KeyEvent::Released, 13)));
    EXPECT_FALSE(map.matches(u"Cmd", key(KeyEvent::Pressed, 13)));
}

TEST(KeyCommandMap, AddAndRemoveKeepOrderAndRefuseDuplicates)
{
    KeyCommandMap map;
    // An unknown command gives a null pointer, not an empty list.
    EXPECT_EQ(map.findStrokes(u"Cmd"), nullptr);
    EXPECT_TRUE(map.addStroke(u"Cmd", { 65, 0, true }));
    EXPECT_TRUE(map.addStroke(u"Cmd", { 66, 0, true }));
    EXPECT_TRUE(map.addStroke(u"Cmd", { 67, 0, true }));
    EXPECT_FALSE(map.addStroke(u"Cmd", { 65, 0, true }));
    // Strokes compare on code, modifiers and press flag together, so the release stroke on 65 is
    // not a duplicate of the press stroke.
    EXPECT_TRUE(map.addStroke(u"Cmd", { 65, 0, false }));
    EXPECT_EQ(map.findStrokes(u"Cmd")->size(), 4u);

    // Removal keeps the other strokes in insertion order. A second removal of the same stroke, or
    // removal under an unknown command, returns false.
    EXPECT_TRUE(map.removeStroke(u"Cmd", { 66, 0, true }));
    EXPECT_FALSE(map.removeStroke(u"Cmd", { 66, 0, true }));
    EXPECT_FALSE(map.removeStroke(u"Other", { 66, 0, true }));
    const std::vector<KeyStroke> left = { { 65, 0, true }, { 67, 0, true }, { 65, 0, false } };
    EXPECT_EQ(*map.findStrokes(u"Cmd"), left);
}

TEST(KeyCommandMap, SetCurrentCopiesTheMap)
{
    KeyCommandMap map;
    map.addStroke(u"Game.Skip", { 17, 0, true });
    KeyCommandMap::setCurrent(map);
    // The current map still has one stroke after the local map changes, so setCurrent stored a
    // copy.
    map.addStroke(u"Game.Skip", { 18, 0, true });
    ASSERT_NE(KeyCommandMap::getCurrent().findStrokes(u"Game.Skip"), nullptr);
    EXPECT_EQ(KeyCommandMap::getCurrent().findStrokes(u"Game.Skip")->size(), 1u);
    // Passing the current map to setCurrent must not empty it on self-assignment.
    KeyCommandMap::setCurrent(KeyCommandMap::getCurrent());
    EXPECT_EQ(KeyCommandMap::getCurrent().getCommandNames().size(), 1u);
}

TEST(KeyCommandRegistry, CaptionsComeFromTheCatalogUnlessSet)
{
    // The catalog is loaded and selected before initDefaultBindings, so the default commands can
    // take their captions from it.
    ASSERT_TRUE(ruvo::core::loadMessageCatalog("TYR5_WITH_ALBUM", "ID_GMO_"));
    ruvo::core::selectMessageCatalog("TYR5_WITH_ALBUM");
    KeyCommandMap::initDefaultBindings();
    EXPECT_EQ(KeyCommandRegistry::getOrCreate(u"Basic.Enter")->getCaption(), u"\u6C7A\u5B9A");
    EXPECT_EQ(KeyCommandRegistry::getOrCreate(u"Basic.FocusPrev")->getCaption(), u"\u524D\u306E\u9805\u76EE\u3078");
    EXPECT_EQ(KeyCommandRegistry::getOrCreate(u"Basic.PageDown")->getCaption(), u"次のページへ");
    // A registered caption overrides the catalog text.
    ruvo::qiv::registerKeyCommand(u"Basic.Enter", u"OK");
    EXPECT_EQ(KeyCommandRegistry::getOrCreate(u"Basic.Enter")->getCaption(), u"OK");
    // An empty caption clears the override, so later tests no longer see OK.
    ruvo::qiv::registerKeyCommand(u"Basic.Enter", u"");
}

TEST(KeyCommandRegistry, CaptionsAreSetByRegistration)
{
    // Registration under an empty name is ignored and adds nothing to the registry.
    ruvo::qiv::registerKeyCommand(u"", u"ignored");
    EXPECT_EQ(KeyCommandRegistry::getCommands().count(u""), 0u);

    ruvo::qiv::registerKeyCommand(u"Game.Menu", u"Open the menu");
    auto command = KeyCommandRegistry::getOrCreate(u"Game.Menu");
    EXPECT_EQ(command->getCaption(), u"Open the menu");
    // Once the caption is cleared, getCaption falls back to the command's own name here.
    ruvo::qiv::registerKeyCommand(u"Game.Menu", u"");
    EXPECT_EQ(command->getCaption(), u"Game.Menu");
    // getOrCreate returns the same shared object for a name, so the earlier pointer saw the
    // caption change.
    EXPECT_EQ(KeyCommandRegistry::getOrCreate(u"Game.Menu"), command);
}

}
