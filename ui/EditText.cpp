/*
 * Stores the text as one code point per element and converts only at the edges: decode turns
 * UTF-16 input into code points for insertAt, while range, text and selectedText encode back to
 * UTF-16 through appendUtf16. Every index here counts code points, not UTF-16 units. The caret and
 * the selection are limited to the length only when read, when clampCaret runs, or when
 * insertCodePointAtCaret clamps the caret itself before inserting.
 */
#include "ui/EditText.h"

#include <algorithm>

namespace ruvo::qiv {

namespace {

constexpr uint32_t ReplacementCharacter = 0xFFFD;

bool isHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// A code point above 0xFFFF becomes a surrogate pair: 0x1F600 gives v = 0xF600, high unit 0xD800 +
// 0x3D = 0xD83D and low unit 0xDC00 + 0x200 = 0xDE00. Values past 0x10FFFF become U+FFFD; anything
// else, lone surrogates included, is written as one unit.
void appendUtf16(std::u16string& out, uint32_t codePoint)
{
    if (codePoint > 0xFFFF && codePoint <= 0x10FFFF) {
        uint32_t v = codePoint - 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else if (codePoint > 0x10FFFF) {
        out.push_back(static_cast<char16_t>(ReplacementCharacter));
    } else {
        out.push_back(static_cast<char16_t>(codePoint));
    }
}

}

void EditText::setMaxLength(uint32_t n)
{
    // Only the text is cut; the caret may lie past the end until clampCaret runs, and the stored
    // selection is clamped when read.
    if (m_text.size() > n)
        m_text.resize(n);
    m_maxLength = n;
}

void EditText::clampCaret()
{
    m_caret = std::min(m_caret, length());
}

void EditText::setSelection(uint32_t anchor, uint32_t end)
{
    m_selectionAnchor = anchor;
    m_selectionEnd = end;
}

uint32_t EditText::selectionStart() const
{
    // Both ends are clamped before they are ordered, so anchor 7 and end 2 on a five-point text
    // give start 2 and stop 5.
    return std::min(std::min(m_selectionAnchor, length()), std::min(m_selectionEnd, length()));
}

uint32_t EditText::selectionStop() const
{
    return std::max(std::min(m_selectionAnchor, length()), std::min(m_selectionEnd, length()));
}

std::u16string EditText::text() const
{
    return range(0, length());
}

std::u16string EditText::range(uint32_t first, uint32_t last) const
{
    std::u16string out;
    last = std::min(last, length());
    // A first at or past the clamped last yields an empty string.
    for (uint32_t i = first; i < last; ++i)
        appendUtf16(out, m_text[i]);
    return out;
}

std::u16string EditText::selectedText() const
{
    if (!hasSelection())
        return {};
    return range(selectionStart(), selectionStop());
}

std::vector<uint32_t> EditText::decode(const std::u16string& input)
{
    std::vector<uint32_t> out;
    out.reserve(input.size());
    for (size_t i = 0; i < input.size(); ++i) {
        uint32_t unit = input[i];
        if (!isHighSurrogate(unit)) {
            out.push_back(unit);
        } else if (i + 1 < input.size() && isLowSurrogate(input[i + 1])) {
            // Example: 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and ++i
            // consumes the low unit.
            out.push_back(0x10000 + ((unit - 0xD800) << 10) + (uint32_t(input[i + 1]) - 0xDC00));
            ++i;
        } else {
            out.push_back(ReplacementCharacter);
        }
    }
    return out;
}

uint32_t EditText::insertAt(uint32_t position, const std::u16string& input)
{
    std::vector<uint32_t> codePoints = decode(input);
    uint32_t at = std::min(position, length());
    // isFull keeps the unsigned subtraction from wrapping; decoded points beyond the room are
    // dropped from the end, so maximum 10, length 8 and three points insert only the first two.
    uint32_t room = isFull() ? 0 : m_maxLength - length();
    uint32_t count = static_cast<uint32_t>(std::min<size_t>(codePoints.size(), room));
    m_text.insert(m_text.begin() + at, codePoints.begin(), codePoints.begin() + count);
    return count;
}

bool EditText::insertCodePointAtCaret(uint32_t codePoint)
{
    if (isFull())
        return false;
    clampCaret();
    m_text.insert(m_text.begin() + m_caret, codePoint);
    return true;
}

void EditText::erase(uint32_t first, uint32_t last)
{
    last = std::min(last, length());
    if (first >= last)
        return;
    m_text.erase(m_text.begin() + first, m_text.begin() + last);
}

bool EditText::eraseSelection()
{
    if (!hasSelection())
        return false;
    erase(selectionStart(), selectionStop());
    // The selection collapses to 0, not to the erased start; placing the caret is left to the
    // caller.
    setSelection(0, 0);
    return true;
}

}
