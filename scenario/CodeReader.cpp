/*
 * Moves a byte cursor over the scenario's shared code buffer and evaluates operands through
 * short-lived CodeExecution runs. The buffer, code page and unit size come from the VyrReader in
 * loaded, which also runs on each reload because the constructor registers this object as a
 * listener. Reads clamp the position to the buffer held at that moment. Operand reads go through
 * withOperand, which runs the VM on the length-prefixed block and moves the position by the
 * declared length. save and load write the position and the return stack in the code-position
 * format, so they survive a rebuilt scenario.
 */
#include "scenario/CodeReader.h"

#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "core/TextEncoding.h"
#include "scenario/CodeExecution.h"
#include "scenario/CodePosition.h"
#include "scenario/VariableManager.h"
#include "scenario/VmString.h"
#include "scenario/VyrReader.h"

#include <cstring>

namespace tyr {

namespace {

// Unit width in bytes for peekUnit and readText; every other code page reads byte by byte.
uint32_t unitSizeOf(int codePage)
{
    if (codePage == ruvo::util::CodePageUtf16LE)
        return 2;
    if (codePage == ruvo::util::CodePageUtf32LE)
        return 4;
    return 1;
}

}

CodeReader::CodeReader(VariableManager* variables, NativeFunctionManager* natives, VyrReader& reader)
    : m_reader(reader)
    , m_variables(variables)
    , m_natives(natives)
{
    // The code is taken before registering, so the reader has a buffer before any reload reaches
    // it.
    loaded(reader);
    reader.addListener(this);
}

CodeReader::~CodeReader() = default;

void CodeReader::loaded(VyrReader& reader)
{
    // The buffer is shared, so a running operand that copied the old pointer keeps the old code
    // alive.
    m_code = reader.codeBuffer();
    m_codePage = reader.codeTextCodePage();
    m_unitSize = unitSizeOf(m_codePage);
    // A shorter code leaves the position at its end.
    if (m_position > codeLength())
        m_position = codeLength();
}

bool CodeReader::reset()
{
    m_position = 0;
    m_returnStack.clear();
    return true;
}

void CodeReader::save(ruvo::io::OutputStream& stream)
{
    ruvo::io::writeUInt32(stream, kSaveTag);
    writeCodePosition(stream, m_reader, position());
    ruvo::io::writeUInt32(stream, static_cast<uint32_t>(m_returnStack.size()));
    for (int32_t entry : m_returnStack)
        writeCodePosition(stream, m_reader, entry);
}

bool CodeReader::load(ruvo::io::InputStream& stream)
{
    // A wrong tag is found before anything else is read.
    if (ruvo::io::readUInt32(stream) != kSaveTag)
        return false;
    int32_t position = readCodePosition(stream, m_reader);
    uint32_t count = ruvo::io::readUInt32(stream);
    if (count > kMaxReturnAddresses)
        return false;
    // Entries go into a local vector and are applied only at the end, so an exception or a count
    // above 64 leaves the position and the stack as they were.
    std::vector<int32_t> entries;
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        entries.push_back(readCodePosition(stream, m_reader));
    // A saved -1 becomes the end of the code through setPosition's clamp.
    setPosition(position);
    m_returnStack = std::move(entries);
    return true;
}

void CodeReader::setPosition(int64_t offset)
{
    // With 100 bytes of code, -1, 100 and 250 all give 100.
    m_position = offset >= 0 && offset < codeLength() ? static_cast<uint32_t>(offset) : codeLength();
}

uint32_t CodeReader::peekUnit() const
{
    // In UTF-16LE the bytes 0x41 0x00 give the unit 0x41; one leftover byte gives 0x1A.
    if (codeLength() - m_position < m_unitSize)
        return kEndUnit;
    const uint8_t* p = code() + m_position;
    uint32_t unit = 0;
    for (uint32_t i = 0; i < m_unitSize; ++i)
        unit |= uint32_t(p[i]) << (8 * i);
    return unit;
}

uint8_t CodeReader::readByte()
{
    // The position does not move at the end, so repeated reads keep giving 0xFF.
    if (atEnd())
        return 0xFF;
    return code()[m_position++];
}

bool CodeReader::readUInt16(uint16_t& value)
{
    // A short read moves to the end, so the caller's next readByte sees 0xFF.
    if (codeLength() - m_position < 2) {
        m_position = codeLength();
        return false;
    }
    const uint8_t* p = code() + m_position;
    value = static_cast<uint16_t>(p[0] | (p[1] << 8));
    m_position += 2;
    return true;
}

std::u16string CodeReader::readText()
{
    const uint32_t start = m_position;
    for (;;) {
        uint32_t unit = peekUnit();
        // The end unit from peekUnit stops the loop at the end of the code, so a trailing partial
        // unit is left out of the text.
        if (unit == 0 || unit == 0x1A || unit == 0x1B)
            break;
        m_position += m_unitSize;
    }
    return ruvo::util::decodeBytes(code() + start, code() + m_position, m_codePage);
}

void CodeReader::skipArguments()
{
    for (uint8_t tag = readByte(); tag != 0xFF; tag = readByte()) {
        uint16_t length = 0;
        if (!readUInt16(length))
            return;
        // A length past the code lands on its end through setPosition, where readByte's 0xFF ends
        // the loop.
        setPosition(int64_t(m_position) + length);
    }
}

void CodeReader::call(int32_t offset)
{
    // The current position is pushed before the jump, so a later pop returns here; an offset
    // outside the code lands at its end.
    pushReturnAddress(position());
    setPosition(offset);
}

void CodeReader::pushReturnAddress(int32_t offset)
{
    // The oldest entry is dropped rather than refusing the push, so deep calls lose their
    // outermost returns and the stack stays at 64.
    if (m_returnStack.size() >= kMaxReturnAddresses)
        m_returnStack.erase(m_returnStack.begin());
    m_returnStack.push_back(offset);
}

bool CodeReader::popReturnAddress(int32_t& offset)
{
    if (m_returnStack.empty())
        return false;
    offset = m_returnStack.back();
    m_returnStack.pop_back();
    return true;
}

template<typename Visitor>
auto CodeReader::withOperand(uint32_t& position, Visitor&& visitor)
{
    // Script code may reach natives that reload the scenario; the code stays alive until the end.
    std::shared_ptr<const std::vector<uint8_t>> keep = m_code;
    const uint8_t* begin = keep->data();
    const uint32_t size = static_cast<uint32_t>(keep->size());
    CodeExecution execution(m_variables, begin, size, position, m_reader.typeManager(), m_natives);
    execution.setScenario(&m_reader);
    execution.context().setInstructionBudget(m_instructionBudget);
    // A missing length throws out of here: the operand block is cut off.
    uint16_t length = execution.context().readU16();
    // The next position is body plus the declared length, capped at the code's current length,
    // whatever the VM did: a length field at 40 with L 12 gives 54.
    const uint32_t body = execution.reader().position();
    // run reports a failure itself and empties the stack, which the visitors read as 0, empty or
    // null.
    execution.run();
    position = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(body) + length, codeLength()));
    // The visitor reads the result while the execution still owns the stack, since the result
    // views end with it.
    return visitor(execution);
}

int32_t CodeReader::readIntAt(uint32_t& position)
{
    return withOperand(position, [](CodeExecution& e) { return e.resultInt(); });
}

double CodeReader::readRealAt(uint32_t& position)
{
    return withOperand(position, [](CodeExecution& e) -> double {
        const auto& context = e.context();
        // An empty stack after a failed run reads 0.
        if (context.empty())
            return 0;
        const ketvm::Value& top = context.top();
        switch (top.tag) {
        case ketvm::ValueTag::Int32: return top.i32;
        case ketvm::ValueTag::Int64: return static_cast<double>(top.i64);
        case ketvm::ValueTag::Float: return top.f32;
        case ketvm::ValueTag::Double: return top.f64;
        default: return 0;
        }
    });
}

uint32_t CodeReader::readCodeAddressAt(uint32_t& position)
{
    return withOperand(position, [](CodeExecution& e) { return e.resultCodeAddress(); });
}

std::string CodeReader::readStringAt(uint32_t& position)
{
    const int codePage = m_reader.vmStringCodePage();
    return withOperand(position, [codePage](CodeExecution& e) {
        ketvm::Object* object = e.resultObject();
        return object ? getVmStringBytes(object, codePage) : std::string();
    });
}

std::u16string CodeReader::readWStringAt(uint32_t& position)
{
    const int codePage = m_reader.vmStringCodePage();
    return withOperand(position, [codePage](CodeExecution& e) {
        ketvm::Object* object = e.resultObject();
        return object ? stringObjectToWString(object, codePage) : std::u16string();
    });
}

ketvm::ObjectRef CodeReader::readObjectAt(uint32_t& position)
{
    return withOperand(position, [](CodeExecution& e) { return ketvm::ObjectRef(e.resultObject()); });
}

VariableRef CodeReader::readReferenceAt(uint32_t& position)
{
    VariableManager* variables = m_variables;
    // The reference is registered while the execution, and so the value it points to, is still
    // alive.
    return withOperand(position, [variables](CodeExecution& e) {
        const auto& context = e.context();
        if (!variables || context.empty() || context.top().tag != ketvm::ValueTag::Reference)
            return VariableRef();
        return variables->registerReference(context.top().toReference());
    });
}

void CodeReader::evaluateAt(uint32_t& position)
{
    // The visitor returns a value only because withOperand's return type is deduced; it is
    // dropped.
    withOperand(position, [](CodeExecution&) { return 0; });
}

}
