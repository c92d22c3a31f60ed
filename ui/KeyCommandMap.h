#pragma once

#include "ui/Forward.h"
#include "ui/KeyStroke.h"

#include <map>
#include <string>
#include <vector>

namespace ruvo::qiv {

struct KeyBinding {
    std::u16string name;
    KeyStroke stroke;

    bool operator==(const KeyBinding&) const = default;
};

// Binds logical key commands ("Basic.Enter", "Basic.DirLeft", ...) to any number of key strokes.
// Widgets and the engine test keys only through the current map, so rebinding a command changes
// every place that uses it.
class KeyCommandMap {
public:
    using StrokeList = std::vector<KeyStroke>;

    // Appends stroke to name's list (creating the entry); false when name already has an equal stroke.
    bool addStroke(const std::u16string& name, const KeyStroke& stroke);
    // Creates name's entry with no strokes; false, changing nothing, when the entry exists.
    bool addCommand(const std::u16string& name);
    // Erases the equal stroke from name's list; false when there is none.
    bool removeStroke(const std::u16string& name, const KeyStroke& stroke);
    // name's strokes in the order they were added, or null when name has no entry.
    const StrokeList* findStrokes(const std::u16string& name) const;

    // True when the event is a key press or release and one of name's strokes matches it: same code,
    // equal modifiers once the key's own modifier bit is ignored (Shift, Alt, Ctrl keys), and a press
    // exactly when the stroke acts on press. Typed characters never match.
    bool matches(const std::u16string& name, const imagecompo::KeyEvent& event) const;
    // Every command with a stroke matching the event, in map order.
    std::vector<std::u16string> collectCommandNames(const imagecompo::KeyEvent& event) const;

    std::vector<std::u16string> getCommandNames() const;
    std::vector<KeyBinding> getBindings() const;

    // The process-wide map of the built-in bindings, empty until initDefaultBindings.
    static KeyCommandMap& getDefault();
    // The process-wide map in force; a copy of the default map when first used.
    static KeyCommandMap& getCurrent();
    // Replaces the current map by a copy of map.
    static void setCurrent(const KeyCommandMap& map);
    // Registers the twelve Basic commands and adds their built-in strokes to the default map.
    static void initDefaultBindings();

private:
    static KeyCommandMap* createCurrent();

    std::map<std::u16string, StrokeList> m_strokes;
};

}
