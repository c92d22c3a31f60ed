/*
 * Assembles code into a byte writer, with labels kept as positions that stay -1 until bound. Each
 * fix-up is recorded and written as four zero bytes. finish resolves every fix-up on a copy, so
 * the assembler stays usable and finish can be called again.
 */
#include "tests/support/scenario/CodeAssembler.h"

#include "core/TextEncoding.h"

#include <stdexcept>

namespace tyr::test {

CodeAssembler::CodeAssembler(int codeTextCodePage)
    : m_codePage(codeTextCodePage)
    , m_unitSize(codeTextCodePage == 1200 ? 2 : codeTextCodePage == 12000 ? 4 : 1)
{
}

CodeAssembler::Label CodeAssembler::newLabel()
{
    m_labels.push_back(-1);
    return { m_labels.size() - 1 };
}

CodeAssembler& CodeAssembler::bind(Label label)
{
    m_labels.at(label.id) = position();
    return *this;
}

uint32_t CodeAssembler::offsetOf(Label label) const
{
    int64_t offset = m_labels.at(label.id);
    // An unbound label, still at -1, throws logic_error; an id that newLabel never returned throws
    // out_of_range from at().
    if (offset < 0)
        throw std::logic_error("label not bound");
    return static_cast<uint32_t>(offset);
}

CodeAssembler& CodeAssembler::labelAddress(Label label)
{
    m_fixups.push_back({ m_out.size(), label.id });
    m_out.u32(0);
    return *this;
}

CodeAssembler& CodeAssembler::labelDistance(Label label)
{
    m_fixups.push_back({ m_out.size(), label.id, true });
    m_out.u32(0);
    return *this;
}

CodeAssembler& CodeAssembler::unit(uint32_t value)
{
    for (size_t i = 0; i < m_unitSize; ++i)
        m_out.u8(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
}

CodeAssembler& CodeAssembler::text(const std::u16string& text)
{
    m_out.bytes(ruvo::util::encodeString(text, m_codePage));
    return *this;
}

CodeAssembler& CodeAssembler::raw(const std::vector<uint8_t>& bytes)
{
    m_out.bytes(bytes);
    return *this;
}

std::vector<uint8_t> CodeAssembler::finish() const
{
    ByteWriter code = m_out;
    for (const Fixup& fixup : m_fixups) {
        uint32_t target = offsetOf({ fixup.label });
        // A relative fix-up at 10 for a label at 30 stores 30 - 14 = 16; a label behind the fix-up
        // wraps to the two's-complement negative distance.
        uint32_t base = fixup.relative ? static_cast<uint32_t>(fixup.at + 4) : 0;
        code.patchU32(fixup.at, target - base);
    }
    return code.data();
}

}
