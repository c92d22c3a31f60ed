#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ruvo::core {

// A cursor picture: ARGB pixels (0xAARRGGBB), row by row, and the hot spot.
struct CursorImage {
    int32_t width { 0 };
    int32_t height { 0 };
    int32_t hotX { 0 };
    int32_t hotY { 0 };
    std::vector<uint32_t> pixels;
};

// The largest cursor picture accepted, in either direction.
constexpr int32_t MaxCursorSize = 64;

// Reads the text form of the program's cursor resources:
//
//     # a comment
//     hotspot 0 0
//     #.......        <- not a comment: rows start after the hotspot line
//     #o#.....
//
// One "hotspot x y" line, then one line per pixel row, all of one width: '.' is transparent, '#'
// black, 'o' white and '+' grey. Lines before the hotspot line that begin with '#' are comments;
// trailing blanks and carriage returns are ignored. Nothing (no cursor) for a missing or misplaced
// hot spot, ragged or empty rows, an unknown character, or a picture above MaxCursorSize.
std::optional<CursorImage> parseCursorImage(std::span<const uint8_t> text);

}
