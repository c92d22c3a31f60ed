#pragma once

#include <cstdint>
#include <string>

namespace tyr::textarealayer {

// The style of a character. Shared by pointer between characters and always copied before a
// change.
struct CharAtr {
    std::u16string face { u"sans-serif" }; // possibly a virtual font name
    int32_t width { 0 };                   // pixels before scaling; 0 = the font's own
    int32_t height { 16 };                 // pixels before scaling
    int32_t sizeScale { 256 };             // 1/256 units, applied to width and height
    int32_t weight { 400 };
    bool italic { false };
    bool fixedPitch { false };
    bool spareFlag1 { false };             // kept and saved; no effect on drawing
    bool spareFlag2 { false };
    uint32_t bodyColor { 0xFFFFFFFF };     // ARGB; alpha 0 = no body
    int32_t bodyEdgeX { 0 };
    int32_t bodyEdgeY { 0 };
    int32_t bodyEdgeStrength { 1 };
    int32_t bodyOffsetX { 0 };
    int32_t bodyOffsetY { 0 };
    uint32_t decorationColor { 0 };        // shadow or outline under the body; alpha 0 = none
    int32_t decorationEdgeX { 0 };
    int32_t decorationEdgeY { 0 };
    int32_t decorationEdgeStrength { 1 };
    int32_t decorationOffsetX { 0 };
    int32_t decorationOffsetY { 0 };

    bool operator==(const CharAtr&) const = default;

    // The default ruby style: height 8.
    static CharAtr ruby()
    {
        CharAtr atr;
        atr.height = 8;
        return atr;
    }
};

}
