/*
 * Keeps, for each command name, an ordered list of key strokes in a map sorted by name, and
 * answers which commands a key event triggers. Every lookup ends in strokeMatches, which compares
 * the key code, the modifiers with the key's own modifier bit masked out, and press against
 * release; isKeyUpOrDown drops typed events before any stroke is tested. Two process-wide maps
 * exist: the default map, which initDefaultBindings fills, and the current map, which is copied
 * from the default on the first call to getCurrent or setCurrent. initDefaultBindings therefore
 * has to run before the current map is first used, or the current map starts empty.
 */
#include "ui/KeyCommandMap.h"

#include "ui/KeyCommandRegistry.h"
#include "ui/KeyEvent.h"
#include "ui/KeyNames.h"

#include <algorithm>

namespace ruvo::qiv {

namespace {

// The modifier bit that the key itself sets while it is down, so that pressing Shift alone
// matches the stroke "Shift" although the event carries the Shift bit.
int ownModifierBit(int code)
{
    switch (code) {
    case core::KeyCodeShift:
        return KeyStroke::Shift;
    case core::KeyCodeAlt:
        return KeyStroke::Alt;
    case core::KeyCodeCtrl:
        return KeyStroke::Ctrl;
    default:
        return 0;
    }
}

bool strokeMatches(const KeyStroke& stroke, const imagecompo::KeyEvent& event)
{
    // The code is compared first, so the modifier mask is only computed for strokes on the same
    // key.
    if (stroke.code != event.keyCode)
        return false;
    int ignored = ownModifierBit(stroke.code);
    // Example: Shift alone is pressed, so the event has keyCode 16 and modifiers 1, and the stroke
    // is {16, 0}; masking bit 1 on both sides gives 0 == 0, which matches.
    if ((stroke.modifiers & ~ignored) != (event.modifiers & ~ignored))
        return false;
    // A press matches only strokes with onPress true and a release only strokes with onPress
    // false; the repeat flag is never read, so auto-repeated presses match again.
    return stroke.onPress == (event.kind == imagecompo::KeyEvent::Pressed);
}

bool isKeyUpOrDown(const imagecompo::KeyEvent& event)
{
    return event.kind == imagecompo::KeyEvent::Pressed || event.kind == imagecompo::KeyEvent::Released;
}

bool anyStrokeMatches(const KeyCommandMap::StrokeList& strokes, const imagecompo::KeyEvent& event)
{
    return std::any_of(strokes.begin(), strokes.end(),
        [&](const KeyStroke& stroke) { return strokeMatches(stroke, event); });
}

}

bool KeyCommandMap::addStroke(const std::u16string& name, const KeyStroke& stroke)
{
    // Indexing creates an empty list for an unknown name, so adding a stroke also adds the command
    // to this map.
    StrokeList& strokes = m_strokes[name];
    // Equality is KeyStroke's defaulted ==, so {13, 0, true} and {13, 0, false} are two different
    // strokes and both can be bound.
    if (std::find(strokes.begin(), strokes.end(), stroke) != strokes.end())
        return false;
    strokes.push_back(stroke);
    return true;
}

bool KeyCommandMap::addCommand(const std::u16string& name)
{
    // try_emplace leaves an existing list untouched, and .second reports whether a new entry was
    // made.
    return m_strokes.try_emplace(name).second;
}

bool KeyCommandMap::removeStroke(const std::u16string& name, const KeyStroke& stroke)
{
    auto entry = m_strokes.find(name);
    if (entry == m_strokes.end())
        return false;
    auto it = std::find(entry->second.begin(), entry->second.end(), stroke);
    if (it == entry->second.end())
        return false;
    // An emptied list stays in the map, so the command is still listed by getCommandNames, and
    // findStrokes returns an empty list rather than null.
    entry->second.erase(it);
    return true;
}

const KeyCommandMap::StrokeList* KeyCommandMap::findStrokes(const std::u16string& name) const
{
    auto entry = m_strokes.find(name);
    // The pointer refers to the map's node, which std::map keeps in place while other names are
    // inserted.
    return entry == m_strokes.end() ? nullptr : &entry->second;
}

bool KeyCommandMap::matches(const std::u16string& name, const imagecompo::KeyEvent& event) const
{
    if (!isKeyUpOrDown(event))
        return false;
    const StrokeList* strokes = findStrokes(name);
    // A name without an entry gives null here and therefore no match.
    return strokes && anyStrokeMatches(*strokes, event);
}

std::vector<std::u16string> KeyCommandMap::collectCommandNames(const imagecompo::KeyEvent& event) const
{
    std::vector<std::u16string> names;
    if (!isKeyUpOrDown(event))
        return names;
    // The walk follows the map's name order, so an event bound to several commands yields all of
    // them, sorted by name.
    for (const auto& [name, strokes] : m_strokes) {
        if (anyStrokeMatches(strokes, event))
            names.push_back(name);
    }
    return names;
}

std::vector<std::u16string> KeyCommandMap::getCommandNames() const
{
    std::vector<std::u16string> names;
    names.reserve(m_strokes.size());
    for (const auto& entry : m_strokes)
        names.push_back(entry.first);
    return names;
}

std::vector<KeyBinding> KeyCommandMap::getBindings() const
{
    std::vector<KeyBinding> bindings;
    // One binding is made per stroke, so a command with an empty list adds nothing here, although
    // getCommandNames lists it.
    for (const auto& [name, strokes] : m_strokes) {
        for (const KeyStroke& stroke : strokes)
            bindings.push_back({ name, stroke });
    }
    return bindings;
}

KeyCommandMap& KeyCommandMap::getDefault()
{
    static KeyCommandMap s_default;
    return s_default;
}

KeyCommandMap* KeyCommandMap::createCurrent()
{
    // Initialised once, on the first call, as a copy of the default map as it is at that moment;
    // later changes to the default map do not reach it.
    static KeyCommandMap s_current = getDefault();
    return &s_current;
}

KeyCommandMap& KeyCommandMap::getCurrent()
{
    return *createCurrent();
}

void KeyCommandMap::setCurrent(const KeyCommandMap& map)
{
    KeyCommandMap& current = getCurrent();
    // Nothing is copied when map already is the current object.
    if (&map != &current)
        current = map;
}

void KeyCommandMap::initDefaultBindings()
{
    static const char16_t* const s_basicCommands[] = { u"Basic.Enter", u"Basic.Escape", u"Basic.DirUp",
        u"Basic.DirDown", u"Basic.DirLeft", u"Basic.DirRight", u"Basic.Home", u"Basic.End",
        u"Basic.FocusNext", u"Basic.FocusPrev", u"Basic.PageUp", u"Basic.PageDown" };
    // Registering with an empty caption clears any caption, so getCaption falls back to the
    // translated name.
    for (const char16_t* name : s_basicCommands)
        registerKeyCommand(name, u"");

    struct DefaultStroke {
        const char16_t* name;
        int code;
        int modifiers;
    };
    // Each command gets its keyboard code; Enter, Escape and the four directions also get one code
    // from each joystick range of KeyNames.h, and FocusPrev is Tab with Shift.
    static const DefaultStroke s_strokes[] = {
        { u"Basic.Enter", 13, 0 }, { u"Basic.Enter", 288, 0 }, { u"Basic.Enter", 320, 0 },
        { u"Basic.Escape", 27, 0 }, { u"Basic.Escape", 289, 0 }, { u"Basic.Escape", 321, 0 },
        { u"Basic.DirLeft", 37, 0 }, { u"Basic.DirLeft", 272, 0 }, { u"Basic.DirLeft", 304, 0 },
        { u"Basic.DirUp", 38, 0 }, { u"Basic.DirUp", 273, 0 }, { u"Basic.DirUp", 305, 0 },
        { u"Basic.DirRight", 39, 0 }, { u"Basic.DirRight", 274, 0 }, { u"Basic.DirRight", 306, 0 },
        { u"Basic.DirDown", 40, 0 }, { u"Basic.DirDown", 275, 0 }, { u"Basic.DirDown", 307, 0 },
        { u"Basic.Home", 36, 0 },
        { u"Basic.End", 35, 0 },
        { u"Basic.FocusNext", 9, 0 },
        { u"Basic.FocusPrev", 9, KeyStroke::Shift },
        { u"Basic.PageUp", 33, 0 },
        { u"Basic.PageDown", 34, 0 },
    };
    KeyCommandMap& map = getDefault();
    for (const DefaultStroke& s : s_strokes)
        map.addStroke(s.name, { s.code, s.modifiers, true });
}

}
