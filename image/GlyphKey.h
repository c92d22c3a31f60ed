#pragma once

#include "image/FontDescription.h"

#include <cstddef>
#include <cstdint>

namespace ruvo::image {

// Identifies one cached glyph: the font description (its edge included) and the character. The
// hash is computed once, when the key is made.
struct GlyphKey {
    GlyphKey(const FontDescription& description, uint32_t character);

    FontDescription description;
    uint32_t character;
    uint32_t hash;

    // Whole keys are compared: two glyphs whose hashes collide stay apart.
    bool operator==(const GlyphKey& other) const
    {
        return hash == other.hash && character == other.character && description == other.description;
    }
};

// FNV-1a over the face as UTF-16LE bytes, then each number mixed in with 0xDEADBEEF, the character
// last.
uint32_t computeGlyphKeyHash(const FontDescription& description, uint32_t character);

struct GlyphKeyHash {
    size_t operator()(const GlyphKey& key) const { return key.hash; }
};

}
