#pragma once

#include "tests/support/scenario/ByteWriter.h"

#include <string>
#include <vector>

namespace tyr::test {

// Builds scenario code: code-text units of the code page's width (1, 2 or 4 bytes), raw bytes, and
// labels with absolute u32 fix-ups resolved by finish(). The command and expression assemblers
// build on it: they emit through the same byte writer and share its labels.
class CodeAssembler {
public:
    struct Label {
        size_t id;
    };

    // The code-text code page: 1200 gives 2-byte units, 12000 4-byte units, any other 1-byte units.
    explicit CodeAssembler(int codeTextCodePage = 932);

    int codePage() const { return m_codePage; }
    size_t unitSize() const { return m_unitSize; }
    uint32_t position() const { return static_cast<uint32_t>(m_out.size()); }
    ByteWriter& out() { return m_out; }

    Label newLabel();
    // Places the label at the current position.
    CodeAssembler& bind(Label label);
    // The position of a bound label.
    uint32_t offsetOf(Label label) const;
    // A u32 that finish() fills with the label's position.
    CodeAssembler& labelAddress(Label label);
    // A signed 32-bit distance that finish() fills with the label's position minus the position
    // right after these four bytes (the base of the VM's relative jumps).
    CodeAssembler& labelDistance(Label label);

    // One code-text unit.
    CodeAssembler& unit(uint32_t value);
    // Text encoded in the code-text code page.
    CodeAssembler& text(const std::u16string& text);
    // The end of the scenario (unit 0x1A).
    CodeAssembler& end() { return unit(0x1A); }
    CodeAssembler& raw(const std::vector<uint8_t>& bytes);

    // The code with every fix-up resolved; every label used must be bound.
    std::vector<uint8_t> finish() const;

private:
    struct Fixup {
        size_t at;
        size_t label;
        bool relative { false };
    };

    int m_codePage;
    size_t m_unitSize;
    ByteWriter m_out;
    std::vector<int64_t> m_labels;
    std::vector<Fixup> m_fixups;
};

}
