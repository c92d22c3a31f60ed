/*
 * Runs bytecode in a new ExecutionContext that shares the runner's type table and receives its
 * presets and native dispatcher. Failures from the VM come back as text rather than exceptions.
 * run() replaces both the stored code and the context, so context(), stack() and position() always
 * describe the most recent run and need at least one run first.
 */
#include "tests/support/scenario/VmRunner.h"

#include "scenario/PrimitiveType.h"
#include "scenario/TypeManager.h"
#include "scenario/VMException.h"

#include <iomanip>
#include <sstream>

namespace tyr::test {

VmRunner::VmRunner()
    : m_types(std::make_shared<ketvm::TypeManager>())
    , m_presets(4)
{
    // Primitive kinds are registered in order into the empty table, so each kind's type index
    // equals its kind.
    for (uint32_t kind = 0; kind <= ketvm::kMaxPrimitiveKind; ++kind)
        m_types->registerType(ketvm::makePrimitiveType(static_cast<ketvm::PrimitiveKind>(kind)));
}

VmRunner::~VmRunner() = default;

uint32_t VmRunner::addType(ketvm::TypePtr type, const std::string& name)
{
    return m_types->registerType(std::move(type), name);
}

ketvm::TypePtr VmRunner::typeAt(uint32_t index) const
{
    return m_types->typeAt(index);
}

std::string VmRunner::run(std::vector<uint8_t> code, uint32_t start)
{
    // The old context is destroyed first because its reader points into the previous m_code
    // buffer, which the next line replaces.
    m_context.reset();
    m_code = std::move(code);
    auto reader = std::make_shared<ketvm::InstructionReader>(m_code.data(), static_cast<uint32_t>(m_code.size()));
    reader->setPosition(start);
    m_context = std::make_unique<ketvm::ExecutionContext>(m_types, reader);
    for (uint32_t i = 0; i < 4; ++i)
        m_context->setPreset(i, m_presets[i]);
    m_context->setNativeDispatcher(m_natives);
    // Only VMException is turned into text; any other exception from prepare or from the run
    // reaches the test.
    try {
        if (m_prepare)
            m_prepare(*m_context);
        m_context->run();
    } catch (const ketvm::VMException& error) {
        return error.what();
    }
    return {};
}

uint32_t VmRunner::position() const
{
    return m_context->sharedReader()->position();
}

std::string describeCell(const ketvm::Value& cell)
{
    std::ostringstream out;
    switch (cell.tag) {
    case ketvm::ValueTag::Int32: out << "i32:" << cell.i32; break;
    case ketvm::ValueTag::Int64: out << "i64:" << cell.i64; break;
    // Nine and seventeen significant digits are enough to print any float or double value without
    // loss.
    case ketvm::ValueTag::Float: out << "f32:" << std::setprecision(9) << cell.f32; break;
    case ketvm::ValueTag::Double: out << "f64:" << std::setprecision(17) << cell.f64; break;
    case ketvm::ValueTag::Object: out << (cell.object ? "obj" : "obj:null"); break;
    case ketvm::ValueTag::Reference:
        if (cell.object)
            out << "ref+" << cell.referenceOffset;
        else
            out << "ref:null";
        break;
    case ketvm::ValueTag::CodeAddress: out << "code:" << cell.code; break;
    // Tags not listed here are printed as "tag" followed by their number.
    default: out << "tag" << static_cast<int>(cell.tag); break;
    }
    return out.str();
}

std::string VmRunner::stack() const
{
    std::string text;
    for (uint32_t i = 0; i < m_context->size(); ++i) {
        if (i)
            text += ' ';
        text += describeCell(m_context->cellAt(i));
    }
    return text;
}

}
