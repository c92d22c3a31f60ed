/*
 * Implements three setting items for the user commands. The save/load method item reads and writes
 * an int held by reference elsewhere, and every value except 1 reads as 0. The right-click item
 * keeps no value of its own. Its index comes from which of four key commands the current key
 * command map binds to a plain right-button press, and setting the index rewrites those bindings
 * in the map. The resume item only holds a bool in memory.
 */
#include "input/SimpleUserCmdSettingItems.h"

#include "core/MessageCatalog.h"
#include "ui/KeyCommandMap.h"

#include <array>
#include <string>

namespace tyr {

namespace {

using ruvo::qiv::KeyCommandMap;
using ruvo::qiv::KeyStroke;

// The key commands of the right-button choices; the last one is "no action".
const std::array<std::u16string, 4> s_rightClickNames = { u"Scenario.MainMenu", u"Scenario.HideFrames",
    u"Scenario.MessageHistory", u"" };

constexpr int s_keyRightButton = 2;
// Only a binding whose stroke equals this one counts as the right-click command, so strokes that
// differ in any field are neither read nor removed.
const KeyStroke s_rightPress { s_keyRightButton, 0, true };

// Linear search over the four names; any name outside them gives -1.
int32_t rightClickIndexOf(const std::u16string& name)
{
    for (size_t i = 0; i < s_rightClickNames.size(); ++i) {
        if (s_rightClickNames[i] == name)
            return int32_t(i);
    }
    return -1;
}

}

SettingItemDefaultSaveLoadMethod::SettingItemDefaultSaveLoadMethod(int32_t& method)
    : SettingItemChoice(u"DefaultSaveLoadMethod", u"")
    , m_method(method)
{
    addChoice(ruvo::core::translate("DefaultSaveLoadMethod:Normal"));
    addChoice(ruvo::core::translate("DefaultSaveLoadMethod:Quick"));
}

int32_t SettingItemDefaultSaveLoadMethod::getIndex() const
{
    // Any stored value other than 1, for example 7 or -1, reads as 0 (normal).
    return m_method == 1 ? 1 : 0;
}

void SettingItemDefaultSaveLoadMethod::setIndex(int32_t index)
{
    if (index == 0 || index == 1)
        m_method = index;
}

SettingItemRightClickCommand::SettingItemRightClickCommand()
    : SettingItemChoice(u"RightClickCommand", u"")
{
    // The choices are added in the same order as s_rightClickNames, so a choice index is also an
    // index into that array.
    for (const char* label : { ruvo::messageId("RightClickCommand:MainMenu"),
             ruvo::messageId("RightClickCommand:HideFrames"), ruvo::messageId("RightClickCommand:MessageHistory"),
             ruvo::messageId("RightClickCommand:NoAction") })
        addChoice(ruvo::core::translate(label));
}

int32_t SettingItemRightClickCommand::getIndex() const
{
    for (const ruvo::qiv::KeyBinding& binding : KeyCommandMap::getCurrent().getBindings()) {
        int32_t index = rightClickIndexOf(binding.name);
        // The first matching binding in map order decides the index. If two of the names are bound
        // to the right press, the earlier binding wins.
        if (binding.stroke == s_rightPress && index >= 0)
            return index;
    }
    // None of the four names holds the right press, so it reads as no action.
    return 3;
}

void SettingItemRightClickCommand::setIndex(int32_t index)
{
    if (index < 0 || index >= int32_t(s_rightClickNames.size()))
        return;
    KeyCommandMap& current = KeyCommandMap::getCurrent();
    // Every name is cleared first, so at most one of the four keeps the right press. For index 3
    // nothing is bound again, which leaves the right press unbound among them.
    for (const std::u16string& name : s_rightClickNames)
        current.removeStroke(name, s_rightPress);
    if (!s_rightClickNames[size_t(index)].empty())
        current.addStroke(s_rightClickNames[size_t(index)], s_rightPress);
}

SettingItemResumeOnStartup::SettingItemResumeOnStartup()
    : SettingItemBool(u"ResumeOnStartup", u"")
{
}

}
