#pragma once

#include <cstdint>
#include <memory>

namespace ruvo::io {
class InputStream;
class OutputStream;
}

namespace tyr {

// An event waiting in the event manager's queue: the name of the event type that produced it and
// up to six int32 arguments for the handler's script code.
class ManagedEvent {
public:
    virtual ~ManagedEvent() = default;
    // The constant name of the producing type; handlers compare the pointer.
    virtual const char* getTypeName() const = 0;
    // Argument i (0 to 5); an index the event does not define gives 0.
    virtual int32_t getArgument(int index) const = 0;
};

// A handler kept by the event manager under an int32 key: where its script code begins, how many
// events it still takes, and which events it takes.
class ManagedEventHandler {
public:
    virtual ~ManagedEventHandler() = default;
    // The name of the event type that saves the handler.
    virtual const char* getTypeName() const = 0;
    virtual bool accepts(const ManagedEvent& event) const = 0;
    virtual int32_t getCodePosition() const = 0;
    // Counts one event off a limited handler; true exactly when that used it up.
    virtual bool countDown() = 0;
    // Called just before the handler's code is entered.
    virtual void beforeDispatch(const ManagedEvent& event) = 0;
};

// The two fields every concrete handler has.
class ManagedEventHandlerBase : public ManagedEventHandler {
public:
    // A count of 0 or below takes events without limit.
    ManagedEventHandlerBase(int32_t codePosition, int32_t count)
        : m_codePosition(codePosition)
        , m_remaining(count)
    {
    }

    int32_t getCodePosition() const override { return m_codePosition; }
    int32_t remainingCount() const { return m_remaining; }
    bool countDown() override
    {
        if (m_remaining <= 0)
            return false;
        return --m_remaining == 0;
    }
    void beforeDispatch(const ManagedEvent&) override {}

private:
    int32_t m_codePosition;
    int32_t m_remaining;
};

// An event source registered with the event manager by name: it saves and loads its events and
// handlers inside the manager's record, and hears every change of the manager's state.
class ManagedEventType {
public:
    virtual ~ManagedEventType() = default;
    // The same constant its events and handlers return.
    virtual const char* getTypeName() const = 0;
    virtual void writeEvent(ruvo::io::OutputStream& stream, const ManagedEvent& event) = 0;
    // A new event, or null. Short reads throw ruvo::io::IOFormatException.
    virtual std::shared_ptr<ManagedEvent> readEvent(ruvo::io::InputStream& stream) = 0;
    virtual void writeHandler(ruvo::io::OutputStream& stream, const ManagedEventHandler& handler) = 0;
    // A new handler, or null when it cannot be rebuilt. Short reads throw ruvo::io::IOFormatException.
    virtual std::shared_ptr<ManagedEventHandler> readHandler(ruvo::io::InputStream& stream) = 0;
    // Called after every change of the manager's state.
    virtual void onManagerStateChanged() {}
};

}
