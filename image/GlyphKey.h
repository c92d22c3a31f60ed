#pragma once

#include "image/FontDescription.h"

#include <cstddef>
#include <cstdint>

namespace ruvo::image {

// Identifies one cached glyph: the font description (its edge included) and the character. The
// hash is computed once, when the key is made.
struct GlyphKey {
    GlyphKey(const FontDescription& description, uint32_t character);

    // Another character of the same description; the description's part of the hash is reused.
    void setCharacter(uint32_t c);

    FontDescription description;
    uint32_t character;
    uint32_t hash;
    uint32_t descriptionHash; // the hash before the character is mixed in

    // Whole keys are compared: two glyphs whose hashes collide stay apart.
    bool operator==(const GlyphKey& other) const
    {
        return hash == other.hash && character == other.character && description == other.description;
    }
};

// FNV-1a over the face as UTF-16LE bytes, then each number mixed in with 0xDEADBEEF, the character
// last.
uint32_t computeGlyphKeyHash(const FontDescription& description, uint32_t character);
uint32_t computeDescriptionHash(const FontDescription& description);

struct GlyphKeyHash {
    size_t operator()(const GlyphKey& key) const { return key.hash; }
};

}
