#pragma once

#include <cstdint>
#include <memory>

namespace ruvo::image {

class ImageBS;

// The cached metrics and coverage of one glyph. The box is relative to the pen on the baseline,
// y downward, and already grown by the glyph edge; the advances are not.
struct GlyphRecord {
    int32_t holders { 0 }; // Fonts holding this record as their current glyph
    bool vertical { false };
    int32_t advanceX { 0 };
    int32_t advanceY { 0 };
    int32_t boxWidth { 0 };
    int32_t boxHeight { 0 };
    int32_t boxX { 0 };
    int32_t boxY { 0 };
    bool imageMade { false };
    std::shared_ptr<ImageBS> image; // the coverage, origin at the pen; null until first painted

    // Along the glyph direction: the gap before the box, the box, and the gap after it up to the
    // advance (leading + extent + trailing = advance).
    int32_t leading() const { return vertical ? boxY : boxX; }
    int32_t extent() const { return vertical ? boxHeight : boxWidth; }
    int32_t trailing() const { return vertical ? advanceY - boxY - boxHeight : advanceX - boxX - boxWidth; }
    int64_t area() const { return static_cast<int64_t>(boxWidth) * boxHeight; }
};

}
