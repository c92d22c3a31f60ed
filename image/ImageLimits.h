#pragma once

#include <cstddef>
#include <cstdint>

namespace ruvo::image {

// The largest image the engine makes, whatever asks for it: a script, a saved game or a file. Its
// edge follows the image files: an archive entry may be up to 131,071 pixels a side, and every
// picture a reader gives can be copied, cleared and drawn. Memory is bounded by the pixel count:
// at most MaxImagePixels pixels in all (256 MB of ARGB pixels). The image factories and the pixel
// allocator refuse anything larger, so every size that comes from outside is held to this one
// limit, and the readers refuse an entry beyond it as a damaged one.
inline constexpr int32_t MaxImageEdge = 131071;
inline constexpr int64_t MaxImagePixels = int64_t { 1 } << 26;
// The largest pixel block: every row of an image within the limit fits in 4 bytes a pixel.
inline constexpr size_t MaxImageBytes = static_cast<size_t>(MaxImagePixels) * 4;

// Whether an image of width x height stays within the limit; a negative size counts as 0.
constexpr bool isAllowedImageSize(int64_t width, int64_t height)
{
    const int64_t w = width > 0 ? width : 0;
    const int64_t h = height > 0 ? height : 0;
    return w <= MaxImageEdge && h <= MaxImageEdge && w * h <= MaxImagePixels;
}

}
