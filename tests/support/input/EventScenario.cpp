/*
 * Runs scenario code through the real decoder and event manager for tests. The builder collects
 * types, variables, code and imports. load() reads its bytes and creates the runtime in dependency
 * order, and start() and pump() then run code until nothing is pending. save() and restore() pass
 * the game variables, the decoder and the extra holders through one byte stream in a fixed order.
 */
#include "tests/support/input/EventScenario.h"

#include "core/ByteArrayOutputStream.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/MemoryInputStream.h"
#include "core/MessagePump.h"
#include "scenario/Reference.h"
#include "tests/support/scenario/OptionNode.h"

#include <stdexcept>

namespace tyr::test {

const CodeCmdTableRow<EventScenario::BlockingCommand>* EventScenario::BlockingCommand::commandTable()
{
    // The row with code 0 and a null method ends the table.
    static const CodeCmdTableRow<BlockingCommand> rows[] = {
        { kBlock, 1, &BlockingCommand::block },
        { 0, 0, nullptr },
    };
    return rows;
}

EventScenario::EventScenario()
    : m_code(m_builder.code())
{
    // Game is a record of kVariableCount members of primitive type 2, so var(i) and pushVariable
    // address member i.
    std::vector<TypeNode::Member> members;
    for (int i = 0; i < kVariableCount; ++i) {
        const std::string index = std::to_string(i);
        members.push_back({ "v" + index, TypeNode::primitive(2) });
    }
    uint32_t game = m_builder.type("Game", TypeNode::record(members));
    uint32_t system = m_builder.type("System", TypeNode::record({ { "s", TypeNode::primitive(2) } }));
    m_builder.variables(int32_t(game), int32_t(system));
    // text() gives its strings this int8 type.
    m_int8Type = m_builder.type("int8", TypeNode::primitive(0));
}

CommandAssembler::Operand EventScenario::text(uint8_t tag, const std::string& bytes) const
{
    const uint32_t type = m_int8Type;
    // Type and bytes are captured by value, so the expression does not depend on the caller's
    // string.
    return Op::expression(tag, [type, bytes](E& e) { e.pushString8(type, bytes); });
}

EventScenario::~EventScenario()
{
    // The executors go before the decoder that points at them.
    if (decoder)
        decoder->cancel();
    // The event manager is released while the decoder and variables still exist, since members are
    // destroyed only after this body.
    events.reset();
}

EventScenario& EventScenario::bind(Label label)
{
    m_code.bind(label);
    return *this;
}

EventScenario& EventScenario::evaluate(std::function<void(E&)> expression)
{
    m_code.command(2, { Op::expression(9, std::move(expression)) });
    return *this;
}

EventScenario& EventScenario::set(int variable, int32_t value)
{
    return evaluate([=](E& e) {
        pushVariable(e, variable);
        e.pushInt(value).storeI32();
    });
}

EventScenario& EventScenario::increment(int variable)
{
    return evaluate([=](E& e) {
        // The first reference stays as the store target and the second is loaded, giving v = v +
        // 1.
        pushVariable(e, variable);
        pushVariable(e, variable);
        e.loadI32().pushInt(1).addI32().storeI32();
    });
}

EventScenario& EventScenario::copy(int from, int to)
{
    return evaluate([=](E& e) {
        // The target reference goes first, then the loaded source, giving v[to] = v[from].
        pushVariable(e, to);
        pushVariable(e, from);
        e.loadI32().storeI32();
    });
}

EventScenario& EventScenario::ret()
{
    m_code.command(kReturn);
    return *this;
}

EventScenario& EventScenario::end()
{
    m_code.end();
    return *this;
}

EventScenario& EventScenario::command(uint16_t code, const std::vector<Op::Operand>& operands)
{
    m_code.command(code, operands);
    return *this;
}

EventScenario& EventScenario::bindArguments(int first, int count)
{
    std::vector<Op::Operand> operands;
    for (int i = 0; i < count; ++i)
        operands.push_back(variable(0, first + i));
    // Gets one variable operand per argument. For example, first 2 and count 3 pass v2, v3 and v4.
    return command(0x1b3, operands);
}

CommandAssembler::Operand EventScenario::variable(uint8_t tag, int index)
{
    return Op::expression(tag, [index](E& e) { pushVariable(e, index); });
}

int32_t EventScenario::importNative(const std::string& hex)
{
    const std::string bytes = idBytesFromHex(hex);
    // Ids are compared as bytes, so importing the same id twice returns the first index.
    for (size_t i = 0; i < m_imports.size(); ++i) {
        if (m_imports[i] == bytes)
            return static_cast<int32_t>(i);
    }
    m_imports.push_back(bytes);
    return static_cast<int32_t>(m_imports.size() - 1);
}

CommandAssembler::Operand EventScenario::callNative(uint8_t tag, int32_t index, uint8_t argumentCount,
    std::function<void(E&)> push)
{
    return Op::expression(tag, [=](E& e) { e.callNativeFunction(index, argumentCount, push); });
}

void EventScenario::load(std::function<void()> before)
{
    // The import option is added only when there are imports, and it must be complete before the
    // bytes are taken.
    if (!m_imports.empty()) {
        std::vector<OptionNode> items;
        for (const std::string& id : m_imports)
            items.push_back(OptionNode::binary(id));
        m_builder.option("IMPORT_FUNS", OptionNode::tuple(items));
    }
    std::vector<uint8_t> bytes = m_builder.bytes();
    ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
    if (!reader.readStream(stream))
        throw std::runtime_error("scenario not readable");
    // Variables and natives come first, then the decoder that needs both, with its executors and
    // stop listener. The event manager comes last, because it needs the decoder, and is followed
    // by its executor and natives.
    variables = std::make_unique<VariableManager>(reader);
    natives = std::make_unique<NativeFunctionManager>();
    decoder = std::make_unique<Decoder>(variables.get(), natives.get(), reader);
    decoder->registerExecutor(&decoderCommands);
    decoder->registerExecutor(&blocker);
    decoder->addListener(&stops);
    events = std::make_unique<EventManager>(*variables, reader, *decoder);
    eventCommands = std::make_unique<EventManagerCmdExecutor>(*events);
    decoder->registerExecutor(eventCommands.get());
    initEventManagerFunctions(*natives, *events);
    if (before)
        before();
    // Binding comes after before(), so natives a test registers there can satisfy imports.
    if (!m_imports.empty() && !natives->bindScenarioFunctions(reader.getOptionTuple("IMPORT_FUNS")))
        throw std::runtime_error("natives not bound");
}

void EventScenario::start(uint32_t offset)
{
    decoder->start(static_cast<int32_t>(offset));
    pump();
}

void EventScenario::pump()
{
    // Runs four rounds. Each round runs timers while the decoder is scheduled, capped at 10000
    // passes, and then posted messages, so work posted in one round is picked up in the next.
    for (int round = 0; round < 4; ++round) {
        for (int n = 0; n < 10000 && decoder->isScheduled(); ++n)
            ruvo::core::GlobalTimerTaskManager::getInstance().process();
        ruvo::core::MessagePump::getInstance().process();
    }
}

int32_t EventScenario::var(int index) const
{
    ketvm::Reference r = ketvm::Reference::toObject(ketvm::ObjectRef(variables->gameVariables()));
    r.selectRecordMember(static_cast<uint32_t>(index));
    return r.asInt32().get();
}

std::vector<uint8_t> EventScenario::save()
{
    // This order is the one restore reads back: game context, decoder, then holders in vector
    // order.
    ruvo::io::ByteArrayOutputStream out;
    variables->gameContextHolder().save(out);
    decoder->save(out);
    for (ContextHolder* holder : holders)
        holder->save(out);
    return std::vector<uint8_t>(out.data(), out.data() + out.length());
}

bool EventScenario::restore(const std::vector<uint8_t>& bytes)
{
    variables->gameContextHolder().reset();
    decoder->reset();
    for (ContextHolder* holder : holders)
        holder->reset();
    // The stop, start and cancel sequence leaves the decoder idle. All stop reasons recorded so
    // far are then cleared, so a test sees only the stops after the restore.
    decoder->stop(9);
    decoder->start(0);
    decoder->cancel();
    stops.reasons.clear();

    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    // Every part loads before any post-load, and the first failure returns false, leaving the rest
    // unloaded.
    if (!variables->gameContextHolder().load(in) || !decoder->load(in))
        return false;
    for (ContextHolder* holder : holders) {
        if (!holder->load(in))
            return false;
    }
    if (!decoder->postLoad())
        return false;
    for (ContextHolder* holder : holders) {
        if (!holder->postLoad())
            return false;
    }
    return true;
}

std::string idBytesFromHex(const std::string& hex)
{
    // Letters are lowered by | 0x20, so "1F" and "1f" both give byte 0x1F.
    auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string bytes;
    // A trailing odd digit is ignored.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(digit(hex[i]) << 4 | digit(hex[i + 1])));
    return bytes;
}

}
