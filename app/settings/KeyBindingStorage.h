#pragma once

#include <string>

namespace ruvo::qiv {
class KeyCommandMap;
}

namespace tyr {

class VyrReader;

// The player's key bindings in the game's settings key, sub-key "keybindings": one string value per
// binding, "bind0", "bind1", ... without gaps, each "<key command>:<key stroke text>".

// Writes every binding of the map, in map order (commands by name, then their strokes in list
// order), and removes the values left over from an earlier, longer list. Nothing is written when the
// key cannot be opened.
void saveKeyBindings(const VyrReader* reader, const ruvo::qiv::KeyCommandMap& map);

// The stored bindings as a new map that holds every command of the defaults (with no stroke unless
// one is stored) plus the stored commands the defaults lack. Reading stops at the first missing
// number, at a value without a colon and at a stroke that does not parse; the bindings read before
// stay. Empty when the key does not exist: the caller then keeps the map in force.
ruvo::qiv::KeyCommandMap loadKeyBindings(const VyrReader* reader, const ruvo::qiv::KeyCommandMap& defaults);

// The value name of binding number index ("bind" + index).
std::string keyBindingValueName(int index);

}
