#include "platform/MessageBoxLayout.h"

#include <algorithm>
#include <cmath>

namespace ruvo::platform {

namespace {

constexpr char32_t Ellipsis = U'\u2026';

// Japanese, Chinese and Korean text, the full-width forms and the ideographic punctuation: a line
// may break on either side of such a character.
bool isWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60)
        || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Marks that never start a line: closing brackets, stops and commas, small kana, the long vowel.
bool neverStartsLine(char32_t c)
{
    static constexpr std::u32string_view marks = U"、。，．・：；？！゛゜ヽヾゝゞ々ー）］｝」』】〕〉》〙〗〟’”｠»"
                                                 U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ‐–〜～…‥)]},.:;!?";
    return marks.find(c) != std::u32string_view::npos;
}

// Opening brackets, which never end a line.
bool neverEndsLine(char32_t c)
{
    static constexpr std::u32string_view marks = U"（［｛「『【〔〈《〘〖〝‘“｟«([{";
    return marks.find(c) != std::u32string_view::npos;
}

bool isSpace(char32_t c)
{
    return c == U' ' || c == 0x3000;
}

// True when a line may end between a and b.
bool mayBreakBetween(char32_t a, char32_t b)
{
    // After spaces, and after the separators of a path (whatever its next name starts with).
    if (isSpace(a) || isSpace(b) || a == U'/' || a == U'\\')
        return true;
    if (neverStartsLine(b) || neverEndsLine(a))
        return false;
    return isWide(a) || isWide(b) || a == U'-';
}

std::u32string_view trimTrailingSpaces(std::u32string_view line)
{
    while (!line.empty() && isSpace(line.back()))
        line.remove_suffix(1);
    return line;
}

// Cuts one paragraph (no line breaks in it) into lines.
void wrapParagraph(std::u32string_view p, int32_t maxWidth, const CharAdvance& advance, std::vector<std::u32string>& lines)
{
    if (p.empty()) {
        lines.emplace_back();
        return;
    }
    size_t pos = 0;
    while (pos < p.size()) {
        // As many characters as fit.
        int64_t width = 0;
        size_t end = pos;
        while (end < p.size()) {
            int64_t next = width + std::max<int32_t>(0, advance(p[end]));
            // Spaces may hang past the end: they are dropped at the cut.
            if (next > maxWidth && end > pos && !isSpace(p[end]))
                break;
            width = next;
            ++end;
        }
        if (end == p.size()) {
            lines.emplace_back(trimTrailingSpaces(p.substr(pos)));
            return;
        }
        // The last place to break at or before the first character that does not fit; a word wider
        // than the line breaks where the line is full.
        size_t cut = end;
        while (cut > pos && !mayBreakBetween(p[cut - 1], p[cut]))
            --cut;
        if (cut == pos)
            cut = end;
        lines.emplace_back(trimTrailingSpaces(p.substr(pos, cut - pos)));
        pos = cut;
        while (pos < p.size() && isSpace(p[pos]))
            ++pos;
    }
}

int32_t scaled(int32_t em, double factor)
{
    return static_cast<int32_t>(std::lround(em * factor));
}

}

int32_t measureMessageBoxText(std::u32string_view text, const CharAdvance& advance)
{
    int64_t width = 0;
    for (char32_t c : text)
        width += std::max<int32_t>(0, advance(c));
    return static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
}

std::vector<std::u32string> wrapMessageBoxText(std::u32string_view text, int32_t maxWidth, const CharAdvance& advance)
{
    std::vector<std::u32string> lines;
    std::u32string paragraph;
    for (size_t i = 0; i <= text.size(); ++i) {
        char32_t c = i < text.size() ? text[i] : U'\n';
        if (c == U'\n') {
            wrapParagraph(paragraph, maxWidth, advance, lines);
            paragraph.clear();
        } else if (c == U'\t') {
            paragraph += U' ';
        } else if (c >= 0x20 && c != 0x7F) {
            paragraph += c;
        }
    }
    return lines;
}

MessageBoxLayout layoutMessageBox(std::u32string_view text, const std::vector<std::u32string>& buttonLabels,
    const MessageBoxMetrics& metrics, const CharAdvance& advance)
{
    const int32_t em = std::max(1, metrics.fontHeight);
    const int32_t lineHeight = std::max(1, metrics.lineHeight);
    const int32_t pad = scaled(em, 1.25);
    const int32_t bandPad = scaled(em, 0.75);
    const int32_t buttonHeight = std::max(scaled(em, 1.75), lineHeight);
    const int32_t buttonMinWidth = scaled(em, 5.5);
    const int32_t buttonGap = scaled(em, 0.5);
    const int32_t minContentWidth = scaled(em, 12);
    const int32_t bandHeight = buttonHeight + 2 * bandPad;

    MessageBoxLayout layout;
    layout.lineHeight = lineHeight;
    // The buttons' row.
    int32_t rowWidth = 0;
    std::vector<int32_t> labelWidths;
    std::vector<int32_t> buttonWidths;
    for (const std::u32string& label : buttonLabels) {
        int32_t labelWidth = measureMessageBoxText(label, advance);
        int32_t width = std::max(buttonMinWidth, labelWidth + 2 * em);
        labelWidths.push_back(labelWidth);
        buttonWidths.push_back(width);
        rowWidth += width + (rowWidth > 0 ? buttonGap : 0);
    }

    // The text: as wide as the box may be, as high as leaves room for the band.
    int32_t maxTextWidth = std::max(minContentWidth, metrics.maxWidth - 2 * pad);
    std::vector<std::u32string> lines = wrapMessageBoxText(text, maxTextWidth, advance);
    int32_t maxLines = std::max(1, (metrics.maxHeight - 2 * pad - bandHeight) / lineHeight);
    if (static_cast<int64_t>(lines.size()) > maxLines) {
        lines.resize(static_cast<size_t>(maxLines));
        lines.back() = std::u32string(1, Ellipsis);
    }
    int32_t textWidth = 0;
    for (const std::u32string& line : lines)
        textWidth = std::max(textWidth, measureMessageBoxText(line, advance));

    layout.width = std::max({ minContentWidth, textWidth, rowWidth }) + 2 * pad;
    int32_t y = pad;
    for (std::u32string& line : lines) {
        int32_t width = measureMessageBoxText(line, advance);
        layout.lines.push_back({ std::move(line), pad, y, width });
        y += lineHeight;
    }
    layout.bandTop = y + pad;
    layout.height = layout.bandTop + bandHeight;

    int32_t x = layout.width - pad - rowWidth;
    for (size_t i = 0; i < buttonWidths.size(); ++i) {
        MessageBoxButtonPlace place;
        place.frame = { x, layout.bandTop + bandPad, buttonWidths[i], buttonHeight };
        place.labelWidth = labelWidths[i];
        place.labelX = x + (buttonWidths[i] - labelWidths[i]) / 2;
        layout.buttons.push_back(place);
        x += buttonWidths[i] + buttonGap;
    }
    return layout;
}

std::u32string utf8ToCodePoints(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        char32_t c = length == 1 ? byte : length == 2 ? (byte & 0x1F) : length == 3 ? (byte & 0x0F) : (byte & 0x07);
        bool ok = length > 0 && i + static_cast<size_t>(length) <= text.size();
        for (int k = 1; ok && k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            ok = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        static constexpr char32_t least[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (ok && (c < least[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF))
            ok = false;
        if (!ok) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        out += c;
        i += static_cast<size_t>(length);
    }
    return out;
}

}
