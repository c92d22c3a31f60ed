/*
 * Stores the player's key bindings as numbered string values under the "keybindings" sub-key.
 * Saving opens a writer, which creates the key, writes the bindings in order and deletes stale
 * numbers. Loading opens a reader, seeds the commands from the defaults and reads numbers until
 * the first gap or bad value.
 */
#include "app/settings/KeyBindingStorage.h"

#include "app/settings/AppSettingsBase.h"
#include "ui/KeyCommandMap.h"

namespace tyr {

namespace {

const std::u16string s_subCategory = u"keybindings";
// Upper limit of the read loop, so at most 9999 bindings are loaded.
constexpr int s_maxBindings = 9999;

}

std::string keyBindingValueName(int index)
{
    return "bind" + std::to_string(index);
}

void saveKeyBindings(const VyrReader* reader, const ruvo::qiv::KeyCommandMap& map)
{
    AppSettingsWriter writer(reader, s_subCategory);
    if (!writer.isOpen())
        return;
    int index = 0;
    for (const ruvo::qiv::KeyBinding& binding : map.getBindings())
        writer.writeString(keyBindingValueName(index++), binding.name + u":" + binding.stroke.toWideText());
    // The reader stops only at the first missing number: values of a longer list written before
    // would come back at the next start.
    while (writer.hasValue(keyBindingValueName(index)))
        writer.deleteValue(keyBindingValueName(index++));
}

ruvo::qiv::KeyCommandMap loadKeyBindings(const VyrReader* reader, const ruvo::qiv::KeyCommandMap& defaults)
{
    ruvo::qiv::KeyCommandMap map;
    AppSettingsReader settings(reader, s_subCategory);
    if (!settings.isOpen())
        return map;
    // Default commands are added first, so each one exists even when no stroke is stored for it.
    for (const std::u16string& name : defaults.getCommandNames())
        map.addCommand(name);
    for (int index = 0; index < s_maxBindings; ++index) {
        std::string valueName = keyBindingValueName(index);
        if (!settings.hasValue(valueName))
            break;
        std::u16string text = settings.readString(valueName, u"");
        // The text before the first colon is the command; everything after it is parsed as the
        // stroke.
        size_t colon = text.find(u':');
        if (colon == std::u16string::npos)
            break;
        ruvo::qiv::KeyStroke stroke = ruvo::qiv::KeyStroke::fromWideText(std::u16string_view(text).substr(colon + 1));
        if (stroke.code < 0)
            break;
        map.addStroke(text.substr(0, colon), stroke);
    }
    return map;
}

}
