#pragma once

#include "platform/Rect.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Where the parts of a message box go: its text broken into lines, its buttons and its size. Pure
// arithmetic over character advances, so it does not need a font or a display.
namespace ruvo::platform {

// The advance of a character in pixels.
using CharAdvance = std::function<int32_t(char32_t)>;

// The text as the box shows it, one string per line. Explicit line breaks ("\n", "\r\n") are kept;
// every other line is cut so that it is at most maxWidth pixels wide: Japanese and Chinese between
// any two characters (no line starts with a closing mark such as "。" or "」", none ends with an
// opening one), other scripts at spaces and after "/", "\" and "-", and a word wider than a whole
// line between any two of its characters. Spaces at a cut are dropped; tabs become spaces and other
// control characters are left out. A single character wider than maxWidth gets a line of its own.
std::vector<std::u32string> wrapMessageBoxText(std::u32string_view text, int32_t maxWidth, const CharAdvance& advance);

// The sizes a box is laid out with, in pixels.
struct MessageBoxMetrics {
    int32_t fontHeight { 16 };    // the font's em height
    int32_t lineHeight { 20 };    // from one text line to the next
    int32_t maxWidth { 640 };     // the largest box
    int32_t maxHeight { 480 };
};

struct MessageBoxTextLine {
    std::u32string text;
    int32_t x { 0 };     // left end
    int32_t y { 0 };     // top of the line's box (lineHeight high)
    int32_t width { 0 };
};

struct MessageBoxButtonPlace {
    imagecompo::Rect frame;
    int32_t labelX { 0 };  // the label's left end, centred in the frame
    int32_t labelWidth { 0 };
};

// The whole box: the text at the top, left-aligned, and below it a band with the buttons from left
// to right, aligned right. A text that does not fit in maxHeight keeps the lines that fit and ends
// in a line "…".
struct MessageBoxLayout {
    int32_t width { 0 };
    int32_t height { 0 };
    int32_t bandTop { 0 }; // where the button band starts
    int32_t lineHeight { 0 };
    std::vector<MessageBoxTextLine> lines;
    std::vector<MessageBoxButtonPlace> buttons;
};

MessageBoxLayout layoutMessageBox(std::u32string_view text, const std::vector<std::u32string>& buttonLabels,
    const MessageBoxMetrics& metrics, const CharAdvance& advance);

// The width of a run of characters.
int32_t measureMessageBoxText(std::u32string_view text, const CharAdvance& advance);

// UTF-8 to code points; a byte that does not start a well-formed sequence becomes U+FFFD.
std::u32string utf8ToCodePoints(std::string_view text);

}
