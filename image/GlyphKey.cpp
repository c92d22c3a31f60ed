/*
 * Hashes font descriptions and glyph keys. The description part is FNV-1a over each face code
 * unit, low byte first and then high byte, followed by one more multiply and then each number
 * XORed with Mix and multiplied. The character is XORed in last with no multiply, which lets
 * setCharacter reuse descriptionHash. computeGlyphKeyHash gives the same value as a constructed
 * key's hash.
 */
#include "image/GlyphKey.h"

namespace ruvo::image {

namespace {

constexpr uint32_t FnvOffset = 0x811C9DC5u;
constexpr uint32_t FnvPrime = 16777619u;
constexpr uint32_t Mix = 0xDEADBEEFu;

uint32_t mixValue(uint32_t h, int32_t value)
{
    return (h ^ static_cast<uint32_t>(value) ^ Mix) * FnvPrime;
}

}

uint32_t computeDescriptionHash(const FontDescription& description)
{
    uint32_t h = FnvOffset;
    for (char16_t unit : description.face) {
        h = (h ^ (static_cast<uint32_t>(unit) & 0xFFu)) * FnvPrime;
        h = (h ^ (static_cast<uint32_t>(unit) >> 8)) * FnvPrime;
    }
    h *= FnvPrime;
    h = mixValue(h, description.width);
    h = mixValue(h, description.height);
    h = mixValue(h, description.weight);
    h = mixValue(h, static_cast<int32_t>(description.flags));
    h = mixValue(h, description.edgeX);
    h = mixValue(h, description.edgeY);
    h = mixValue(h, description.edgeStrength);
    return h;
}

uint32_t computeGlyphKeyHash(const FontDescription& description, uint32_t character)
{
    // Must stay in step with the formula used in the constructor and in setCharacter.
    return computeDescriptionHash(description) ^ character ^ Mix;
}

GlyphKey::GlyphKey(const FontDescription& description, uint32_t character)
    : description(description)
    , character(character)
    , hash(0)
    , descriptionHash(computeDescriptionHash(description))
{
    hash = descriptionHash ^ character ^ Mix;
}

void GlyphKey::setCharacter(uint32_t c)
{
    character = c;
    // The description hash is reused, so changing only the character costs no rehash of the face.
    hash = descriptionHash ^ c ^ Mix;
}

}
