/*
 * Turns the firings of script timers into events of the event manager and saves that bookkeeping
 * with the game. A TimerEventSource keeps a multimap of raw handler pointers by timer id plus one
 * shared TimerEventTimer per timer id that has handlers. That listener counts firings and posts a
 * single TimerEvent carrying the count only when the manager is waiting with an empty queue.
 * Otherwise the firings are held until onManagerStateChanged flushes them. Handlers unhook
 * themselves through removeHandler when destroyed, and the source clears their back pointers when
 * it goes first.
 */
#include "input/timers/TimerEvents.h"

#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "input/events/EventManager.h"
#include "input/events/InputNatives.h"
#include "layers/LayerNatives.h"
#include "scenario/CodePosition.h"
#include "scenario/CodeReader.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/OperandTable.h"

#include <cstring>
#include <optional>
#include <vector>

namespace tyr {

const char kTimerEventTypeName[] = "TIMER_EVENT";

namespace {

constexpr char kTag[4] = { 'T', 'E', 'v', 'S' };
constexpr int64_t kNsPerMs = 1000000;

}

// --- handler ---

TimerEventHandler::~TimerEventHandler()
{
    // The source clears m_source in its own destructor, so a handler that outlives its source
    // skips this call.
    if (m_source)
        m_source->removeHandler(this);
}

bool TimerEventHandler::accepts(const ManagedEvent& event) const
{
    // A pointer comparison against the shared constant, made before the dynamic_cast.
    if (event.getTypeName() != kTimerEventTypeName)
        return false;
    auto* timer = dynamic_cast<const TimerEvent*>(&event);
    return timer && timer->timerId == m_timerId;
}

// --- one timer's listener ---

TimerEventTimer::TimerEventTimer(std::shared_ptr<Timer> timer, EventManager* events, int32_t pending)
    : m_timer(std::move(timer))
    , m_events(events)
    , m_pending(pending)
{
    m_timer->addListener(this);
}

TimerEventTimer::~TimerEventTimer()
{
    m_timer->removeListener(this);
}

// postMadeEvent is handed a factory, not an event, so the count is read and m_pending reset only
// when the event is actually built.
void TimerEventTimer::post(int32_t count)
{
    // Making the event is the waiting command's work: when it fails, so does the command, and the
    // firings stay counted.
    m_events->postMadeEvent([this, count] {
        std::shared_ptr<TimerEvent> event = std::make_shared<TimerEvent>(m_timer->id(), count);
        m_pending = 0;
        return event;
    });
}

void TimerEventTimer::onTimer(int32_t, int64_t latenessNs)
{
    // With no event manager the firing is not even counted.
    if (!m_events)
        return;
    // Entering a handler may remove the last handler of this timer, and with it this listener.
    std::shared_ptr<TimerEventTimer> self = shared_from_this();
    // Counted first: a firing whose event cannot be made stays counted.
    ++m_pending;
    // An interval of 0 is a one-shot timer: its firing is always posted at once and the timer is
    // stopped.
    if (m_timer->interval() == 0) {
        post(m_pending);
        m_timer->stop();
        return;
    }
    // On a fixed-rate timer that is a whole interval or more behind, the firing is only counted.
    // For example, an interval of 50 gives 50 * 1000000 = 50000000 ns, so a lateness of 60000000
    // ns skips posting.
    const bool catchUp = m_timer->isFixedRate() && latenessNs >= int64_t(m_timer->interval()) * kNsPerMs;
    // A busy manager (queued events, or any state but Waiting) also just accumulates;
    // onManagerStateChanged posts the total later.
    if (catchUp || m_events->queuedEventCount() > 0 || m_events->state() != EventManager::Waiting)
        return;
    post(m_pending);
}

void TimerEventTimer::flush()
{
    if (m_events && m_pending >= 1)
        post(m_pending);
}

// --- the source ---

TimerEventSource::TimerEventSource(VyrReader& reader, std::shared_ptr<TimerManager> timers)
    : m_reader(reader)
    , m_timers(std::move(timers))
{
    m_timers->addListener(this);
}

TimerEventSource::~TimerEventSource()
{
    m_timers->removeListener(this);
    for (auto& [id, handler] : m_handlers)
        handler->m_source = nullptr;
}

void TimerEventSource::setEventManager(EventManager* events)
{
    m_events = events;
    for (auto& [id, listener] : m_timerListeners)
        listener->setEventManager(events);
}

// Returns null when the timer does not exist. Otherwise every handler of the same timer shares one
// listener, which is made by the first of them.
std::shared_ptr<TimerEventHandler> TimerEventSource::createHandler(int32_t code, int32_t count, int32_t timerId)
{
    std::shared_ptr<Timer> timer = m_timers->find(timerId);
    if (!timer)
        return nullptr;
    if (!m_timerListeners.count(timerId))
        m_timerListeners[timerId] = std::make_shared<TimerEventTimer>(timer, m_events);
    auto handler = std::make_shared<TimerEventHandler>(code, count, timerId, this);
    // Only a raw pointer is kept; the caller's shared_ptr owns the handler, and its destructor
    // erases this entry.
    m_handlers.emplace(timerId, handler.get());
    return handler;
}

void TimerEventSource::removeHandler(TimerEventHandler* handler)
{
    const int32_t id = handler->timerId();
    auto range = m_handlers.equal_range(id);
    // Only the first entry with this exact pointer is erased.
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == handler) {
            m_handlers.erase(it);
            break;
        }
    }
    if (m_handlers.count(id) == 0) {
        // Let it go after it left the map: its destructor leaves the timer's listeners.
        auto it = m_timerListeners.find(id);
        if (it != m_timerListeners.end()) {
            std::shared_ptr<TimerEventTimer> gone = std::move(it->second);
            m_timerListeners.erase(it);
        }
    }
}

void TimerEventSource::onTimerRemoved(int32_t timerId)
{
    // The pointers are copied out first: if removing a handler ends its life, its destructor
    // erases entries of m_handlers through removeHandler while the range would still be walked.
    std::vector<TimerEventHandler*> handlers;
    auto range = m_handlers.equal_range(timerId);
    for (auto it = range.first; it != range.second; ++it)
        handlers.push_back(it->second);
    // Without an event manager the handlers are left in place.
    if (m_events) {
        for (TimerEventHandler* handler : handlers)
            m_events->removeHandlerObject(handler);
    }
}

const TimerEventTimer* TimerEventSource::findTimer(int32_t timerId) const
{
    auto it = m_timerListeners.find(timerId);
    return it == m_timerListeners.end() ? nullptr : it->second.get();
}

void TimerEventSource::onManagerStateChanged()
{
    // Acts only when the manager is waiting with nothing queued, the same condition onTimer
    // requires before posting.
    if (!m_events || m_events->state() != EventManager::Waiting || m_events->queuedEventCount() != 0)
        return;
    // At most one listener is flushed per call; the first running one with pending firings wins,
    // in ascending timer id order.
    for (const auto& [id, listener] : m_timerListeners) {
        if (listener->timer()->isRunning() && listener->pendingCount() >= 1) {
            // The copy keeps the listener alive during flush, in case the handler it triggers
            // removes the last handler of this timer.
            std::shared_ptr<TimerEventTimer> held = listener;
            held->flush();
            return;
        }
    }
}

void TimerEventSource::writeEvent(ruvo::io::OutputStream& stream, const ManagedEvent& event)
{
    // Argument 0 is the timer id and argument 1 the firing count, the order readEvent expects.
    ruvo::io::writeInt32(stream, event.getArgument(0));
    ruvo::io::writeInt32(stream, event.getArgument(1));
}

std::shared_ptr<ManagedEvent> TimerEventSource::readEvent(ruvo::io::InputStream& stream)
{
    const int32_t id = ruvo::io::readInt32(stream);
    const int32_t count = ruvo::io::readInt32(stream);
    return std::make_shared<TimerEvent>(id, count);
}

void TimerEventSource::writeHandler(ruvo::io::OutputStream& stream, const ManagedEventHandler& handler)
{
    auto& timer = static_cast<const TimerEventHandler&>(handler);
    writeCodePosition(stream, m_reader, timer.getCodePosition());
    ruvo::io::writeInt32(stream, timer.remainingCount());
    ruvo::io::writeInt32(stream, timer.timerId());
}

std::shared_ptr<ManagedEventHandler> TimerEventSource::readHandler(ruvo::io::InputStream& stream)
{
    const int32_t code = readCodePosition(stream, m_reader);
    const int32_t count = ruvo::io::readInt32(stream);
    const int32_t id = ruvo::io::readInt32(stream);
    // Rebuilding goes through createHandler, so a handler whose timer no longer exists comes back
    // as null, and a missing listener is created again.
    return createHandler(code, count, id);
}

void TimerEventSource::save(ruvo::io::OutputStream& stream)
{
    // Layout: the four-byte tag, the listener count, then for each entry its id, a running byte,
    // and the pending count only when running.
    stream.write(kTag, sizeof kTag);
    ruvo::io::writeSize32(stream, m_timerListeners.size());
    for (const auto& [id, listener] : m_timerListeners) {
        ruvo::io::writeInt32(stream, id);
        const bool running = listener->timer()->isRunning();
        stream.writeByte(running ? 1 : 0);
        if (running)
            ruvo::io::writeInt32(stream, listener->pendingCount());
    }
}

bool TimerEventSource::load(ruvo::io::InputStream& stream)
{
    char tag[sizeof kTag];
    ruvo::io::readFully(stream, tag, sizeof tag);
    // A wrong tag rejects the whole record before anything is read into the maps.
    if (std::memcmp(tag, kTag, sizeof kTag) != 0)
        return false;
    const uint32_t count = ruvo::io::readUInt32(stream);
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t id = ruvo::io::readInt32(stream);
        const bool running = ruvo::io::readBool(stream);
        // A stopped timer's pending firings are not saved, so they load as 0.
        const int32_t pending = running ? ruvo::io::readInt32(stream) : 0;
        std::shared_ptr<Timer> timer = m_timers->find(id);
        // A missing timer aborts the load with false, but listeners built for earlier entries stay
        // in the map.
        if (!timer)
            return false;
        // An id that already has a listener keeps it, and the pending count just read is dropped.
        if (!m_timerListeners.count(id))
            m_timerListeners[id] = std::make_shared<TimerEventTimer>(timer, m_events, pending);
    }
    return true;
}

// --- the executor ---

const CodeCmdTableRow<TimerEventCmdExecutor>* TimerEventCmdExecutor::commandTable()
{
    // The zero row ends the table.
    static const CodeCmdTableRow<TimerEventCmdExecutor> rows[] = {
        { 0x1d0, 0, &TimerEventCmdExecutor::addHandler },
        { 0x1d1, 0, &TimerEventCmdExecutor::createTimer },
        { 0x1d2, 0, &TimerEventCmdExecutor::removeTimers },
        { 0x1d3, 0, &TimerEventCmdExecutor::startTimers },
        { 0x1d4, 0, &TimerEventCmdExecutor::stopTimers },
        { 0, 0, nullptr },
    };
    return rows;
}

void TimerEventCmdExecutor::addHandler()
{
    bool hasKey = false, hasTimer = false;
    int32_t key = 0, count = 0, timerId = 0;
    std::optional<uint32_t> code;
    // Operands: 0 key, 1 code address, 2 count, 3 timer id.
    readOperandBlock(*reader(), { { 0, key, hasKey }, Operand::codeAddress(1, code), { 2, count }, { 3, timerId, hasTimer } });
    if (!hasKey)
        key = m_events.takeHandlerKey();
    if (!code || !hasTimer)
        return;
    if (auto handler = m_source.createHandler(static_cast<int32_t>(*code), count, timerId))
        m_events.addHandler(key, std::move(handler));
}

void TimerEventCmdExecutor::createTimer()
{
    bool hasId = false, fixedRate = false;
    int32_t id = 0, delay = 0, interval = 0;
    readOperandBlock(*reader(), { { 0, id, hasId }, { 1, delay }, { 2, interval }, { 3, fixedRate } });
    // Without an id operand no timer is created.
    if (hasId)
        m_timers.create(id, delay, interval, fixedRate);
}

template<typename One, typename Range, typename All>
void TimerEventCmdExecutor::forTimers(One one, Range range, All all)
{
    // A range's first id, kept for every last id after it.
    std::optional<int32_t> first;
    TimerManager& timers = m_timers;
    // Each operand acts as it is read: 0 applies one to a single id, 2 applies range from the
    // remembered first id, and a true 3 applies all. For example, operands 1 = 5 and 2 = 9 call
    // range(5, 9), while an operand 2 with no first before it does nothing.
    readOperandBlock(*reader(), {
        Operand::onInt(0, [&timers, one](int32_t id) { (timers.*one)(id); }),
        { 1, first },
        Operand::onInt(2, [&timers, &first, range](int32_t last) {
            if (first)
                (timers.*range)(*first, last);
        }),
        Operand::onBool(3, [&timers, all](bool yes) {
            if (yes)
                (timers.*all)();
        }),
    });
}

void TimerEventCmdExecutor::removeTimers()
{
    forTimers(&TimerManager::remove, &TimerManager::removeRange, &TimerManager::removeAll);
}

void TimerEventCmdExecutor::startTimers()
{
    forTimers(&TimerManager::start, &TimerManager::startRange, &TimerManager::startAll);
}

void TimerEventCmdExecutor::stopTimers()
{
    forTimers(&TimerManager::stop, &TimerManager::stopRange, &TimerManager::stopAll);
}

// --- native ---

void initTimerEventFunctions(NativeFunctionManager& natives, EventManager& events, TimerEventSource& source)
{
    EventManager* m = &events;
    TimerEventSource* s = &source;
    // key, code address, timer id, count
    natives.registerFunction(nativeIdFromHex("168f852ecbfba443819115228f004838"), [m, s](ketvm::ExecutionContext& c) {
        // Four arguments: key, code address, timer id, count.
        InputNativeArguments args(c, 4, true);
        int32_t key = args.int32At(0);
        const uint32_t code = args.codeAddressAt(1);
        const int32_t timerId = args.int32At(2);
        const int32_t count = args.int32At(3);
        // A negative key asks the manager for a fresh one.
        if (key < 0)
            key = m->takeHandlerKey();
        if (auto handler = s->createHandler(int32_t(code), count, timerId))
            m->addHandler(key, std::move(handler));
        // The key is returned even when no handler was made, for example because the timer does
        // not exist.
        args.setResult(key);
    });
}

}
