/*
 * Maps virtual font ids to effective face names and posts a change event to each listener whenever
 * an entry is added or a user face is set. It also parses the colon-separated text that describes
 * one entry. The parser reads field by field with readField, which moves a shared cursor and
 * reports which stop character ended each field.
 */
#include "app/settings/VirtualFontNameTable.h"

#include "core/ChangeListener.h"
#include "core/MessagePump.h"

#include <algorithm>

namespace tyr {

VirtualFontNameTable::VirtualFontNameTable() = default;

VirtualFontNameTable::~VirtualFontNameTable() = default;

void VirtualFontNameTable::add(const std::u16string& id, const std::u16string& caption, int32_t pitchFlags,
    const std::u16string& defaultFace)
{
    // emplace leaves an existing entry for the id untouched; the new entry's user face starts
    // empty.
    m_entries.emplace(id, Entry { id, caption, pitchFlags, defaultFace, {} });
    postChange();
}

std::u16string VirtualFontNameTable::getFontName(const std::u16string& name) const
{
    const Entry* entry = find(name);
    if (!entry)
        return name;
    // An empty user face means none was chosen, so the default face is used.
    return entry->userFace.empty() ? entry->defaultFace : entry->userFace;
}

void VirtualFontNameTable::setUserFace(const std::u16string& id, const std::u16string& face)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    it->second.userFace = face;
    postChange();
}

const VirtualFontNameTable::Entry* VirtualFontNameTable::find(const std::u16string& id) const
{
    auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : &it->second;
}

void VirtualFontNameTable::addListener(ruvo::core::ChangeListener* listener)
{
    // Null listeners and listeners already registered are ignored.
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void VirtualFontNameTable::removeListener(ruvo::core::ChangeListener* listener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

void VirtualFontNameTable::postChange()
{
    ruvo::core::ChangeEvent event;
    event.source = this;
    // One message per listener, each carrying the same event.
    for (ruvo::core::ChangeListener* listener : m_listeners)
        ruvo::core::MessagePump::postMessage(new ruvo::core::ChangeEventMessage(listener, event));
}

namespace {

// The code units from the cursor to the next stop character (or the end); the cursor moves past
// the stop. Surrogate pairs are taken whole, so a stop is never found inside one.
std::u16string readField(const std::u16string& text, size_t& cursor, const std::u16string& stops, char16_t* stop)
{
    std::u16string field;
    *stop = 0;
    while (cursor < text.size()) {
        char16_t c = text[cursor];
        // A high surrogate followed by another unit is copied together with it, without testing
        // either unit against the stops. A lone high surrogate at the very end falls through and
        // is handled as an ordinary unit.
        if (c >= 0xD800 && c <= 0xDBFF && cursor + 1 < text.size()) {
            field += text.substr(cursor, 2);
            cursor += 2;
            continue;
        }
        // The cursor moves past a stop before the loop breaks, so the next call starts after it.
        ++cursor;
        if (stops.find(c) != std::u16string::npos) {
            *stop = c;
            break;
        }
        field += c;
    }
    // When the text runs out, stop stays 0 and the field holds whatever was left, possibly
    // nothing.
    return field;
}

}

bool parseVirtualFontMapping(const std::u16string& text, VirtualFontNameTable::Entry& entry)
{
    size_t cursor = 0;
    char16_t stop = 0;
    entry.id = readField(text, cursor, u":", &stop);
    entry.caption = readField(text, cursor, u":", &stop);
    entry.pitchFlags = 0;
    // Example: "mincho:Caption:FIXED+VARIABLE:Face" reads FIXED (ended by '+') and then VARIABLE
    // (ended by ':'). That gives flags 3, and the default face becomes "Face".
    do {
        std::u16string token = readField(text, cursor, u":+", &stop);
        if (token == u"FIXED")
            entry.pitchFlags |= VirtualFontNameTable::FixedPitchOnly;
        else if (token == u"VARIABLE")
            entry.pitchFlags |= VirtualFontNameTable::VariablePitchOnly;
        else if (!token.empty() || entry.pitchFlags != 0)
            return false;
    } while (stop == u'+');
    // Fields missing at the end of the text come back empty, so "a" alone parses with an empty
    // caption, no flags and an empty default face.
    entry.defaultFace = readField(text, cursor, u":", &stop);
    entry.userFace.clear();
    return true;
}

}
