#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ruvo::core {
class ChangeListener;
}

namespace tyr {

// The virtual fonts of the scenario: each virtual id maps to a default face from the scenario and
// the face the player chose, if any. Text that names a font by a virtual id is drawn with the
// effective face; any other name passes through as a face name. Every change posts a change event
// (source: the table) to each listener through the message queue, so listeners hear of it later,
// from the main loop. Main thread only.
class VirtualFontNameTable {
public:
    enum PitchFlags : int32_t {
        FixedPitchOnly = 1,
        VariablePitchOnly = 2,
    };

    struct Entry {
        std::u16string id;
        std::u16string caption;
        int32_t pitchFlags { 0 };
        std::u16string defaultFace;
        std::u16string userFace; // empty: none chosen
    };

    VirtualFontNameTable();
    ~VirtualFontNameTable();
    VirtualFontNameTable(const VirtualFontNameTable&) = delete;
    VirtualFontNameTable& operator=(const VirtualFontNameTable&) = delete;

    // Adds an entry without a user face; an id already present keeps its first entry. Posts a
    // change event either way.
    void add(const std::u16string& id, const std::u16string& caption, int32_t pitchFlags,
        const std::u16string& defaultFace);
    // The user face when set, else the default face; a name that is no id of the table is returned
    // unchanged.
    std::u16string getFontName(const std::u16string& name) const;
    // Stores the face for an id of the table (also when equal) and posts a change event; any other
    // id does nothing.
    void setUserFace(const std::u16string& id, const std::u16string& face);
    // The entry of the id, or null.
    const Entry* find(const std::u16string& id) const;
    const std::map<std::u16string, Entry>& entries() const { return m_entries; }

    // Listeners are not owned; no duplicates.
    void addListener(ruvo::core::ChangeListener* listener);
    void removeListener(ruvo::core::ChangeListener* listener);

private:
    void postChange();

    std::map<std::u16string, Entry> m_entries;
    std::vector<ruvo::core::ChangeListener*> m_listeners;
};

// One "VirtualFontMappings" element: "id:caption:pitch:default face". The pitch field is empty or
// "FIXED" and / or "VARIABLE" joined by "+"; a surrogate pair counts as one character. False when
// the text does not parse.
bool parseVirtualFontMapping(const std::u16string& text, VirtualFontNameTable::Entry& entry);

}
