#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ruvo::qiv {

// The text of a single-line edit box: Unicode code points, a caret index, a maximum length and a
// selection between an anchor and an end. The stored selection values are kept as they were set;
// reading clamps them to the length. Caret moves are the edit box's own (it scrolls and blinks), so
// the operations here report where the caret must go instead of moving it.
class EditText {
public:
    static constexpr uint32_t DefaultMaxLength = 0x3fffffff;

    const std::vector<uint32_t>& codePoints() const { return m_text; }
    uint32_t length() const { return static_cast<uint32_t>(m_text.size()); }
    uint32_t maxLength() const { return m_maxLength; }
    // Cuts a longer text to its first n code points.
    void setMaxLength(uint32_t n);
    bool isFull() const { return length() >= m_maxLength; }

    uint32_t caret() const { return m_caret; }
    void setCaret(uint32_t index) { m_caret = index; }
    // Limits the caret to the length.
    void clampCaret();

    uint32_t selectionAnchor() const { return m_selectionAnchor; }
    uint32_t selectionEnd() const { return m_selectionEnd; }
    void setSelection(uint32_t anchor, uint32_t end);
    // The clamped selection as [start, stop); empty when start equals stop.
    uint32_t selectionStart() const;
    uint32_t selectionStop() const;
    bool hasSelection() const { return selectionStart() != selectionStop(); }

    // The whole text, code points above 0xFFFF as surrogate pairs.
    std::u16string text() const;
    // Code points [first, min(last, length)) as UTF-16.
    std::u16string range(uint32_t first, uint32_t last) const;
    std::u16string selectedText() const;

    // Inserts the decoded UTF-16 input at min(position, length), code point after code point while
    // the length is below the maximum; returns the number inserted. Caret and selection stay.
    uint32_t insertAt(uint32_t position, const std::u16string& input);
    // Inserts one code point at the caret when there is room; false when the text is full.
    bool insertCodePointAtCaret(uint32_t codePoint);
    // Erases [first, last); clamped to the text.
    void erase(uint32_t first, uint32_t last);
    // Erases the selected code points and clears the selection; false when the selection is empty.
    bool eraseSelection();
    void clear() { m_text.clear(); }

    // UTF-16 to code points. A high surrogate followed by a low one is the pair's code point; a
    // lone high surrogate becomes U+FFFD and the unit after it is decoded on its own, so a
    // following character is never lost; a lone low surrogate stays a code point of its own.
    static std::vector<uint32_t> decode(const std::u16string& input);

private:
    std::vector<uint32_t> m_text;
    uint32_t m_caret { 0 };
    uint32_t m_maxLength { DefaultMaxLength };
    uint32_t m_selectionAnchor { 0 };
    uint32_t m_selectionEnd { 0 };
};

}
