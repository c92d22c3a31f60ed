#pragma once

#include "scenario/CodeCmdExecutorImpl.h"
#include "scenario/ContextHolder.h"
#include "scenario/VariableRef.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tyr {

class Decoder;
class ManagedEvent;
class ManagedEventHandler;
class ManagedEventType;
class NativeFunctionManager;
class VariableManager;
class VyrReader;

// Lets scenario code wait for events (command 0x1b0) and run one of its handlers for each: the first
// handler that accepts an event is entered like a script call from the waiting command, whose return
// position goes on the decoder's return stack, and the handler's return re-enters the waiting
// command, which waits on. Events come from the registered event types (layer input, timers); the
// handler list, the queue, the state and the six argument variables are saved with the game ("EvMg").
// Main thread only; dispatching runs synchronously inside postEvent, the waiting command and the
// executor's resume and restore.
class EventManager final : public ContextHolder {
public:
    enum State : int32_t {
        Stopped = 0,
        Waiting = 1,
        Paused = 2,
        InHandler = 3,
    };
    static constexpr int32_t kFirstHandlerKey = 0x40000000;
    static constexpr size_t kArgumentCount = 6;
    static constexpr uint32_t kMaxTypeNameLength = 200;

    // The three must outlive the manager.
    EventManager(VariableManager& variables, VyrReader& reader, Decoder& decoder);
    ~EventManager() override;
    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    // Keeps the type under its name; a name already registered keeps its first type.
    void registerEventType(std::shared_ptr<ManagedEventType> type);
    ManagedEventType* findEventType(const std::string& name) const;

    // Appends the handler under the key; false (nothing changed) for null or a key in use.
    bool addHandler(int32_t key, std::shared_ptr<ManagedEventHandler> handler);
    void removeHandler(int32_t key);
    // Every key k with first <= k <= last; nothing when first > last.
    void removeHandlerRange(int32_t first, int32_t last);
    void removeHandlerObject(const ManagedEventHandler* handler);
    void removeAllHandlers();
    // The next automatic key, counted up from 0x40000000 (and back there when the list empties).
    int32_t takeHandlerKey() { return m_nextHandlerKey++; }
    size_t handlerCount() const { return m_handlers.size(); }
    std::shared_ptr<ManagedEventHandler> findHandler(int32_t key) const;

    // Queues the event unless the manager is stopped, then dispatches. Events come from outside the
    // decoder's call (input, timers): queueing one and entering its handler is work of the waiting
    // command, and what throws there fails that command (Decoder::runCommandWork) instead of reaching
    // the caller.
    void postEvent(std::shared_ptr<ManagedEvent> event);
    // The same for the event that make() answers (a std::shared_ptr to a ManagedEvent, or null for
    // none): making it is that work too, so that an event that cannot be made fails the waiting
    // command instead of being lost unseen.
    template<typename Make>
    void postMadeEvent(Make&& make)
    {
        m_decoder.runCommandWork([this, &make] { queueAndDispatch(make()); });
    }
    State state() const { return m_state; }
    size_t queuedEventCount() const { return m_queue.size(); }
    void requestStop();
    bool isStopRequested() const { return m_stopRequested; }

    // While waiting, takes the queued events in order and enters the first handler that takes one.
    void dispatchEvents();
    // The handler's code came back to the waiting command: stop (with a stop request) or wait on.
    void returnFromHandler();
    // Tells every type, in name order, until one of them changed the state.
    void notifyStateChanged();
    void clearArgumentVariables();
    // Binds argument variable i (0 to 5).
    void bindArgumentVariable(size_t index, VariableRef reference);

    // The transitions the waiting command and the executor make; each tells the types.
    void beginWaiting();
    void pauseWaiting();
    void resumeWaiting();
    void stopWaiting();
    // After a load: a loaded wait restarts with the restored command.
    void restoreWaiting(bool paused);

    bool reset() override;
    void save(ruvo::io::OutputStream& stream) override;
    bool load(ruvo::io::InputStream& stream) override;

private:
    struct Entry {
        int32_t key;
        std::shared_ptr<ManagedEventHandler> handler;
    };
    // Takes the entries out and lets them go after the list is consistent again, so that what their
    // destructors do (a source unsubscribing, another handler removed) sees no half-removed list.
    template<typename Match>
    void removeMatching(Match match);
    void setState(State state);
    void queueAndDispatch(std::shared_ptr<ManagedEvent> event);

    VariableManager& m_variables;
    [[maybe_unused]] VyrReader& m_reader;
    Decoder& m_decoder;
    State m_state { Stopped };
    bool m_stopRequested { false };
    int32_t m_nextHandlerKey { kFirstHandlerKey };
    std::vector<Entry> m_handlers;
    std::map<std::string, std::shared_ptr<ManagedEventType>> m_types;
    std::deque<std::shared_ptr<ManagedEvent>> m_queue;
    VariableRef m_arguments[kArgumentCount];
};

// Commands 0x1b0 (wait for events), 0x1b1 (stop request), 0x1b2 (remove handlers) and 0x1b3 (bind
// the argument variables).
class EventManagerCmdExecutor final : public CodeCmdExecutorImpl<EventManagerCmdExecutor> {
public:
    explicit EventManagerCmdExecutor(EventManager& manager) : m_manager(manager) {}

    static const CodeCmdTableRow<EventManagerCmdExecutor>* commandTable();

    void pause() override;
    void resume() override;
    void abort() override;
    // A wait for events: the player's on buttons and keys, as a title menu of layers waits.
    bool isWaitingForPlayer() const override { return m_manager.state() == EventManager::Waiting; }
    // A pending wait needs no state of its own: the reader stands at the command.
    void saveState(ruvo::io::OutputStream&) override {}
    void restoreState(ruvo::io::InputStream& stream, int code, CodeReader* reader, Decoder* decoder,
        bool paused) override;

private:
    void waitEvents();
    void stopRequest();
    void removeHandlers();
    void bindVariables();

    EventManager& m_manager;
};

// The four natives: remove a handler, a key range or all handlers, and request the stop.
void initEventManagerFunctions(NativeFunctionManager& natives, EventManager& manager);

}
