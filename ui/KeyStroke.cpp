/*
 * Converts key strokes to and from their text form; the wide variants convert through the ANSI
 * code page before the narrow code does the work.
 */
#include "ui/KeyStroke.h"

#include "core/TextEncoding.h"
#include "ui/KeyNames.h"

namespace ruvo::qiv {

std::string KeyStroke::toText() const
{
    std::string text;
    if (modifiers & Ctrl)
        text += core::getKeyName(core::KeyCodeCtrl) + std::string("+");
    if (modifiers & Shift)
        text += core::getKeyName(core::KeyCodeShift) + std::string("+");
    if (modifiers & Alt)
        text += core::getKeyName(core::KeyCodeAlt) + std::string("+");
    // The release mark follows the modifiers, as in "Ctrl+/Enter".
    if (!onPress)
        text += '/';
    const char* name = core::getKeyName(code);
    text += name ? name : "(unknown keycode)";
    return text;
}

std::u16string KeyStroke::toWideText() const
{
    return util::decodeString(toText(), util::getAnsiCodePage());
}

KeyStroke KeyStroke::fromWideText(std::u16string_view text)
{
    return fromText(util::encodeString(std::u16string(text), util::getAnsiCodePage()));
}

KeyStroke KeyStroke::fromText(std::string_view text)
{
    size_t len = text.size();
    size_t pos = 0;
    int modifiers = 0;
    while (pos < len) {
        size_t c = text.find('+', pos);
        bool last = c == std::string_view::npos;
        if (last)
            c = len;
        // text[pos] is valid here because pos < len; a '/' is stripped from every part, but only
        // the last part's onPress is kept.
        bool onPress = text[pos] != '/';
        std::string_view part = onPress ? text.substr(pos, c - pos) : text.substr(pos + 1, c - pos - 1);
        int code = core::findKeyCodeByName(part);
        // An unknown last name still returns its modifiers and onPress, with code -1.
        if (last)
            return { code, modifiers, onPress };
        // Leading parts may name modifiers in any order: "Shift+Ctrl+A" gives code 65 with
        // modifiers 5.
        switch (code) {
        case core::KeyCodeShift:
            modifiers |= Shift;
            break;
        case core::KeyCodeCtrl:
            modifiers |= Ctrl;
            break;
        case core::KeyCodeAlt:
            modifiers |= Alt;
            break;
        default:
            return invalid();
        }
        // Runs of '+' are skipped, so "Ctrl++A" reads like "Ctrl+A", while "Ctrl+" leaves pos at
        // len and ends the loop with the invalid stroke.
        pos = text.find_first_not_of('+', c);
        if (pos == std::string_view::npos)
            pos = len;
    }
    return invalid();
}

}
