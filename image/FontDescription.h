#pragma once

#include <cstdint>
#include <string>

namespace ruvo::image {

// Flag bits of a font description.
constexpr uint32_t FontItalic = 1;
constexpr uint32_t FontMonospace = 2;
constexpr uint32_t FontVertical = 4;

// What a font is asked to be, plus the glyph edge (the blur that its coverage images get).
struct FontDescription {
    std::u16string face;
    int32_t width { 0 };  // average character width, 0 = the face's own
    int32_t height { 16 }; // pixels
    int32_t weight { 400 };
    uint32_t flags { 0 };
    int32_t edgeX { 0 };   // blur radius across, >= 0
    int32_t edgeY { 0 };   // blur radius down, >= 0
    int32_t edgeStrength { 0 }; // blur divisor, >= 1 once an edge is set

    bool isVertical() const { return (flags & FontVertical) != 0; }
    bool operator==(const FontDescription&) const = default;
};

}
