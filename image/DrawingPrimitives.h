#pragma once

#include <cstdint>
#include <vector>

namespace ruvo::image {

class Image;

// Simple shapes. Every coordinate is an image coordinate (the image's origin is added first). Reads
// test the whole pixel array; writes stay inside the clip rectangle (and the array). A null image
// does nothing and reads give 0. Compositing operations draw nothing for a colour with alpha 0.
//
// The grey value of a colour, what a single-channel (BS) image receives, is (B + 4G + 2R) / 7.
uint8_t greyValue(uint32_t color);

// Pixel reads; 0 outside the array and for formats other than BRGB, BARGB and BS.
// ARGB of the pixel: BRGB and BS pixels are opaque, a BS value v reads as (v, v, v).
uint32_t getPixel(const Image* image, int32_t x, int32_t y);
// getPixel with the alpha byte cleared.
uint32_t getPixelRGB(const Image* image, int32_t x, int32_t y);
// 255 for BRGB and BS, the stored alpha for BARGB.
uint32_t getPixelAlpha(const Image* image, int32_t x, int32_t y);
// The grey value of a BRGB or BARGB pixel (alpha ignored), the stored value of a BS pixel.
uint32_t getPixelGray(const Image* image, int32_t x, int32_t y);

// Pixel writes without compositing. setPixel stores B, G, R (BRGB), the whole colour (BARGB) or the
// grey value (BS); setPixelRGB stores B, G, R and keeps an ARGB pixel's alpha (no BS); setPixelAlpha
// stores alpha clamped to 0..255 into an ARGB pixel only.
void setPixel(Image* image, int32_t x, int32_t y, uint32_t color);
void setPixelRGB(Image* image, int32_t x, int32_t y, uint32_t color);
void setPixelAlpha(Image* image, int32_t x, int32_t y, int32_t alpha);

// Draws one pixel with the colour composited by its alpha: source-over on BARGB (alpha 0 gives a
// transparent pixel the colour's R, G, B), d + (s - d) * A / 256 rounded toward zero on BRGB, and on
// BS each channel d + floor((c - d) * A / 256) before taking the grey value. Opaque colours are stored.
void drawPixel(Image* image, int32_t x, int32_t y, uint32_t color);

// Rectangles: negative sizes extend left or up; the rectangle is clipped to the clip rectangle.
// fillRect composites by the normal fill (BRGB and BARGB only).
void fillRect(Image* image, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color);
// Sets every pixel without compositing: BRGB gets B, G, R, BARGB the whole colour (alpha 0
// included), BS the grey value.
void setRect(Image* image, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color);
// As fillRect, but an ARGB pixel keeps its alpha byte: its colour becomes d + floor((s - d) * A / 256).
void fillRectKeepAlpha(Image* image, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color);
// Every colour byte becomes 255 minus itself (an ARGB pixel keeps its alpha); BRGB and BARGB only.
void invertRect(Image* image, int32_t x, int32_t y, int32_t width, int32_t height);
// A one-pixel outline drawn with fillRect: top and bottom rows, then the side columns between them.
void drawRectFrame(Image* image, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color);

// Circle outline of radius r round (cx, cy), every pixel drawn once with drawPixel; fillCircle
// fills the disc it bounds with one fillRect run per row. Nothing for r <= 0.
void drawCircle(Image* image, int32_t cx, int32_t cy, int32_t r, uint32_t color);
void fillCircle(Image* image, int32_t cx, int32_t cy, int32_t r, uint32_t color);

// One pixel of a quarter circle that the circle's boundary crosses, in a frame whose origin is the
// circle's centre: the unit square [column, column + 1] x [row, row + 1] and the part of it (0 to 1)
// inside the circle. Pixels of the same row with a smaller column are wholly inside, larger outside.
struct CornerCoverage {
    int32_t column { 0 };
    int32_t row { 0 };
    float coverage { 0 };
};
using CornerCoverageList = std::vector<CornerCoverage>;

// Replaces the list by the crossed pixels of a quarter circle of the radius, row by row from row 0
// and within a row from the largest column down. Radius 0 or less gives an empty list.
void buildCornerCoverage(int32_t radius, CornerCoverageList& list);

// A rectangle with anti-aliased round corners; below 2 x 2 or with a radius below 1 it is fillRect.
// The radius is cut to half the smaller side. Every pixel is drawn once.
void fillRoundRect(Image* image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t radius, uint32_t color);
// The frame of such a rectangle, border pixels thick (cut to the radius), in twelve colours running
// clockwise from the top edge: 0 top, 1 and 2 top-right corner, 3 right, 4 and 5 bottom-right, 6
// bottom, 7 and 8 bottom-left, 9 left, 10 and 11 top-left (the first of each corner pair nearer the
// edge before it). Nothing below 2 x 2, with a radius or border below 1.
void drawRoundRectFrame(Image* image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t radius,
    int32_t border, const uint32_t* colors);

// Paints the colour into (x, y, w, h) weighted per pixel by the value of the BS mask at the same
// offset from (maskX, maskY). Draws nothing for a mask that is not BS, or onto formats other than
// BRGB and BARGB.
void fillThroughMask(Image* image, int32_t x, int32_t y, int32_t maskX, int32_t maskY, int32_t width, int32_t height,
    uint32_t color, const Image* mask);

}
