/*
 * Routes script events to script-code handlers and keeps that routing across save and load. Event
 * types are registered by name. Handlers sit in a list keyed by an int, and list order decides
 * which handler gets an event. Queued events are served only in the Waiting state: the first
 * accepting handler's code is called with the event's arguments copied into the bound variables,
 * and the manager stays InHandler until the waiting command runs again (returnFromHandler). The
 * executor turns script commands 0x1b0 to 0x1b3 into these calls, and four native functions expose
 * handler removal and the stop request.
 */
#include "input/events/EventManager.h"

#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "input/events/ManagedEvent.h"
#include "layers/LayerNatives.h"
#include "scenario/CodePosition.h"
#include "scenario/CodeReader.h"
#include "scenario/Decoder.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/OperandTable.h"
#include "scenario/VariableManager.h"

#include <cassert>
#include <cstring>
#include <optional>

namespace tyr {

namespace {

// Leads every saved record; load rejects a stream that starts with anything else.
constexpr char kTag[4] = { 'E', 'v', 'M', 'g' };

// The type name of a saved handler or event. Every type is registered at start-up, so a missing
// one is our own fault; it would make the save unloadable.
void writeTypeName(ruvo::io::OutputStream& stream, ManagedEventType* type)
{
    // Debug builds stop here. Otherwise an empty name is written and the handler or event body is
    // left out.
    assert(type && "saving an event or handler whose type is not registered");
    ruvo::io::writeString(stream, type ? std::string(type->getTypeName()) : std::string());
}

}

EventManager::EventManager(VariableManager& variables, VyrReader& reader, Decoder& decoder)
    : m_variables(variables)
    , m_reader(reader)
    , m_decoder(decoder)
{
}

EventManager::~EventManager()
{
    // Handlers go before the types that may still be told of their removal.
    std::vector<Entry> handlers = std::move(m_handlers);
    // A moved-from vector is valid but unspecified, so it is cleared to be surely empty.
    m_handlers.clear();
    // The handlers are destroyed before the queued events.
    handlers.clear();
    m_queue.clear();
}

void EventManager::registerEventType(std::shared_ptr<ManagedEventType> type)
{
    // A null type or one without a name is ignored. emplace leaves an existing entry in place, so
    // a duplicate name keeps the type registered first.
    if (!type || !type->getTypeName())
        return;
    m_types.emplace(type->getTypeName(), std::move(type));
}

ManagedEventType* EventManager::findEventType(const std::string& name) const
{
    auto it = m_types.find(name);
    return it == m_types.end() ? nullptr : it->second.get();
}

bool EventManager::addHandler(int32_t key, std::shared_ptr<ManagedEventHandler> handler)
{
    // Fails for a null handler or a key already in use. New handlers go to the end, so earlier
    // ones keep priority in dispatch.
    if (!handler)
        return false;
    for (const Entry& entry : m_handlers) {
        if (entry.key == key)
            return false;
    }
    m_handlers.push_back({ key, std::move(handler) });
    return true;
}

template<typename Match>
void EventManager::removeMatching(Match match)
{
    // Matching entries are moved here so they are destroyed only when the function returns.
    std::vector<Entry> removed;
    bool any = false;
    for (auto it = m_handlers.begin(); it != m_handlers.end();) {
        if (match(*it)) {
            removed.push_back(std::move(*it));
            it = m_handlers.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    // The key counter restarts only when this call removed something and left the list empty.
    if (any && m_handlers.empty())
        m_nextHandlerKey = kFirstHandlerKey;
    // The removed handlers die here, with the list already consistent.
}

void EventManager::removeHandler(int32_t key)
{
    removeMatching([key](const Entry& e) { return e.key == key; });
}

void EventManager::removeHandlerRange(int32_t first, int32_t last)
{
    // Both ends are inclusive, so 10 to 12 removes keys 10, 11 and 12. A reversed range removes
    // nothing.
    if (first > last)
        return;
    removeMatching([first, last](const Entry& e) { return e.key >= first && e.key <= last; });
}

void EventManager::removeHandlerObject(const ManagedEventHandler* handler)
{
    if (!handler)
        return;
    removeMatching([handler](const Entry& e) { return e.handler.get() == handler; });
}

void EventManager::removeAllHandlers()
{
    // The handlers are destroyed when the function returns, after the key counter is reset.
    std::vector<Entry> removed = std::move(m_handlers);
    m_handlers.clear();
    m_nextHandlerKey = kFirstHandlerKey;
}

std::shared_ptr<ManagedEventHandler> EventManager::findHandler(int32_t key) const
{
    for (const Entry& entry : m_handlers) {
        if (entry.key == key)
            return entry.handler;
    }
    return nullptr;
}

void EventManager::postEvent(std::shared_ptr<ManagedEvent> event)
{
    // A null event is dropped. Otherwise the event is moved out through the maker passed to
    // postMadeEvent.
    if (event)
        postMadeEvent([&event] { return std::move(event); });
}

void EventManager::queueAndDispatch(std::shared_ptr<ManagedEvent> event)
{
    // While Stopped the event is dropped. In Paused or InHandler it waits in the queue, because
    // dispatchEvents serves only in Waiting.
    if (event && m_state != Stopped)
        m_queue.push_back(std::move(event));
    dispatchEvents();
}

void EventManager::requestStop()
{
    if (m_state != Stopped)
        m_stopRequested = true;
}

void EventManager::dispatchEvents()
{
    // At most one handler is entered per call: setState(InHandler) ends the loop, and the
    // remaining events wait for returnFromHandler.
    while (!m_queue.empty() && m_state == Waiting) {
        std::shared_ptr<ManagedEvent> event = std::move(m_queue.front());
        m_queue.pop_front();
        // Held for the whole dispatch: removing it below must not free what is still in use.
        std::shared_ptr<ManagedEventHandler> handler;
        for (const Entry& entry : m_handlers) {
            if (entry.handler->accepts(*event)) {
                handler = entry.handler;
                break;
            }
        }
        // An event that no handler accepts, or whose handler has no code position (-1), is
        // consumed without running anything.
        if (!handler)
            continue;
        const int32_t position = handler->getCodePosition();
        if (position == -1)
            continue;
        handler->beforeDispatch(*event);
        // When countDown reports the last use, the handler leaves the list before its code runs.
        // The local shared pointer keeps it alive until then.
        if (handler->countDown())
            removeHandlerObject(handler.get());
        // Every argument slot is written, including slots that bindVariables left unbound.
        for (size_t i = 0; i < kArgumentCount; ++i)
            setVariableInt(m_arguments[i], event->getArgument(static_cast<int>(i)));
        // The return position is the waiting command itself, so the handler's return re-enters it.
        m_decoder.codeReader().call(position);
        // The calling command is completed before the state changes, so the types are told only
        // after the decoder has moved into the handler.
        m_decoder.finishCommand(true);
        setState(InHandler);
    }
}

void EventManager::returnFromHandler()
{
    // Only a handler's return acts here. A stop requested during the handler ends waiting and
    // drops the queue; otherwise the next queued event is served.
    if (m_state != InHandler)
        return;
    if (m_stopRequested) {
        m_queue.clear();
        setState(Stopped);
        return;
    }
    setState(Waiting);
    dispatchEvents();
}

void EventManager::notifyStateChanged()
{
    const State remembered = m_state;
    // Over a copy: a type may register or drop things while it is told.
    std::vector<std::shared_ptr<ManagedEventType>> types;
    types.reserve(m_types.size());
    for (const auto& [name, type] : m_types)
        types.push_back(type);
    for (const std::shared_ptr<ManagedEventType>& type : types) {
        type->onManagerStateChanged();
        // A type that changed the state has already caused a nested setState, which told every
        // type the newer state. Going on would tell the rest about a state that is already gone.
        if (m_state != remembered)
            break;
    }
}

void EventManager::setState(State state)
{
    m_state = state;
    // Stopped never keeps events.
    if (m_state == Stopped)
        m_queue.clear();
    notifyStateChanged();
}

void EventManager::clearArgumentVariables()
{
    for (VariableRef& argument : m_arguments)
        argument.clear();
}

void EventManager::bindArgumentVariable(size_t index, VariableRef reference)
{
    // An index of kArgumentCount or more is ignored.
    if (index < kArgumentCount)
        m_arguments[index] = reference;
}

void EventManager::beginWaiting()
{
    // A stop request and events left over from an earlier wait are dropped before waiting starts
    // again.
    m_stopRequested = false;
    m_queue.clear();
    setState(Waiting);
}

void EventManager::pauseWaiting()
{
    // Only an active wait can be paused, and only a paused one resumes. Resuming serves whatever
    // was queued during the pause.
    if (m_state == Waiting)
        setState(Paused);
}

void EventManager::resumeWaiting()
{
    if (m_state != Paused)
        return;
    setState(Waiting);
    dispatchEvents();
}

void EventManager::stopWaiting()
{
    if (m_state != Stopped)
        setState(Stopped);
}

void EventManager::restoreWaiting(bool paused)
{
    // Acts only when load left the state Waiting. Load maps a saved Paused to Waiting, so the
    // paused flag passed in decides between the two.
    if (m_state != Waiting)
        return;
    if (paused) {
        setState(Paused);
        return;
    }
    // The load set the state quietly; now that the command is back, the types may deliver what
    // they held (pending timer firings), and the queue is served.
    notifyStateChanged();
    dispatchEvents();
}

bool EventManager::reset()
{
    // Stops waiting first, so the types are told before the handlers go. It always succeeds.
    stopWaiting();
    m_queue.clear();
    removeAllHandlers();
    m_stopRequested = false;
    clearArgumentVariables();
    return true;
}

void EventManager::save(ruvo::io::OutputStream& stream)
{
    // Layout: tag, state, stop flag, next handler key, then the handler count followed by each
    // key, type name and body, then the event count followed by each type name and body, then the
    // argument count and each variable reference.
    stream.write(kTag, sizeof kTag);
    ruvo::io::writeUInt32(stream, static_cast<uint32_t>(m_state));
    stream.writeByte(m_stopRequested ? 1 : 0);
    ruvo::io::writeInt32(stream, m_nextHandlerKey);
    ruvo::io::writeSize32(stream, m_handlers.size());
    for (const Entry& entry : m_handlers) {
        ruvo::io::writeInt32(stream, entry.key);
        ManagedEventType* type = findEventType(entry.handler->getTypeName());
        writeTypeName(stream, type);
        if (type)
            type->writeHandler(stream, *entry.handler);
    }
    ruvo::io::writeSize32(stream, m_queue.size());
    for (const std::shared_ptr<ManagedEvent>& event : m_queue) {
        ManagedEventType* type = findEventType(event->getTypeName());
        writeTypeName(stream, type);
        if (type)
            type->writeEvent(stream, *event);
    }
    ruvo::io::writeUInt32(stream, static_cast<uint32_t>(kArgumentCount));
    for (const VariableRef& argument : m_arguments)
        m_variables.writeReference(stream, argument);
}

bool EventManager::load(ruvo::io::InputStream& stream)
{
    char tag[sizeof kTag];
    ruvo::io::readFully(stream, tag, sizeof tag);
    if (std::memcmp(tag, kTag, sizeof kTag) != 0)
        return false;
    const uint32_t state = ruvo::io::readUInt32(stream);
    // Values above InHandler are rejected. A saved Stopped leaves the current state unchanged.
    if (state > InHandler)
        return false;
    // Set without telling the types: the handlers are not back yet, and nothing may be entered
    // before the decoder restores the waiting command (restoreWaiting tells them then).
    if (state == Waiting || state == Paused)
        m_state = Waiting;
    else if (state == InHandler)
        m_state = InHandler;
    m_stopRequested = ruvo::io::readBool(stream);
    m_nextHandlerKey = ruvo::io::readInt32(stream);

    // Any failure returns false at once and keeps whatever was read up to that point.
    const uint32_t handlerCount = ruvo::io::readUInt32(stream);
    for (uint32_t i = 0; i < handlerCount; ++i) {
        const int32_t key = ruvo::io::readInt32(stream);
        ManagedEventType* type = findEventType(ruvo::io::readString(stream, kMaxTypeNameLength));
        if (!type)
            return false;
        std::shared_ptr<ManagedEventHandler> handler = type->readHandler(stream);
        if (!handler)
            return false;
        // The result is not checked, so a key that repeats in the data keeps the handler read
        // first.
        addHandler(key, std::move(handler));
    }
    const uint32_t eventCount = ruvo::io::readUInt32(stream);
    for (uint32_t i = 0; i < eventCount; ++i) {
        ManagedEventType* type = findEventType(ruvo::io::readString(stream, kMaxTypeNameLength));
        if (!type)
            return false;
        std::shared_ptr<ManagedEvent> event = type->readEvent(stream);
        if (!event)
            return false;
        // Events are read in every state so the stream stays aligned, but while Stopped they are
        // discarded.
        if (m_state != Stopped)
            m_queue.push_back(std::move(event));
    }
    // The count must match this build's kArgumentCount, or the references that follow cannot be
    // read slot by slot.
    if (ruvo::io::readUInt32(stream) != kArgumentCount)
        return false;
    for (VariableRef& argument : m_arguments)
        argument = m_variables.readReference(stream);
    return true;
}

// --- the executor ---

const CodeCmdTableRow<EventManagerCmdExecutor>* EventManagerCmdExecutor::commandTable()
{
    static const CodeCmdTableRow<EventManagerCmdExecutor> rows[] = {
        { 0x1b0, 1, &EventManagerCmdExecutor::waitEvents },
        { 0x1b1, 0, &EventManagerCmdExecutor::stopRequest },
        { 0x1b2, 0, &EventManagerCmdExecutor::removeHandlers },
        { 0x1b3, 0, &EventManagerCmdExecutor::bindVariables },
        { 0, 0, nullptr },
    };
    return rows;
}

void EventManagerCmdExecutor::pause()
{
    m_manager.pauseWaiting();
}

void EventManagerCmdExecutor::resume()
{
    m_manager.resumeWaiting();
}

void EventManagerCmdExecutor::abort()
{
    m_manager.stopWaiting();
    finishCommand();
}

void EventManagerCmdExecutor::restoreState(ruvo::io::InputStream&, int, CodeReader* reader, Decoder* decoder,
    bool paused)
{
    // Binds the executor to the reader and decoder first, so that a handler entered on restore can
    // call back into the decoder.
    begin(reader, decoder);
    m_manager.restoreWaiting(paused);
}

void EventManagerCmdExecutor::waitEvents()
{
    CodeReader& r = *reader();
    Decoder& d = *decoder();
    // The position on entry, used to continue behind the command when waiting ends at once.
    const int32_t behind = r.position();
    // Every handler entered from here returns to the command itself.
    const bool executing = d.state() == Decoder::Executing || d.state() == Decoder::PausedExecuting;
    r.setPosition(executing ? d.currentCommandPosition() : -1);

    // Stopped means this is a new wait. InHandler means a handler's return has re-entered the
    // command.
    switch (m_manager.state()) {
    case EventManager::Stopped:
        m_manager.beginWaiting();
        break;
    case EventManager::InHandler:
        m_manager.returnFromHandler();
        break;
    case EventManager::Waiting:
    case EventManager::Paused:
        // A second wait inside an active one: the scenario cannot go on.
        d.stop(0);
        finishCommand();
        return;
    }

    // Stopped, for example after a stop request: the script continues behind the command.
    // InHandler: dispatch has entered a handler.
    switch (m_manager.state()) {
    case EventManager::Stopped:
        r.setPosition(behind);
        finishCommand();
        break;
    case EventManager::InHandler:
        finishCommand();
        break;
    case EventManager::Waiting:
    case EventManager::Paused:
        // Pending: the decoder stays executing with the reader at the command.
        break;
    }
}

void EventManagerCmdExecutor::stopRequest()
{
    // The stop is requested unless operand 0 is given as false.
    bool value = true;
    readOperandBlock(*reader(), { { 0, value } });
    if (value)
        m_manager.requestStop();
    finishCommand();
}

void EventManagerCmdExecutor::removeHandlers()
{
    // The first key of a range, until its last key comes.
    std::optional<int32_t> first;
    EventManager& manager = m_manager;
    readOperandBlock(*reader(), {
        Operand::onInt(0, [&manager](int32_t key) { manager.removeHandler(key); }),
        Operand::onBool(1, [&manager](bool all) {
            if (all)
                manager.removeAllHandlers();
        }),
        { 2, first },
        Operand::onInt(3, [&manager, &first](int32_t last) {
            if (first)
                manager.removeHandlerRange(*first, last);
            first.reset();
        }),
    });
    finishCommand();
}

void EventManagerCmdExecutor::bindVariables()
{
    // Every slot is unbound first. The references are then bound in order from slot 0, and any
    // beyond kArgumentCount are ignored.
    m_manager.clearArgumentVariables();
    size_t bound = 0;
    EventManager& manager = m_manager;
    readOperandBlock(*reader(), {
        Operand::onReference(0, [&manager, &bound](VariableRef variable) {
            if (bound < EventManager::kArgumentCount)
                manager.bindArgumentVariable(bound++, variable);
        }),
    });
    finishCommand();
}

// --- natives ---

void initEventManagerFunctions(NativeFunctionManager& natives, EventManager& manager)
{
    EventManager* m = &manager;
    // Removes the handler with the given key.
    natives.registerFunction(nativeIdFromHex("3ecf8e27cd708746b271059606be66fb"), [m](ketvm::ExecutionContext& c) {
        NativeArgumentsNoResult args(c, 1);
        m->removeHandler(args.int32At(0));
    });
    // Removes an inclusive range of keys; a reversed range removes nothing.
    natives.registerFunction(nativeIdFromHex("1b7ec99cd454c24781e72c5678536dce"), [m](ketvm::ExecutionContext& c) {
        NativeArgumentsNoResult args(c, 2);
        const int32_t first = args.int32At(0);
        m->removeHandlerRange(first, args.int32At(1));
    });
    // Removes every handler and restarts the key counter.
    natives.registerFunction(nativeIdFromHex("4bbdaf54f772874a81395cb216d5b104"), [m](ketvm::ExecutionContext& c) {
        NativeArgumentsNoResult args(c, 0);
        m->removeAllHandlers();
    });
    // Requests that waiting end; it takes effect when the current handler returns.
    natives.registerFunction(nativeIdFromHex("5038dae682024641bbf90973f28e4265"), [m](ketvm::ExecutionContext& c) {
        NativeArgumentsNoResult args(c, 0);
        m->requestStop();
    });
}

}
