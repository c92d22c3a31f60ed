/*
 * Tests three setting items: one that maps a choice index onto an int32 it holds by reference, a
 * boolean resume-on-startup flag, and a right-click item whose index is read from and written into
 * the process-wide current key map. The fixture clears that global map before and after each
 * right-click test, so bindings one test installs never reach the next. The right-click item's
 * choices 0 to 2 stand for its own commands and 3 stands for no action.
 */
#include "input/SimpleUserCmdSettingItems.h"

#include "ui/KeyCommandMap.h"

#include <gtest/gtest.h>

using namespace tyr;
using ruvo::qiv::KeyBinding;
using ruvo::qiv::KeyCommandMap;
using ruvo::qiv::KeyStroke;

namespace {

// The middle field holds modifier flags and the last one tells a press from a release, so these
// three strokes differ only in those two fields.
const KeyStroke kRightPress { 2, 0, true };
const KeyStroke kCtrlRightPress { 2, KeyStroke::Ctrl, true };
const KeyStroke kRightRelease { 2, 0, false };

class RightClickCommandTest : public ::testing::Test {
protected:
    // Both the constructor and the destructor install an empty map: the item reads the global map
    // on every call, so a leftover map from an earlier test would change its index.
    RightClickCommandTest() { KeyCommandMap::setCurrent(KeyCommandMap()); }
    ~RightClickCommandTest() override { KeyCommandMap::setCurrent(KeyCommandMap()); }

    SettingItemRightClickCommand item;
};

}

TEST(SimpleUserCmdSettingItems, DefaultSaveLoadMethodAndResumeOnStartup)
{
    int32_t method = 1;
    // The item keeps a reference to method, so setIndex writes through to the variable and
    // getIndex reads whatever it holds now.
    SettingItemDefaultSaveLoadMethod item(method);
    EXPECT_EQ(item.getKey(), u"DefaultSaveLoadMethod");
    EXPECT_EQ(item.getCaption(), u"DefaultSaveLoadMethod");
    EXPECT_EQ(item.getUiKind(), SettingItem::UiChoice);
    EXPECT_TRUE(item.isPersistent());
    EXPECT_EQ(item.getMaxIndex(), 1);
    EXPECT_EQ(item.getChoiceCaption(0), u"DefaultSaveLoadMethod:Normal");
    EXPECT_EQ(item.getChoiceCaption(1), u"DefaultSaveLoadMethod:Quick");
    EXPECT_EQ(item.getIndex(), 1);
    item.setIndex(0);
    EXPECT_EQ(method, 0);
    EXPECT_EQ(item.getIndex(), 0);
    // The maximum index is 1, so 5, -1 and 2 are all out of range and leave the value at 0.
    for (int32_t ignored : { 5, -1, 2 }) {
        item.setIndex(ignored);
        EXPECT_EQ(method, 0);
    }
    method = 7; // a value no index gives reads as the normal method
    EXPECT_EQ(item.getIndex(), 0);

    SettingItemResumeOnStartup resume;
    EXPECT_EQ(resume.getKey(), u"ResumeOnStartup");
    EXPECT_EQ(resume.getUiKind(), SettingItem::UiBool);
    EXPECT_TRUE(resume.isPersistent());
    EXPECT_FALSE(resume.getBool());
    // Any nonzero index reads back as true, 2 included, while setBool(false) stores index 0.
    resume.setIndex(1);
    EXPECT_TRUE(resume.getBool());
    resume.setIndex(2);
    EXPECT_TRUE(resume.getBool());
    resume.setBool(false);
    EXPECT_EQ(resume.getIndex(), 0);
}

TEST_F(RightClickCommandTest, IndexIsTheFirstPlainRightPressAmongItsCommands)
{
    EXPECT_EQ(item.getKey(), u"RightClickCommand");
    EXPECT_FALSE(item.isPersistent());
    EXPECT_EQ(item.getMaxIndex(), 3);
    EXPECT_EQ(item.getChoiceCaption(3), u"RightClickCommand:NoAction");

    struct Case {
        const char* what;
        std::vector<KeyBinding> bindings;
        int32_t index;
    };
    // The item walks the map in its order and takes the first plain press bound to one of MainMenu
    // (0), HideFrames (1) or MessageHistory (2). Strokes with a modifier or on release do not
    // count, and a plain press on another command such as Config is passed over. With both
    // MainMenu and HideFrames bound, HideFrames comes first and gives 1.
    const Case cases[] = {
        { "nothing bound", {}, 3 },
        { "the main menu", { { u"Scenario.MainMenu", kRightPress } }, 0 },
        { "the first in map order", { { u"Scenario.MainMenu", kRightPress }, { u"Scenario.HideFrames", kRightPress } }, 1 },
        { "the history", { { u"Scenario.MessageHistory", kRightPress } }, 2 },
        { "with a modifier", { { u"Scenario.HideFrames", kCtrlRightPress } }, 3 },
        { "on release", { { u"Scenario.HideFrames", kRightRelease } }, 3 },
        { "another command", { { u"Scenario.Config", kRightPress }, { u"Scenario.MessageHistory", kRightPress } }, 2 },
        { "the empty name", { { u"", kRightPress }, { u"Scenario.MainMenu", kRightPress } }, 3 },
    };
    for (const Case& c : cases) {
        KeyCommandMap map;
        for (const KeyBinding& binding : c.bindings)
            map.addStroke(binding.name, binding.stroke);
        KeyCommandMap::setCurrent(map);
        EXPECT_EQ(item.getIndex(), c.index) << c.what;
    }
}

// Setting an index moves the plain press among the item's three commands and leaves every other
// stroke alone, including Config's plain press and MainMenu's Ctrl and 27 strokes.
TEST_F(RightClickCommandTest, SettingMovesOnlyThePlainRightPressOfItsCommands)
{
    KeyCommandMap map;
    map.addStroke(u"Scenario.MainMenu", kRightPress);
    map.addStroke(u"Scenario.MainMenu", kCtrlRightPress);
    map.addStroke(u"Scenario.MainMenu", { 27, 0, true });
    map.addStroke(u"Scenario.HideFrames", kRightRelease);
    map.addStroke(u"Scenario.Config", kRightPress);
    KeyCommandMap::setCurrent(map);

    item.setIndex(1);
    // getBindings lists the bindings sorted by name, so the plain press now sits under HideFrames,
    // after its release stroke.
    EXPECT_EQ(KeyCommandMap::getCurrent().getBindings(), (std::vector<KeyBinding> {
                                                             { u"Scenario.Config", kRightPress },
                                                             { u"Scenario.HideFrames", kRightRelease },
                                                             { u"Scenario.HideFrames", kRightPress },
                                                             { u"Scenario.MainMenu", kCtrlRightPress },
                                                             { u"Scenario.MainMenu", { 27, 0, true } },
                                                         }));
    EXPECT_EQ(item.getIndex(), 1);

    item.setIndex(3);
    EXPECT_EQ(item.getIndex(), 3);
    // Index 3 takes the plain press away from all three commands and binds nothing in its place,
    // so HideFrames keeps only its release and no entry appears for an empty name.
    EXPECT_EQ(KeyCommandMap::getCurrent().findStrokes(u"Scenario.HideFrames")->size(), 1u);
    EXPECT_EQ(KeyCommandMap::getCurrent().findStrokes(u""), nullptr);

    // Indices outside 0 to 3 are ignored and the map keeps its no-action state.
    for (int32_t ignored : { 4, -1 }) {
        item.setIndex(ignored);
        EXPECT_EQ(item.getIndex(), 3);
    }
    item.setIndex(2);
    EXPECT_EQ(item.getIndex(), 2);
    // Moving to MessageHistory leaves Config with exactly the one plain press it had from the
    // start.
    EXPECT_EQ(KeyCommandMap::getCurrent().findStrokes(u"Scenario.Config")->size(), 1u);
}
