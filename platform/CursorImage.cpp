/*
 * Parses the text cursor format line by line. Until the hot spot is read, blank lines and lines
 * beginning with '#' are skipped, and the first other line must be "hotspot x y". Every later line
 * is one pixel row, whose width is fixed by the first row. The hot spot is checked against the
 * finished picture only at the end, once the height is known.
 */
#include "platform/CursorImage.h"

#include <charconv>
#include <string_view>

namespace ruvo::core {

namespace {

std::string_view trimEnd(std::string_view line)
{
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

bool readNumber(std::string_view& text, int32_t& value)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    // from_chars accepts a leading minus, so negative coordinates parse here and are rejected by
    // the final check.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return false;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return true;
}

bool pixelOf(char c, uint32_t& pixel)
{
    switch (c) {
    // Fully transparent: alpha 0.
    case '.': pixel = 0x00000000u; return true;
    case '#': pixel = 0xFF000000u; return true;
    case 'o': pixel = 0xFFFFFFFFu; return true;
    case '+': pixel = 0xFF808080u; return true;
    default: return false;
    }
}

}

std::optional<CursorImage> parseCursorImage(std::span<const uint8_t> bytes)
{
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    CursorImage image;
    bool hotSpotRead = false;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = trimEnd(text.substr(0, end));
        // A last line without a newline is consumed whole.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!hotSpotRead) {
            if (line.empty() || line.front() == '#')
                continue;
            constexpr std::string_view Key = "hotspot";
            if (line.substr(0, Key.size()) != Key)
                return std::nullopt;
            line.remove_prefix(Key.size());
            if (!readNumber(line, image.hotX) || !readNumber(line, image.hotY) || !line.empty())
                return std::nullopt;
            hotSpotRead = true;
            continue;
        }
        // One blank line at the very end (text ending in two newlines) ends the picture; a blank
        // line anywhere else rejects it.
        if (line.empty() && text.empty())
            break;
        // height is checked before the row is added, so a 65th row rejects the picture.
        if (line.empty() || line.size() > size_t(MaxCursorSize) || image.height == MaxCursorSize)
            return std::nullopt;
        if (image.height == 0)
            image.width = static_cast<int32_t>(line.size());
        else if (line.size() != size_t(image.width))
            return std::nullopt;
        for (char c : line) {
            uint32_t pixel;
            if (!pixelOf(c, pixel))
                return std::nullopt;
            image.pixels.push_back(pixel);
        }
        ++image.height;
    }
    // The hot spot must lie inside the picture: for an 8 × 2 picture, hotX is 0 to 7 and hotY is 0
    // or 1.
    if (!hotSpotRead || image.height == 0 || image.hotX < 0 || image.hotY < 0 || image.hotX >= image.width
        || image.hotY >= image.height)
        return std::nullopt;
    return image;
}

}
