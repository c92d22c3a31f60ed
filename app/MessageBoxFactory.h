#pragma once

#include "core/MemFunEventListener.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ruvo::imagecompo {
class Component;
}

// The engine's message boxes as the libraries below the system windows see them: the system windows
// make the boxes (windows/MessageBox.h), the commands and managers that ask the player only hold a
// factory.
namespace tyr {

// Which buttons a box has: OK wins when both bits are set; with neither the box has no button.
enum MessageBoxFlags : int32_t {
    MessageBoxOk = 1,
    MessageBoxYesNo = 2,
};

// The answer of a box: OK 1, Yes 2, No 3 (0 while nothing was chosen).
enum MessageBoxResult : int32_t {
    MessageBoxResultNone = 0,
    MessageBoxResultOk = 1,
    MessageBoxResultYes = 2,
    MessageBoxResultNo = 3,
};

// What a box's result listeners receive (posted, after the box closed).
struct MessageBoxEvent {
    int32_t id { 0 }; // always 0
    int32_t result { 0 };
};

using MessageBoxListener = ruvo::core::MemFun1InvokerBase<MessageBoxEvent>;

// A modal question box. Callers create it, add a result listener, show it, and delete it from the
// listener.
class MessageBoxBase {
public:
    virtual ~MessageBoxBase() = default;
    virtual void show() = 0;
    // Ignored when the listener has no object or an equal one (same object and member) is held.
    virtual void addResultListener(const MessageBoxListener& listener) = 0;
    virtual int32_t getResult() const = 0;
};

class MessageBoxFactory {
public:
    virtual ~MessageBoxFactory() = default;
    // A new box (not shown yet) under the parent, or null.
    virtual std::unique_ptr<MessageBoxBase> create(ruvo::imagecompo::Component* parent, const std::u16string& text,
        int32_t flags) = 0;
    // The same under the factory's default parent.
    virtual std::unique_ptr<MessageBoxBase> create(const std::u16string& text, int32_t flags) = 0;
};

// A result listener bound to a member function of an object that is also a MemFunEventListener.
template<typename Object>
ruvo::core::MemFun1InvokerImpl<Object, MessageBoxEvent> boxListener(Object* object,
    void (Object::*member)(const MessageBoxEvent&))
{
    return { object, member, static_cast<ruvo::core::MemFunEventListener*>(object) };
}

}
