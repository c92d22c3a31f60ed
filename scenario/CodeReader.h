#pragma once

#include "scenario/Object.h"
#include "scenario/VariableRef.h"
#include "scenario/VyrReaderEventListener.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::io {
class InputStream;
class OutputStream;
}

namespace tyr {

class CodeExecution;
class NativeFunctionManager;
class VariableManager;
class VyrReader;

// The cursor over the scenario code. The decoder owns one and hands it to every command executor,
// which reads its operands through it: raw bytes, inline text, and operand expressions that the
// script VM evaluates on the spot. It also keeps the return stack of the decoder's call and return
// commands, and is saved with the game under the tag "CoRd".
//
// A command's operand block is {byte tag, u16 length L, L bytes of VM bytecode} repeated and ended
// by the tag 0xFF. Reads never go past the code: a byte read at the end gives 0xFF (which ends an
// operand block) and the position never moves beyond the code's length.
class CodeReader : public VyrReaderEventListener {
public:
    static constexpr size_t kMaxReturnAddresses = 64;
    static constexpr uint32_t kSaveTag = 0x64526F43; // "CoRd"
    static constexpr uint32_t kEndUnit = 0x1A;

    // The managers may be null (their presets are then null); the reader must outlive this.
    CodeReader(VariableManager* variables, NativeFunctionManager* natives, VyrReader& reader);
    ~CodeReader() override;

    CodeReader(const CodeReader&) = delete;
    CodeReader& operator=(const CodeReader&) = delete;

    // Takes the reader's new code; the position and the return stack are kept.
    void loaded(VyrReader& reader) override;
    // Position 0, empty return stack.
    virtual bool reset();
    // "CoRd", the position and the return stack (oldest first), as saved code positions.
    virtual void save(ruvo::io::OutputStream& stream);
    // False, with nothing changed, for another tag; false for more than 64 return addresses.
    // ruvo::io::IOFormatException for a short read or a position that cannot be placed.
    virtual bool load(ruvo::io::InputStream& stream);

    VyrReader& vyrReader() const { return m_reader; }
    const uint8_t* code() const { return m_code->data(); }
    uint32_t codeLength() const { return static_cast<uint32_t>(m_code->size()); }
    uint32_t unitSize() const { return m_unitSize; }

    int32_t position() const { return static_cast<int32_t>(m_position); }
    // Moves to the offset, or to the end of the code for an offset outside it.
    void setPosition(int64_t offset);
    bool atEnd() const { return m_position >= codeLength(); }

    // The unit at the position, little-endian in the unit width of the code-text code page; the
    // end unit 0x1A when fewer bytes than one unit remain.
    uint32_t peekUnit() const;
    void advanceUnit() { setPosition(int64_t(m_position) + m_unitSize); }
    // The byte at the position (0xFF at the end of the code), then one byte further.
    uint8_t readByte();
    // A little-endian u16; false, with the position at the end, when fewer than 2 bytes remain.
    bool readUInt16(uint16_t& value);
    // The text from the position up to the next unit 0, 0x1A or 0x1B (or the last whole unit of
    // the code), decoded with the code-text code page; the position stays on the stopping unit.
    std::u16string readText();
    // Skips an operand block without evaluating it; the position ends after its 0xFF.
    void skipArguments();

    // The return stack, oldest first. Pushes drop the oldest entry when 64 are there.
    void call(int32_t offset);
    void pushReturnAddress(int32_t offset);
    // Removes the newest entry into offset; false when the stack is empty.
    bool popReturnAddress(int32_t& offset);
    const std::vector<int32_t>& returnStack() const { return m_returnStack; }

    // Operand expressions. The "At" forms read the operand at the position given and move it past
    // the operand; the plain forms use and move the reader's own position. A failed evaluation is
    // logged and reads as 0, an empty text or null; a result of another type reads the same way
    // without a report. Only an operand without its length (fewer than 2 bytes left) throws
    // ketvm::VMException "Instruction buffer overrun.".
    int32_t readIntAt(uint32_t& position);
    int32_t readInt() { return readIntAt(m_position); }
    // From an int32, int64, float or double result.
    double readRealAt(uint32_t& position);
    double readReal() { return readRealAt(m_position); }
    bool readBoolAt(uint32_t& position) { return readIntAt(position) != 0; }
    bool readBool() { return readBoolAt(m_position); }
    uint32_t readCodeAddressAt(uint32_t& position);
    uint32_t readCodeAddress() { return readCodeAddressAt(m_position); }
    // A string object's bytes in the VM-string code page, one byte per code unit.
    std::string readStringAt(uint32_t& position);
    std::string readString() { return readStringAt(m_position); }
    // A string object's text as UTF-16.
    std::u16string readWStringAt(uint32_t& position);
    std::u16string readWString() { return readWStringAt(m_position); }
    // The object of an object result, with a count for the caller.
    ketvm::ObjectRef readObjectAt(uint32_t& position);
    ketvm::ObjectRef readObject() { return readObjectAt(m_position); }
    // The storage reference of a reference result, registered with the variable manager's live
    // references (unregistered without a variable manager); null for anything else.
    VariableRef readReferenceAt(uint32_t& position);
    VariableRef readReference() { return readReferenceAt(m_position); }
    VariableRef readVariable() { return readReference(); }
    // Runs the operand for its side effects.
    void evaluateAt(uint32_t& position);
    void evaluate() { evaluateAt(m_position); }

    // An optional limit on the VM instructions of each operand's run; 0 (the default) sets none.
    // An operand that reaches it fails like any failing operand (logged, read as 0). Tools that
    // run untrusted scenarios set it, since an operand can loop forever.
    void setInstructionBudget(uint64_t instructions) { m_instructionBudget = instructions; }
    uint64_t instructionBudget() const { return m_instructionBudget; }

private:
    // Runs the operand at the position and hands the execution (halted or emptied) to the visitor.
    template<typename Visitor>
    auto withOperand(uint32_t& position, Visitor&& visitor);

    VyrReader& m_reader;
    VariableManager* m_variables;
    NativeFunctionManager* m_natives;
    std::shared_ptr<const std::vector<uint8_t>> m_code;
    int m_codePage { 0 };
    uint32_t m_unitSize { 1 };
    uint32_t m_position { 0 };
    std::vector<int32_t> m_returnStack;
    uint64_t m_instructionBudget { 0 };
};

}
