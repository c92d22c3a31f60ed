#pragma once

#include <cstdint>

namespace ruvo::image {

class Image;
class ImageBS;

// Paints colour through a glyph's coverage image placed so that its coordinate (0, 0), the pen on
// the baseline, lies at (penX, penY) of dst (fillThroughMask; BRGB and BARGB destinations). A null
// coverage draws nothing.
void paintGlyphMask(Image* dst, int32_t penX, int32_t penY, uint32_t color, const ImageBS* coverage);

}
